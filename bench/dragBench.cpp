// The song view's drags on a 3-minute generated melody (44,100 Hz, 16-bit, mono) opened the
// way the program opens a file, with 300 notes of half a second: the time one pointer move
// takes in the engine (the note put back, the whole movement applied, the blocks and the
// durations rewritten), for each drag on the song's second note, so that a stretch moves
// every note after it. Each drag makes 200 moves and is then cancelled with Escape (not
// timed); the figures are the median and the slowest move, and apart from them the first move
// that changes the song, which takes the drag's undo snapshot. The target is 16 ms a move.
// Run a Release build: build/bench/dragBench.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "benchProgram.h"
#include "analysis/pitchScale.h"
#include "notes/displayModes.h"
#include "notes/noteList.h"
#include "notes/selection.h"
#include "notes/scriptedDrag.h"
#include "notes/songViewDrag.h"
#include "notes/songViewInput.h"
#include "notes/songViewKeys.h"
#include "playback/songViewGeometry.h"
#include "shell/closeSong.h"
#include "shell/startup.h"
#include "store/song.h"
#include "store/undo.h"

static const int MOVES = 200;
static const double TARGET_MS = 16.0;

struct Figure {
    double median, slowest;   // milliseconds a move
    double first;             // the first move that changes something: it takes the undo snapshot
};

// Presses at (x, y) of note 1, moves the pointer by (stepX, stepY) pixels MOVES times, each
// move timed, and cancels the drag.
static Figure measure(int x, int y, int modifiers, int stepX, int stepY) {
    trackSongViewPointer(x, y);
    songViewClick(snapTimeToBlock(xToTime(x)), modifiers);
    if (startSongViewDrag(x, y, modifiers) == DRAG_NONE) return {-1, -1, -1};
    std::vector<double> times;
    double first = -1;
    for (int k = 1; k <= MOVES; k++) {
        int px = x + stepX * k, py = y + stepY * (k % 40);
        bool changed = canUndo();
        double start = wallSeconds();
        moveSongViewDrag(&px, py, modifiers);
        double ms = (wallSeconds() - start) * 1000;
        if (!changed && canUndo()) first = ms;
        else times.push_back(ms);
    }
    handleSongViewCode(CODE_ESCAPE);
    waitForUndoSnapshotCopy();
    return {median(times), *std::max_element(times.begin(), times.end()), first};
}

int main() {
    std::string folder = makeBenchFolder("dragBench");
    if (!startBenchProgram(folder) || !openBenchMelody(folder, 180.0)) return 1;
    useBenchNotes(300, 0.5, 0.5, 0.6, 0.0);
    layOutWholeSongView(20);
    const Note& n = noteList.notes[1];
    int y = pitchToY(pitchToFrequency(n.midiNote));
    int middle = (timeToX(n.waveStart) + timeToX(n.waveEnd)) / 2, end = timeToX(n.waveEnd);

    std::printf("Song view drags on a 3-minute song (%u blocks, %d notes), %d moves each:\n", song.blockCount,
                noteList.count, MOVES);
    struct Case {
        const char* name;
        int playbackMode, noteMode, x, modifiers, stepX, stepY;
    } cases[] = {
        {"body up and down (pitch), Wave", PLAYBACK_MODE_WAVE, NOTE_MODE_NOTE, middle, 0, 0, -1},
        {"body sideways (time), MIDI", PLAYBACK_MODE_MIDI, NOTE_MODE_NOTE, middle, 0, 1, 0},
        {"end edge stretching time, Wave", PLAYBACK_MODE_WAVE, NOTE_MODE_NOTE, end, 0, 1, 0},
        {"end edge pushing, MIDI", PLAYBACK_MODE_MIDI, NOTE_MODE_NOTE, end, KEY_MODIFIER_SHIFT, 1, 0},
        {"drawing the pitch, Detail", PLAYBACK_MODE_WAVE, NOTE_MODE_DETAIL, middle, 0, 0, -1},
    };
    int over = 0;
    for (const Case& c : cases) {
        displayModes.playbackMode = c.playbackMode;
        displayModes.noteMode = c.noteMode;
        Figure f = measure(c.x, y, c.modifiers, c.stepX, c.stepY);
        if (f.median < 0) {
            std::printf("  %-34s did not start\n", c.name);
            over++;
            continue;
        }
        std::printf("  %-34s median %7.3f ms   slowest %7.3f ms   first (undo snapshot) %7.3f ms\n", c.name,
                    f.median, f.slowest, f.first);
        if (std::max(f.slowest, f.first) > TARGET_MS) over++;
    }
    std::printf("  target: every move under %.0f ms: %s\n", TARGET_MS, over ? "MISSED" : "met");
    closeSong();
    shutDown(0);
    return over ? 1 : 0;
}
