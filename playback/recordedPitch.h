#pragma once
// The pitch a stretch of the recording is sung at, measured on the samples themselves: finer
// than the blocks' detected frequencies, whose spectral peaks can sit a few cents off a voice's
// true pitch, so that Quantize moves a note by the distance it really is off.

#include <cstdint>
#include <vector>

// The median over 40 ms frames (10 ms apart) of x's pitch near guessHz: in each frame the lag
// within 3 % of a whole number of periods (as many as fit in 10 ms) whose normalised
// autocorrelation peaks, refined between samples. Frames whose peak is below 0.8 (unvoiced,
// or a changing pitch) are left out; 0 when no frame is left. rate in Hz.
double refinedPitch(const std::vector<double>& x, double rate, double guessHz);

// refinedPitch of the stored samples of blocks [first, end) (read from CS.fw once the undo
// writer is done with it); 0 when they cannot be read.
double recordedPitch(uint32_t first, uint32_t end, double guessHz);
