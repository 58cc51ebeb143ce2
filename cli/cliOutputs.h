#pragma once
// What the command-line tool writes besides the engine's own files: the notes as a CSV table
// and as a printed list.

#include <cstdio>
#include <string>

// The notes table into an open file: the header onset_s,offset_s,midi_pitch,pitch_hz,volume_sum
// and one row per note.
void writeNotesRows(FILE* csv);
// Prints every note: its index, wave span, name, pitch and volume sum.
void printNoteList();
// "C4", "A#3": the name of a semitone number.
std::string noteName(int midiNote);
