// The note list and barline list: the Note record's bytes, the list limits, and the checks
// that keep note and barline times inside the song and clear of their neighbours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include <tuple>

#include "notes/noteList.h"
#include "notes/noteFixtures.h"

// ---- the record ----

TEST(NoteListLayout, EveryFieldSitsInItsSlotOfTheSeventyTwoByteRecord) {
    Note note{};
    note.pitch = 440.0f;
    note.midiStart = 1.0f;
    note.midiEnd = 2.0f;
    note.waveStart = 3.0f;
    note.waveEnd = 4.0f;
    note.recognitionValues[0] = 5.0f;
    note.recognitionValues[2] = 6.0f;
    note.recognitionWeight = 100.0f;
    note.midiNote = 69;
    note.recognitionCode = 0x11223344;
    note.recognitionExtra[1] = 0x55667788;
    note.instrument = -1;
    note.sourceIndex = 9;
    note.group = 7;
    note.volumeSum = 0x01020304;
    note.recognitionTail = 0xA1B2C3D4;
    unsigned char bytes[72];
    ASSERT_EQ(sizeof(Note), sizeof(bytes));
    std::memcpy(bytes, &note, sizeof(bytes));

    // Each field is read back through memcpy from the raw bytes rather than by casting the buffer,
    // so the check tests the stored layout and never reads a float or uint32_t through a
    // misaligned or differently typed pointer.
    auto f32At = [&](int offset) { float v; std::memcpy(&v, bytes + offset, 4); return v; };
    auto u32At = [&](int offset) { uint32_t v; std::memcpy(&v, bytes + offset, 4); return v; };
    // Each float field gets its own value, so two swapped fields would show up as a mismatch.
    // recognitionValues[2] sits at 28, which makes each of those values four bytes wide, with [1]
    // unchecked at 24.
    const std::pair<int, float> floats[] = {{0, 440.0f}, {4, 1.0f}, {8, 2.0f},   {12, 3.0f},
                                            {16, 4.0f},  {20, 5.0f}, {28, 6.0f}, {32, 100.0f}};
    for (auto [offset, value] : floats) EXPECT_EQ(f32At(offset), value) << offset;
    EXPECT_EQ(bytes[36], 69);
    // midiNote occupies the single byte at 36. Value-initialising the Note with {} zeroes
    // everything not set, so any non-zero byte in 37 to 39 would mean another field overlaps that
    // slot.
    EXPECT_EQ(bytes[37] | bytes[38] | bytes[39], 0) << "midiNote's slot is padded with zeros";
    // Instrument -1 at 52.
    EXPECT_EQ(std::tuple(u32At(40), u32At(48), u32At(52), u32At(56)), std::tuple(0x11223344u, 0x55667788u, 0xFFFFFFFFu, 9u));
    EXPECT_EQ(bytes[60], 7);
    EXPECT_EQ(bytes[61] | bytes[62] | bytes[63], 0) << "group's slot is padded with zeros";
    // recognitionExtra[1] is checked at 48, so [0] is at 44. volumeSum and recognitionTail fill
    // the last eight bytes, ending exactly at the 72-byte size checked above.
    EXPECT_EQ(std::tuple(u32At(64), u32At(68)), std::tuple(0x01020304u, 0xA1B2C3D4u));
}

// ---- limits and order ----

class NoteListLimits : public NoteSongTest {};

TEST_F(NoteListLimits, TheListTakesSixteenThousandThreeHundredEightyFourNotesAndRefusesMore) {
    // The notes start one second apart, 0.5 s long, and fill the list to its limit. The last
    // note's start, 16383, is the one checked after the refusals.
    for (int i = 0; i < MAX_CS_NOTES; i++) ASSERT_EQ(appendNote(noteSpanning(float(i), float(i) + 0.5f)), 1) << i;
    EXPECT_EQ(std::pair(appendNote(noteSpanning(20000.0f, 20001.0f)), insertNote(0, noteSpanning(-5.0f, -4.0f))), std::pair(0, 0));
    // A refused insert moves nothing.
    EXPECT_EQ(std::tuple(noteList.count, noteList.notes[0].waveStart, noteList.notes[16383].waveStart), std::tuple(16384, 0.0f, 16383.0f));
}

TEST_F(NoteListLimits, TheBarlineListTakesTwoThousandFortyEightAndRefusesMore) {
    for (int i = 0; i < MAX_CS_BARLINES; i++) ASSERT_EQ(appendBarline(float(i)), 1) << i;
    // The refused insert at index 3 must leave the existing times in place, so times[3] is still
    // 3.0 and nothing has been shifted up to make room.
    EXPECT_EQ(std::pair(appendBarline(5000.0f), insertBarline(3, 2.5f)), std::pair(0, 0));
    EXPECT_EQ(std::pair(barlineList.count, barlineList.times[3]), std::pair(2048, 3.0f));
}

TEST_F(NoteListLimits, InsertAndRemoveKeepTheOtherNotesInOrder) {
    addNote(1.0f, 1.5f);
    addNote(3.0f, 3.5f);
    ASSERT_EQ(insertNote(1, noteSpanning(2.0f, 2.5f)), 1);
    auto starts = [] {
        std::vector<float> s;
        for (int i = 0; i < noteList.count; i++) s.push_back(noteList.notes[i].waveStart);
        return s;
    };
    EXPECT_EQ(starts(), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    // Removing index 0 shifts the remaining notes down by one, so the former second and third
    // notes become indices 0 and 1 in their original order.
    ASSERT_EQ(removeNote(0), 1);
    EXPECT_EQ(starts(), (std::vector<float>{2.0f, 3.0f}));
}

TEST_F(NoteListLimits, IndicesOutsideTheListsAreRefused) {
    addNote(1.0f, 1.5f);
    ASSERT_EQ(appendBarline(1.0f), 1);
    // Every call is refused (a braced list runs them in order).
    EXPECT_EQ((std::vector<int>{insertNote(2, noteSpanning(2.0f, 2.5f)), insertNote(-1, noteSpanning(0.0f, 0.5f)), removeNote(1),
                                removeNote(-1), insertBarline(2, 2.0f), removeBarline(1), removeBarline(-1),
                                validateNoteTimes(1, false), validateNoteTimes(-1, true)}),
              std::vector<int>(9, 0));
    // validateBarlineTime returns nothing, so its refusal shows only in the counts staying at one
    // each.
    validateBarlineTime(1);
    validateBarlineTime(-1);
    EXPECT_EQ(std::pair(noteList.count, barlineList.count), std::pair(1, 1));
    // resetNoteList empties the barline list as well as the notes.
    resetNoteList();   // the song closes
    EXPECT_EQ(std::pair(noteList.count, barlineList.count), std::pair(0, 0));
}

// ---- note times ----

class NoteListTimes : public NoteSongTest {};

TEST_F(NoteListTimes, AnEndReachingIntoTheNextNoteIsCutBackToItsStartOnABlockBoundary) {
    // The next note starts three quarters of a block after 2.0 s; the nearest boundary is 2.0 + D.
    const float nextStart = float(2.0 + 0.75 * D);
    addNote(1.0f, 2.0f);
    addNote(nextStart, 3.0f);
    noteList.notes[0].waveEnd = float(nextStart + 0.2);
    // The end first falls 0.2 s into the next note. It is cut back to the block boundary nearest
    // the next start: 2.0 + D is a quarter block away, while 2.0 is three quarters away, so it
    // wins.
    EXPECT_EQ(validateNoteTimes(0, false), 1);
    EXPECT_DOUBLE_EQ(noteList.notes[0].waveEnd, 2.0 + D);
    EXPECT_EQ(noteList.notes[0].waveStart, 1.0f);
    EXPECT_EQ(noteList.notes[0].midiEnd, 2.0f) << "the MIDI span did not overlap and stays";
}

TEST_F(NoteListTimes, ANoteSqueezedBelowOneAndAHalfBlocksGetsTwoBlocksWithItsStartMovedBack) {
    addNote(1.0f, 1.5f);
    addNote(2.0f, 3.0f);
    Note& note = noteList.notes[0];
    note.waveStart = float(2.0 - D);   // one block before the next note
    note.waveEnd = 2.2f;
    // The end is cut to the next note's start at 2.0, which leaves one block from 2.0 - D. That is
    // under the 1.5-block minimum, so the start moves back to give exactly two blocks.
    EXPECT_EQ(validateNoteTimes(0, false), 1);
    EXPECT_DOUBLE_EQ(note.waveEnd, 2.0);
    EXPECT_DOUBLE_EQ(note.waveStart, 2.0 - 2 * D);
}

TEST_F(NoteListTimes, AStartInsideThePreviousNoteMovesToItsEndAndASqueezedNoteGrowsForward) {
    addNote(1.0f, 2.0f);
    addNote(3.0f, 4.0f);
    Note& note = noteList.notes[1];
    note.midiStart = 1.9f;                 // inside note 0's MIDI span
    note.waveStart = 1.95f;                // inside note 0's wave span
    note.waveEnd = float(2.0 + D);         // one block past note 0's end
    // Both starts move up to note 0's ends, at 2.0. The wave span is then one block to 2.0 + D, so
    // its end grows forward to 2.0 + 2 D. The MIDI span, 2.0 to 4.0, is long enough and keeps its
    // end.
    EXPECT_EQ(validateNoteTimes(1, false), 1);
    // Its MIDI span is still long enough: its end stays.
    EXPECT_EQ(std::tuple(note.midiStart, note.midiEnd, note.waveStart, note.waveEnd), std::tuple(2.0f, 4.0f, 2.0f, float(2.0 + 2 * D)));
}

TEST_F(NoteListTimes, ANoteLastsFromOneAndAHalfBlocksToThirtySeconds) {
    // A 40 s song puts the 30 s limit inside the song, so it is that limit, not the song's end,
    // that refuses 31.01.
    makeSongOfBlocks(40 * 128);
    addNote(1.0f, 31.0f);
    EXPECT_EQ(validateNoteTimes(0, false), 1);
    noteList.notes[0].waveEnd = 31.01f;
    EXPECT_EQ(validateNoteTimes(0, false), 0);
    noteList.notes[0].waveEnd = 31.0f;
    noteList.notes[0].midiEnd = 31.01f;
    EXPECT_EQ(validateNoteTimes(0, false), 0) << "the MIDI span counts as well";
    noteList.notes[0] = noteSpanning(1.0f, float(1.0 + 1.5 * D));
    EXPECT_EQ(validateNoteTimes(0, false), 1);
    noteList.notes[0].waveEnd = float(1.0 + 1.25 * D);
    EXPECT_EQ(validateNoteTimes(0, false), 0);
    EXPECT_DOUBLE_EQ(noteList.notes[0].waveEnd, 1.0 + 1.25 * D) << "a short note alone is refused, not lengthened";
}

TEST_F(NoteListTimes, NegativeTimesAndTimesThatAreNotNumbersBecomeZero) {
    addNote(-0.5f, 1.0f);
    noteList.notes[0].waveStart = -0.25f;
    EXPECT_EQ(validateNoteTimes(0, false), 1);
    EXPECT_EQ(std::pair(noteList.notes[0].midiStart, noteList.notes[0].waveStart), std::pair(0.0f, 0.0f));
    noteList.notes[0] = noteSpanning(1.0f, 2.0f);
    noteList.notes[0].waveEnd = std::numeric_limits<float>::quiet_NaN();
    // The NaN end becomes 0, before the 1.0 start, so the note is refused with its end left at 0.
    EXPECT_EQ(validateNoteTimes(0, false), 0) << "the wave span now ends at 0, before it starts";
    EXPECT_EQ(noteList.notes[0].waveEnd, 0.0f);
    noteList.notes[0].waveStart = std::numeric_limits<float>::quiet_NaN();
    noteList.notes[0].waveEnd = 1.0f;
    EXPECT_EQ(validateNoteTimes(0, false), 1);
    EXPECT_EQ(noteList.notes[0].waveStart, 0.0f);
}

TEST_F(NoteListTimes, TimesBeyondTheSongComeBackToItsEndUnlessTheNoteStandsAlone) {
    addNote(9.5f, 12.0f);
    // Without standing alone, both ends past the 10 s song are pulled back to 10.0. With alone
    // set, the 12.0 end is kept.
    EXPECT_EQ(validateNoteTimes(0, false), 1);
    EXPECT_EQ(std::pair(noteList.notes[0].midiEnd, noteList.notes[0].waveEnd), std::pair(10.0f, 10.0f));

    noteList.notes[0] = noteSpanning(9.5f, 12.0f);
    EXPECT_EQ(validateNoteTimes(0, true), 1);
    EXPECT_EQ(noteList.notes[0].waveEnd, 12.0f);
}

TEST_F(NoteListTimes, ANoteStandingAloneIgnoresItsNeighbours) {
    addNote(1.0f, 2.0f);
    addNote(1.5f, 3.0f);
    noteList.notes[1].waveStart = -1.0f;
    // Note 1 starts inside note 0's span, yet standing alone keeps its midiStart at 1.5 instead of
    // moving it to note 0's end.
    EXPECT_EQ(validateNoteTimes(1, true), 1);
    EXPECT_EQ(noteList.notes[1].midiStart, 1.5f);
    EXPECT_EQ(noteList.notes[1].waveStart, 0.0f) << "negatives still become 0";
}

// ---- barline times ----

using NoteListBarlines = NoteSongTest;

// Negative times become 0 and times past the end the end; a barline keeps two blocks from its
// neighbours, landing on the nearest block boundary when moved; one far from them stays.
TEST_F(NoteListBarlines, ABarlineStaysInTheSongAndTwoBlocksFromItsNeighbours) {
    struct Case {
        std::vector<float> times;
        int index;
        double expected;
    } cases[] = {
        {{-0.5f}, 0, 0.0},
        {{12.0f}, 0, 10.0},
        {{1.0f, 1.01f}, 1, 1.0 + 2 * D},
        {{1.995f, 2.0f}, 0, 2.0 - 2 * D},
        {{1.995f, float(2.0 + 0.75 * D)}, 0, 2.0 - D},   // two blocks before the next is 2.0 - 1.25 D
        // Two blocks after 1.0 + 0.75 D is 1.0 + 2.75 D; the nearest boundary is 1.0 + 3 D.
        {{float(1.0 + 0.75 * D), 1.0f}, 1, 1.0 + 3 * D},
        {{1.0f, float(1.0 + 2.3 * D), 3.0f}, 1, float(1.0 + 2.3 * D)},   // not snapped when not moved
    };
    for (const Case& c : cases) {
        // resetNoteList also clears the barlines, so each case starts from an empty barline list.
        resetNoteList();
        for (float t : c.times) ASSERT_EQ(appendBarline(t), 1);
        validateBarlineTime(c.index);
        // The first time in each case is streamed so a failure shows which case it came from.
        EXPECT_DOUBLE_EQ(barlineList.times[c.index], c.expected) << c.times[0];
    }
}
