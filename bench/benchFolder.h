#pragma once
// A temporary folder for one benchmark run (its shared folder, settings and generated
// files), removed with everything in it when the program ends, and the melody the
// benchmarks open or play written into it.

#include <string>

// Makes the folder (named after the benchmark) and returns its path without a trailing "/";
// ends the program with a message when it cannot be made.
std::string makeBenchFolder(const char* benchmark);

// The number an argument gives (a length in seconds, a frequency); ends the program with a
// message naming the benchmark when it is not a number above 0, rather than running on 0.
double positiveArgument(const char* benchmark, const char* argument);

// Writes seconds of the generated melody (44,100 Hz, 16-bit, mono) as a wave file at path;
// false when it cannot be written.
bool writeMelodyWave(const std::string& path, double seconds);
