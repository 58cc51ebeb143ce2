/*
 * Runs the program the way a user would, for the benchmarks. startBenchProgram starts the program
 * with its configuration and shared folder inside the benchmark's folder. openBenchMelody writes a
 * generated melody there, opens it through the program's own open path and waits for the opening
 * to end. useBenchNotes replaces the song's notes with an evenly spaced set. wallSeconds and
 * median time the steps and summarise the runs.
 */
#include "benchProgram.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "audio/openWaveFile.h"
#include "benchFolder.h"
#include "notes/noteList.h"
#include "notes/selection.h"
#include "platform/ui.h"
#include "shell/closeSong.h"
#include "shell/startup.h"
#include "store/song.h"
#include "store/undo.h"

bool startBenchProgram(const std::string& folder) {
    std::string config = folder + "/config";
    // The last argument, 1, overwrites any configuration folder already set in the environment.
    setenv("MELODRIFT_CONFIG_DIR", config.c_str(), 1);
    StartupOptions options{};
    options.sharedBasePath = folder.c_str();
    setUiEcho(true);
    return startUp(options) != 0;
}

bool openBenchMelody(const std::string& folder, double seconds) {
    // The name uses only the whole seconds, so 180.5 s and 180 s both write melody180.wav.
    std::string path = folder + "/melody" + std::to_string(int(seconds)) + ".wav";
    if (!writeMelodyWave(path, seconds)) return false;
    closeSong();
    clearUndo();
    openWaveFile(path);
    waitForOpeningToEnd();
    return song.blockCount > 0;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // Index size/2 picks the upper middle value: with 4 values it takes index 2.
    return v[v.size() / 2];
}

void useBenchNotes(int count, double from, double length, double gap, double detune) {
    resetNoteList();
    resetSelection();
    for (int k = 0; k < count; k++) {
        Note n{};
        // k % 12 cycles through 60 to 71, so note 13 is on 61 again.
        n.midiNote = uint8_t(60 + k % 12);
        // Equal temperament from 440 Hz at MIDI note 69: note 60 with detune 0.25 gives
        // 440·2^(-8.75/12) ≈ 265.4 Hz.
        n.pitch = float(440.0 * std::exp2((n.midiNote - 69 + detune) / 12.0));
        n.waveStart = n.midiStart = float(snapTimeToBlock(from + k * gap));
        n.waveEnd = n.midiEnd = float(snapTimeToBlock(from + k * gap + length));
        n.volumeSum = 100;
        appendNote(n);
    }
}
