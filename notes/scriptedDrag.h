#pragma once
// Whole drags in the song view as the mouse would make them, in pixels of the view's geometry:
// the command-line tool's `drag` statement, the tests and the benchmarks come through here
// to the same press, moves and release the desktop program's view sends.

// A press on note (barline, for DRAG_BARLINE) index where kind grabs it (the body's middle, an
// edge, the barline; the pitch drawing at the note's start), handled as a click with the
// KEY_MODIFIER_* bits, then moves in steps of 4 pixels to dx, dy pixels away, then the
// release. The view must be laid out wide enough to show the whole movement. 1 when the drag
// of kind ran; 0 when the index is no note (barline), or the mode or the position starts
// another kind or none.
int dragByPixels(int kind, int index, int dx, int dy, int modifiers);

// Lays the song view out with pixelsPerSemitone pixels a semitone over the whole pitch range
// (Chromatic layout) and wide enough to show the whole song at the present zoom, scrolled to
// its start: the view of scripts, tests and benchmarks, in which a drag never scrolls.
void layOutWholeSongView(int pixelsPerSemitone);
