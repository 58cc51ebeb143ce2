#pragma once
// What the song view keeps between a key, a click and a drag: an armed paste, the drag that
// runs, whether notes may leave their audio in Wave mode, and whether a paste tip is shown.
// The view's edit operations, its drags and its nudge read and set it.

struct SongViewInput {
    int pasteArmed = 0;        // the clipboard kind waiting for a click in the view; 0 none
    int dragKind = 0;          // the drag running (DragKind, notes/songViewDrag.h); 0 none
    bool nudgeInWave = false;  // nudging and sideways dragging allowed in Wave mode
    bool hintShown = false;    // a paste tip is shown in the view; Escape takes it away with the selection
};
extern SongViewInput songViewInput;
