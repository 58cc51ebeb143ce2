#pragma once
// A generated tone opened through the program's own opening path, and the steps a note
// command takes before it hands a note to resynthesis: the window loaded over the note, the
// edit backup taken, the detected frequencies changed. Measures of the rebuilt audio in CS.fw:
// its pitch, its level and the size of the sample steps at a splice point.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio/openingFixtures.h"
#include "audio/waveWorkingFile.h"
#include "notes/editBackup.h"
#include "notes/noteEditFrame.h"
#include "playback/playbackFixtures.h"
#include "playback/resynthesis.h"
#include "playback/resynthesisStages.h"
#include "store/ftBlockStore.h"
#include "store/hiresFTBlockStore.h"

class ResynthesisTest : public OpeningTest {
protected:
    void TearDown() override {
        editBackup = EditBackup{};
        durationBackup = DurationBackup{};
        resetResynthesisState();
        OpeningTest::TearDown();
    }
    // Opens seconds of a harmonic tone (peak amplitude in 16-bit units) as a 16- or 8-bit song.
    void openTone(double hz, double seconds, int bits = 16, double amplitude = 8000.0) {
        std::vector<double> x = toneSignal(hz, bits == 8 ? amplitude / 256.0 : amplitude, seconds, OPENING_RATE,
                                           {1.0, 0.5, 0.3, 0.2});
        openAndWait(writeMono("tone.wav", toSampleBytes(x, bits), bits));
        ASSERT_GT(song.blockCount, 0u);
        clearUiCalls();
    }
    // The window over the note and the edit backup of its blocks, as a note command takes them.
    static void backUp(const Note& n) {
        beginNoteEdit(n.waveStart, n.waveEnd);
        ASSERT_LE(ftBlockWindow.firstBlock, blockAtTime(n.waveStart));
        ASSERT_GE(ftBlockWindow.endBlock, blockAtTime(n.waveEnd));
        noteBeforeEdit = n;
    }
    // Sets every pitched block of the note to hz; the number of pitched blocks.
    static int setPitch(const Note& n, double hz) {
        int pitched = 0;
        for (uint32_t b = blockAtTime(n.waveStart); b < blockAtTime(n.waveEnd); b++) {
            FTDetectedBuffer& d = ftBlockWindow.detectedFrequenciesBuffers[b - ftBlockWindow.firstBlock];
            if (d.nEntries == 0) continue;
            d.entries[0].frequency = float(hz);
            pitched++;
        }
        return pitched;
    }
    std::vector<uint8_t> waveBytes() { return readFileBytes(shared("CS.fw")); }
    // CS.fw's 56-byte header as it reads when the file is plain.
    std::vector<uint8_t> plainHeader() {
        std::vector<uint8_t> bytes = plainWorkingFile();
        bytes.resize(WORKING_WAVE_HEADER_BYTES);
        return bytes;
    }
    // Halves or doubles (scale) the durations of the note's blocks as a timing command does,
    // keeping the old ones in durationBackup; the note with its end moved.
    static Note scaleDurations(const Note& n, double scale) {
        uint32_t a = blockAtTime(n.waveStart), b = blockAtTime(n.waveEnd);
        std::vector<double>& d = song.sampleBlockDurations;
        durationBackup.durations.assign(d.begin() + a, d.begin() + b);
        double length = 0;
        for (uint32_t k = a; k < b; k++) length += (d[k] *= scale);
        Note moved = n;
        moved.waveEnd = moved.midiEnd = float(n.waveStart + length);
        return moved;
    }
    static std::pair<size_t, size_t> regionSamples(const Note& n) {
        return {sampleOfBlock(blockAtTime(n.waveStart)), sampleOfBlock(blockAtTime(n.waveEnd))};
    }
    std::vector<int16_t> waveSamples() { return samples16Of(workingSamples()); }
};

// The frequency near guess (within 5 %) at which the Hann-windowed spectrum of x[from, to)
// peaks, found to a thousandth of a hertz.
inline double toneFrequency(const std::vector<int16_t>& x, size_t from, size_t to, double guess) {
    auto level = [&](double f) {
        double re = 0, im = 0, w = TWO_PI * f / OPENING_RATE;
        for (size_t i = from; i < to; i++) {
            double hann = 0.5 - 0.5 * std::cos(TWO_PI * double(i - from) / double(to - from));
            re += hann * x[i] * std::cos(w * double(i));
            im += hann * x[i] * std::sin(w * double(i));
        }
        return re * re + im * im;
    };
    double best = guess, bestLevel = -1;
    for (double f = guess * 0.95; f <= guess * 1.05; f += 0.25) {
        double l = level(f);
        if (l > bestLevel) bestLevel = l, best = f;
    }
    double lo = best - 0.25, hi = best + 0.25;
    while (hi - lo > 0.001) {
        double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
        if (level(a) < level(b)) {
            lo = a;
        } else {
            hi = b;
        }
    }
    return (lo + hi) / 2;
}

inline double rmsOf(const std::vector<int16_t>& x, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; i++) sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(to - from));
}

// The step into sample at, and the largest step within span samples either side of it.
inline std::pair<int, int> spliceSteps(const std::vector<int16_t>& x, size_t at, size_t span) {
    int step = std::abs(int(x[at]) - int(x[at - 1])), around = 0;
    for (size_t i = at - span; i <= at + span; i++)
        if (i != at) around = std::max(around, std::abs(int(x[i]) - int(x[i - 1])));
    return {step, around};
}
