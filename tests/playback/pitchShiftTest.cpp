// The time-domain pitch shifter on generated tones: a ratio of 1 gives the region back sample
// for sample; other ratios move every partial by the ratio and keep the length and the level.
#include "playback/pitchShift.h"

#include "analysis/signalGenerator.h"
#include "playback/resynthesisFixtures.h"

// Both tests hand the shifter the same hop and search arguments.
static const size_t HOP = 512, SEARCH = 353;

// Rounds each value to the nearest integer and narrows it to 16 bits, so that toneFrequency and
// rmsOf measure input and output the same way.
static std::vector<int16_t> rounded(const std::vector<double>& x) {
    std::vector<int16_t> y;
    for (double v : x) y.push_back(int16_t(std::lround(v)));
    return y;
}

TEST(PitchShiftTest, ARatioOfOneGivesTheRegionBackUnchanged) {
    std::vector<double> x = toneSignal(196.0, 8000, 1.0, OPENING_RATE, {1.0, 0.5, 0.3});
    std::vector<double> noise = noiseSignal(300, 1.0, OPENING_RATE);
    // Noise keeps the region from being a pure tone, and rounding makes every input sample a whole
    // number, so the check below can demand exact equality.
    for (size_t i = 0; i < x.size(); i++) x[i] = std::round(x[i] + noise[i]);
    size_t lead = 5000, length = 30000;
    // One ratio per output sample, all 1.0; the region starts 5000 samples into the input and runs
    // for 30000.
    std::vector<double> y = shiftPitchKeepingTiming(x, lead, length, std::vector<double>(length, 1.0), HOP, SEARCH);
    ASSERT_EQ(y.size(), length);
    for (size_t i = 0; i < length; i++) ASSERT_EQ(std::lround(y[i]), std::lround(x[lead + i])) << i;
}

TEST(PitchShiftTest, EveryPartialMovesByTheRatioAndTheLevelStays) {
    struct Case {
        double hz, cents;
        size_t lead;   // context before the region (0: the region starts the input)
    };
    for (Case c : {Case{196.0, 30.0, 4000}, Case{110.0, -45.0, 4000}, Case{440.0, 60.0, 0}, Case{330.0, -200.0, 4000}}) {
        SCOPED_TRACE(c.hz);
        SCOPED_TRACE(c.cents);
        std::vector<double> x = toneSignal(c.hz, 8000, 1.2, OPENING_RATE, {1.0, 0.5, 0.3, 0.2});
        size_t length = 44100;
        // Cents to a frequency ratio: 60 cents gives about 1.0353, and -200 gives about 0.8909.
        double ratio = std::exp2(c.cents / 1200);
        std::vector<int16_t> y =
            rounded(shiftPitchKeepingTiming(x, c.lead, length, std::vector<double>(length, ratio), HOP, SEARCH));
        ASSERT_EQ(y.size(), length);
        for (int k : {1, 3}) {
            // Measured between sample 2000 and length - 2000 to skip the edges; for 440 Hz at +60
            // cents the third partial is expected near 3 × 440 × 1.0353 ≈ 1366.6 Hz.
            double f = toneFrequency(y, 2000, length - 2000, k * c.hz * ratio);
            EXPECT_NEAR(cents(f, k * c.hz * ratio), 0.0, 1.0) << "partial " << k << " at " << f << " Hz";
        }
        // The unshifted region, rounded the same way, is the reference for the level check.
        std::vector<int16_t> x0 = rounded(std::vector<double>(x.begin() + long(c.lead), x.begin() + long(c.lead + length)));
        EXPECT_NEAR(20 * std::log10(rmsOf(y, 2000, length - 2000) / rmsOf(x0, 2000, length - 2000)), 0.0, 0.5);
    }
}
