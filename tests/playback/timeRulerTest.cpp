// The time ruler's steps and labels: the finest step whose labels fit, and the label texts
// across the minute, the hour and the rounding of tenths.
#include <gtest/gtest.h>

#include "playback/timeRuler.h"

TEST(TimeRuler, ChoosesTheFinestStepWhoseLabelsFit) {
    struct Case {
        double pixelsPerSecond;
        double lastTime;
        int labelPixels;
        double step;
    } cases[] = {
        {128, 4, 30, 0.5},      // 0.2 s is 25.6 pixels, under 30 + the gap; 0.5 s is 64
        {128, 4, 54, 0.5},      // exactly 64 pixels: fits
        {128, 4, 55, 1},
        {1280, 4, 30, 0.1},     // the finest step at the widest zoom
        {55.65, 600, 30, 1},    // the tightest zoom still labels every second
        {10, 600, 30, 5},
        {2, 600, 30, 30},       // minutes' divisions: 15 s is 30 pixels, 30 s is 60
        {0.001, 7200, 30, 3600},   // nothing fits: the coarsest
    };
    for (const Case& c : cases) {
        RulerStep step = chooseRulerStep(c.pixelsPerSecond, c.lastTime, [&](const std::string&) { return c.labelPixels; });
        EXPECT_EQ(step.seconds, c.step) << c.pixelsPerSecond << " px/s, labels of " << c.labelPixels;
        EXPECT_GE(step.minorDivisions, 2);
    }
    // The widest label is the last one's: it is the one measured.
    std::string measured;
    chooseRulerStep(1000, 605.3, [&](const std::string& text) {
        if (measured.empty()) measured = text;
        return 10;
    });
    EXPECT_EQ(measured, "10:05.3");
}

TEST(TimeRuler, LabelsReadAsMinutesAndSeconds) {
    struct Case {
        double seconds, step;
        const char* text;
    } cases[] = {
        {0, 1, "0:00"},        {5, 5, "0:05"},          {65, 5, "1:05"},       {600, 60, "10:00"},
        {3725, 60, "1:02:05"}, {0, 0.1, "0:00.0"},      {1.5, 0.5, "0:01.5"},  {59.96, 0.1, "1:00.0"},
        {61.2, 0.2, "1:01.2"}, {2.9999999, 1, "0:03"},  {-0.1, 1, "0:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(rulerTimeText(c.seconds, c.step), c.text) << c.seconds;
}
