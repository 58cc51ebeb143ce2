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
// The rows under the blocks of [from, end), kept while a recognition pass runs: a block's row
// comes from its time on the song's axis, which is a walk over the block durations from the
// song's first block, too slow to repeat for every block the pass measures. rowOfBlock reads
// the kept rows, and works a row out for a block outside them; forgetRowsOfBlocks ends the
// keeping (the spectrogram moves on between passes).
void keepRowsOfBlocks(uint32_t from, uint32_t end);
void forgetRowsOfBlocks();
int rowOfBlock(uint32_t block);
// A row's loudness: its magnitudes from the fourth bin up to ROW_LOUDNESS_LIMIT_HZ (magnitude i
// at (i + 1) x binWidth Hz), absolute as the spectrogram holds them.
double rowLoudness(const uint32_t* magnitudes, uint32_t count, double binWidth);
// The loudness of each block of [from, end) in dB (20 log10 of its row's loudness + 1), NAN
// where the spectrogram holds no row for it; levels has end - from values afterwards.
void blockLevels(uint32_t from, uint32_t end, double* levels);
