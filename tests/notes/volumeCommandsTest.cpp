// The Volume commands: the levels written into the note's volumeSum and its blocks' detected
// amplitudes, the gain handed to resynthesis in Wave mode, and the revert when it fails.
#include "notes/volumeCommands.h"

#include "notes/noteCommandFixtures.h"
#include "shell/commandTable.h"
#include "shell/noteMenuCommands.h"

// A 64-block note at level 40 per block, so its volumeSum starts at 64 × 40 = 2560.
class VolumeCommandTest : public NoteCommandTest {
protected:
    void SetUp() override {
        NoteCommandTest::SetUp();
        addNoteOnBlocks(128, 192);   // 64 blocks at level 40
        selectOnly({0});
    }
};

// Each case runs in MIDI mode on a fresh fixture, so no resynthesis is called. Blocks 128 and 191
// are the note's first and last, and block 192 lies past it at 40. A level of 255 over 64 blocks
// gives 16320. An increase gives 2560 × 10^0.3 ≈ 5107.4, truncated to 5107, with 79 per block.
TEST_F(VolumeCommandTest, SetAndChangeGiveTheLevelsOfTheMenu) {
    struct VolumeCase {
        int command;
        uint32_t volumeSum;   // of 64 blocks
        int amplitude;
    };
    const VolumeCase cases[] = {
        {CMD_VOLUME_25, 163, 2},    {CMD_VOLUME_50, 1632, 25},  {CMD_VOLUME_75, 6275, 98},
        {CMD_VOLUME_100, 16320, 255}, {CMD_VOLUME_DOUBLE, 16320, 255},   // 40 x 10 = 400, held at 255
        {CMD_VOLUME_HALVE, 256, 4},  {CMD_VOLUME_INCREASE, 5107, 79},   {CMD_VOLUME_DECREASE, 1283, 20},   // 64 x 40 x 10^(+-0.3), truncated
    };
    for (const VolumeCase& c : cases) {
        SCOPED_TRACE(commandName(c.command));
        TearDown();
        SetUp();
        displayModes.playbackMode = PLAYBACK_MODE_MIDI;
        runNoteCommand(c.command);
        EXPECT_EQ(noteList.notes[0].volumeSum, c.volumeSum);
        for (uint32_t b : {128u, 191u}) EXPECT_EQ(storedBlock(b).detected.entries[0].amplitude, c.amplitude);
        EXPECT_EQ(storedBlock(192).detected.entries[0].amplitude, 40);
        EXPECT_TRUE(resynthesisCalls.empty());
    }
}

// In Wave mode the gain goes to resynthesis without a pitch change. A failed Halve afterwards
// leaves the increased levels (5107, 79 per block) in place.
TEST_F(VolumeCommandTest, WaveModeHandsTheGainToResynthesisAndAFailurePutsTheLevelsBack) {
    runNoteCommand(CMD_VOLUME_INCREASE);
    ASSERT_EQ(resynthesisCalls.size(), 1u);
    EXPECT_EQ(resynthesisCalls[0].pitchChanged, 0);
    EXPECT_NEAR(resynthesisCalls[0].volumeFactor, resynthesisVolumeFactor(3.0), 1e-12);
    EXPECT_EQ(noteList.notes[0].volumeSum, 5107u);

    resynthesisAnswer = 0;
    runNoteCommand(CMD_VOLUME_HALVE);
    EXPECT_EQ(noteList.notes[0].volumeSum, 5107u);
    EXPECT_EQ(storedBlock(150).detected.entries[0].amplitude, 79);
}

// Three notes are selected out of order. Script values of 0 and 100.5 are refused and 50 is
// accepted. The progress steps 0, 33, 66 and 100 cover the start and each of the three notes.
TEST_F(VolumeCommandTest, SeveralNotesShowTheVolumeCaptionAndScriptValuesAreChecked) {
    addNoteOnBlocks(200, 230);
    addNoteOnBlocks(300, 330);
    selectOnly({2, 0, 1});
    displayModes.playbackMode = PLAYBACK_MODE_MIDI;
    EXPECT_EQ(runNoteCommandValue(CMD_VOLUME_25, 0.0), 0);
    EXPECT_EQ(runNoteCommandValue(CMD_VOLUME_25, 100.5), 0);
    EXPECT_EQ(runNoteCommandValue(CMD_VOLUME_25, 50.0), 1);
    std::vector<int> steps;
    for (const UiCall& call : uiCalls()) {
        if (call.call == UI_PROGRESS_BEGIN) {
            EXPECT_EQ(call.title, "Adjusting volume");
        }
        if (call.call == UI_PROGRESS_STEP) steps.push_back(call.value);
    }
    EXPECT_EQ(steps, (std::vector<int>{0, 33, 66, 100}));
    // volumeSum is divided by each note's block count (64 for note 0, 30 for the others), giving
    // the level of 25 per block.
    for (int i = 0; i < 3; i++) EXPECT_EQ(noteList.notes[i].volumeSum / (i == 0 ? 64 : 30), 25u);
    EXPECT_EQ(runNoteCommandValue(CMD_VOLUME_INCREASE, -6.0), 1);
    // A change of -6 scales 25 by 0.251, which is truncated to 6.
    EXPECT_EQ(storedBlock(310).detected.entries[0].amplitude, 6);   // 25 x 0.251
}
