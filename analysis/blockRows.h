#pragma once
// The spectrogram rows under the blocks and their loudness: the sibilant, syllable and release
// passes and note building read the spectrogram block by block through them.

#include <cstdint>

// A row's loudness: its magnitudes from the fourth bin up to ROW_LOUDNESS_LIMIT_HZ, where a
// voice has its harmonics and formants. Hiss spreads evenly up to half the sample rate, and
// summed over the whole row it fills in the dips the voice makes.
constexpr double ROW_LOUDNESS_LIMIT_HZ = 5000.0;

// The spectrogram row whose hop holds the middle of each block of [from, end), -1 where the
// spectrogram holds none; rows has end - from values afterwards.
void spectrogramRowsOfBlocks(uint32_t from, uint32_t end, int* rows);
// A row's loudness: its magnitudes from the fourth bin up to ROW_LOUDNESS_LIMIT_HZ (magnitude i
// at (i + 1) x binWidth Hz), absolute as the spectrogram holds them.
double rowLoudness(const uint32_t* magnitudes, uint32_t count, double binWidth);
// The loudness of each block of [from, end) in dB (20 log10 of its row's loudness + 1), NAN
// where the spectrogram holds no row for it; levels has end - from values afterwards.
void blockLevels(uint32_t from, uint32_t end, double* levels);
