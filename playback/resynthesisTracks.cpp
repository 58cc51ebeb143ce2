// The synthesis of a region: its spectrum is taken apart into sinusoid tracks, strongest
// first (the first track, the strongest low ridge, fixes the widths and the seed floor for the
// rest), and each track is rendered additively on the song's current block timeline, which
// already carries any timing change. A track's start phase is the one, of a coarse and then a
// refined set, that lets it add least to the sum of what the earlier tracks rendered.
#include "playback/resynthesisStages.h"

#include <algorithm>
#include <cmath>

#include "analysis/analysisGeometry.h"
#include "platform/allocation.h"
#include "store/hiresFTBlockStore.h"
#include "store/song.h"

ResynthesisState resynthesisState{RESYNTHESIS_INITIAL_CUT_OFF};

void resetResynthesisState() { resynthesisState = ResynthesisState{RESYNTHESIS_INITIAL_CUT_OFF}; }

// The first track's width is its seed frequency divided by this.
static const double FUNDAMENTAL_DIVISOR = 17.317153930664062;
// A ridge ends where its score falls below this fraction of the previous block's; later
// seeds must reach this fraction of the first track's mean amplitude.
static const double STOP_RATIO = 1.0 / 4096.0;
static const double SEED_GRID_SECONDS = 0.03;
static const double FOLLOW_SECONDS = 0.01;
static const double MINIMUM_TRACK_SECONDS = 0.05;
static const double FIRST_SEED_FLOOR = 0.5;
// RMS to peak amplitude.
static const double PEAK_FACTOR = 1.4144271570014144;
static const double EIGHT_BIT_AMPLITUDE = 256.0;
// The angles are single-precision values widened to double.
static const double TWO_PI_F = 6.2831854820251465;
static const double PI_8_F = 0.39269909262657166;
static const double PI_4_F = 0.7853981852531433;
static const double PI_16_F = 0.19634954631328583;
static const double PI_512_F = 0.006135923322290182;
// The trial of the phase search: at most this long, reaching past the first loud block by
// this much, which it looks for only after this many periods.
static const double TRIAL_SECONDS = 0.5;
static const double TRIAL_PERIODS = 16.0;
static const double TRIAL_LOUD_FRACTION = 0.9;
static const double TRIAL_TAIL_SECONDS = 0.05;

uint32_t blocksInSeconds(double seconds) {
    double d = song.sampleBlockDuration;
    if (!(d > 0.0)) return 0;
    double blocks = seconds / d;
    return blocks >= 1.0 ? uint32_t(std::min(blocks, 4294967295.0)) : 0;
}

std::vector<uint32_t> regionBlockStarts(uint32_t first, uint32_t count) {
    std::vector<uint32_t> starts;
    if (!tryResize(starts, size_t(count) + 1)) return starts;
    // The running sum adds the durations in the order songTimeOfBlock does, so each start is
    // exactly the sampleOfBlock of its block.
    double time = songTimeOfBlock(first);
    double rate = song.waveFormat.samplesPerSec;
    auto sampleAt = [&](double t) {
        double s = t * rate + 0.5;
        return !(s > 0.0) ? 0u : s >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(s);
    };
    uint32_t s0 = sampleAt(time);
    for (uint32_t k = 0; k <= count; k++) {
        starts[k] = sampleAt(time) - s0;
        time += blockDuration(first + k);
    }
    return starts;
}

// ---- the spectrum as the track search sees it ----

// Per block, running sums over the bins of the magnitudes (all, and those at or above the
// seed floor), so that the mean over a rectangle of cells costs one subtraction per block.
// Rows are summed again only after the cells of a block changed.
struct SpectrumSums {
    uint32_t rowBins = 0;
    std::vector<double> all;            // block k: rowBins + 1 running sums at k (rowBins + 1)
    std::vector<double> aboveFloor;     // the same over the magnitudes >= floor
    std::vector<char> stale;            // block k must be summed again
    double floor = -1.0;                // the seed floor aboveFloor was summed with
};

struct TrackSearch {
    RegionSpectrum& spectrum;
    uint32_t first;              // region's first block
    uint32_t end;                // one past its last
    double binsPerHz;            // M / F
    SpectrumSums sums;

    double magnitude(uint32_t b, uint32_t i) const {
        return spectrum.cells[2 * (size_t(b - first) * spectrum.rowBins + i)];
    }
    double centre(uint32_t i) const {
        return hiresGeometry.lowestFrequency * (1.0 + double(i) / hiresGeometry.binsPerStep);
    }
    double trueFrequency(uint32_t b, uint32_t i) const {
        return centre(i) + double(spectrum.deviations[size_t(b - first) * spectrum.rowBins + i]);
    }
    void zero(uint32_t b, uint32_t i) {
        spectrum.cells[2 * (size_t(b - first) * spectrum.rowBins + i)] = 0.0;
        sums.stale[b - first] = 1;
    }
    // Brings the running sums up to date for the seed floor.
    void refresh(double floor) {
        uint32_t n = spectrum.rowBins;
        bool all = floor != sums.floor;
        sums.floor = floor;
        for (uint32_t k = 0; k < spectrum.count; k++) {
            if (!all && !sums.stale[k]) continue;
            sums.stale[k] = 0;
            double* a = sums.all.data() + size_t(k) * (n + 1);
            double* f = sums.aboveFloor.data() + size_t(k) * (n + 1);
            const double* cells = spectrum.cells.data() + 2 * size_t(k) * n;
            a[0] = f[0] = 0.0;
            for (uint32_t i = 0; i < n; i++) {
                double m = cells[2 * i];
                a[i + 1] = a[i] + m;
                f[i + 1] = f[i] + (m >= floor ? m : 0.0);
            }
        }
    }
    // Sum over blocks [b0, b1] and bins [i0, i1] (both inclusive, non-empty).
    double rectangleSum(const std::vector<double>& rows, uint32_t b0, uint32_t b1, uint32_t i0, uint32_t i1) const {
        size_t stride = size_t(spectrum.rowBins) + 1;
        double sum = 0.0;
        for (uint32_t b = b0; b <= b1; b++) {
            const double* row = rows.data() + size_t(b - first) * stride;
            sum += row[i1 + 1] - row[i0];
        }
        return sum;
    }
};

static uint32_t binLimit(double frequency, const TrackSearch& s) {
    double f = hiresGeometry.lowestFrequency;
    double bins = (frequency - f) * s.binsPerHz;
    if (!(bins > 0.0)) return 0;
    return uint32_t(std::min(bins, double(hiresGeometry.bins)));
}

// ---- extraction ----

struct Seed {
    double score;
    double frequency;   // centre frequency of the seed bin
    uint32_t block;
    uint32_t bin;
};

// The strongest seed of the grid (weighted towards low frequencies until the first track is
// known); score 0 when no cell reaches the floor.
static Seed findSeed(TrackSearch& s, uint32_t low, uint32_t high, uint32_t w, double floor, double fund) {
    Seed best{0.0, 1.0, 0, 0};
    for (uint32_t t = s.first + w; t + w <= s.end; t += w) {
        uint32_t b0 = std::max(s.first, t - w), b1 = std::min(s.end - 1, t + w);
        // Every bin is a candidate: the stored spectra keep only their strong bins, so a
        // coarser grid would step over narrow partials.
        for (uint32_t k = low; k < high; k++) {
            if (s.magnitude(t, k) < floor) continue;
            if (s.trueFrequency(t, k) >= RESYNTHESIS_CEILING) break;
            double c = s.centre(k);
            uint32_t h = uint32_t(s.binsPerHz * (fund == 0.0 ? c / FUNDAMENTAL_DIVISOR : fund));
            uint32_t i0 = k > low + h ? k - h : low, i1 = std::min(high - 1, k + h);
            double cells = double(b1 - b0 + 1) * double(i1 - i0 + 1);
            double score = s.rectangleSum(s.sums.aboveFloor, b0, b1, i0, i1) / cells;
            bool wins = fund == 0.0 ? score / c > best.score / best.frequency : score > best.score;
            if (wins) best = Seed{score, c, t, k};
        }
    }
    return best;
}

// Follows the ridge from the seed in one direction, recording ridge bins; returns the last
// block taken (or the block before the start when none was).
static int64_t followRidge(TrackSearch& s, const Seed& seed, int direction, uint32_t low, uint32_t high, uint32_t W,
                           uint32_t H, double fund, std::vector<uint32_t>& ridge) {
    uint32_t reach = blocksInSeconds(FOLLOW_SECONDS);
    uint32_t cur = seed.bin;
    double previous = seed.score;
    // Nothing taken yet: backwards the track would begin after the seed block, forwards it
    // would end at the seed block.
    int64_t taken = direction < 0 ? int64_t(seed.block) + 1 : int64_t(seed.block);
    int64_t start = direction < 0 ? int64_t(seed.block) : int64_t(seed.block) + 1;
    for (int64_t b = start; b >= int64_t(s.first) && b < int64_t(s.end); b += direction) {
        uint32_t block = uint32_t(b);
        uint32_t b0 = direction < 0 ? (block >= s.first + reach ? block - reach : s.first) : block;
        uint32_t b1 = direction < 0 ? block : std::min(s.end - 1, block + reach);
        uint32_t j0 = cur > low + H ? cur - H : low;
        uint32_t j1 = std::min(high, cur + H);   // exclusive
        double bestScore = -1.0;
        uint32_t bestBin = cur;
        auto consider = [&](uint32_t j) {
            uint32_t i0 = j > low + W ? j - W : low, i1 = std::min(high - 1, j + W);
            double cells = double(b1 - b0 + 1) * double(i1 - i0 + 1);
            double score = s.rectangleSum(s.sums.all, b0, b1, i0, i1) / cells;
            if (score > bestScore) {
                bestScore = score;
                bestBin = j;
            }
        };
        for (int64_t j = std::min<int64_t>(cur, int64_t(j1) - 1); j >= int64_t(j0); j--)
            if (s.trueFrequency(block, uint32_t(j)) + fund < RESYNTHESIS_CEILING) consider(uint32_t(j));
        for (uint32_t j = std::max(cur + 1, j0); j < j1; j++) {
            if (s.trueFrequency(block, j) + fund >= RESYNTHESIS_CEILING) break;
            consider(j);
        }
        if (bestScore < 0.0) break;
        ridge[block - s.first] = bestBin;
        if (bestScore == 0.0 || bestScore < previous * STOP_RATIO) break;
        taken = b;
        previous = bestScore;
        cur = bestBin;
    }
    return taken;
}

// Finds the strongest remaining ridge, records it into track and removes it from the
// spectrum; 0 when no cell reaches the seed floor.
static int extractTrack(TrackSearch& s, SinusoidTrack& track, TrackReferences& references) {
    uint32_t count = s.end - s.first;
    std::fill(track.amplitude.begin(), track.amplitude.end(), 0.0);
    std::fill(track.phase.begin(), track.phase.end(), 0.0);
    std::fill(track.frequency.begin(), track.frequency.end(), 0.0);
    std::fill(track.centreFrequency.begin(), track.centreFrequency.end(), 0.0);
    track.firstBlock = track.endBlock = s.first;

    uint32_t low = binLimit(analysisGeometry.lowestAnalysed, s);
    double upper = references.fund == 0.0 ? analysisGeometry.highestAnalysed : RESYNTHESIS_CEILING;
    uint32_t high = std::min(binLimit(upper, s), s.spectrum.rowBins);
    if (low >= high || count == 0) return 0;
    uint32_t w = std::max(1u, blocksInSeconds(SEED_GRID_SECONDS));
    double floor = references.r == 0.0 ? FIRST_SEED_FLOOR : references.r * STOP_RATIO;
    std::vector<uint32_t> ridge(count, 0);

    for (;;) {
        s.refresh(floor);
        Seed seed = findSeed(s, low, high, w, floor, references.fund);
        if (seed.score == 0.0) return 0;

        double fund = references.fund != 0.0 ? references.fund : seed.frequency / FUNDAMENTAL_DIVISOR;
        uint32_t W = uint32_t(s.binsPerHz * fund);
        double reachBins = 4.0 * W;
        if (references.f1 > 0.0) reachBins += s.binsPerHz * seed.frequency * fund / references.f1 * 0.25;
        uint32_t H = std::max(1u, uint32_t(std::min(reachBins, double(high))));

        int64_t firstTaken = followRidge(s, seed, -1, low, high, W, H, fund, ridge);
        int64_t lastTaken = followRidge(s, seed, +1, low, high, W, H, fund, ridge);
        bool empty = lastTaken < firstTaken;
        if (empty || double(lastTaken - firstTaken + 1) * song.sampleBlockDuration < MINIMUM_TRACK_SECONDS) {
            // Too short to be heard as a partial: clear it so that the search moves on. An empty
            // ridge clears around its seed, which the search would otherwise find again.
            if (empty) {
                firstTaken = lastTaken = seed.block;
                ridge[seed.block - s.first] = seed.bin;
            }
            for (int64_t b = firstTaken; b <= lastTaken; b++) {
                uint32_t r = ridge[size_t(b - s.first)];
                for (uint32_t i = r > low + H ? r - H : low; i <= std::min(high - 1, r + H); i++)
                    s.zero(uint32_t(b), i);
            }
            continue;
        }

        uint32_t width = 4 * W;
        for (int64_t b = firstTaken; b <= lastTaken; b++) {
            uint32_t block = uint32_t(b), k = block - s.first;
            uint32_t r = ridge[k];
            double sum = 0.0, logTrue = 0.0, logCentre = 0.0, strongest = 0.0, phase = 0.0;
            for (uint32_t i = r > low + width ? r - width : low; i <= std::min(high - 1, r + width); i++) {
                double m = s.magnitude(block, i);
                if (m == 0.0) continue;
                double f = s.trueFrequency(block, i);
                if (f > 0.0) {
                    sum += m;
                    logTrue += m * std::log(f);
                    logCentre += m * std::log(s.centre(i));
                    if (m > strongest) {
                        strongest = m;
                        phase = s.spectrum.cells[2 * (size_t(k) * s.spectrum.rowBins + i) + 1];
                    }
                }
                s.zero(block, i);
            }
            if (sum != 0.0) {
                track.amplitude[k] = sum;
                track.frequency[k] = std::exp(logTrue / sum);
                track.centreFrequency[k] = std::exp(logCentre / sum);
                track.phase[k] = phase;
            }
        }
        track.firstBlock = uint32_t(firstTaken);
        track.endBlock = uint32_t(lastTaken) + 1;

        if (references.fund == 0.0) references.fund = fund;
        if (references.f1 == 0.0) references.f1 = track.frequency[track.firstBlock - s.first];
        if (references.r == 0.0) {
            double total = 0.0;
            for (uint32_t b = track.firstBlock; b < track.endBlock; b++) total += track.amplitude[b - s.first];
            references.r = total / double(track.endBlock - track.firstBlock);
        }
        return 1;
    }
}

// ---- rendering ----

// Peak amplitude of a block's energy-like track amplitude spread over samples.
static double peakAmplitude(double energy, uint32_t samples) {
    if (!(energy > 0.0) || samples == 0) return 0.0;
    double a = std::sqrt(energy / double(samples)) * PEAK_FACTOR;
    return song.waveFormat.bitsPerSample == 8 ? a * EIGHT_BIT_AMPLITUDE : a;
}

// Samples of block b at the nominal rounding: round(fs x its duration).
static uint32_t nominalSamples(uint32_t b) {
    double n = blockDuration(b) * song.waveFormat.samplesPerSec + 0.5;
    return n > 0.0 ? uint32_t(std::min(n, 4294967295.0)) : 0;
}

// The last block (exclusive) of the trial stretch of a track.
static uint32_t trialEnd(const SinusoidTrack& track, uint32_t first) {
    double largest = 0.0, frequencySum = 0.0;
    for (uint32_t b = track.firstBlock; b < track.endBlock; b++) {
        largest = std::max(largest, track.amplitude[b - first]);
        frequencySum += track.frequency[b - first];
    }
    double meanFrequency = frequencySum / double(track.endBlock - track.firstBlock);
    uint32_t limit = std::min(track.firstBlock + std::max(1u, blocksInSeconds(TRIAL_SECONDS)), track.endBlock);
    uint32_t periods = meanFrequency > 0.0 ? blocksInSeconds(TRIAL_PERIODS / meanFrequency) : 0;
    uint32_t loud = track.firstBlock + std::max(1u, periods);
    while (loud < limit && !(track.amplitude[loud - first] > TRIAL_LOUD_FRACTION * largest)) loud++;
    return std::min(std::min(loud, limit) + blocksInSeconds(TRIAL_TAIL_SECONDS), limit);
}

uint64_t synthesizeTrack(std::vector<int16_t>& output, const SinusoidTrack& track, double phase, uint32_t first,
                         uint32_t end, int trial, const std::vector<uint32_t>& starts) {
    if (track.endBlock <= track.firstBlock || starts.size() < size_t(end - first) + 1) return 0;
    double rate = song.waveFormat.samplesPerSec;
    float cutOff = resynthesisState.synthesisCutOff;
    uint32_t last = trial ? trialEnd(track, first) : track.endBlock;
    int64_t sum = 0;
    for (uint32_t b = track.firstBlock; b < last; b++) {
        uint32_t k = b - first;
        const std::vector<double>& f = track.frequency;
        double a = f[k] < cutOff ? track.amplitude[k] : 0.0;
        double aPrev = b > track.firstBlock && f[k - 1] < cutOff ? (a + track.amplitude[k - 1]) / 2.0 : 0.0;
        double aNext = b + 1 < track.endBlock && f[k + 1] < cutOff ? (a + track.amplitude[k + 1]) / 2.0 : 0.0;
        uint32_t nb = nominalSamples(b);
        double A = peakAmplitude(a, nb), APrev = peakAmplitude(aPrev, nb), ANext = peakAmplitude(aNext, nb);
        double omega = TWO_PI_F * f[k] / rate;
        double omegaPrev = b > first && f[k - 1] != 0.0 ? (omega + TWO_PI_F * f[k - 1] / rate) / 2.0 : omega;
        double omegaNext = b + 1 < end && f[k + 1] != 0.0 ? (omega + TWO_PI_F * f[k + 1] / rate) / 2.0 : omega;
        uint32_t c = starts[k + 1] - starts[k];
        double hb = double(nb / 2);
        int16_t* out = output.data() + starts[k];
        for (uint32_t i = 0; i < c; i++) {
            double amplitude, increment;
            if (hb == 0.0) {
                amplitude = A;
                increment = omega;
            } else if (i < c / 2) {
                amplitude = ((hb - i) * APrev + i * A) / hb;
                increment = ((hb - i) * omegaPrev + i * omega) / hb;
            } else {
                double r = double(c - 1 - i);
                amplitude = ((hb - r) * ANext + r * A) / hb;
                increment = ((hb - r) * omegaNext + r * omega) / hb;
            }
            int v = amplitude == 0.0 ? 0 : int(amplitude * std::sin(phase) + 0.5);
            phase += increment;
            if (trial) {
                sum += int64_t(out[i]) + v;
            } else {
                out[i] = int16_t(std::clamp(int(out[i]) + v, -32768, 32767));
            }
        }
    }
    return trial ? uint64_t(sum < 0 ? -sum : sum) : 0;
}

// The start phase of a track: eight coarse phases, then six rounds of halving steps around
// the best, each judged by how little the track adds to the sum of the output so far.
static double choosePhase(std::vector<int16_t>& output, const SinusoidTrack& track, uint32_t first, uint32_t end,
                          const std::vector<uint32_t>& starts) {
    double best = PI_8_F;
    uint64_t measure = uint64_t(1) << 31;
    auto trial = [&](double phase) {
        uint64_t m = synthesizeTrack(output, track, phase, first, end, 1, starts);
        if (m < measure) {
            measure = m;
            best = phase;
        }
    };
    for (double phase = PI_8_F; phase < TWO_PI_F; phase += PI_4_F) trial(phase);
    for (double step = PI_16_F; step >= PI_512_F; step /= 2.0) {
        double upper = best + step;
        trial(best - step);
        trial(upper);
    }
    return best;
}

int synthesizeRegion(RegionSpectrum& spectrum, std::vector<int16_t>& output, uint32_t first, uint32_t end) {
    std::fill(output.begin(), output.end(), int16_t(0));
    uint32_t count = end > first ? end - first : 0;
    TrackSearch search{spectrum, first, first + count, hiresGeometry.binsPerStep / hiresGeometry.lowestFrequency, {}};
    std::vector<SinusoidTrack> tracks;
    bool room = count > 0 && spectrum.rowBins > 0 && tryAllocate([&] {
        size_t cells = size_t(count) * (size_t(spectrum.rowBins) + 1);
        search.sums.rowBins = spectrum.rowBins;
        search.sums.all.resize(cells);
        search.sums.aboveFloor.resize(cells);
        search.sums.stale.assign(count, 1);
    });
    TrackReferences references{0.0, 0.0, 0.0};
    while (room && tracks.size() < size_t(RESYNTHESIS_TRACK_LIMIT)) {
        SinusoidTrack track{};
        if (!tryAllocate([&] {
                track.amplitude.resize(count);
                track.phase.resize(count);
                track.frequency.resize(count);
                track.centreFrequency.resize(count);
                tracks.reserve(tracks.size() + 1);
            }))
            break;
        if (!extractTrack(search, track, references)) break;
        tracks.push_back(std::move(track));
    }

    float cutOff = RESYNTHESIS_INITIAL_CUT_OFF;
    for (const SinusoidTrack& track : tracks)
        for (uint32_t b = track.firstBlock; b < track.endBlock; b++)
            cutOff = std::max(cutOff, float(track.centreFrequency[b - first]));
    resynthesisState.synthesisCutOff = cutOff;

    std::vector<uint32_t> starts = regionBlockStarts(first, count);
    if (starts.empty()) tracks.clear();
    for (SinusoidTrack& track : tracks) {
        double phase = choosePhase(output, track, first, first + count, starts);
        synthesizeTrack(output, track, phase, first, first + count, 0, starts);
        track = SinusoidTrack{};
    }
    return 1;
}
