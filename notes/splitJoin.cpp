// Split Note and Join Notes.
#include "notes/splitJoin.h"

#include <algorithm>

#include "notes/noteEditFrame.h"
#include "notes/noteList.h"
#include "notes/selection.h"
#include "platform/ui.h"
#include "playback/playback.h"
#include "playback/pointerInfo.h"
#include "playback/songViewGeometry.h"
#include "resources/strings.h"
#include "store/song.h"
#include "store/songWindowHooks.h"
#include "store/undo.h"

// A split or join is finished: the new selection's span becomes the time selection.
static void notesEdited() {
    extendTimeSelectionToNotes(false);
    markUndoStale(0);
    song.changed = true;
    if (songWindowHooks.updateFrameDisplay) songWindowHooks.updateFrameDisplay();
    if (songWindowHooks.redrawSongView) songWindowHooks.redrawSongView();
}

void splitNote() {
    if (!noteCommandsAllowed() || selection.selectedNoteCount != 1 || noteList.count >= MAX_CS_NOTES) return;
    stopPlayback();
    takeUndoSnapshot();
    int i = selection.selectedNotes[0];
    const Note& note = noteList.notes[i];
    bool atPointer = selection.pointerNote != -1 && pointerInfo.lastX >= 0;
    double t = atPointer ? xToTime(pointerInfo.lastX) : (double(note.waveStart) + note.waveEnd) / 2;
    t = snapTimeToBlock(t);
    double margin = 2.5 * song.sampleBlockDuration;
    if (t - note.waveStart < margin || note.waveEnd - t < margin) return;
    if (!insertNote(i + 1, note)) return;
    Note& first = noteList.notes[i];
    Note& second = noteList.notes[i + 1];
    // Each half keeps the part of volumeSum over its own blocks, so that both keep the
    // note's average level (their MIDI velocity) instead of doubling it.
    uint32_t blocks = blockAtTime(first.midiEnd) - std::min(blockAtTime(first.midiEnd), blockAtTime(first.midiStart));
    first.midiEnd = first.waveEnd = float(t);
    second.midiStart = second.waveStart = float(t);
    uint32_t firstBlocks = blockAtTime(first.midiEnd) - std::min(blockAtTime(first.midiEnd), blockAtTime(first.midiStart));
    if (blocks > 0) {
        first.volumeSum = uint32_t(uint64_t(second.volumeSum) * std::min(firstBlocks, blocks) / blocks);
        second.volumeSum -= first.volumeSum;
    }
    selection.selectedNoteCount = 0;
    selectNote(i);
    selectNote(i + 1);
    selection.anchorNote = i;
    notesEdited();
}

std::string joinTooLongText() {
    return resourceString(10400) + std::to_string(int(MAX_NOTE_DURATION)) + resourceString(10399);
}

void joinNotes() {
    if (!noteCommandsAllowed() || !isContiguousSelection()) return;
    stopPlayback();
    int lo, hi;
    selectedNoteRange(lo, hi);
    if (noteList.notes[hi].waveEnd - noteList.notes[lo].midiStart > MAX_NOTE_DURATION) {
        showMessage(MESSAGE_ERROR, joinTooLongText());
        return;
    }
    takeUndoSnapshot();
    Note& joined = noteList.notes[lo];
    joined.midiEnd = noteList.notes[hi].midiEnd;
    joined.waveEnd = noteList.notes[hi].waveEnd;
    // The joined note's volumeSum is the sum over all its blocks, so that its average level
    // (its MIDI velocity) stays that of the notes it was made of.
    uint64_t volume = 0;
    for (int k = lo; k <= hi; k++) volume += noteList.notes[k].volumeSum;
    joined.volumeSum = uint32_t(std::min<uint64_t>(volume, UINT32_MAX));
    for (int k = hi; k > lo; k--) removeNote(k);
    selection.selectedNoteCount = 0;
    selectNote(lo);
    selection.anchorNote = lo;
    notesEdited();
}
