// The time ruler's steps and labels.
#include "playback/timeRuler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

// Finest first: 1, 2 and 5 below a minute's tenth, then steps that fall on whole minutes'
// divisions, so that the labels read 0:15, 0:30, 1:00 rather than 0:20, 0:40, 1:00, 1:20.
static const RulerStep RULER_STEPS[] = {
    {0.1, 5}, {0.2, 4},  {0.5, 5},  {1, 5},     {2, 4},     {5, 5},     {10, 5},    {15, 3},
    {30, 3},  {60, 4},   {120, 4},  {300, 5},   {600, 5},   {900, 3},   {1800, 3},  {3600, 4},
};

// Tries the steps finest first and measures, for each, the label of the last mark at or before
// lastTime, with a negative lastTime counted as 0. The first step whose mark spacing in pixels
// covers that label plus RULER_LABEL_GAP wins.
RulerStep chooseRulerStep(double pixelsPerSecond, double lastTime, const std::function<int(const std::string&)>& textPixels) {
    for (const RulerStep& step : RULER_STEPS) {
        // The 1e-9 keeps a quotient that rounding leaves just below a whole number from flooring
        // to the mark before the one that lastTime lands on.
        double lastMark = std::floor(std::max(0.0, lastTime) / step.seconds + 1e-9) * step.seconds;
        int widest = textPixels(rulerTimeText(lastMark, step.seconds));
        // Example: at 40 px/s, step 1 and a 30-px label, 1 × 40 >= 30 + 10, so step 1 is taken.
        if (step.seconds * pixelsPerSecond >= widest + RULER_LABEL_GAP) return step;
    }
    return *std::prev(std::end(RULER_STEPS));
}

std::string rulerTimeText(double seconds, double step) {
    char text[32];
    // Steps below a second label tenths: 75.25 s rounds to 753 tenths, which prints as "1:15.3".
    if (step < 1) {
        long tenths = std::lround(std::max(0.0, seconds) * 10);
        std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
        return text;
    }
    long whole = std::lround(std::max(0.0, seconds));
    // 3725 s gives "1:02:05". Below an hour the minutes are not wrapped, so 125 s gives "2:05".
    if (whole >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    else std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}
