// The song's key from its notes' pitch classes, weighted by their length.
#include "notes/songScale.h"

#include <cmath>

#include "analysis/pitchScale.h"

static bool halfWay(double pitch) { return std::fabs(pitch - std::floor(pitch) - 0.5) <= HALF_WAY_MARGIN; }

// Keeps the class in 0..11 for negative semitones too: -1 gives 11.
static int pitchClass(int semitone) { return ((semitone % 12) + 12) % 12; }

SongScale songScale(const NoteList& notes) {
    double classTime[12] = {}, total = 0.0;
    int counted = 0;
    for (int i = 0; i < notes.count; i++) {
        const Note& n = notes.notes[i];
        double length = double(n.waveEnd) - double(n.waveStart);
        // Notes without a pitch or length, or sung half-way, say nothing reliable about the key.
        if (!(n.pitch > 0.0f) || !(length > 0.0) || halfWay(frequencyToPitch(n.pitch))) continue;
        classTime[pitchClass(n.midiNote)] += length;
        total += length;
        counted++;
    }
    // Too few usable notes gives the empty scale, which makes quantizeSemitone keep every note.
    if (counted < SCALE_MIN_NOTES || !(total > 0.0)) return {0, 0};
    static const int MAJOR[7] = {0, 2, 4, 5, 7, 9, 11};
    uint16_t scales[12];
    double held[12], best = 0.0;
    // Each tonic's major-scale class mask and the note time falling in it.
    for (int tonic = 0; tonic < 12; tonic++) {
        scales[tonic] = 0;
        held[tonic] = 0.0;
        for (int step : MAJOR) {
            int c = (tonic + step) % 12;
            scales[tonic] = uint16_t(scales[tonic] | (1u << c));
            held[tonic] += classTime[c];
        }
        best = std::fmax(best, held[tonic]);
    }
    if (best < SCALE_MIN_SHARE * total) return {0, 0};
    uint16_t every = 0xFFF, any = 0;
    for (int tonic = 0; tonic < 12; tonic++) {
        // Tonics within 1% of the total time of the best count as tied; inKey is what all tied
        // scales share, outOfKey what none holds.
        if (held[tonic] < best - 0.01 * total) continue;
        every &= scales[tonic];
        any |= scales[tonic];
    }
    return {every, uint16_t(~any & 0xFFF)};
}

int quantizeSemitone(double sungHz, int midiNote, const SongScale& scale) {
    if (!(sungHz > 0.0)) return midiNote;
    double pitch = frequencyToPitch(sungHz);
    if (!halfWay(pitch)) return midiNote;
    // For a pitch of 61.5 and midiNote 61, lower is 61 and the neighbour 62.
    int lower = int(std::floor(pitch)), neighbour = midiNote == lower ? lower + 1 : lower;
    if (midiNote != lower && midiNote != lower + 1) return midiNote;
    auto has = [](uint16_t set, int semitone) { return (set >> pitchClass(semitone)) & 1u; };
    if (has(scale.outOfKey, midiNote) && has(scale.inKey, neighbour) && neighbour >= 0 && neighbour <= MAX_SEMITONE)
        return neighbour;
    return midiNote;
}
