// The Timing commands. They change the song's block durations, not the FT blocks: the
// durations the note's blocks had are kept in durationBackup while resynthesis runs, which
// reads them to map the rebuilt stretch onto the recording as it was.
#include "notes/timingCommands.h"

#include <algorithm>
#include <cmath>

#include "notes/displayModes.h"
#include "notes/editBackup.h"
#include "notes/noteEditFrame.h"
#include "notes/selection.h"
#include "platform/allocation.h"
#include "resources/strings.h"
#include "store/song.h"

// Example: F 10 gives d×1.1, and F -50 halves d.
double scaleSpeed(double, double, double d, double F) { return d * (1 + F / 100); }
// d is ignored: F 100 gives every block the nominal duration.
double nominalSpeed(double, double, double, double F) { return song.sampleBlockDuration * F / 100; }
// Example: F 20 gives d at x 0 and 1.2d at x L. A selection of length 0 or less keeps d.
double ramp(double x, double L, double d, double F) { return L > 0 ? d * (1 + F / 100 * x / L) : d; }
double holdBack(double x, double L, double d, double F) {
    if (!(L > 0)) return d;
    // m is the distance to the nearer end of the selection, so the change peaks at the middle.
    // With F 100, a middle block doubles.
    double m = x < L / 2 ? x : L - x;
    return d * std::exp2(F / 100 * m / (L / 2));
}

// The steps are: save the note, start the edit, save and replace the block durations, then rebuild
// the audio through adjustFrequencies. Success moves the later notes by the change in length;
// failure reverts.
void applyTimingCurve(int i, TimingCurve curve, double factor) {
    Note& note = noteList.notes[i];
    noteBeforeEdit = note;
    beginNoteEdit(note.waveStart, note.waveEnd);
    // The durations themselves are edited, not the window: the note's whole span counts.
    uint32_t limit = std::min<uint32_t>(song.blockCount, uint32_t(song.sampleBlockDurations.size()));
    uint32_t a = std::min(blockAtTime(note.waveStart), limit), b = std::min(blockAtTime(note.waveEnd), limit);
    // A note that covers no block, after clipping to the existing durations, changes nothing.
    if (b <= a) return;
    durationBackup.firstBlock = a;
    if (!tryAllocate([&] { durationBackup.durations.assign(b - a, 0.0); })) return;

    double length = note.waveEnd - note.waveStart, oldLength = length;
    // t walks the old block start times, so each block's x is measured on the recording as it was.
    double t = songTimeOfBlock(a);
    // Without a usable time selection, the selected notes' span serves as one.
    if (selection.timeSelectionStart < 0 || selection.timeSelectionEnd <= selection.timeSelectionStart)
        extendTimeSelectionToNotes(true);
    double S = selection.timeSelectionStart, L = selection.timeSelectionEnd - S;
    for (uint32_t k = a; k < b; k++) {
        double old = song.sampleBlockDurations[k];
        durationBackup.durations[k - a] = old;
        double d = curve(t - S, L, old, factor);
        // A NaN from the curve keeps the old duration. Any result is then held between 0.00001 s
        // and 10 s.
        d = std::clamp(std::isnan(d) ? old : d, MIN_BLOCK_SECONDS, MAX_BLOCK_SECONDS);
        song.sampleBlockDurations[k] = d;
        length += d - old;
        t += old;
    }

    Note edited = note;
    edited.midiEnd = float(edited.midiStart + length);
    edited.waveEnd = float(edited.waveStart + length);
    if (noteEditHooks.adjustFrequencies(edited, 0, 0.0, -1.0)) {
        note.midiEnd = edited.midiEnd;
        note.waveEnd = edited.waveEnd;
        float delta = float(length - oldLength);
        // delta is the change in the note's length, e.g. +0.5 s when its blocks grew by half a
        // second in total.
        moveNotesFrom(i + 1, delta);
        if (selection.timeSelectionEnd >= 0) selection.timeSelectionEnd += delta;
    } else {
        revertNoteEdit(i);
    }
    // The backup is emptied after the rebuild, whether it succeeded or not.
    durationBackup = DurationBackup{};
}

void applyTimingCurveToSelection(TimingCurve curve, double factor) {
    if (displayModes.playbackMode != PLAYBACK_MODE_WAVE) return;
    // If beginCommand refuses, nothing runs.
    if (!beginCommand(resourceString(10417))) return;
    int count = selection.selectedNoteCount;
    for (int k = 0; k < count; k++) {
        applyTimingCurve(selection.selectedNotes[k], curve, factor);
        // Progress is reported once per note, counted from 0.
        showCommandProgress(k, count);
    }
    endCommand();
}
