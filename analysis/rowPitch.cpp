// A block's pitch from the peaks of its spectrogram row.
#include "analysis/rowPitch.h"

#include <algorithm>
#include <cmath>

// The interpolated frequency (Hz) and magnitude of the largest local maximum within
// [low, high] Hz; false when there is none.
static bool peakBetween(const uint32_t* m, uint32_t count, double binWidth, double low, double high, double* frequency,
                        double* magnitude) {
    // Magnitude i lies at (i + 1) x binWidth; a peak needs a bin on each side.
    int first = std::max(1, int(std::ceil(low / binWidth)) - 1);
    int last = std::min(int(count) - 2, int(std::floor(high / binWidth)) - 1);
    int best = -1;
    for (int i = first; i <= last; i++)
        if (m[i] > 0 && m[i] >= m[i - 1] && m[i] > m[i + 1] && (best < 0 || m[i] > m[best])) best = i;
    if (best < 0) return false;
    double a = std::log(double(m[best - 1]) + 1.0), b = std::log(double(m[best]) + 1.0), c = std::log(double(m[best + 1]) + 1.0);
    double denominator = a - 2.0 * b + c;
    double offset = denominator < 0.0 ? 0.5 * (a - c) / denominator : 0.0;
    *frequency = (best + 1 + std::clamp(offset, -0.5, 0.5)) * binWidth;
    *magnitude = double(m[best]);
    return true;
}

// One round: the weighted pitch of the partials 1 .. partials found within reach of the
// multiples of pitch; 0 when none stands out, or when one peak alone above the first partial
// stands out: that may be a partial of any other note.
static double measureRound(const uint32_t* magnitudes, uint32_t count, double binWidth, double pitch, double reach,
                           int partials) {
    double frequency[ROW_PITCH_PARTIALS + 1], magnitude[ROW_PITCH_PARTIALS + 1] = {};
    double loudest = 0.0;
    for (int k = 1; k <= partials; k++) {
        double centre = k * pitch;
        if (centre * reach > ROW_PITCH_LIMIT_HZ) break;
        if (peakBetween(magnitudes, count, binWidth, centre / reach, centre * reach, &frequency[k], &magnitude[k]))
            loudest = std::max(loudest, magnitude[k]);
    }
    double sum = 0.0, sumLog = 0.0;
    int found = 0, only = 0;
    for (int k = 1; k <= partials && loudest > 0.0; k++) {
        if (magnitude[k] < ROW_PITCH_PEAK_SHARE * loudest) continue;
        double weight = magnitude[k] * k;
        sum += weight;
        sumLog += weight * std::log(frequency[k] / k);
        found++;
        only = k;
    }
    if (sum <= 0.0 || (found == 1 && only > 1)) return 0.0;
    return std::exp(sumLog / sum);
}

double rowSeriesPitch(const uint32_t* magnitudes, uint32_t count, double binWidth, double fundamental) {
    if (!magnitudes || count < 3 || !(binWidth > 0.0) || !(fundamental > 0.0)) return 0.0;
    double pitch = measureRound(magnitudes, count, binWidth, fundamental, ROW_PITCH_REACH, ROW_PITCH_WIDE_PARTIALS);
    if (pitch > 0.0) pitch = measureRound(magnitudes, count, binWidth, pitch, ROW_PITCH_REFINE, ROW_PITCH_PARTIALS);
    if (!(pitch > 0.0) || pitch > fundamental * ROW_PITCH_REACH || pitch * ROW_PITCH_REACH < fundamental) return 0.0;
    return pitch;
}
