#pragma once
// The Pitch commands of the Notes menu: Quantize and Flatten put the selected notes on the
// semitone grid; Slide up, Slide down and Add vibrato bend their pitch along a curve over the
// time selection. Each changes the notes' pitch and their blocks' detected frequencies and,
// in Wave mode, has the audio under each note rebuilt; a note whose rebuild fails is put back.

// A pitch curve: the new frequency of a block x seconds into a time selection L seconds long,
// from its frequency f (Hz).
typedef double (*PitchCurve)(double x, double L, double f);
double slideUp(double x, double L, double f);     // rises 2 semitones across the selection
double slideDown(double x, double L, double f);   // falls 2 semitones across the selection
double vibrato(double x, double L, double f);     // 10 Hz, +-0.25 semitone about 0.07 below f

// Note i to the exact semitone of its midiNote. In Note mode every detected frequency of its
// blocks moves by the same ratio; in Detail mode each block goes to its own nearest semitone,
// or with flatten set to the note's new pitch.
void quantizePitch(int i, int flatten);
// Note i's blocks along curve (limited to the frequency limits); its pitch and midiNote are
// then taken from the blocks again.
void applyPitchCurve(int i, PitchCurve curve);

// The menu commands over the selected notes: Quantize (flatten 0, any mode) and Flatten
// (flatten 1, Detail mode only); Slide up, Slide down and Add vibrato (Detail mode only).
// Each does nothing when its mode is off, nothing is selected, or a recording or an opening runs.
void quantizeSelectedNotes(int flatten);
void applyPitchCurveToSelection(PitchCurve curve);
