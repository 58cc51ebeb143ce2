#pragma once
// The Timing commands of the Notes menu (Wave mode): each block of a selected note takes a new
// duration from a curve over the time selection, the audio under the note is rebuilt to the new
// length, and the notes after it move by the change. A note whose rebuild fails keeps its times
// and its blocks their durations.

// Shortest and longest duration a curve may give a block, seconds.
constexpr double MIN_BLOCK_SECONDS = 0.00001;
constexpr double MAX_BLOCK_SECONDS = 10.0;

// A timing curve: the new duration of a block x seconds into a time selection L seconds long,
// from its duration d, with the command's factor F.
typedef double (*TimingCurve)(double x, double L, double d, double F);
double scaleSpeed(double x, double L, double d, double F);     // d (1 + F/100)
double nominalSpeed(double x, double L, double d, double F);   // the nominal block duration x F/100
double ramp(double x, double L, double d, double F);           // d at the start to d (1 + F/100) at the end
double holdBack(double x, double L, double d, double F);       // d at both ends, d 2^(F/100) at the middle

// Note i's blocks along curve with factor; on a rebuilt audio the note takes its new length
// and the later notes (and the time selection's end) move by the change.
void applyTimingCurve(int i, TimingCurve curve, double factor);
// The menu command over the selected notes; nothing outside Wave mode.
void applyTimingCurveToSelection(TimingCurve curve, double factor);
