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
#include "notes/songScale.h"
#include "playback/recordedPitch.h"
#include "resources/strings.h"
#include "store/ftBlockStore.h"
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

void rescaleOrigEntries(uint32_t first, uint32_t end, double noteRatio, bool perBlock) {
    double factor = resynthesisFactor();
    for (uint32_t b = first; b < end; b++) {
        FTDataBuffer& orig = ftBlockWindow.origDataBuffers[b - ftBlockWindow.firstBlock];
        const FTDataBuffer& saved = editBackup.origDataBuffers[b - editBackup.firstBlock];
        const FTDetectedBuffer& savedDetected = editBackup.detectedFrequenciesBuffers[b - editBackup.firstBlock];
        double ratio = noteRatio;
        if (perBlock) {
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

// Moves the orig entries of note i's blocks with the pitch edit: in Note mode by noteRatio, the
// ratio the note's pitch moved by, in Detail mode by each block's own ratio of new to old
// detected frequency.
static void rescaleOrigFrequencies(int i, double noteRatio) {
    uint32_t first, end;
    noteEditBlocks(noteList.notes[i], &first, &end);
    rescaleOrigEntries(first, end, noteRatio, displayModes.noteMode != NOTE_MODE_NOTE);
}

// Wave mode: the orig entries follow (noteRatio as for rescaleOrigFrequencies), the audio is
// rebuilt, and a failed rebuild puts the note back. Then the blocks go back to the FT file
// either way.
static void finishPitchEdit(int i, double noteRatio) {
    if (displayModes.playbackMode == PLAYBACK_MODE_WAVE) {
        rescaleOrigFrequencies(i, noteRatio);
        if (!noteEditHooks.adjustFrequencies(noteList.notes[i], 1, 0.0, -1.0)) revertNoteEdit(i);
    }
    commitNoteEdit(noteList.notes[i].waveStart, noteList.notes[i].waveEnd);
}

// In Wave mode a note or block closer than this to its semitone is left as it is: a pitch
// change this small is below what a listener hears between sustained tones (about 5 cents at
// best) and within what the measurement of a sung pitch can tell, so moving it would only trade
// the recording for its rebuild.
static const double QUANTIZE_TOLERANCE_CENTS = 5.0;

static bool onSemitone(double frequency, double semitoneFrequency) {
    return displayModes.playbackMode == PLAYBACK_MODE_WAVE &&
           std::fabs(1200.0 * std::log2(frequency / semitoneFrequency)) < QUANTIZE_TOLERANCE_CENTS;
}

// The key of the song while a Quantize runs, taken before its first note moves.
static SongScale quantizeScale{0, 0};

// Quantize's plan for a note whose blocks [first, end) the window holds: the pitch it is sung
// at (its steady pitch; its recognised pitch when no block has one), the semitone it goes to,
// and whether the edit would leave everything as it is.
struct QuantizePlan {
    double sung;
    int semitone;
    bool leaves;
};

static QuantizePlan planQuantize(const Note& note, uint32_t first, uint32_t end, int flatten) {
    // The note moves by the distance of the pitch it is sung at, not of its recognised pitch,
    // which the scoop into it or the fall from it may have pulled.
    double steady = noteSteadyPitch(first, end);
    if (steady > 0.0 && displayModes.playbackMode == PLAYBACK_MODE_WAVE) {
        // The blocks tell the pitch to within a few cents; the recording itself, finer.
        uint32_t steadyFirst, steadyEnd;
        noteSteadyBlocks(first, end, &steadyFirst, &steadyEnd);
        if (double recorded = recordedPitch(steadyFirst, steadyEnd, steady); recorded > 0.0) steady = recorded;
    }
    QuantizePlan plan{steady > 0.0 ? steady : double(note.pitch), note.midiNote, false};
    if (displayModes.noteMode == NOTE_MODE_NOTE) {
        plan.semitone = quantizeSemitone(plan.sung, note.midiNote, quantizeScale);
        plan.leaves = plan.sung > 0.0 && plan.semitone == note.midiNote &&
                      onSemitone(plan.sung, pitchToFrequency(plan.semitone));
        return plan;
    }
    if (flatten) return plan;
    // Outside Wave mode nothing is left: the notes alone change, and cost nothing to the audio.
    plan.leaves = displayModes.playbackMode == PLAYBACK_MODE_WAVE;
    for (uint32_t b = first; b < end && plan.leaves; b++) {
        if (!hasDetected(b) || !(detectedEntry(b).frequency > 0)) continue;
        double f = detectedEntry(b).frequency;
        plan.leaves = onSemitone(f, pitchToFrequency(frequencyToSemitone(f)));
    }
    return plan;
}

void quantizePitch(int i, int flatten) {
    Note& note = noteList.notes[i];
    noteBeforeEdit = note;
    beginNoteEdit(note.waveStart, note.waveEnd);
    bool noteMode = displayModes.noteMode == NOTE_MODE_NOTE;
    uint32_t first, end;
    noteEditBlocks(note, &first, &end);
    QuantizePlan plan = planQuantize(note, first, end, flatten);
    // Nothing is changed yet: the window only holds the blocks as stored.
    if (plan.leaves) return;
    double oldPitch = plan.sung, newPitch = pitchToFrequency(plan.semitone);
    note.pitch = float(newPitch);
    note.midiNote = uint8_t(plan.semitone);
    for (uint32_t b = first; b < end; b++) {
        if (!hasDetected(b) || !(detectedEntry(b).frequency > 0)) continue;
        FrequencyEntry& e = detectedEntry(b);
        if (noteMode) {
            if (oldPitch > 0)
                e.frequency = float(std::exp(std::log(double(e.frequency)) + std::log(newPitch) - std::log(oldPitch)));
        } else if (flatten) {
            e.frequency = float(newPitch);
        } else {
            double semitone = pitchToFrequency(frequencyToSemitone(e.frequency));
            if (!onSemitone(e.frequency, semitone)) e.frequency = float(semitone);
        }
    }
    finishPitchEdit(i, oldPitch > 0 ? newPitch / oldPitch : 1.0);
}

// 1 when Quantize would change at least one selected note. Each note's blocks are read into
// the window for its plan, before the command begins, so that a Quantize that changes nothing
// leaves no undo step and the song unchanged.
static bool quantizeChangesSelection(int flatten) {
    if (song.notesOnly || song.blockCount == 0) return true;
    for (int k = 0; k < selection.selectedNoteCount; k++) {
        const Note& note = noteList.notes[selection.selectedNotes[k]];
        uint32_t from = std::min(blockAtTime(std::max(0.0, double(note.waveStart))), song.blockCount);
        uint32_t to = std::min(blockAtTime(note.waveEnd), song.blockCount);
        if (to <= from) return true;
        loadFTBlockWindow(from, to);
        uint32_t first = std::max(from, ftBlockWindow.firstBlock), end = std::min(to, ftBlockWindow.endBlock);
        if (end <= first || !planQuantize(note, first, end, flatten).leaves) return true;
    }
    return false;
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
    finishPitchEdit(i, noteBeforeEdit.pitch > 0 ? double(note.pitch) / noteBeforeEdit.pitch : 1.0);
}

void quantizeSelectedNotes(int flatten) {
    if (flatten && displayModes.noteMode != NOTE_MODE_DETAIL) return;
    if (!noteCommandsAllowed() || selection.selectedNoteCount == 0) return;
    quantizeScale = songScale(noteList);
    if (!quantizeChangesSelection(flatten)) return;
    if (!beginCommand(resourceString(flatten ? 10413 : 10380))) return;
    int count = selection.selectedNoteCount;
    for (int k = 0; k < count; k++) {
        quantizePitch(selection.selectedNotes[k], flatten);
        showCommandProgress(k, count);
    }
    quantizeScale = SongScale{0, 0};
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
