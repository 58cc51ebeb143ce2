#pragma once
// Strip Ends of Song: cuts the time before the first note and after the last one out of the
// song (audio, FT and Hires FT blocks and durations), as one step that Undo reverts.

// Nothing while a recording or an opening runs or the song has no blocks; the information
// box of string 10350 when the song has no notes.
void stripEndsOfSong();
