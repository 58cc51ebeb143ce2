#pragma once
// The frame the Notes menu's commands run in: the command's start (playback stopped, undo
// snapshot, progress window) and end (the undo copies marked stale, the song marked changed),
// and around each note the window of its FT blocks with a backup of them, written back when
// the note is done or put back when its resynthesis failed.

#include <cstdint>
#include <string>

#include "notes/noteList.h"

// Where the commands hand an edited note for its audio to be rebuilt:
// CSPhaseVocoder_AdjustFrequencies (1 rebuilt, 0 failed). Tests put a stand-in here.
struct NoteEditHooks {
    int (*adjustFrequencies)(Note note, int pitchChanged, double volumeFactor, double endTime);
};
extern NoteEditHooks noteEditHooks;

// 1 when a Notes command may run at all: no recording or opening, and the song has blocks.
int noteCommandsAllowed();

// Starts a command over the selected notes. 0 (the command does nothing) unless commands are
// allowed and at least one note is selected; otherwise stops playback, takes the undo
// snapshot and, with two or more notes selected, opens the progress window with caption at 0 %.
int beginCommand(const std::string& caption);
// After the note at position (from 0) of count: the progress window at 100 (position + 1) / count %.
void showCommandProgress(int position, int count);
// Ends the command: closes the progress window, marks the undo ring and the FT copy (and in
// Wave mode the wave and Hires copies) out of date and the song changed, and redraws.
void endCommand();

// Loads the FTBlockWindow for the blocks of [start, end) (seconds) and replaces the editBackup
// with a copy of the part of them the window holds, with the analysis parameters in force. 1
// when the backup holds the blocks; 0 when it is empty (a song of notes only, no blocks, or no
// memory): block loops limited to its range then change nothing.
int beginNoteEdit(double start, double end);
// Writes the window blocks of [start, end) back to the FT file (start -1: the window's first
// block; end -1: as many blocks after the start as the window holds), limited to the window.
// 1; 1 with nothing written when the window holds none of them; 0 after a store message.
int commitNoteEdit(double start, double end);
// Reloads the window for [start, end) (-1: the backup's first or end block) and copies the
// backup's three buffers back into it for those blocks. 1; 0 when the backup holds none.
int restoreBlocksFromBackup(double start, double end);
// After a failed resynthesis of note i: the orig and detected entries of its blocks (inside
// both the window and the backup), its block durations when a timing edit saved them, and the
// note itself from noteBeforeEdit go back as they were.
void revertNoteEdit(int i);

// The blocks [*first, *end) of note's wave span, limited to the window and to the backup.
void noteEditBlocks(const Note& note, uint32_t* first, uint32_t* end);
// The factor from an entry's frequency to its frequencyWidth (the analysis' pitch step).
double resynthesisFactor();
// The lowest and highest frequency a pitch curve may write for the "CS Pitch range" setting,
// Hz: 65..4186 (setting 0), 32..2093 (1), 27..1046 (2).
void frequencyLimits(double* lowest, double* highest);
