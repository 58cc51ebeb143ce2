// Strip Ends of Song on a song opened through the program's opening path: the time before the
// first note and after the last one leaves the audio, the blocks and the durations alike, and
// one Undo brings it back.
#include "notes/stripEnds.h"

#include "audio/openingFixtures.h"
#include "audio/waveWorkingFile.h"
#include "notes/selection.h"
#include "resources/strings.h"
#include "store/undo.h"

class StripEndsTest : public OpeningTest {};

TEST_F(StripEndsTest, TheSongThenStartsWithItsFirstNoteAndEndsWithItsLast) {
    openAndWait(writeMono("melody.wav", melodyBytes(6.0)));
    double before = songDuration();
    ASSERT_GT(before, 5.9);
    useNotes({{1.2, 1.8}, {2.0, 2.5}, {2.6, before - 3.0}});
    double first = noteList.notes[0].waveStart, last = noteList.notes[2].waveEnd;
    uint32_t bytesBefore = song.workingWaveBytes;
    selectNote(1);
    stripEndsOfSong();
    EXPECT_FLOAT_EQ(noteList.notes[0].waveStart, 0.0f);
    EXPECT_NEAR(noteList.notes[2].waveEnd, songDuration(), 1e-5);
    EXPECT_NEAR(songDuration(), last - first, 1e-5);
    EXPECT_EQ(song.workingWaveBytes, sampleOfBlock(song.blockCount) * 2);
    EXPECT_EQ(selection.selectedNoteCount, 0);
    EXPECT_LT(selection.timeSelectionStart, 0);
    EXPECT_TRUE(song.changed);

    ASSERT_EQ(undo(), 1);
    waitForUndoSnapshotCopy();
    EXPECT_NEAR(songDuration(), before, 1e-9);
    EXPECT_EQ(song.workingWaveBytes, bytesBefore);
    EXPECT_FLOAT_EQ(noteList.notes[0].waveStart, float(first));
}

TEST_F(StripEndsTest, ASongWithoutNotesSaysSo) {
    openAndWait(writeMono("melody.wav", melodyBytes(1.0)));
    resetNoteList();
    stripEndsOfSong();
    EXPECT_EQ(lastMessageText(), "Sorry - At least one note needs to be in the song to do this.");
    EXPECT_EQ(uiCalls().back().kind, MESSAGE_INFORMATION);
}
