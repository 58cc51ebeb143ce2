#pragma once
// A block's pitch measured finely from the spectrogram row under it. The frequency tables
// measure a low partial only in the longest transform, whose frame moves on once in a group of
// blocks: while the pitch moves (a glide, a scoop into a note) their pitch runs ahead of the
// voice or lags behind it. The row is one Hann-windowed transform centred on the block: the
// peaks of the fundamental's partials, each placed between its bins by the parabola through
// the log magnitudes of its top three bins, tell the pitch where the block is.

#include <cstdint>

// Partials are looked for up to the ROW_PITCH_PARTIALS-th and below ROW_PITCH_LIMIT_HZ.
constexpr int ROW_PITCH_PARTIALS = 12;
constexpr double ROW_PITCH_LIMIT_HZ = 5000.0;
// The first round looks around the decided pitch within ROW_PITCH_REACH (a ratio, 1.5
// semitones: how far the tables' pitch strays in a glide) at the partials up to the
// ROW_PITCH_WIDE_PARTIALS-th, whose reaches do not overlap their neighbours'; the second round
// looks at every partial within ROW_PITCH_REFINE of the multiples of the pitch found. A peak
// counts when it reaches ROW_PITCH_PEAK_SHARE of the round's loudest.
constexpr double ROW_PITCH_REACH = 1.09;
constexpr int ROW_PITCH_WIDE_PARTIALS = 4;
constexpr double ROW_PITCH_REFINE = 1.015;
constexpr double ROW_PITCH_PEAK_SHARE = 0.05;

// The pitch of one row (magnitudes[i] at (i + 1) x binWidth Hz) measured over the series of
// fundamental: each partial's interpolated frequency over its multiple k, weighted by its
// magnitude times k (the k-th places the fundamental k times more finely). 0 when no partial
// stands out or the pitch found lies more than ROW_PITCH_REACH from fundamental.
double rowSeriesPitch(const uint32_t* magnitudes, uint32_t count, double binWidth, double fundamental);
