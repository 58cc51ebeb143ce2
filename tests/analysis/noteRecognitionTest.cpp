// Recognition of analysed audio from end to end: a sung-like melody through the chunked
// analysis with recognition following it, and the whole-song analysis of a song's working
// wave file, once without tables and once over the tables it stored.
#include <gtest/gtest.h>

#include "analysis/recognitionFixtures.h"
#include "analysis/wholeSongAnalysis.h"
#include "audio/audioActivity.h"
#include "audio/waveWorkingFile.h"
#include "playback/playbackFixtures.h"
#include "platform/files.h"
#include "resources/strings.h"
#include "shell/closeSong.h"
#include "shell/paths.h"
#include "support/testSupport.h"

class Recognition : public RecognitionTest {
protected:
    void SetUp() override {
        RecognitionTest::SetUp();
        savedPaths = paths;
        setSharedBasePath(folder.path());
        makeFolder(paths.sharedFolder);
    }
    void TearDown() override {
        closeSong();
        paths = savedPaths;
        RecognitionTest::TearDown();
    }
    // The onset, seconds, of MelodyGenerator's note k: notes of 0.4 s, each after a 0.05 s gap.
    static double melodyOnset(int k) { return 0.4 * k + 0.05; }
    static int melodySemitone(int k) { return frequencyToSemitone(MelodyGenerator::noteFrequency(uint64_t(k))); }
    // Samples (16-bit at TEST_RATE) through the chunked analysis with recognition following it.
    void analyseBytes(std::vector<uint8_t> samples) {
        setSongFormat(TEST_RATE, 16);
        signalBytes = std::move(samples);
        ASSERT_EQ(setupFrequencyAnalysis(), 1);
        ByteSource source{&signalBytes, 0, 2};
        ASSERT_EQ(analyseWithRecognition(readByteSource, &source), 1);
    }
    void analyseSignal(const std::vector<double>& x) { analyseBytes(toSampleBytes(x, 16)); }
    // x with `before` and `after` seconds of silence around it.
    static std::vector<double> amidSilence(const std::vector<double>& x, double before = 0.3, double after = 0.3) {
        return concatenate({silenceSignal(before, TEST_RATE), x, silenceSignal(after, TEST_RATE)});
    }
    // The share of the blocks from `from` to `to` seconds whose measured pitch lies within 50
    // cents of frequency.
    double shareMeasuredAt(double from, double to, double frequency) {
        uint32_t first = blockAtTime(from), end = blockAtTime(to), near = 0;
        for (uint32_t b = first; b < end; b++) near += measuredPitch(b) > 0.0 && std::fabs(cents(measuredPitch(b), frequency)) <= 50.0;
        return double(near) / double(end - first);
    }
    std::vector<uint8_t> signalBytes;

    TempFolder folder;
    Paths savedPaths;
};

TEST_F(Recognition, ASungMelodyBecomesItsNotesChunkByChunkAsInOnePass) {
    // 2.45 s of MelodyGenerator's melody.
    analyseBytes(melodyBytes(2.45, TEST_RATE));
    ASSERT_EQ(noteList.count, 6) << "six notes of 0.4 s";
    for (int k = 0; k < 6; k++) {
        const Note& n = noteList.notes[k];
        EXPECT_EQ(n.midiNote, melodySemitone(k)) << "note " << k;
        EXPECT_NEAR(n.waveStart, melodyOnset(k), 0.05) << "note " << k;
        EXPECT_NEAR(cents(n.pitch, MelodyGenerator::noteFrequency(uint64_t(k))), 0.0, 25.0) << "note " << k;
        EXPECT_GT(n.volumeSum, 0u);
        if (k > 0) {
            EXPECT_GE(n.waveStart, noteList.notes[k - 1].waveEnd);
        }
    }
    // Every block of a note holds its pitch; the gaps between notes hold none.
    EXPECT_NEAR(cents(blockPitch(blockAtTime(0.25)), 220.0), 0.0, 50.0);
    EXPECT_EQ(blockPitch(blockAtTime(0.82)), 0.0);

    // The notes built chunk by chunk are those of one call over all the blocks.
    std::vector<Note> chunked(noteList.notes, noteList.notes + noteList.count);
    buildNotes(0, noteList.count);
    ASSERT_EQ(size_t(noteList.count), chunked.size());
    for (size_t k = 0; k < chunked.size(); k++) {
        EXPECT_EQ(noteList.notes[k].midiNote, chunked[k].midiNote) << "note " << k;
        EXPECT_FLOAT_EQ(noteList.notes[k].waveStart, chunked[k].waveStart) << "note " << k;
        EXPECT_FLOAT_EQ(noteList.notes[k].waveEnd, chunked[k].waveEnd) << "note " << k;
        EXPECT_FLOAT_EQ(noteList.notes[k].pitch, chunked[k].pitch) << "note " << k;
    }
}

TEST_F(Recognition, WithoutAnalyseScoreTheTablesAreMadeButNoNotes) {
    recognitionOptions.analyseScore = false;
    analyseBytes(melodyBytes(1.0, TEST_RATE));
    EXPECT_GT(song.blockCount, 80u);
    EXPECT_EQ(noteList.count, 0);
}

TEST_F(Recognition, WholeSongAnalysisNeedsAWaveFormatAndSamplesAndNoOpeningRunning) {
    EXPECT_EQ(analyseSong(), 0);
    setSongFormat(TEST_RATE, 16);
    EXPECT_EQ(analyseSong(), 0) << "no samples";
    EXPECT_EQ(messageCount(), 0);
    song.workingWaveBytes = 1000;
    audioActivity.opening = true;
    EXPECT_EQ(analyseSong(), 0) << "an opening runs";
    audioActivity.opening = false;
}

TEST_F(Recognition, WholeSongAnalysisMakesTheTablesAndTheNotesOnceOnly) {
    setSongFormat(TEST_RATE, 16);
    // 1.5 s of silence, a 1.2 s tone of 330 Hz with two harmonics, 0.5 s of silence.
    std::vector<uint8_t> samples = toSampleBytes(amidSilence(toneSignal(330.0, 8000.0, 1.2, TEST_RATE, {1.0, 0.5, 0.25}), 0.3, 0.5), 16);
    storeWorkingSamples(samples);
    clearUiCalls();

    ASSERT_EQ(analyseSong(), 1);
    EXPECT_EQ(song.blockCount, uint32_t(samples.size() / 2 / 512));
    ASSERT_EQ(noteList.count, 1);
    EXPECT_EQ(noteList.notes[0].midiNote, 64);
    EXPECT_NEAR(noteList.notes[0].waveStart, 0.3, 0.05);
    EXPECT_NEAR(noteList.notes[0].waveEnd, 1.5, 0.05);
    bool progress = false;
    for (const UiCall& call : uiCalls())
        progress = progress || (call.call == UI_PROGRESS_BEGIN && call.title == resourceString(ANALYSING_WAVE_STRING));
    EXPECT_TRUE(progress) << "\"Analysing wave\"";
    EXPECT_EQ(resourceString(ANALYSING_WAVE_STRING), "Analysing wave");

    // Again, over the stored tables: the notes are built afresh, not added to the old ones.
    ASSERT_EQ(analyseSong(), 1);
    ASSERT_EQ(noteList.count, 1);
    EXPECT_EQ(noteList.notes[0].midiNote, 64);
    EXPECT_EQ(messageCount(), 0);
}

// ---- low voices: the fundamental from the whole harmonic series ----

TEST_F(Recognition, ALowVoiceWithAWeakFundamentalIsOneNoteAtItsFundamental) {
    // G2 (98 Hz) whose first partial is 1/50 of its fourth: the tables hold its upper partials
    // only, the fourth and fifth the strongest.
    analyseSignal(amidSilence(toneSignal(98.0, 12000.0, 1.5, TEST_RATE, {0.02, 0.4, 0.7, 1.0, 0.8, 0.5, 0.3})));
    ASSERT_EQ(noteList.count, 1) << "a held low note does not break apart";
    EXPECT_EQ(noteList.notes[0].midiNote, 43);
    EXPECT_NEAR(cents(noteList.notes[0].pitch, 98.0), 0.0, 30.0);
    EXPECT_NEAR(noteList.notes[0].waveStart, 0.3, 0.05);
    EXPECT_GT(shareMeasuredAt(0.4, 1.7, 98.0), 0.95);
}

TEST_F(Recognition, AFifthHeldTogetherIsNotTakenForTheOctaveBelowItsLowerNote) {
    // A and the E above it, both with a few partials: the second and third partials of the A an
    // octave below, but nothing of that A's own series sounds between them.
    std::vector<double> a = toneSignal(220.0, 6000.0, 1.0, TEST_RATE, {1.0, 0.3, 0.1});
    std::vector<double> e = toneSignal(330.0, 6000.0, 1.0, TEST_RATE, {1.0, 0.3, 0.1});
    for (size_t i = 0; i < a.size(); i++) a[i] += e[i];
    analyseSignal(amidSilence(a));
    EXPECT_LT(shareMeasuredAt(0.4, 1.2, 110.0), 0.05);
    EXPECT_GT(shareMeasuredAt(0.4, 1.2, 220.0), 0.9);
}

// ---- releases: the room ringing on after a note holds no pitch ----

// A tone that drops by dropDb at `at` seconds and from there fades by decayDbPerSecond.
static std::vector<double> releasedTone(double frequency, double seconds, double at, double dropDb,
                                        double decayDbPerSecond) {
    std::vector<double> x = toneSignal(frequency, 12000.0, seconds, TEST_RATE, {1.0, 0.5, 0.3, 0.2});
    for (size_t i = size_t(at * TEST_RATE); i < x.size(); i++) {
        double t = double(i) / TEST_RATE - at;
        x[i] *= std::pow(10.0, -(dropDb + decayDbPerSecond * t) / 20.0);
    }
    return x;
}

TEST_F(Recognition, AReleaseRingingOnAfterTheNoteHoldsNoPitch) {
    // A held A4 let go of at 1.1 s: 12 dB down at once, then fading by 40 dB a second.
    analyseSignal(amidSilence(releasedTone(440.0, 1.5, 0.8, 12.0, 40.0), 0.3, 0.4));
    EXPECT_GT(shareMeasuredAt(0.4, 1.05, 440.0), 0.95);
    EXPECT_LT(shareMeasuredAt(1.2, 1.8, 440.0), 0.05) << "the release";
    ASSERT_EQ(noteList.count, 1);
    EXPECT_NEAR(noteList.notes[0].waveEnd, 1.1, 0.06);
}

TEST_F(Recognition, AShortBlipBeforeANoteHoldsNoPitch) {
    // A 35 ms tone, 0.25 s of silence, then a held A3.
    analyseSignal(concatenate({silenceSignal(0.3, TEST_RATE), toneSignal(660.0, 12000.0, 0.035, TEST_RATE, {1.0, 0.5}),
                               silenceSignal(0.25, TEST_RATE), toneSignal(220.0, 12000.0, 0.8, TEST_RATE, {1.0, 0.5, 0.3}),
                               silenceSignal(0.3, TEST_RATE)}));
    for (uint32_t b = blockAtTime(0.25); b < blockAtTime(0.55); b++) EXPECT_EQ(measuredPitch(b), 0.0) << "block " << b;
    EXPECT_GT(shareMeasuredAt(0.65, 1.3, 220.0), 0.95);
    ASSERT_EQ(noteList.count, 1);
    EXPECT_NEAR(noteList.notes[0].waveStart, 0.585, 0.03);
}

TEST_F(Recognition, ANoteThatDecaysIntoARestEndsWhereItsDecayBegan) {
    // A held A4 let go of at 1.1 s, fading by 60 dB a second into silence.
    analyseSignal(amidSilence(releasedTone(440.0, 1.2, 0.8, 0.0, 60.0), 0.3, 0.5));
    ASSERT_EQ(noteList.count, 1);
    EXPECT_NEAR(noteList.notes[0].waveEnd, 1.1, 0.04);
    EXPECT_TRUE(noteList.notes[0].recognitionCode & NOTE_ENDS_IN_RELEASE);

    // Built again from its end on, as the next chunk does: the rest of the decay is no note.
    buildNotes(sampleOf(blockAtTime(noteList.notes[0].waveEnd)), 0);
    EXPECT_EQ(noteList.count, 1);
}

TEST_F(Recognition, ASoftEndThatHoldsItsLevelStaysInTheNote) {
    // A sung syllable closing on a nasal: 15 dB down at 1.0 s, held for 0.15 s, then cut off.
    std::vector<double> x = toneSignal(220.0, 12000.0, 0.85, TEST_RATE, {1.0, 0.5, 0.3, 0.2});
    for (size_t i = size_t(0.7 * TEST_RATE); i < x.size(); i++) x[i] *= std::pow(10.0, -15.0 / 20.0);
    analyseSignal(amidSilence(x, 0.3, 0.5));
    ASSERT_EQ(noteList.count, 1);
    EXPECT_NEAR(noteList.notes[0].waveEnd, 1.15, 0.04);
}

// ---- the measured pitch follows a moving voice ----

TEST_F(Recognition, TheMeasuredPitchFollowsAGlideWhereTheBlockIs) {
    // A low voice (A2, weak fundamental) held 0.5 s, gliding up 5 semitones in 0.3 s, held 0.5 s:
    // the tables read its low partials from transforms whose frame moves on once a group of
    // blocks, so their pitch runs ahead of the glide and lags behind it.
    const double low = 110.0, semitones = 5.0, glideStart = 0.8, glideSeconds = 0.3;
    const std::vector<double> harmonics{0.3, 1.0, 0.8, 0.6, 0.4, 0.3};
    auto pitchAt = [&](double t) {
        double share = std::clamp((t - glideStart) / glideSeconds, 0.0, 1.0);
        return low * std::exp2(semitones * share / 12.0);
    };
    std::vector<double> voice(size_t(1.3 * TEST_RATE));
    double phase = 0.0;
    for (size_t i = 0; i < voice.size(); i++) {
        double t = 0.3 + double(i) / TEST_RATE, v = 0.0;
        phase += TWO_PI * pitchAt(t) / TEST_RATE;
        for (size_t k = 0; k < harmonics.size(); k++) v += harmonics[k] * std::sin(double(k + 1) * phase);
        voice[i] = 3000.0 * v;
    }
    analyseSignal(amidSilence(voice));
    double worst = 0.0;
    for (uint32_t b = blockAtTime(glideStart + 0.05); b < blockAtTime(glideStart + glideSeconds - 0.05); b++) {
        double centre = songTimeOfBlock(b) + song.sampleBlockDuration / 2;
        ASSERT_GT(measuredPitch(b), 0.0) << "block " << b;
        worst = std::max(worst, std::fabs(cents(measuredPitch(b), pitchAt(centre))));
    }
    EXPECT_LT(worst, 15.0) << "cents from the glide at the blocks' middles";
}
