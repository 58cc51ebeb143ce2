#pragma once
// The time ruler above the song view: the step between its labelled second marks, chosen per
// zoom so that the labels never overlap, and the labels' texts. The desktop program's ruler
// places the marks through the song view's time-to-x mapping and draws them.

#include <functional>
#include <string>

// A labelled mark every `seconds`, with minorDivisions - 1 unlabelled ticks between two.
struct RulerStep {
    double seconds;
    int minorDivisions;
};

// Pixels at least between the end of one label and the next labelled mark.
constexpr int RULER_LABEL_GAP = 10;

// The finest step whose labels fit between its marks at pixelsPerSecond: the widest label (the
// one of the last mark at or before lastTime seconds, measured by textPixels) plus the gap.
// The coarsest step when none fits.
RulerStep chooseRulerStep(double pixelsPerSecond, double lastTime, const std::function<int(const std::string&)>& textPixels);

// A mark's label: "m:ss" for steps of whole seconds, "m:ss.s" for finer ones, "h:mm:ss" from
// an hour on.
std::string rulerTimeText(double seconds, double step);
