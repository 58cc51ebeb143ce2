#pragma once
// The song view's arrow keys on the selected notes: Left and Right nudge them one block
// earlier or later, Up and Down (and Page Up, Page Down) transpose them by a semitone. A
// transposed note carries the detected pitch of its blocks with it and, in Wave mode, has its
// audio rebuilt. Without selected notes, Left and Right scroll the view instead.

// Left (right 0) or Right (right 1): each selected note that does not touch its neighbour on
// that side moves by the larger of the durations of the blocks next to its start and its end,
// no further than the neighbour, snapped to block boundaries; a time selection moves alike.
// In Wave mode only when nudging is allowed there. One undo step.
void nudgeSelectedNotes(int right);

// The selected notes a semitone up (up 1) or down (up 0), one undo step; a note already at the
// pitch range's top (bottom) semitone stays. Nothing happens while a recording or an opening
// runs or no note is selected.
void transposeSelectedNotes(int up);
// Note i a semitone up or down: its midiNote, its pitch (by the equal-tempered factor) and the
// detected frequencies of the blocks from its start to the next note's start; in Wave mode its
// audio is rebuilt, and a failed rebuild puts the note and its blocks back.
void transposeNote(int i, int up);
