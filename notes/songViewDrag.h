#pragma once
// Dragging in the song view: what lies under the pointer (a note's body, its start or end
// edge, a barline), the pointer shape that tells what a drag will do, and the five drags:
// a note's body (time or pitch), its start edge, its end edge, a barline, and drawing a
// note's pitch in Detail mode. Ctrl-dragging off the notes draws a new note. The desktop
// program's song view and the command-line tool's `drag` statement both come through here,
// in pixels of the song view's geometry.

#include "notes/noteList.h"

// The drags (SongViewInput::dragKind).
enum DragKind {
    DRAG_NONE = 0,
    DRAG_NOTE_BODY = 1,    // moves the note in time (MIDI mode) or pitch
    DRAG_START_EDGE = 2,   // sets the note's start
    DRAG_END_EDGE = 3,     // sets the note's end; in Wave mode without pushing it stretches time
    DRAG_BARLINE = 4,      // moves a barline
    DRAG_DRAW_PITCH = 5    // draws the note's pitch block by block (Detail mode)
};

// Which part of selection.pointerNote the pointer is on.
enum PointerEdge { EDGE_NONE = 0, EDGE_START = 1, EDGE_END = 2 };

// The pointer shapes the view shows (the desktop program maps them to its cursors).
enum PointerShape {
    POINTER_ARROW = 0,        // nothing to drag here
    POINTER_MOVE = 1,         // a note's body: in time and pitch
    POINTER_PITCH = 2,        // a note's body that only changes pitch (Wave mode)
    POINTER_STRETCH = 3,      // a note's edge or a barline: sideways
    POINTER_DRAW = 4,         // Detail mode: drawing the note's pitch, or Ctrl: a new note
    POINTER_PASTE = 5         // a paste is armed: the click places it
};

// How near a note's edge, in pixels, the pointer counts as on it (never more than a third of
// the note's width, so that a short note keeps a body to grab).
constexpr int EDGE_TOLERANCE = 4;
// How near a barline the pointer counts as on it, pixels.
constexpr int BARLINE_TOLERANCE = 3;
// A note body drag picks its axis after this many pixels of movement.
constexpr int DRAG_AXIS_THRESHOLD = 16;
// Auto-scroll step while a drag holds the pointer at the view's edge, pixels.
constexpr int DRAG_SCROLL_STEP = 32;

// What a running drag keeps besides the kind.
struct SongViewDrag {
    int note = -1;                 // the dragged note; -1 for a barline drag
    int barline = -1;              // the dragged barline; -1 for a note drag
    float barlineTime = 0.0f;      // the barline's time when the drag started, seconds
    int pressX = 0;                // where the press was, in content pixels (x + scrollX)
    int pressY = 0;                // and in view pixels
    int axis = 0;                  // body drag: 0 not chosen, 1 sideways (time), 2 up and down (pitch)
    bool pushing = false;          // neighbour pushing: Shift was held at the press
    bool stretching = false;       // a Wave-mode end-edge drag without pushing: time stretches
    bool created = false;          // the note was drawn by Ctrl-dragging
    bool changed = false;          // something moved: the drag counts as an edit
    bool snapshotTaken = false;    // the drag's undo snapshot is taken
    int lastDrawnBlock = -1;       // pitch drawing: the block drawn last; -1 none yet
    Note accepted{};               // the note as it last stood valid
};
extern SongViewDrag songViewDrag;

// The span note n is drawn over, seconds: its wave span in Wave mode, its MIDI span in MIDI mode.
void noteDrawnSpan(const Note& n, double* start, double* end);

// Finds what lies under view pixel (x, y): sets selection.pointerNote (the note whose bar,
// as the view draws it, holds the point), selection.pointerBarline (a barline within
// BARLINE_TOLERANCE) and returns the edge of the pointer note the point is on.
int trackSongViewPointer(int x, int y);
// The edge found by the last trackSongViewPointer.
int pointerEdge();
// The shape the pointer takes over what trackSongViewPointer found last, with the
// KEY_MODIFIER_* bits held.
int songViewPointerShape(int modifiers);

// After a press at view pixel (x, y) was handled as a click: starts the drag the pointer
// position calls for (or, with Ctrl held off the notes, draws a new note and drags its end).
// Returns the DragKind started, DRAG_NONE when none.
int startSongViewDrag(int x, int y, int modifiers);
// The pointer moved to (x, y) with the button held: the drag applies the whole movement since
// the press. A pointer left of the plot or at the window's right edge scrolls the view by
// DRAG_SCROLL_STEP; *x is then put back on the plot's edge. Returns 1 when the view scrolled.
int moveSongViewDrag(int* x, int y, int modifiers);
// The button was released: the drag's result stands. In Wave mode a pitch or end-edge drag
// has the note's audio rebuilt; a note whose rebuild fails goes back to where it started.
void endSongViewDrag();
// Escape: everything the drag changed goes back as it was before the press.
void cancelSongViewDrag();
// Forgets a drag without touching the song (song close, tests).
void resetSongViewDrag();

// Says what lies under the pointer without looking (scripts, which know what they press on):
// selection.pointerNote and pointerBarline, and the PointerEdge of the note.
void pointSongViewAt(int note, int barline, int edge);
