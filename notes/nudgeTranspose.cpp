// Nudging and transposing the selected notes from the song view's keys.
#include "notes/nudgeTranspose.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/pitchScale.h"
#include "notes/displayModes.h"
#include "notes/editBackup.h"
#include "notes/noteEditFrame.h"
#include "notes/pitchCommands.h"
#include "notes/selection.h"
#include "notes/songViewState.h"
#include "playback/playback.h"
#include "playback/songViewGeometry.h"
#include "resources/strings.h"
#include "store/song.h"
#include "store/songWindowHooks.h"
#include "store/undo.h"

// ---- nudge ----

// The step of a nudge at [start, end]: the longer of the blocks just before (left) or just
// after (right) the two times, within the song; 0 when there is none.
static double nudgeStep(double start, double end, int right) {
    double step = 0.0;
    for (double t : {start, end}) {
        uint32_t boundary = blockAtTime(t);
        if (right && boundary < song.blockCount) step = std::max(step, blockDuration(boundary));
        if (!right && boundary > 0) step = std::max(step, blockDuration(boundary - 1));
    }
    return step;
}

// Moves note i by its step unless it touches its neighbour on that side. 1 when it moved.
static int nudgeNote(int i, int right) {
    Note& n = noteList.notes[i];
    double shift = nudgeStep(std::min(n.waveStart, n.midiStart), std::max(n.waveEnd, n.midiEnd), right);
    if (shift <= 0) return 0;
    if (right) {
        double waveLimit = songDuration(), midiLimit = waveLimit;
        if (i + 1 < noteList.count) {
            const Note& next = noteList.notes[i + 1];
            if (!(next.waveStart > n.waveEnd && next.waveStart > n.midiEnd)) return 0;
            waveLimit = next.waveStart;
            midiLimit = next.midiStart;
        }
        shift = std::min({shift, waveLimit - n.waveEnd, midiLimit - n.midiEnd});
    } else {
        double waveLimit = 0.0, midiLimit = 0.0;
        if (i > 0) {
            const Note& previous = noteList.notes[i - 1];
            if (!(previous.waveEnd < n.waveStart && previous.waveEnd < n.midiStart)) return 0;
            waveLimit = previous.waveEnd;
            midiLimit = previous.midiEnd;
        }
        shift = -std::min({shift, n.waveStart - waveLimit, n.midiStart - midiLimit});
    }
    if (shift == 0) return 0;
    noteBeforeEdit = n;
    n.midiStart = float(snapTimeToBlock(n.midiStart + shift));
    n.midiEnd = float(snapTimeToBlock(n.midiEnd + shift));
    n.waveStart = float(snapTimeToBlock(n.waveStart + shift));
    n.waveEnd = float(snapTimeToBlock(n.waveEnd + shift));
    return 1;
}

void nudgeSelectedNotes(int right) {
    if (selection.selectedNoteCount == 0) {
        setSongViewScroll(songViewGeometry.scrollX + (right ? SCROLL_STEP : -SCROLL_STEP), songViewGeometry.scrollY);
        if (songWindowHooks.redrawSongView) songWindowHooks.redrawSongView();
        return;
    }
    if (!noteCommandsAllowed()) return;
    if (displayModes.playbackMode == PLAYBACK_MODE_WAVE && !songViewInput.nudgeInWave) return;
    stopPlayback();
    takeUndoSnapshot();
    // Nearest the moving side first, so that a run of selected notes moves as one.
    std::vector<int> order(selection.selectedNotes, selection.selectedNotes + selection.selectedNoteCount);
    std::sort(order.begin(), order.end());
    if (right) std::reverse(order.begin(), order.end());
    int moved = 0;
    for (int i : order) moved += nudgeNote(i, right);
    Selection& s = selection;
    if (s.timeSelectionStart >= 0 && s.timeSelectionEnd > s.timeSelectionStart) {
        double step = nudgeStep(s.timeSelectionStart, s.timeSelectionEnd, right);
        double shift = right ? std::min(step, songDuration() - s.timeSelectionEnd) : -std::min(step, double(s.timeSelectionStart));
        s.timeSelectionStart = float(snapTimeToBlock(s.timeSelectionStart + shift));
        s.timeSelectionEnd = float(snapTimeToBlock(s.timeSelectionEnd + shift));
    }
    markUndoStale(0);
    if (moved) song.changed = true;
    if (songWindowHooks.redrawSongView) songWindowHooks.redrawSongView();
}

// ---- transpose ----

void transposeNote(int i, int up) {
    Note& n = noteList.notes[i];
    bool wave = displayModes.playbackMode == PLAYBACK_MODE_WAVE;
    noteBeforeEdit = n;
    n.midiNote = uint8_t(up ? n.midiNote + 1 : n.midiNote - 1);
    float oldPitch = n.pitch;
    n.pitch = up ? oldPitch * 1.0594631433486938f : oldPitch - oldPitch * 0.05612568557262421f;
    // The rest after the note keeps the note's pitch: the stretch runs on to the next note
    // (in Wave mode no further than the time selection), the last note's to the selection's end.
    double end = n.waveEnd;
    bool selectionEnd = wave && selection.timeSelectionEnd >= 0;
    if (i + 1 < noteList.count) {
        end = noteList.notes[i + 1].waveStart;
        if (selectionEnd) end = std::min<double>(end, selection.timeSelectionEnd);
    } else if (selectionEnd) {
        end = selection.timeSelectionEnd;
    }
    // A time selection elsewhere must not cut the note's own blocks short.
    end = std::max<double>(end, n.waveEnd);
    beginNoteEdit(n.waveStart, end);
    Note stretch = n;
    stretch.waveEnd = float(end);
    uint32_t first, last;
    noteEditBlocks(stretch, &first, &last);
    double lowest, highest;
    frequencyLimits(&lowest, &highest);
    double shift = oldPitch > 0 && n.pitch > 0 ? std::log(double(n.pitch)) - std::log(double(oldPitch)) : 0.0;
    for (uint32_t b = first; b < last; b++) {
        FTDetectedBuffer& detected = ftBlockWindow.detectedFrequenciesBuffers[b - ftBlockWindow.firstBlock];
        if (detected.nEntries == 0 || !(detected.entries[0].frequency > 0)) continue;
        float& f = detected.entries[0].frequency;
        f = float(std::clamp(std::exp(std::log(double(f)) + shift), lowest, highest));
    }
    if (wave) {
        rescaleOrigEntries(first, last, std::exp(shift), false);
        if (!noteEditHooks.adjustFrequencies(n, 1, 0.0, end)) {
            revertNoteEdit(i);
            restoreBlocksFromBackup(-1.0, -1.0);
        }
    }
    commitNoteEdit(n.waveStart, end);
}

void transposeSelectedNotes(int up) {
    bool wave = displayModes.playbackMode == PLAYBACK_MODE_WAVE;
    if (!beginCommand(wave ? resourceString(10384) : std::string())) return;
    double lowest, highest;
    frequencyLimits(&lowest, &highest);
    int bottom = frequencyToSemitone(lowest), top = frequencyToSemitone(highest);
    int count = selection.selectedNoteCount;
    for (int k = 0; k < count; k++) {
        int i = selection.selectedNotes[k];
        int key = noteList.notes[i].midiNote;
        if (up ? key < top : key > bottom) transposeNote(i, up);
        showCommandProgress(k, count);
    }
    endCommand();
}
