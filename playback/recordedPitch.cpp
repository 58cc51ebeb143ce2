// Autocorrelation pitch over the stored samples, for the pitch a note is sung at.
#include "playback/recordedPitch.h"

#include <algorithm>
#include <cmath>

#include "playback/resynthesisStages.h"
#include "store/song.h"
#include "store/undoWriter.h"

static const double FRAME_SECONDS = 0.04, HOP_SECONDS = 0.01, LAG_SECONDS = 0.01;
static const double LAG_SPREAD = 0.03, LEAST_CORRELATION = 0.8;

// The normalised correlation of frame [a, a + n) with itself lag samples later.
static double correlation(const std::vector<double>& x, size_t a, size_t n, size_t lag) {
    double dot = 0.0, e0 = 0.0, e1 = 0.0;
    for (size_t i = a; i < a + n; i++) {
        dot += x[i] * x[i + lag];
        e0 += x[i] * x[i];
        e1 += x[i + lag] * x[i + lag];
    }
    return e0 > 0.0 && e1 > 0.0 ? dot / std::sqrt(e0 * e1) : 0.0;
}

double refinedPitch(const std::vector<double>& x, double rate, double guessHz) {
    if (!(guessHz > 0.0) || !(rate > 0.0)) return 0.0;
    double period = rate / guessHz;
    // Lags span whole periods fitting 10 ms, at least one; at 44100 Hz and a 441 Hz guess the
    // period is 100 samples, periods is 4, so lo is 388 and hi is 412.
    int periods = std::max(1, int(LAG_SECONDS * rate / period));
    size_t lo = size_t(std::floor(periods * period * (1.0 - LAG_SPREAD)));
    size_t hi = size_t(std::ceil(periods * period * (1.0 + LAG_SPREAD)));
    size_t n = size_t(FRAME_SECONDS * rate), hop = std::max<size_t>(1, size_t(HOP_SECONDS * rate));
    // Lag lo - 1 is read below, so lo must not reach 0; too short an input holds no whole frame
    // and lag.
    if (lo < 2 || x.size() < n + hi + 1) return 0.0;
    // r is sized hi + 2 so that the neighbour hi + 1 fits.
    std::vector<double> pitches, r(hi + 2, 0.0);
    for (size_t a = 0; a + n + hi + 1 <= x.size(); a += hop) {
        size_t best = lo;
        // One lag either side of the span is correlated too, so a best lag has both neighbours for
        // the refinement.
        for (size_t lag = lo - 1; lag <= hi + 1; lag++) {
            r[lag] = correlation(x, a, n, lag);
            if (lag >= lo && lag <= hi && r[lag] > r[best]) best = lag;
        }
        if (r[best] < LEAST_CORRELATION || best == lo || best == hi) continue;   // no peak inside the span
        double below = r[best - 1], above = r[best + 1], curve = below - 2.0 * r[best] + above;
        // A parabola through the three correlations gives the peak's offset, only when they curve
        // downward.
        double shift = curve < 0.0 ? 0.5 * (below - above) / curve : 0.0;
        // Dividing by periods turns the multi-period lag back into a frequency: lag 400.0 with 4
        // periods gives 441 Hz.
        pitches.push_back(rate * periods / (double(best) + shift));
    }
    if (pitches.empty()) return 0.0;
    // For an even count this takes the upper of the two middle values.
    size_t half = pitches.size() / 2;
    std::nth_element(pitches.begin(), pitches.begin() + long(half), pitches.end());
    return pitches[half];
}

double recordedPitch(uint32_t first, uint32_t end, double guessHz) {
    double rate = song.waveFormat.samplesPerSec;
    if (!(rate > 0.0) || end <= first) return 0.0;
    waitForUndoSnapshotCopy();
    std::vector<double> x;
    if (!readStoredSamples(sampleOfBlock(first), sampleOfBlock(end), x)) return 0.0;
    return refinedPitch(x, rate, guessHz);
}
