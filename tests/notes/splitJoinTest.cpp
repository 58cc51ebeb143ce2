// Split Note and Join Notes on the note list: where the cut falls, what each half and the
// joined note keep, the selections afterwards, the join's length limit and its message.
#include "notes/splitJoin.h"

#include <tuple>

#include "notes/noteCommandFixtures.h"
#include "playback/pointerInfo.h"
#include "playback/songViewGeometry.h"
#include "shell/commandTable.h"
#include "shell/noteMenuCommands.h"

class SplitJoinTest : public NoteCommandTest {
protected:
    void TearDown() override {
        pointerInfo.lastX = -1;
        resetSongViewGeometry();
        NoteCommandTest::TearDown();
    }
    // Notes of 20 blocks every 30 blocks, each with its own pitch and a level of 40.
    static void addRun(int count) {
        for (int k = 0; k < count; k++) addNoteOnBlocks(30 * k, 30 * k + 20, 400.0f + k);
    }
};

TEST_F(SplitJoinTest, SplittingATenBlockNoteCutsItAtTheMiddleBoundaryAndSelectsBothHalves) {
    addNoteOnBlocks(100, 110);
    addNoteOnBlocks(120, 140);
    selectOnly({0});
    runNoteCommand(CMD_SPLIT_NOTE);
    ASSERT_EQ(noteList.count, 3);
    const Note* n = noteList.notes;
    EXPECT_EQ(std::tuple(n[0].waveEnd, n[0].midiEnd, n[1].waveStart, n[1].waveEnd, n[2].waveStart),
              std::tuple(float(105 * D), float(105 * D), float(105 * D), float(110 * D), float(120 * D)));
    EXPECT_EQ(std::pair(n[0].volumeSum, n[1].volumeSum), std::pair(200u, 200u));
    const Selection& s = selection;
    EXPECT_EQ(std::tuple(s.selectedNoteCount, s.selectedNotes[0], s.selectedNotes[1], s.timeSelectionStart, s.timeSelectionEnd),
              std::tuple(2, 0, 1, float(100 * D), float(110 * D)));
    EXPECT_TRUE(song.changed);
    EXPECT_EQ(canUndo(), 1);
}

TEST_F(SplitJoinTest, APointCloserThanTwoAndAHalfBlocksToAnEndChangesNothingAfterTheSnapshot) {
    addNoteOnBlocks(100, 110);
    selectOnly({0});
    selection.pointerNote = 0;
    pointerInfo.lastX = timeToX(102 * D);
    runNoteCommand(CMD_SPLIT_NOTE);
    EXPECT_EQ(noteList.count, 1);
    EXPECT_FLOAT_EQ(noteList.notes[0].waveEnd, float(110 * D));
    EXPECT_EQ(canUndo(), 1);
    EXPECT_FALSE(song.changed);
    pointerInfo.lastX = timeToX(103 * D);   // three blocks in: the pointer's point is taken
    runNoteCommand(CMD_SPLIT_NOTE);
    ASSERT_EQ(noteList.count, 2);
    EXPECT_FLOAT_EQ(noteList.notes[1].waveStart, float(103 * D));
}

TEST_F(SplitJoinTest, JoiningThreeToFiveKeepsTheFirstNoteAndTakesTheLastOnesEnds) {
    addRun(8);
    selectOnly({3, 5, 4});
    runNoteCommand(CMD_JOIN_NOTES);
    ASSERT_EQ(noteList.count, 6);
    const Note& joined = noteList.notes[3];
    // Its volume is the sum of the three: the same average level.
    EXPECT_EQ(std::tuple(joined.pitch, joined.waveStart, joined.midiStart, joined.waveEnd, joined.midiEnd, joined.volumeSum),
              std::tuple(403.0f, float(90 * D), float(90 * D), float(170 * D), float(170 * D), 3u * 800));
    EXPECT_FLOAT_EQ(noteList.notes[4].pitch, 406.0f);
    EXPECT_FLOAT_EQ(noteList.notes[5].pitch, 407.0f);
    EXPECT_EQ(std::pair(selection.selectedNoteCount, selection.selectedNotes[0]), std::pair(1, 3));
    EXPECT_FLOAT_EQ(selection.timeSelectionEnd, float(170 * D));
}

TEST_F(SplitJoinTest, ARunLongerThanThirtySecondsIsRefusedWithTheMessage) {
    makeSongOfBlocks(128 * 32);
    appendNote(noteSpanning(0.5f, 15.0f));
    appendNote(noteSpanning(15.0f, 31.0f));   // 0.5 .. 31.0: 30.5 s
    selectOnly({0, 1});
    runNoteCommand(CMD_JOIN_NOTES);
    EXPECT_EQ(lastMessageText(),
              "Sorry - the new note cannot be created as it would be longer than the maximum allowed duration of 30 seconds");
    EXPECT_EQ(std::tuple(uiCalls().back().kind, noteList.count, canUndo()), std::tuple(MESSAGE_ERROR, 2, 0));
    noteList.notes[1].waveEnd = noteList.notes[1].midiEnd = 30.5f;   // exactly 30 s joins
    runNoteCommand(CMD_JOIN_NOTES);
    EXPECT_EQ(noteList.count, 1);
}
