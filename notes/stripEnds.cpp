// Strip Ends of Song, through the time editing's removal.
#include "notes/stripEnds.h"

#include "notes/noteEditFrame.h"
#include "notes/noteList.h"
#include "notes/selection.h"
#include "platform/ui.h"
#include "playback/playback.h"
#include "resources/strings.h"
#include "store/song.h"
#include "store/songWindowHooks.h"
#include "store/timeEditing.h"
#include "store/undo.h"

void stripEndsOfSong() {
    if (!noteCommandsAllowed()) return;
    if (noteList.count == 0) {
        showMessage(MESSAGE_INFORMATION, resourceString(10350));
        return;
    }
    stopPlayback();
    takeUndoSnapshot();
    double half = song.sampleBlockDuration / 2;
    // An end with less than half a block to cut is left alone: there is no block to remove.
    if (noteList.notes[0].waveStart > half) removeTimeFromSong(0.0, noteList.notes[0].waveStart);
    double T = songDuration(), e = noteList.notes[noteList.count - 1].waveEnd;
    if (T - e > half) removeTimeFromSong(e, T - e);
    selection.selectedNoteCount = 0;
    selection.selectedBarlineCount = 0;
    selection.timeSelectionStart = selection.timeSelectionEnd = NO_TIME_SELECTION;
    selection.anchorNote = selection.anchorBarline = -1;
    markUndoStale(UNDO_FT_CHANGED | UNDO_WAVE_CHANGED);
    song.changed = true;
    if (songWindowHooks.updateFrameDisplay) songWindowHooks.updateFrameDisplay();
    if (songWindowHooks.redrawSongView) songWindowHooks.redrawSongView();
}
