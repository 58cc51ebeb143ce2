#pragma once
// Split Note and Join Notes: a selected note cut in two at the pointer (or its middle), and an
// unbroken run of selected notes made into one. Both change the note list only.

#include <string>

// Splits the one selected note at the time under the pointer when the pointer is over a note,
// else at its middle, snapped to a block boundary; both halves are selected. Nothing changes
// (after the undo snapshot) when the point lies within 2.5 blocks of either end.
void splitNote();
// Joins the selected run of notes into its first note, which takes the last one's ends. A
// run longer than the maximum note duration is refused with a message.
void joinNotes();

// The message a join longer than MAX_NOTE_DURATION shows.
std::string joinTooLongText();
