#pragma once
// Resynthesis of edited notes: rebuilds the audio of a note's stretch of the song in CS.fw from
// the stored Hires FT blocks, after a note command or a drag has changed the note list and the
// detected frequencies of the FTBlockWindow.

#include "notes/noteList.h"

// Rebuilds [note.waveStart, endTime) (endTime below 0: the note's own waveEnd). pitchChanged
// non-zero when the region's detected frequencies were edited (their pitch before the edit is
// in editBackup); volumeFactor a linear factor for the stored amplitudes, 0 for none. The
// three call forms: pitch (1, 0), timing (0, 0) and volume (0, factor). 1 when the region was
// rewritten; 0 when nothing was written (declined, busy, or a failure already reported).
int CSPhaseVocoder_AdjustFrequencies(Note note, int pitchChanged, double volumeFactor, double endTime);
