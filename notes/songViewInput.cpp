// The song view's edit operations by code. Every edit takes its undo snapshot before it
// changes anything and marks afterwards what the ring no longer holds.
#include "notes/songViewInput.h"

#include <algorithm>
#include <iterator>

#include "audio/audioActivity.h"
#include "audio/openWaveFile.h"
#include "notes/displayModes.h"
#include "notes/nudgeTranspose.h"
#include "notes/selection.h"
#include "notes/songViewKeys.h"
#include "notes/songViewDrag.h"
#include "playback/playback.h"
#include "playback/songViewGeometry.h"
#include "resources/strings.h"
#include "store/song.h"
#include "store/songWindowHooks.h"
#include "store/timeEditing.h"
#include "store/undo.h"

// The drag is reset before the input state, and the input state then goes back to its defaults: no
// paste armed, no drag, nudging in Wave mode off, no tip shown.
void resetSongViewInput() {
    resetSongViewDrag();
    songViewInput = SongViewInput{};
}

// The redraw hook may be unset; then nothing is drawn.
static void repaint() {
    if (songWindowHooks.redrawSongView) songWindowHooks.redrawSongView();
}

static void songEdited() {
    song.changed = true;
    repaint();
}

// Both strings are loaded once, on the first call, and live for the whole run, so the returned
// pointer stays valid. EDIT_RANGE_NOTES gets the insert tip, and every other kind gets the place
// tip.
const char* pasteTip(int kind) {
    static std::string insertTip = resourceString(10402), placeTip = resourceString(10403);
    return kind == EDIT_RANGE_NOTES ? insertTip.c_str() : placeTip.c_str();
}

// The time selection is fitted to the notes first. The view then scrolls from the lowest selected
// note's waveStart to the highest one's waveEnd. With no notes selected it only repaints.
void selectionChanged() {
    extendTimeSelectionToNotes(true);
    if (selection.selectedNoteCount > 0) {
        int lowest, highest;
        selectedNoteRange(lowest, highest);
        scrollToShowTimes(noteList.notes[lowest].waveStart, noteList.notes[highest].waveEnd);
    }
    repaint();
}

// A time selection counts as soon as either of its ends is 0 or more.
static bool anythingSelected() {
    return selection.selectedNoteCount > 0 || selection.selectedBarlineCount > 0 || selection.timeSelectionStart >= 0 ||
           selection.timeSelectionEnd >= 0 || selection.anchorNote >= 0 || selection.anchorBarline >= 0;
}

static void clearSelections() {
    selection.selectedNoteCount = 0;
    selection.selectedBarlineCount = 0;
    selection.timeSelectionStart = NO_TIME_SELECTION;
    selection.timeSelectionEnd = NO_TIME_SELECTION;
    selection.anchorNote = -1;
    selection.anchorBarline = -1;
}

// Only the note selection is replaced. The barline selection and the time selection stay as they
// are.
static void selectOnly(int note) {
    selection.selectedNoteCount = 0;
    selectNote(note);
    selection.anchorNote = note;
}

// ---- delete, cut, copy, paste ----

static void deleteSelection(int code) {
    double start, end;
    getEditRange(start, end);
    // While a drag runs, nothing is deleted.
    if (songViewInput.dragKind != 0) return;
    // A stretch of time counts only if it is longer than half a block. With 0.01 s blocks it must
    // exceed 0.005 s.
    double half = song.sampleBlockDuration / 2;
    bool notesSelected = selection.selectedNoteCount > 0;
    if (notesSelected || (start >= 0 && end - start > half)) {
        takeUndoSnapshot();
        int lo, hi;
        // lo is read before anything is removed, because it decides which note is selected
        // afterwards.
        selectedNoteRange(lo, hi);
        // In MIDI mode, selected notes lose only their entries. In every other case the time
        // selection is cut out of the song, audio included, which in Wave mode covers the selected
        // notes.
        if (displayModes.playbackMode == PLAYBACK_MODE_MIDI && notesSelected) {
            // In selection order; each removal lowers the later entries above it.
            while (selection.selectedNoteCount > 0) {
                // selectedNoteCount changes only inside removeNote and noteRemoved, so the loop
                // ends only when they take entry i out of the selection.
                int i = selection.selectedNotes[0];
                removeNote(i);
                noteRemoved(i);
            }
            // Only the note list changed, so no file is flagged.
            markUndoStale(0);
        } else {
            removeTimeFromSong(selection.timeSelectionStart, selection.timeSelectionEnd - selection.timeSelectionStart);
            markUndoStale(UNDO_FT_CHANGED | UNDO_WAVE_CHANGED);
        }
        // The note next to the deleted ones takes over the selection, so that a key held down
        // deletes one note after the other. A stretch of time alone leaves nothing selected.
        clearSelections();
        if (notesSelected && noteList.count > 0) {
            // Example: with notes 3..5 deleted, Backspace selects note 2. Delete selects the new
            // note 3, which was note 6, or the last note if the deletion reached the end.
            // Backspace with lo at 0 selects note 0.
            int next = code == CODE_BACKSPACE ? std::max(0, lo - 1) : std::min(lo, noteList.count - 1);
            selectOnly(next);
        }
        extendTimeSelectionToNotes(true);
        songEdited();
    }
    // Barlines are deleted here only when the branch above did not run, because that branch clears
    // the barline selection too. They get an undo snapshot of their own.
    if (selection.selectedBarlineCount > 0) {
        takeUndoSnapshot();
        while (selection.selectedBarlineCount > 0) {
            int i = selection.selectedBarlines[0];
            removeBarline(i);
            barlineRemoved(i);
        }
        markUndoStale(0);
        songEdited();
    }
}

static void copySelection() {
    double start, end;
    int kind = getEditRange(start, end);
    // The clipboard takes the edit range's kind even when the range is too short to copy.
    timeClipboard.kind = kind;
    if (end - start > song.sampleBlockDuration / 2 && start >= 0) {
        copyTimeToClipboard(start, end - start);
        // A copy disarms any paste that is waiting for a click.
        songViewInput.pasteArmed = 0;
    }
}

static void showViewTip(int kind) {
    // Escape uses hintShown to clear the tip together with the selection.
    songViewInput.hintShown = true;
    if (songWindowHooks.showTip) songWindowHooks.showTip(pasteTip(kind));
}

static void paste() {
    int kind = timeClipboard.kind;
    // Kind 0 means nothing has been copied yet.
    if (kind == 0) return;
    double start, end;
    getEditRange(start, end);
    // With no edit range, the paste is armed, and the next click in the view places it through
    // pasteAtClick.
    if (start >= 0) {
        takeUndoSnapshot();
        // A paste that stops half-way has changed files all the same: the next snapshot copies them.
        pasteTimeFromClipboard(start, std::max(0.0, end - start));
        // Only a time paste changes the audio, so only it flags the wave file.
        markUndoStale(UNDO_FT_CHANGED | (kind == EDIT_RANGE_TIME ? UNDO_WAVE_CHANGED : 0));
        song.changed = true;
    } else {
        songViewInput.pasteArmed = kind;
    }
    showViewTip(kind);
    repaint();
}

// ---- selecting ----

static void selectAll() {
    // Only Wave mode selects the song's whole time. Other modes drop the time selection and select
    // every note and barline.
    if (displayModes.playbackMode == PLAYBACK_MODE_WAVE) {
        selection.timeSelectionStart = 0.0f;
        selection.timeSelectionEnd = float(songDuration());
    } else {
        selection.timeSelectionStart = NO_TIME_SELECTION;
        selection.timeSelectionEnd = NO_TIME_SELECTION;
    }
    selection.selectedNoteCount = 0;
    for (int i = 0; i < noteList.count; i++) selectNote(i);
    selection.selectedBarlineCount = 0;
    for (int i = 0; i < barlineList.count; i++) selectBarline(i);
    repaint();
}

// Each press undoes one thing, in this order: an opening, playback, a drag, a shown tip with the
// selection, an armed paste, then the selection.
static void escape() {
    if (recordingOrOpeningActive()) {
        // During a recording that is not an opening, Escape does nothing.
        if (audioActivity.opening) requestOpeningStop();
        return;
    }
    if (isPlaying()) {
        stopPlayback();
        return;
    }
    if (songViewInput.dragKind != 0) {
        cancelSongViewDrag();
        return;
    }
    if (songViewInput.hintShown) {
        songViewInput.hintShown = false;
        clearSelections();
        repaint();
        return;
    }
    if (songViewInput.pasteArmed) {
        songViewInput.pasteArmed = 0;
        repaint();
        return;
    }
    if (anythingSelected()) {
        clearSelections();
        repaint();
    }
}

// Tab and Shift+Tab: the note after the highest (before the lowest) selected one alone.
static void selectStep(int code) {
    if (noteList.count == 0) return;
    int target;
    if (selection.selectedNoteCount == 0) {
        // With nothing selected, Tab starts at the first note and Shift+Tab at the last. Example:
        // with notes 4..6 selected, Tab selects 7 and Shift+Tab selects 3. At either end of the
        // list nothing changes.
        target = code == CODE_SELECT_NEXT ? 0 : noteList.count - 1;
    } else {
        int lo, hi;
        selectedNoteRange(lo, hi);
        target = code == CODE_SELECT_NEXT ? hi + 1 : lo - 1;
        if (target < 0 || target >= noteList.count) return;
    }
    selectOnly(target);
    selectionChanged();
}

// Shift+Left and Shift+Right: the note before the lowest (after the highest) joins the selection.
static void extendSelection(int code) {
    if (noteList.count == 0) return;
    int target;
    if (selection.selectedNoteCount == 0) {
        // With nothing selected, Shift+Left starts from the last note and Shift+Right from the
        // first. That note becomes the anchor for later Shift-clicks.
        target = code == CODE_ADD_PREVIOUS ? noteList.count - 1 : 0;
        selection.anchorNote = target;
    } else {
        int lo, hi;
        selectedNoteRange(lo, hi);
        target = code == CODE_ADD_PREVIOUS ? lo - 1 : hi + 1;
        // With a selection, the anchor stays as it is. A step past either end of the list does
        // nothing.
        if (target < 0 || target >= noteList.count) return;
    }
    selectNote(target);
    selectionChanged();
}

static void scrollTo(int x) {
    // Only the horizontal scroll changes.
    setSongViewScroll(x, songViewGeometry.scrollY);
    repaint();
}

// ---- clicking ----

static void pasteAtClick(double time) {
    int kind = songViewInput.pasteArmed;
    double at, length;
    // Over a note, the paste replaces that note's wave span. Over empty space, it is inserted at
    // time with length 0.
    if (selection.pointerNote >= 0 && selection.pointerNote < noteList.count) {
        const Note& n = noteList.notes[selection.pointerNote];
        at = n.waveStart;
        length = n.waveEnd - n.waveStart;
    } else if (selection.pointerBarline < 0) {
        at = time;
        length = 0.0;
    } else {
        return;   // a barline under the pointer: the paste stays armed
    }
    takeUndoSnapshot();
    // The armed kind decides the paste, whatever the clipboard held before.
    timeClipboard.kind = kind;
    pasteTimeFromClipboard(at, length);
    markUndoStale(UNDO_FT_CHANGED | (kind == EDIT_RANGE_TIME ? UNDO_WAVE_CHANGED : 0));
    song.changed = true;
    songViewInput.pasteArmed = 0;
    repaint();
}

// Removes entry position of a selection list of count entries.
static void dropSelected(int* list, int& count, int position) {
    // The entries after position move down one place, so the order is kept. position must be below
    // count.
    std::copy(list + position + 1, list + count, list + position);
    count--;
}

// The unbroken run of notes from the anchor (or, without one, the selected note farthest from
// the clicked one) to note i becomes the selection.
static void selectNoteRun(int i) {
    // Without a valid anchor, the run starts from the end of the selection farther from i.
    // Example: with 2..5 selected, a click on 8 gives 8-2 > 5-8, so from is 2 and the run is 2..8.
    // A click on 0 gives from 5 and the run 0..5. With nothing selected the run is i alone.
    int from = selection.anchorNote;
    if (from < 0 || from >= noteList.count) {
        from = i;
        if (selection.selectedNoteCount > 0) {
            int lo, hi;
            selectedNoteRange(lo, hi);
            from = i - lo > hi - i ? lo : hi;
        }
    }
    int lo = std::min(from, i), hi = std::max(from, i);
    selection.selectedNoteCount = 0;
    for (int k = lo; k <= hi; k++) selectNote(k);
    // from stays the anchor, so further Shift-clicks pivot around the same note.
    selection.anchorNote = from;
}

static void clickNote(int i, int modifiers) {
    int position;
    if (modifiers & KEY_MODIFIER_SHIFT) {
        selectNoteRun(i);
    } else if (modifiers & KEY_MODIFIER_CTRL) {
        // Ctrl toggles the note. Either way the clicked note becomes the anchor.
        if (isNoteSelected(i, &position)) dropSelected(selection.selectedNotes, selection.selectedNoteCount, position);
        else selectNote(i);
        selection.anchorNote = i;
    } else {
        selectOnly(i);
    }
}

static void clickBarline(int i, int modifiers) {
    int position;
    if (modifiers & KEY_MODIFIER_SHIFT) {
        // Unlike notes, a barline run without a valid anchor falls back to the clicked barline
        // alone.
        int from = selection.anchorBarline >= 0 && selection.anchorBarline < barlineList.count ? selection.anchorBarline : i;
        selection.selectedBarlineCount = 0;
        for (int k = std::min(from, i); k <= std::max(from, i); k++) selectBarline(k);
        selection.anchorBarline = from;
    } else if (modifiers & KEY_MODIFIER_CTRL) {
        if (isBarlineSelected(i, &position))
            dropSelected(selection.selectedBarlines, selection.selectedBarlineCount, position);
        else selectBarline(i);
        selection.anchorBarline = i;
    } else {
        selection.selectedBarlineCount = 0;
        selectBarline(i);
        selection.anchorBarline = i;
    }
}

void songViewClick(double time, int modifiers) {
    if (songViewInput.dragKind != 0 || recordingOrOpeningActive()) return;
    // A click left of the notes (time negative) does not paste. It selects instead, and the paste
    // stays armed.
    if (songViewInput.pasteArmed && time >= 0) {
        pasteAtClick(time);
        return;
    }
    // Notes and barlines are handled separately: each one not under the pointer loses its
    // selection and its anchor.
    int note = selection.pointerNote, barline = selection.pointerBarline;
    if (note >= 0 && note < noteList.count) {
        clickNote(note, modifiers);
    } else {
        selection.selectedNoteCount = 0;
        selection.anchorNote = -1;
    }
    if (barline >= 0 && barline < barlineList.count) {
        clickBarline(barline, modifiers);
    } else {
        selection.selectedBarlineCount = 0;
        selection.anchorBarline = -1;
    }
    // The old stretch goes; the time selection covers the clicked notes, as after the
    // selection keys, so that Delete, Cut and Copy in Wave mode act on the notes' time.
    extendTimeSelectionToNotes(true);
    repaint();
}

int handleSongViewCode(int code) {
    bool busy = recordingOrOpeningActive();
    // What plays must not go on over a song that changes under it.
    static const int changing[] = {CODE_BACKSPACE, CODE_DELETE, CODE_CUT, CODE_PASTE, CODE_UNDO, CODE_REDO, CODE_SELECT_ALL};
    // Playback stops for every code in the list, even when the operation then changes nothing.
    if (!busy && std::find(std::begin(changing), std::end(changing), code) != std::end(changing)) stopPlayback();
    switch (code) {
    case CODE_BACKSPACE:
    case CODE_DELETE:
        if (!busy) deleteSelection(code);
        return 0;
    case CODE_ESCAPE: escape(); return 0;
    case CODE_ENTER: previewNote(-1); return 0;
    case CODE_NUDGE_LEFT:
    case CODE_NUDGE_RIGHT:
        // Nudges are ignored while a drag runs. Right gives true.
        if (songViewInput.dragKind == 0) nudgeSelectedNotes(code == CODE_NUDGE_RIGHT);
        return 0;
    case CODE_TRANSPOSE_UP:
    case CODE_PAGE_UP:
    case CODE_TRANSPOSE_DOWN:
    case CODE_PAGE_DOWN:
        // Page Up and Page Down transpose just as Up and Down do.
        if (songViewInput.dragKind == 0) transposeSelectedNotes(code == CODE_TRANSPOSE_UP || code == CODE_PAGE_UP);
        return 0;
    case CODE_HOME:
    // Returning 1 lets the caller also run the view's own scrolling for these keys.
    case CODE_CTRL_HOME: scrollTo(0); return 1;
    case CODE_END: scrollTo(maxScrollX()); return 1;
    case CODE_SELECT_NEXT:
    case CODE_SELECT_PREVIOUS: selectStep(code); return 0;
    case CODE_ADD_PREVIOUS:
    case CODE_ADD_NEXT: extendSelection(code); return 0;
    case CODE_SELECT_ALL: selectAll(); return 0;
    case CODE_COPY:
        if (!busy) copySelection();
        return 0;
    case CODE_CUT:
        // Cut is a copy followed by a delete with Delete's rule for the next selection. The delete
        // runs even when the range was too short to copy.
        if (busy) return 0;
        copySelection();
        deleteSelection(CODE_DELETE);
        return 0;
    case CODE_PASTE:
        if (!busy) paste();
        return 0;
    case CODE_UNDO:
    case CODE_REDO:
        if (busy) return 0;
        // song.changed is set only when undo or redo reports success, but the view is repainted
        // either way.
        if (code == CODE_UNDO ? undo() : redo()) song.changed = true;
        repaint();
        return 0;
    // Codes with no case here, such as Space, Insert and the letters, are taken and do nothing.
    default: return 0;
    }
}
