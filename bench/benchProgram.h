#pragma once
// The program as the benchmarks run it: started as a user starts it, with its settings and
// shared folder inside the benchmark's own folder, and the melody opened as File > Open opens it.

#include <string>
#include <vector>

// Starts the program with folder's settings and shared folder; every message is echoed, as a
// message during a run is a failure worth seeing. false when start-up stopped.
bool startBenchProgram(const std::string& folder);

// Writes seconds of the generated melody into folder ("melodyN.wav", N the whole seconds),
// closes the song and opens the melody, waiting for the opening to end. false when no block
// was opened.
bool openBenchMelody(const std::string& folder, double seconds);

// The song's notes become count notes of length seconds every gap seconds from the time from,
// on the semitones 60, 61, ... 71 in turn, each detune semitones off its own (block-aligned
// times, nothing selected).
void useBenchNotes(int count, double from, double length, double gap, double detune);

// Seconds on the steady clock, for timing a step.
double wallSeconds();
// The middle value of v (the upper middle for an even count); v must not be empty.
double median(std::vector<double> v);
