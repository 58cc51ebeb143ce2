// The song's key from its notes, and the semitone Quantize sends a half-way note to.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/pitchScale.h"
#include "notes/songScale.h"

// A song of one-second notes on the given semitones, each sung cents off its semitone.
static NoteList notesOn(std::initializer_list<int> semitones, double cents = 0.0) {
    static NoteList list;
    list = NoteList{};
    for (int s : semitones) {
        Note& n = list.notes[list.count];
        n.midiNote = uint8_t(s);
        n.pitch = float(pitchToFrequency(s + cents / 100));
        n.waveStart = float(list.count);
        n.waveEnd = n.waveStart + 1.0f;
        list.count++;
    }
    return list;
}

static uint16_t classes(std::initializer_list<int> c) {
    uint16_t bits = 0;
    for (int k : c) bits = uint16_t(bits | (1u << k));
    return bits;
}

TEST(SongScale, TheKeyIsTheDiatonicScaleHoldingTheTuneOrNoneWhenTheTuneTellsNone) {
    // A flat major, all seven classes sung: one scale fits.
    SongScale ab = songScale(notesOn({68, 70, 72, 73, 75, 77, 79, 80}));
    EXPECT_EQ(ab.inKey, classes({8, 10, 0, 1, 3, 5, 7}));
    EXPECT_EQ(ab.outOfKey, uint16_t(~ab.inKey & 0xFFF));
    // C D E G A fits C, F and G major: F, F sharp, B flat and B are in some of them only.
    SongScale pentatonic = songScale(notesOn({60, 62, 64, 67, 69, 72}));
    EXPECT_EQ(pentatonic.inKey, classes({0, 2, 4, 7, 9}));
    EXPECT_EQ(pentatonic.outOfKey, classes({1, 3, 8}));
    // One note in nine off the scale still tells the key; a chromatic run, too few notes, or
    // notes all sung half-way tell none.
    EXPECT_EQ(songScale(notesOn({60, 62, 64, 65, 67, 69, 71, 72, 61})).inKey, classes({0, 2, 4, 5, 7, 9, 11}));
    for (const NoteList& none : {notesOn({60, 61, 62, 63, 64, 65, 66, 67}), notesOn({60, 62, 64, 65, 67}),
                                 notesOn({60, 62, 64, 65, 67, 69, 71}, 50.0)}) {
        SongScale s = songScale(none);
        EXPECT_EQ(s.inKey | s.outOfKey, 0);
    }
}

TEST(SongScale, OnlyANoteSungHalfWayGoesToTheNeighbourTheKeyHolds) {
    SongScale cMajor = songScale(notesOn({60, 62, 64, 65, 67, 69, 71, 72}));
    struct Case {
        double sung;   // semitone number, fractional
        int midiNote, expected;
    } cases[] = {
        {63.5, 64, 64},    // E in key: stays
        {63.5, 63, 64},    // E flat out of key, E in: goes up
        {63.36, 63, 64},   // 14 cents inside the margin
        {63.3, 63, 63},    // 20 cents: E flat was meant
        {65.5, 66, 65},    // F sharp out, F in: goes down
        {64.5, 64, 64},    // E and F both in key
        {61.5, 61, 62},    // C sharp out, D in: goes up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sung);
        EXPECT_EQ(quantizeSemitone(pitchToFrequency(c.sung), c.midiNote, cMajor), c.expected);
    }
    EXPECT_EQ(quantizeSemitone(pitchToFrequency(63.5), 63, SongScale{0, 0}), 63);
    EXPECT_EQ(quantizeSemitone(0.0, 63, cMajor), 63);
}
