#pragma once
// The Volume commands of the Notes menu: Set to 25 %, 50 %, 75 % or 100 % gives the selected
// notes a fixed level (their MIDI velocity; no audio is rebuilt), and the dB items raise or
// lower the notes' level and, in Wave mode, their audio.

// Note i's level to percent of full: 255 x 10^(-log2(100 / percent)) per block, into its
// volumeSum and the amplitude of every detected entry of its blocks (percent 0 < p <= 100).
void setVolume(int i, double percent);
// Note i's level by dB (the gain 10^(dB/10) on its average level and on each detected
// amplitude, at most 255); in Wave mode its audio is rebuilt dB louder or softer.
void changeVolume(int i, double dB);

// The menu commands over the selected notes.
void setVolumeOfSelection(double percent);
void changeVolumeOfSelection(double dB);

// The factor resynthesis takes for a change of dB decibels.
double resynthesisVolumeFactor(double dB);
