// The Notes commands in Wave mode end to end on a song opened from a generated tone: the audio
// the program saves carries the change (length, level, pitch) and nothing else.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/pitchScale.h"
#include "analysis/vector/fft.h"
#include "audio/openingFixtures.h"
#include "audio/waveWorkingFile.h"
#include "notes/displayModes.h"
#include "notes/selection.h"
#include "notes/scriptedDrag.h"
#include "notes/songViewDrag.h"
#include "notes/songViewKeys.h"
#include "notes/songViewInput.h"
#include "playback/playbackFixtures.h"
#include "playback/songViewGeometry.h"
#include "shell/commandTable.h"
#include "shell/noteMenuCommands.h"
#include "store/undo.h"

// A tone a third of a semitone sharp of A3 between half-second silences.
static const double TONE_HZ = 220.0 * std::exp2(0.3 / 12);

class NoteCommandsWaveTest : public OpeningTest {
protected:
    void SetUp() override {
        OpeningTest::SetUp();
        openNote(toneSignal(TONE_HZ, 8000, 1.5, OPENING_RATE, {1.0, 0.6, 0.4, 0.2}), TONE_HZ);
    }
    // Opens tone between half-second silences as the song, with one selected note over it
    // whose recognised pitch is pitch.
    void openNote(const std::vector<double>& tone, double pitch) {
        closeSong();
        std::vector<double> x = concatenate({silenceSignal(0.5, OPENING_RATE), tone, silenceSignal(0.5, OPENING_RATE)});
        openAndWait(writeMono("tone.wav", toSampleBytes(x, 16)));
        ASSERT_GT(song.blockCount, 200u);
        useNotes({{0.5, 2.0}});
        noteList.notes[0].pitch = float(pitch);
        noteList.notes[0].midiNote = 57;
        noteList.notes[0].volumeSum = 100 * (blockAtTime(2.0) - blockAtTime(0.5));
        selectNote(0);
        displayModes.playbackMode = PLAYBACK_MODE_WAVE;
        displayModes.noteMode = NOTE_MODE_NOTE;
        before = samples();
        clearUiCalls();
    }
    // The samples of CS.fw.
    static std::vector<double> samples() {
        std::vector<int16_t> x = samples16Of(workingSamples());
        return std::vector<double>(x.begin(), x.end());
    }
    static double rms(const std::vector<double>& x, double from, double to) {
        double sum = 0;
        size_t a = size_t(from * OPENING_RATE), b = size_t(to * OPENING_RATE);
        for (size_t i = a; i < b; i++) sum += x[i] * x[i];
        return std::sqrt(sum / double(b - a));
    }
    // The fundamental of x over [from, to) seconds by autocorrelation between 150 and 300 Hz,
    // refined by a parabola through the peak.
    static double pitchOf(const std::vector<double>& x, double from, double to) {
        size_t a = size_t(from * OPENING_RATE), n = size_t((to - from) * OPENING_RATE);
        int lo = int(OPENING_RATE / 300), hi = int(OPENING_RATE / 150);
        std::vector<double> r(hi + 2);
        for (int lag = lo - 1; lag <= hi + 1; lag++) {
            double s = 0;
            for (size_t i = a; i < a + n; i++) s += x[i] * x[i + lag];
            r[lag - (lo - 1)] = s;
        }
        int best = 1;
        for (int k = 1; k + 1 < int(r.size()); k++)
            if (r[k] > r[best]) best = k;
        double shift = 0.5 * (r[best - 1] - r[best + 1]) / (r[best - 1] - 2 * r[best] + r[best + 1]);
        return OPENING_RATE / (best + lo - 1 + shift);
    }
    // The time the level first and last exceeds a tenth of the tone's, seconds.
    static std::pair<double, double> soundingSpan(const std::vector<double>& x) {
        size_t first = x.size(), last = 0;
        for (size_t i = 0; i < x.size(); i++)
            if (std::fabs(x[i]) > 800) {
                first = std::min(first, i);
                last = i;
            }
        return {double(first) / OPENING_RATE, double(last) / OPENING_RATE};
    }
    std::vector<double> before;
};

TEST_F(NoteCommandsWaveTest, DoubleSpeedHalvesTheNoteInTheWaveAndKeepsItsPitch) {
    runNoteCommand(CMD_DOUBLE_SPEED);
    EXPECT_NEAR(noteList.notes[0].waveEnd, 1.25, 0.02);
    std::vector<double> after = samples();
    EXPECT_EQ(after.size(), size_t(sampleOfBlock(song.blockCount)));
    EXPECT_NEAR(double(before.size() - after.size()) / OPENING_RATE, 0.75, 0.02);
    auto [start, end] = soundingSpan(after);
    EXPECT_NEAR(end - start, 0.75, 0.03);
    EXPECT_LT(std::fabs(cents(pitchOf(after, 0.7, 1.05), TONE_HZ)), 5.0);
}

TEST_F(NoteCommandsWaveTest, VolumeItemsChangeTheNotesLevelByTheirDecibelsAndLeaveItsPitch) {
    for (auto [command, dB] : {std::pair{CMD_VOLUME_INCREASE, 3.0}, {CMD_VOLUME_HALVE, -10.0}}) {
        SCOPED_TRACE(dB);
        runNoteCommand(command);
        std::vector<double> after = samples();
        ASSERT_EQ(after.size(), before.size());
        EXPECT_NEAR(20 * std::log10(rms(after, 0.7, 1.8) / rms(before, 0.7, 1.8)), dB, 0.5);
        EXPECT_LT(std::fabs(cents(pitchOf(after, 0.8, 1.6), TONE_HZ)), 5.0);
        ASSERT_EQ(undo(), 1);
        waitForUndoSnapshotCopy();
    }
}

TEST_F(NoteCommandsWaveTest, QuantizeTunesTheNoteAndLeavesTheRestOfTheWaveAlone) {
    runNoteCommand(CMD_QUANTIZE);
    std::vector<double> after = samples();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_LT(std::fabs(cents(pitchOf(after, 0.8, 1.6), 220.0)), 5.0);
    // Outside the note's stretch and the 2 ms fades at its ends, not a sample changes.
    size_t fade = size_t(std::lround(OPENING_RATE * 0.002));
    size_t s0 = sampleOfBlock(blockAtTime(0.5)) - fade, s1 = sampleOfBlock(blockAtTime(2.0)) + fade;
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + s0, after.begin()));
    EXPECT_TRUE(std::equal(before.begin() + s1, before.end(), after.begin() + s1));
}

// 1.5 s of a five-partial tone at hz (gliding up from a semitone below over the first glide
// seconds) with white breath noise about 30 dB under it.
static std::vector<double> breathyTone(double hz, double glide = 0.0) {
    std::vector<double> x = noiseSignal(250, 1.5, OPENING_RATE);
    const double partials[] = {1.0, 0.6, 0.4, 0.2, 0.1};
    double phase = 0;
    for (size_t i = 0; i < x.size(); i++) {
        double t = double(i) / OPENING_RATE;
        phase += TWO_PI * hz * std::exp2(t < glide ? (t / glide - 1) / 12 : 0.0) / OPENING_RATE;
        for (int k = 0; k < 5; k++) x[i] += 8000 / 2.3 * partials[k] * std::sin(phase * (k + 1));
    }
    return x;
}

// The power spectrum of x over [from, to) seconds, averaged over 4096-sample Hann frames.
static std::vector<double> averageSpectrum(const std::vector<double>& x, double from, double to) {
    const unsigned n = 4096;
    std::vector<double> power(n / 2, 0.0);
    for (size_t a = size_t(from * OPENING_RATE); a + n <= size_t(to * OPENING_RATE); a += n / 2) {
        std::vector<dComplex> frame(n), spectrum(n);
        for (unsigned i = 0; i < n; i++) frame[i] = {x[a + i] * (0.5 - 0.5 * std::cos(TWO_PI * i / n)), 0.0};
        VCD_FFT(spectrum.data(), frame.data(), n, 1);
        for (unsigned k = 0; k < n / 2; k++) power[k] += spectrum[k].Re * spectrum[k].Re + spectrum[k].Im * spectrum[k].Im;
    }
    return power;
}

// In dB: the levels of the first five partials of a tone at hz, then the noise floor (the
// median level of the bins from 60 Hz to 8 kHz at least 40 Hz from every partial).
static std::vector<double> partialsAndFloor(const std::vector<double>& x, double hz) {
    std::vector<double> power = averageSpectrum(x, 0.7, 1.8), levels, floor;
    double bin = OPENING_RATE / 4096.0;
    for (int k = 1; k <= 5; k++) {
        size_t centre = size_t(std::lround(k * hz / bin));
        levels.push_back(10 * std::log10(*std::max_element(power.begin() + long(centre) - 2, power.begin() + long(centre) + 3)));
    }
    for (size_t i = size_t(60 / bin); i < size_t(8000 / bin); i++) {
        double f = double(i) * bin, harmonic = std::round(f / hz) * hz;
        if (std::fabs(f - harmonic) >= 40) floor.push_back(10 * std::log10(power[i]));
    }
    std::nth_element(floor.begin(), floor.begin() + long(floor.size() / 2), floor.end());
    levels.push_back(floor[floor.size() / 2]);
    return levels;
}

TEST_F(NoteCommandsWaveTest, QuantizeAndFlattenTuneABreathyToneAndKeepItsPartialsAndBreath) {
    // Sung 35 cents sharp of A3; recognised as A3 itself (a phrase fitted to the grid), so the
    // distance to move is the sung pitch's.
    double sung = 220.0 * std::exp2(0.35 / 12);
    for (int detail : {0, 1}) {
        SCOPED_TRACE(detail ? "Flatten, Detail mode" : "Quantize, Note mode");
        openNote(breathyTone(sung), 220.0);
        displayModes.noteMode = detail ? NOTE_MODE_DETAIL : NOTE_MODE_NOTE;
        runNoteCommand(detail ? CMD_FLATTEN : CMD_QUANTIZE);
        std::vector<double> after = samples();
        ASSERT_EQ(after.size(), before.size());
        EXPECT_LT(std::fabs(cents(pitchOf(after, 0.8, 1.6), 220.0)), 3.0);
        std::vector<double> was = partialsAndFloor(before, sung), is = partialsAndFloor(after, 220.0);
        for (size_t k = 0; k < was.size(); k++)
            EXPECT_NEAR(is[k], was[k], k < 5 ? 1.0 : 1.5) << (k < 5 ? "partial " + std::to_string(k + 1) : "noise floor");
    }
}

TEST_F(NoteCommandsWaveTest, QuantizeMeasuresTheSteadyPitchPastAScoop) {
    openNote(breathyTone(220.0 * std::exp2(0.3 / 12), 0.15), 220.0);
    runNoteCommand(CMD_QUANTIZE);
    EXPECT_LT(std::fabs(cents(pitchOf(samples(), 0.8, 1.9), 220.0)), 3.0);
}

TEST_F(NoteCommandsWaveTest, QuantizeLeavesANoteOnItsSemitoneByteForByteWithoutAnUndoStep) {
    for (double off : {2.0, -4.0, 8.0}) {
        SCOPED_TRACE(off);
        double hz = 220.0 * std::exp2(off / 1200);
        openNote(breathyTone(hz), hz);
        std::vector<uint8_t> wave = readFileBytes(sharedFilePath("CS.fw"));
        int levels = undoState.levelCount;
        song.changed = false;
        runNoteCommand(CMD_QUANTIZE);
        bool moved = std::fabs(off) > 5.0;
        EXPECT_EQ(readFileBytes(sharedFilePath("CS.fw")) != wave, moved);
        EXPECT_EQ(undoState.levelCount != levels, moved);   // no undo step for nothing
        EXPECT_EQ(song.changed, moved);
        EXPECT_EQ(noteList.notes[0].pitch, float(moved ? 220.0 : hz));
        if (moved) {
            EXPECT_LT(std::fabs(cents(pitchOf(samples(), 0.8, 1.6), 220.0)), 3.0);
        }
    }
}

// The song view's pitch edits reach the audio as the menu's do: a body drag a semitone up
// (the note goes to A#3 exactly) and the Down key back (a semitone below that).
TEST_F(NoteCommandsWaveTest, DraggingTheNoteUpAndTransposingItDownRebuildTheAudio) {
    resetSongViewGeometry();
    layOutWholeSongView(20);
    ASSERT_EQ(dragByPixels(DRAG_NOTE_BODY, 0, 0, -20, 0), 1);
    EXPECT_EQ(noteList.notes[0].midiNote, 58);
    std::vector<double> after = samples();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_LT(std::fabs(cents(pitchOf(after, 0.8, 1.6), pitchToFrequency(58))), 5.0);
    handleSongViewCode(CODE_TRANSPOSE_DOWN);
    EXPECT_EQ(noteList.notes[0].midiNote, 57);
    EXPECT_LT(std::fabs(cents(pitchOf(samples(), 0.8, 1.6), 220.0)), 5.0);
    resetSongViewInput();
    resetSongViewGeometry();
}
