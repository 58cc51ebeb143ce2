// Resynthesis of edited notes on a generated melody (44,100 Hz, 16-bit, mono, 60 s) opened the
// way the program opens a file, each edit made as a note command makes it (window loaded,
// edit backup taken, detected frequencies or durations changed) and timed from the call of
// CSPhaseVocoder_AdjustFrequencies until CS.fw is written:
//  - a pitch edit (a third of a semitone down) of one 1-second stretch;
//  - pitch edits of 20 recognised notes one after another;
//  - double speed of a 2-second stretch.
// Each figure is the median of five runs. Run a Release build: build/bench/resynthesisBench.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "benchProgram.h"
#include "audio/openWaveFile.h"
#include "notes/editBackup.h"
#include "notes/noteEditFrame.h"
#include "notes/noteList.h"
#include "platform/ui.h"
#include "playback/resynthesis.h"
#include "shell/closeSong.h"
#include "shell/startup.h"
#include "store/ftBlockStore.h"
#include "store/song.h"

static const int RUNS = 5;
static const double PITCH_RATIO = 0.98092;   // a third of a semitone down

static Note stretch(double start, double end) {
    Note n{};
    n.waveStart = n.midiStart = float(snapTimeToBlock(start));
    n.waveEnd = n.midiEnd = float(snapTimeToBlock(end));
    return n;
}

// The window over the note and its edit backup, as a note command takes them.
static void beginEdit(const Note& n) {
    beginNoteEdit(n.waveStart, n.waveEnd);
    noteBeforeEdit = n;
}

static double pitchEdit(const Note& n) {
    beginEdit(n);
    for (uint32_t b = editBackup.firstBlock; b < editBackup.endBlock; b++) {
        FTDetectedBuffer& d = ftBlockWindow.detectedFrequenciesBuffers[b - ftBlockWindow.firstBlock];
        if (d.nEntries > 0) d.entries[0].frequency *= float(PITCH_RATIO);
    }
    double start = wallSeconds();
    if (!CSPhaseVocoder_AdjustFrequencies(n, 1, 0.0, -1.0)) std::exit(1);
    return wallSeconds() - start;
}

static double doubleSpeed(const Note& n) {
    beginEdit(n);
    uint32_t a = blockAtTime(n.waveStart), b = blockAtTime(n.waveEnd);
    durationBackup.durations.assign(song.sampleBlockDurations.begin() + a, song.sampleBlockDurations.begin() + b);
    double length = 0;
    for (uint32_t k = a; k < b; k++) length += (song.sampleBlockDurations[k] *= 0.5);
    Note moved = n;
    moved.waveEnd = moved.midiEnd = float(n.waveStart + length);
    double start = wallSeconds();
    if (!CSPhaseVocoder_AdjustFrequencies(moved, 0, 0.0, -1.0)) std::exit(1);
    double seconds = wallSeconds() - start;
    durationBackup.durations.clear();
    return seconds;
}

int main() {
    std::string folder = makeBenchFolder("resynthesisBench");
    if (!startBenchProgram(folder) || !openBenchMelody(folder, 60.0) || noteList.count < 40) return 1;

    std::vector<double> one, twenty, timing;
    for (int r = 0; r < RUNS; r++) one.push_back(pitchEdit(stretch(5.0 + 2.0 * r, 6.0 + 2.0 * r)));
    for (int r = 0; r < RUNS; r++) {
        double total = 0;
        for (int i = 0; i < 20; i++) {
            const Note& n = noteList.notes[20 + i];
            total += pitchEdit(n);
        }
        twenty.push_back(total);
    }
    for (int r = 0; r < RUNS; r++) timing.push_back(doubleSpeed(stretch(30.0 + 4.0 * r, 32.0 + 4.0 * r)));

    std::printf("resynthesis on a 60 s melody (%u blocks of %.1f ms, %d notes):\n", song.blockCount,
                song.sampleBlockDuration * 1000, noteList.count);
    std::printf("  pitch edit of a 1 s stretch            %8.1f ms\n", median(one) * 1000);
    std::printf("  pitch edits of 20 notes, one by one    %8.1f ms\n", median(twenty) * 1000);
    std::printf("  double speed of a 2 s stretch          %8.1f ms\n", median(timing) * 1000);
    closeSong();
    shutDown(0);
    return 0;
}
