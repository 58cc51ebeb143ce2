// The note listings of the command-line tool.
#include "cli/cliOutputs.h"

#include <cstdio>

#include "notes/noteList.h"

void writeNotesRows(FILE* csv) {
    // Times are given to 4 decimals, the pitch to 2, and the note and volume as whole numbers.
    std::fprintf(csv, "onset_s,offset_s,midi_pitch,pitch_hz,volume_sum\n");
    for (int i = 0; i < noteList.count; i++) {
        const Note& n = noteList.notes[i];
        std::fprintf(csv, "%.4f,%.4f,%u,%.2f,%u\n", double(n.waveStart), double(n.waveEnd), unsigned(n.midiNote),
                     double(n.pitch), n.volumeSum);
    }
}

std::string noteName(int midiNote) {
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // The octave number is midiNote / 12 - 1. For 69: names[69 % 12] = "A" and 69 / 12 - 1 = 4, so
    // "A4"; 60 gives "C4".
    return std::string(names[midiNote % 12]) + std::to_string(midiNote / 12 - 1);
}

void printNoteList() {
    std::printf("Notes: %d\n", noteList.count);
    // The header's column widths match the row format below, so the columns line up.
    std::printf("  %5s %8s %8s  %-4s %8s %6s\n", "index", "start s", "end s", "note", "Hz", "volume");
    for (int i = 0; i < noteList.count; i++) {
        const Note& n = noteList.notes[i];
        std::printf("  %5d %8.3f %8.3f  %-4s %8.1f %6u\n", i, double(n.waveStart), double(n.waveEnd),
                    noteName(n.midiNote).c_str(), double(n.pitch), n.volumeSum);
    }
}
