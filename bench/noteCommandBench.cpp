// The Notes commands in Wave mode on a 30 s generated melody (44,100 Hz, 16-bit, mono) opened
// the way the program opens a file, each from the command to the rebuilt audio written into
// CS.fw, and the part of it resynthesis took:
//  - Quantize of one 1-second note;
//  - Quantize of 20 selected notes of 1 second;
//  - Double speed of a 2-second note.
// Each figure is the median of five runs; the song is put back by Undo between runs (not
// timed). The command's own undo snapshot is part of its time, as the user waits for it too.
// Run a Release build: build/bench/noteCommandBench.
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
#include "notes/displayModes.h"
#include "notes/noteEditFrame.h"
#include "notes/noteList.h"
#include "notes/selection.h"
#include "platform/ui.h"
#include "playback/resynthesis.h"
#include "shell/closeSong.h"
#include "shell/commandTable.h"
#include "shell/noteMenuCommands.h"
#include "shell/startup.h"
#include "store/song.h"
#include "store/undo.h"

static const int RUNS = 5;

// Resynthesis timed on its way through.
static double resynthesisSeconds = 0;
static int resynthesisFailures = 0;
static int timedResynthesis(Note note, int pitchChanged, double volumeFactor, double endTime) {
    double start = wallSeconds();
    int result = CSPhaseVocoder_AdjustFrequencies(note, pitchChanged, volumeFactor, endTime);
    resynthesisSeconds += wallSeconds() - start;
    resynthesisFailures += result ? 0 : 1;
    return result;
}

// The song's notes become count notes of length seconds every gap seconds from 1 s, detuned
// a quarter semitone so that Quantize has work to do, all selected.
static void useNotes(int count, double length, double gap) {
    useBenchNotes(count, 1.0, length, gap, 0.25);
    for (int k = 0; k < count; k++) selectNote(k);
}

struct Figure {
    double command, resynthesis;
};

static Figure measure(int command, int count, double length, double gap) {
    std::vector<double> total, rebuild;
    for (int r = 0; r < RUNS; r++) {
        useNotes(count, length, gap);
        resynthesisSeconds = 0;
        double start = wallSeconds();
        runNoteCommand(command);
        total.push_back(wallSeconds() - start);
        rebuild.push_back(resynthesisSeconds);
        undo();
        waitForUndoSnapshotCopy();
        clearUndo();
    }
    return {median(total), median(rebuild)};
}

int main() {
    std::string folder = makeBenchFolder("noteCommandBench");
    if (!startBenchProgram(folder) || !openBenchMelody(folder, 30.0)) return 1;
    displayModes.playbackMode = PLAYBACK_MODE_WAVE;
    displayModes.noteMode = NOTE_MODE_NOTE;
    noteEditHooks.adjustFrequencies = timedResynthesis;

    std::printf("Notes commands in Wave mode on a 30 s song (%u blocks), median of %d runs:\n", song.blockCount, RUNS);
    Figure one = measure(CMD_QUANTIZE, 1, 1.0, 1.2);
    std::printf("  Quantize, one 1 s note        %8.1f ms   of it resynthesis %8.1f ms\n", one.command * 1000,
                one.resynthesis * 1000);
    Figure twenty = measure(CMD_QUANTIZE, 20, 1.0, 1.2);
    std::printf("  Quantize, 20 notes of 1 s     %8.1f ms   of it resynthesis %8.1f ms\n", twenty.command * 1000,
                twenty.resynthesis * 1000);
    Figure faster = measure(CMD_DOUBLE_SPEED, 1, 2.0, 2.5);
    std::printf("  Double speed, one 2 s note    %8.1f ms   of it resynthesis %8.1f ms\n", faster.command * 1000,
                faster.resynthesis * 1000);
    if (resynthesisFailures) std::printf("  resynthesis failed %d times: the figures are not of rebuilt audio\n", resynthesisFailures);
    noteEditHooks.adjustFrequencies = CSPhaseVocoder_AdjustFrequencies;
    closeSong();
    shutDown(0);
    return resynthesisFailures ? 1 : 0;
}
