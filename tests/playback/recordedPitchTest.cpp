// The pitch of recorded samples near a guess: within a cent of a generated tone's, whatever
// its partials, the noise under it or the guess's error; nothing for noise alone.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/signalGenerator.h"
#include "playback/recordedPitch.h"

static const uint32_t RATE = 44100;

TEST(RecordedPitch, AToneIsMeasuredWithinACentFromAGuessUpToHalfASemitoneOff) {
    struct Case {
        double hz, guessCents, noise;
        std::vector<double> partials;
    } cases[] = {
        {220.0 * std::exp2(0.37 / 12), 0.0, 0.0, {1.0, 0.6, 0.4, 0.2}},
        {261.63 * std::exp2(-0.08 / 12), 30.0, 300.0, {1.0, 0.6, 0.4, 0.2}},
        {98.0, -40.0, 200.0, {0.05, 1.0, 0.8, 0.6, 0.4}},   // a low voice: weak fundamental
        {1046.5 * std::exp2(0.21 / 12), 25.0, 0.0, {1.0, 0.3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        std::vector<double> x = toneSignal(c.hz, 8000, 0.5, RATE, c.partials);
        std::vector<double> noise = noiseSignal(c.noise, 0.5, RATE);
        for (size_t i = 0; i < x.size(); i++) x[i] = std::round(x[i] + noise[i]);
        double f = refinedPitch(x, RATE, c.hz * std::exp2(c.guessCents / 1200));
        EXPECT_NEAR(cents(f, c.hz), 0.0, 1.0);
    }
}

TEST(RecordedPitch, NoiseTooShortAStretchOrNoGuessGivesNothing) {
    EXPECT_EQ(refinedPitch(noiseSignal(8000, 0.5, RATE), RATE, 220.0), 0.0);
    EXPECT_EQ(refinedPitch(toneSignal(220.0, 8000, 0.03, RATE, {1.0}), RATE, 220.0), 0.0);
    EXPECT_EQ(refinedPitch(toneSignal(220.0, 8000, 0.5, RATE, {1.0}), RATE, 0.0), 0.0);
}
