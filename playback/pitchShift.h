#pragma once
// Pitch shifting of recorded samples that keeps their timing, for a pitch edit that leaves a
// region's length alone: the recording itself is resampled grain by grain, so that its noise,
// breath and weak partials, which a sinusoid rebuild loses, stay under the moved pitch.

#include <cstddef>
#include <vector>

// Grains are 2 hops long, Hann-windowed and overlapped by half; a grain starts from the input
// position, within search samples of its own time, at which it best continues the grain before
// it (waveform-similarity overlap-add), so the timing stays and no seam opens between grains.
constexpr double PITCH_SHIFT_HOP_SECONDS = 0.0116;
constexpr double PITCH_SHIFT_SEARCH_SECONDS = 0.008;   // half the period of 62.5 Hz

// Samples of context wanted on either side of a region for the given hop and search.
size_t pitchShiftMargin(size_t hop, size_t search);

// Shifts the pitch of input[lead, lead + length) by ratio[i] at output sample i (new frequency
// over old; 1 leaves it) and returns the length samples. input holds the context either side of
// the region (lead samples before it); where it runs out, the signal is taken as silent. With
// every ratio 1 the region comes back unchanged.
std::vector<double> shiftPitchKeepingTiming(const std::vector<double>& input, size_t lead, size_t length,
                                            const std::vector<double>& ratio, size_t hop, size_t search);
