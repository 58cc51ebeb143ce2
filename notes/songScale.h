#pragma once
// The key a song's notes are in, for Quantize to settle a note sung half-way between two
// semitones: a singer off by half a semitone meant the note of the tune's scale, not the one
// beside it that the tune never uses.

#include <cstdint>

#include "notes/noteList.h"

// Pitch classes as bits: bit k stands for the semitones k, k + 12, k + 24, ... (C = 0).
struct SongScale {
    uint16_t inKey;      // classes every best-fitting scale holds
    uint16_t outOfKey;   // classes no best-fitting scale holds
};

// The diatonic scales (major, or the natural minor sharing its notes) that hold the largest
// share of the notes' time, those within 1 % of the best counted alike, the notes sung half-way
// between two semitones left out of the count. No key (both sets empty) unless at least
// SCALE_MIN_NOTES notes count and the best scale holds at least SCALE_MIN_SHARE of their time:
// a chromatic tune, or too short a one, tells no key.
constexpr int SCALE_MIN_NOTES = 6;
constexpr double SCALE_MIN_SHARE = 0.85;
SongScale songScale(const NoteList& notes);

// A pitch this close to the midpoint between two semitones (in semitones) is sung half-way.
constexpr double HALF_WAY_MARGIN = 0.15;

// The semitone Quantize sends a note sung at sungHz to: its midiNote, unless the note is sung
// half-way between midiNote and a neighbour and the key holds the neighbour but not midiNote.
int quantizeSemitone(double sungHz, int midiNote, const SongScale& scale);
