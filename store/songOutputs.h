#pragma once
// Outputs of the song (its audio as a wave file, its notes as MIDI or CSV) never replace a
// file the song reads from: the files it was opened from and its working wave file. The
// recording being corrected would be lost with nothing to bring it back.

#include <string>

extern const char* const SONG_SOURCE_TARGET_TEXT;   // the reason for the file the song was opened from

// 1 when path may take one of the song's outputs; otherwise 0 after saying why ("Cannot "
// and the path, then the reason: the song was opened from it, it is a working file, or it is
// a folder, a device or a FIFO).
int songOutputTargetAllowed(const std::string& path);
