// The Volume commands. The notes' levels (volumeSum, the detected amplitudes) are 0..255 bytes
// that MIDI output turns into velocities; the power ratio 10^(dB/10) is applied to them as the
// levels were designed, and held at 255.
#include "notes/volumeCommands.h"

#include <algorithm>
#include <cmath>

#include "notes/displayModes.h"
#include "notes/editBackup.h"
#include "notes/noteEditFrame.h"
#include "notes/selection.h"
#include "resources/strings.h"
#include "store/song.h"

// The blocks of the note's MIDI span: the count its volumeSum is summed over.
static uint32_t midiBlockCount(const Note& note) {
    // Unsigned subtraction would wrap when the end block is not past the first, so an empty or
    // reversed span counts as 0 blocks.
    uint32_t first = blockAtTime(note.midiStart), end = blockAtTime(note.midiEnd);
    return end > first ? end - first : 0;
}

template <class Change>
static void changeDetectedAmplitudes(const Note& note, Change change) {
    uint32_t first, end;
    noteEditBlocks(note, &first, &end);
    for (uint32_t b = first; b < end; b++) {
        // The window's detected buffers are indexed from its first block, so b is shifted by
        // firstBlock.
        FTDetectedBuffer& detected = ftBlockWindow.detectedFrequenciesBuffers[b - ftBlockWindow.firstBlock];
        for (uint32_t k = 0; k < detected.nEntries; k++) detected.entries[k].amplitude = change(detected.entries[k].amplitude);
    }
}

void setVolume(int i, double percent) {
    Note& note = noteList.notes[i];
    noteBeforeEdit = note;
    beginNoteEdit(note.waveStart, note.waveEnd);
    // For percent 50, log2(100 / 50) = 1 gives 255 x 10^-1 = 25.5; 100 gives 255 and 25 gives
    // 2.55. The min holds percents above 100 at 255.
    float level = std::min(255.0f, float(255.0 * std::pow(10.0, -std::log2(100.0 / percent))));
    // volumeSum is the level summed over the MIDI blocks, so 25.5 over 4 blocks stores 102, while
    // each detected amplitude below truncates to 25.
    note.volumeSum = uint32_t(double(midiBlockCount(note)) * level);
    changeDetectedAmplitudes(note, [&](uint8_t) { return uint8_t(level); });
    commitNoteEdit(note.waveStart, note.waveEnd);
}

double resynthesisVolumeFactor(double dB) { return std::pow(10.0, dB * 0.1); }

void changeVolume(int i, double dB) {
    Note& note = noteList.notes[i];
    noteBeforeEdit = note;
    beginNoteEdit(note.waveStart, note.waveEnd);
    double gain = std::pow(10.0, dB * 0.1);
    uint32_t n = midiBlockCount(note);
    if (n > 0) {
        // The n > 0 test keeps this from dividing by zero. The average truncates: 4 blocks summing
        // 401 average 100, and +3 dB (gain about 1.995) stores 4 x 199.5 = 798.
        uint32_t average = note.volumeSum / n;
        note.volumeSum = uint32_t(n * std::min(255.0, average * gain));
    }
    changeDetectedAmplitudes(note, [&](uint8_t a) { return uint8_t(std::min(255.0, a * gain)); });
    // In Wave mode resynthesis gets the same power factor; when it reports failure the note goes
    // through revertNoteEdit before the edit is committed.
    if (displayModes.playbackMode == PLAYBACK_MODE_WAVE &&
        !noteEditHooks.adjustFrequencies(note, 0, resynthesisVolumeFactor(dB), -1.0))
        revertNoteEdit(i);
    commitNoteEdit(note.waveStart, note.waveEnd);
}

void setVolumeOfSelection(double percent) {
    // Written negated so that NaN, which fails both comparisons, is turned away too.
    if (!(percent > 0 && percent <= 100)) return;
    if (!beginCommand(resourceString(10381))) return;
    int count = selection.selectedNoteCount;
    for (int k = 0; k < count; k++) {
        setVolume(selection.selectedNotes[k], percent);
        showCommandProgress(k, count);
    }
    endCommand();
}

void changeVolumeOfSelection(double dB) {
    if (!std::isfinite(dB)) return;
    if (!beginCommand(resourceString(10381))) return;
    int count = selection.selectedNoteCount;
    for (int k = 0; k < count; k++) {
        changeVolume(selection.selectedNotes[k], dB);
        showCommandProgress(k, count);
    }
    endCommand();
}
