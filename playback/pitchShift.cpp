// Time-domain pitch shifting for pitch edits: each grain of the output reads the input through a
// windowed-sinc resampler at the edit's ratio, from the position near its own time that lines
// its waveform up with the grain before (so that the pitch moves and the timing does not).
#include "playback/pitchShift.h"

#include <algorithm>
#include <array>
#include <cmath>

// The resampler: 16 taps of a Blackman-windowed sinc (cut-off at the Nyquist frequency, so that
// an integer position reads its sample exactly), tabled at PHASES fractions of a sample and
// interpolated between them.
static constexpr int TAPS = 8;   // each side
static constexpr int PHASES = 256;

struct SincTable {
    std::array<std::array<double, 2 * TAPS>, PHASES + 1> rows{};
    SincTable() {
        const double pi = 3.14159265358979323846;
        for (int p = 0; p <= PHASES; p++) {
            double f = double(p) / PHASES, sum = 0.0;
            for (int j = 0; j < 2 * TAPS; j++) {
                double t = double(j - TAPS + 1) - f;
                double sinc = t == 0.0 ? 1.0 : std::sin(pi * t) / (pi * t);
                double window = 0.42 + 0.5 * std::cos(pi * t / TAPS) + 0.08 * std::cos(2.0 * pi * t / TAPS);
                rows[p][j] = std::fabs(t) >= TAPS ? 0.0 : sinc * window;
                sum += rows[p][j];
            }
            for (double& w : rows[p]) w /= sum;
        }
    }
};

static const SincTable& sincTable() {
    static const SincTable table;
    return table;
}

// The input at a fractional position; silent outside it.
static double sampleAt(const std::vector<double>& x, double position) {
    double whole = std::floor(position);
    double fraction = (position - whole) * PHASES;
    int p = int(fraction);
    if (p >= PHASES) p = PHASES - 1;
    double mix = fraction - p;
    const auto& a = sincTable().rows[size_t(p)];
    const auto& b = sincTable().rows[size_t(p) + 1];
    int64_t base = int64_t(whole) - TAPS + 1;
    int64_t n = int64_t(x.size());
    double sum = 0.0;
    if (base >= 0 && base + 2 * TAPS <= n) {
        for (int j = 0; j < 2 * TAPS; j++) sum += (a[j] + mix * (b[j] - a[j])) * x[size_t(base + j)];
        return sum;
    }
    for (int j = 0; j < 2 * TAPS; j++) {
        int64_t i = base + j;
        if (i >= 0 && i < n) sum += (a[j] + mix * (b[j] - a[j])) * x[size_t(i)];
    }
    return sum;
}

static double rawSample(const std::vector<double>& x, int64_t i) {
    return i >= 0 && i < int64_t(x.size()) ? x[size_t(i)] : 0.0;
}

size_t pitchShiftMargin(size_t hop, size_t search) { return 2 * hop + search + 2 * TAPS; }

std::vector<double> shiftPitchKeepingTiming(const std::vector<double>& input, size_t lead, size_t length,
                                            const std::vector<double>& ratio, size_t hop, size_t search) {
    std::vector<double> output(length, 0.0);
    if (length == 0 || hop == 0 || ratio.size() < length) return output;
    // The input position that output sample n reads, relative to that of the grain's centre,
    // is the running sum of the ratios between them; beyond the region the end ratios go on.
    std::vector<double> running(length + 1, 0.0);
    for (size_t i = 0; i < length; i++) running[i + 1] = running[i] + ratio[i];
    auto travelled = [&](int64_t n) {
        if (n < 0) return double(n) * ratio[0];
        if (n > int64_t(length)) return running[length] + double(n - int64_t(length)) * ratio[length - 1];
        return running[size_t(n)];
    };
    const double pi = 3.14159265358979323846;
    std::vector<double> window(2 * hop);
    for (size_t i = 0; i < 2 * hop; i++) window[i] = 0.5 - 0.5 * std::cos(pi * double(i) / double(hop));

    int64_t h = int64_t(hop), s = int64_t(search), origin = int64_t(lead);
    double previous = 0.0;   // the input position (relative to the region) of the last grain's centre
    for (int64_t centre = 0; centre - h < int64_t(length); centre += h) {
        double position = double(centre);
        if (centre > 0) {
            // Where the last grain would run on to, and the nearby start that resembles it most:
            // the correlation with that continuation over the grain, against the candidate's
            // energy. Candidates are tried outward from the grain's own time, the first best kept.
            double natural = previous + travelled(centre) - travelled(centre - h);
            int64_t from = origin + int64_t(std::lround(natural));
            double best = -1e300;
            int64_t bestShift = 0;
            for (int64_t k = 0; k <= 2 * s; k++) {
                int64_t shift = (k % 2 ? 1 : -1) * ((k + 1) / 2);
                int64_t at = origin + centre + shift;
                double dot = 0.0, energy = 1e-9;
                for (int64_t m = -h; m < h; m += 2) {
                    double b = rawSample(input, at + m);
                    dot += rawSample(input, from + m) * b;
                    energy += b * b;
                }
                double score = dot / std::sqrt(energy);
                if (score > best) {
                    best = score;
                    bestShift = shift;
                }
            }
            position = double(centre + bestShift);
        }
        double base = travelled(centre);
        for (int64_t n = std::max<int64_t>(0, centre - h); n < std::min<int64_t>(int64_t(length), centre + h); n++) {
            double at = double(origin) + position + travelled(n) - base;
            output[size_t(n)] += window[size_t(n - centre + h)] * sampleAt(input, at);
        }
        previous = position;
    }
    return output;
}
