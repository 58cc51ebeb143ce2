// The Pitch commands. In Wave mode the orig entries (the partials resynthesis follows) move
// with the detected frequencies before the audio is rebuilt, each from its backup value, so
// that editing a note twice never compounds a rounding of the first edit.
#include "notes/pitchCommands.h"

#include <algorithm>
#include <cmath>

#include "analysis/noteBuilding.h"
#include "analysis/pitchScale.h"
#include "notes/displayModes.h"
#include "notes/editBackup.h"
#include "notes/noteEditFrame.h"
#include "notes/selection.h"
#include "resources/strings.h"
#include "store/song.h"

double slideUp(double x, double L, double f) { return pitchToFrequency(frequencyToPitch(f) + 2.0 / L * x); }
double slideDown(double x, double L, double f) { return pitchToFrequency(frequencyToPitch(f) - 2.0 / L * x); }
double vibrato(double x, double, double f) {
    return pitchToFrequency(frequencyToPitch(f) + std::sin(62.831854820251465 * x) * 0.25 - 0.07);
}

static FrequencyEntry& detectedEntry(uint32_t block) {
    return ftBlockWindow.detectedFrequenciesBuffers[block - ftBlockWindow.firstBlock].entries[0];
}
static bool hasDetected(uint32_t block) {
    return ftBlockWindow.detectedFrequenciesBuffers[block - ftBlockWindow.firstBlock].nEntries != 0;
}

// Moves the orig entries of note i's blocks with the pitch edit: in Note mode by the note's
// pitch ratio, in Detail mode by each block's own ratio of new to old detected frequency.
static void rescaleOrigFrequencies(int i) {
    const Note& note = noteList.notes[i];
    bool noteMode = displayModes.noteMode == NOTE_MODE_NOTE;
    double noteRatio = noteBeforeEdit.pitch > 0 ? double(note.pitch) / noteBeforeEdit.pitch : 1.0;
    double factor = resynthesisFactor();
    uint32_t first, end;
    noteEditBlocks(note, &first, &end);
    for (uint32_t b = first; b < end; b++) {
        FTDataBuffer& orig = ftBlockWindow.origDataBuffers[b - ftBlockWindow.firstBlock];
        const FTDataBuffer& saved = editBackup.origDataBuffers[b - editBackup.firstBlock];
        const FTDetectedBuffer& savedDetected = editBackup.detectedFrequenciesBuffers[b - editBackup.firstBlock];
        double ratio = noteRatio;
        if (!noteMode) {
            if (!hasDetected(b) || savedDetected.nEntries == 0 || !(savedDetected.entries[0].frequency > 0)) continue;
            ratio = detectedEntry(b).frequency / savedDetected.entries[0].frequency;
        }
        uint32_t count = std::min(orig.nEntries, saved.nEntries);
        for (uint32_t k = 0; k < count; k++) {
            orig.entries[k].frequency = float(saved.entries[k].frequency * ratio);
            orig.entries[k].frequencyWidth = float(factor * orig.entries[k].frequency);
        }
    }
}

// Wave mode: the orig entries follow, the audio is rebuilt, and a failed rebuild puts the note
// back. Then the blocks go back to the FT file either way.
static void finishPitchEdit(int i) {
    if (displayModes.playbackMode == PLAYBACK_MODE_WAVE) {
        rescaleOrigFrequencies(i);
        if (!noteEditHooks.adjustFrequencies(noteList.notes[i], 1, 0.0, -1.0)) revertNoteEdit(i);
    }
    commitNoteEdit(noteList.notes[i].waveStart, noteList.notes[i].waveEnd);
}

void quantizePitch(int i, int flatten) {
    Note& note = noteList.notes[i];
    noteBeforeEdit = note;
    beginNoteEdit(note.waveStart, note.waveEnd);
    double oldPitch = note.pitch, newPitch = pitchToFrequency(note.midiNote);
    note.pitch = float(newPitch);
    bool noteMode = displayModes.noteMode == NOTE_MODE_NOTE;
    uint32_t first, end;
    noteEditBlocks(note, &first, &end);
    for (uint32_t b = first; b < end; b++) {
        if (!hasDetected(b) || !(detectedEntry(b).frequency > 0)) continue;
        FrequencyEntry& e = detectedEntry(b);
        if (noteMode) {
            if (oldPitch > 0)
                e.frequency = float(std::exp(std::log(double(e.frequency)) + std::log(newPitch) - std::log(oldPitch)));
        } else {
            e.frequency = float(flatten ? newPitch : pitchToFrequency(frequencyToSemitone(e.frequency)));
        }
    }
    finishPitchEdit(i);
}

void applyPitchCurve(int i, PitchCurve curve) {
    Note& note = noteList.notes[i];
    noteBeforeEdit = note;
    beginNoteEdit(note.waveStart, note.waveEnd);
    uint32_t first, end;
    noteEditBlocks(note, &first, &end);
    double t = songTimeOfBlock(first);
    // A missing (or empty) time selection is the selected notes' span.
    if (selection.timeSelectionStart < 0 || selection.timeSelectionEnd <= selection.timeSelectionStart)
        extendTimeSelectionToNotes(true);
    double S = selection.timeSelectionStart, L = selection.timeSelectionEnd - S;
    double lowest, highest;
    frequencyLimits(&lowest, &highest);
    for (uint32_t b = first; b < end; b++) {
        if (hasDetected(b) && L > 0) {
            FrequencyEntry& e = detectedEntry(b);
            e.frequency = float(std::clamp(curve(t - S, L, e.frequency), lowest, highest));
        }
        t += blockDuration(b);
    }
    if (end > first) {
        note.pitch = float(notePitch(first, end));
        note.midiNote = uint8_t(frequencyToSemitone(note.pitch));
    }
    finishPitchEdit(i);
}

void quantizeSelectedNotes(int flatten) {
    if (flatten && displayModes.noteMode != NOTE_MODE_DETAIL) return;
    if (!beginCommand(resourceString(flatten ? 10413 : 10380))) return;
    int count = selection.selectedNoteCount;
    for (int k = 0; k < count; k++) {
        quantizePitch(selection.selectedNotes[k], flatten);
        showCommandProgress(k, count);
    }
    endCommand();
}

void applyPitchCurveToSelection(PitchCurve curve) {
    if (displayModes.noteMode != NOTE_MODE_DETAIL) return;
    if (!beginCommand(resourceString(10413))) return;
    int count = selection.selectedNoteCount;
    for (int k = 0; k < count; k++) {
        applyPitchCurve(selection.selectedNotes[k], curve);
        showCommandProgress(k, count);
    }
    endCommand();
}
