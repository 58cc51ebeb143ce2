// Closing the song.
#include "shell/closeSong.h"

#include "analysis/noteRecognition.h"
#include "notes/editBackup.h"
#include "notes/noteList.h"
#include "notes/selection.h"
#include "playback/midiImport.h"
#include "playback/midiOutput.h"
#include "notes/songViewInput.h"
#include "store/timeEditing.h"
#include "store/workingFiles.h"

// Closes the stores first, keeping the working files when keepFiles is set, then resets each
// module's per-song state. The result is whatever closeSongStores returned.
int closeSong(bool keepFiles) {
    int closed = closeSongStores(keepFiles);
    resetNoteList();
    resetEditBackup();
    resetNoteRecognition();
    resetSelection();
    resetMidiImport();
    resetMidiOutput();
    resetSongViewInput();
    resetTimeClipboard();
    return closed;
}
