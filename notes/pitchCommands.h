#pragma once
// The Pitch commands of the Notes menu: Quantize and Flatten put the selected notes on the
// semitone grid; Slide up, Slide down and Add vibrato bend their pitch along a curve over the
// time selection. Each changes the notes' pitch and their blocks' detected frequencies and,
// in Wave mode, has the audio under each note rebuilt; a note whose rebuild fails is put back.

#include <cstdint>

// A pitch curve: the new frequency of a block x seconds into a time selection L seconds long,
// from its frequency f (Hz).
typedef double (*PitchCurve)(double x, double L, double f);
double slideUp(double x, double L, double f);     // rises 2 semitones across the selection
double slideDown(double x, double L, double f);   // falls 2 semitones across the selection
double vibrato(double x, double L, double f);     // 10 Hz, +-0.25 semitone about 0.07 below f

// Note i to the exact semitone of its midiNote (in Note mode, a note sung half-way to a
// neighbour the song's key holds while it does not hold midiNote goes to the neighbour; see
// quantizeSemitone). In Note mode every detected frequency of its blocks moves by the ratio from
// the pitch the note is sung at (noteSteadyPitch) to the new one; in Detail mode each block goes
// to its own nearest semitone, or with flatten set to the note's new pitch. In Wave mode a note
// (Note mode) or every block (Detail mode, no flatten) within 5 cents of its semitone is left
// as it is, the audio untouched.
void quantizePitch(int i, int flatten);
// Note i's blocks along curve (limited to the frequency limits); its pitch and midiNote are
// then taken from the blocks again.
void applyPitchCurve(int i, PitchCurve curve);

// Before the audio of a pitch edit is rebuilt: the orig entries (the partials resynthesis
// follows) of blocks [first, end), which the window and the editBackup both hold, are set
// from their backup values times noteRatio, or with perBlock times each block's own ratio of
// new to backed-up detected frequency (blocks without a detected pitch are left alone).
void rescaleOrigEntries(uint32_t first, uint32_t end, double noteRatio, bool perBlock);

// The menu commands over the selected notes: Quantize (flatten 0, any mode) and Flatten
// (flatten 1, Detail mode only); Slide up, Slide down and Add vibrato (Detail mode only).
// Each does nothing when its mode is off, nothing is selected, or a recording or an opening runs.
// Quantize reads the song's key from all its notes first, and does nothing at all (no undo
// step) when it would leave every selected note as it is.
void quantizeSelectedNotes(int flatten);
void applyPitchCurveToSelection(PitchCurve curve);
