// The Timing commands: the block durations under the note, the note's new length handed to
// resynthesis with the old durations beside it, the later notes moved by the change, the
// duration limits, and durations put back when the audio could not be rebuilt.
#include "notes/timingCommands.h"

#include <tuple>

#include "notes/noteCommandFixtures.h"
#include "shell/commandTable.h"
#include "shell/noteMenuCommands.h"

// Two notes separated by a gap, at 128 blocks to the second as the comments give. Note 0 is
// selected and the time selection covers it, which the timing commands act across.
class TimingCommandTest : public NoteCommandTest {
protected:
    void SetUp() override {
        NoteCommandTest::SetUp();
        addNoteOnBlocks(128, 256);   // 1.0 .. 2.0 s
        addNoteOnBlocks(384, 448);   // 3.0 .. 3.5 s
        selectOnly({0});
        extendTimeSelectionToNotes(true);
    }
    // The length in seconds of block b.
    static double duration(uint32_t b) { return song.sampleBlockDurations[b]; }
};

TEST_F(TimingCommandTest, DoubleSpeedHalvesTheNoteAndOriginalSpeedBringsItBack) {
    runNoteCommand(CMD_DOUBLE_SPEED);
    ASSERT_EQ(resynthesisCalls.size(), 1u);
    const ResynthesisCall& call = resynthesisCalls[0];
    EXPECT_FLOAT_EQ(call.note.waveEnd, 1.5f);
    EXPECT_FLOAT_EQ(call.note.midiEnd, 1.5f);
    // Resynthesis saw the durations before the edit.
    EXPECT_EQ(std::tuple(call.pitchChanged, call.volumeFactor, call.savedDurations, call.savedFirstBlock),
              std::tuple(0, 0.0, 128u, 128u));
    EXPECT_TRUE(durationBackup.durations.empty());
    EXPECT_EQ((std::vector{duration(127), duration(128), duration(255), duration(256)}), (std::vector{D, D / 2, D / 2, D}));
    EXPECT_EQ(std::tuple(noteList.notes[0].waveEnd, noteList.notes[1].waveStart, noteList.notes[1].midiEnd, selection.timeSelectionEnd),
              std::tuple(1.5f, 2.5f, 3.0f, 1.5f));
    EXPECT_NEAR(songDuration(), 9.5, 1e-9);

    runNoteCommand(CMD_ORIGINAL_SPEED);
    for (uint32_t b : {128u, 200u, 255u}) EXPECT_EQ(duration(b), D);
    EXPECT_FLOAT_EQ(noteList.notes[0].waveEnd, 2.0f);
    EXPECT_FLOAT_EQ(noteList.notes[1].waveStart, 3.0f);
    EXPECT_NEAR(songDuration(), 10.0, 1e-9);
}

// Each case starts from a fresh fixture. Note 0 ends at 1.0 s plus the sum of its new durations.
// Note 1 moves by that sum minus the old 1.0 s length.
TEST_F(TimingCommandTest, CurvesShapeTheDurationsAcrossTheTimeSelection) {
    struct CurveCase {
        int command;
        double first, middle, last;   // duration of the note's first, 64th and last block, in blocks
    };
    // The position of the last block (255) along the 128-block run: (255 - 128) / 128.
    const double end = 127.0 / 128.0;
    const CurveCase cases[] = {
        {CMD_SPEED_UP, 0.909093, 0.909093, 0.909093},
        {CMD_SLOW_DOWN, 1.1, 1.1, 1.1},
        {CMD_HALVE_SPEED, 2.0, 2.0, 2.0},
        {CMD_ACCELERANDO, 1.0, 0.75, 1 - 0.5 * end},
        {CMD_DECELERANDO, 1.0, 1.5, 1 + end},
        {CMD_RITENUTO, 1.0, 2.0, std::exp2(1.0 / 64)},
    };
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(commandName(c.command));
        TearDown();
        SetUp();
        runNoteCommand(c.command);
        EXPECT_NEAR(duration(128) / D, c.first, 1e-6);
        EXPECT_NEAR(duration(192) / D, c.middle, 1e-6);
        EXPECT_NEAR(duration(255) / D, c.last, 1e-6);
        double sum = 0;
        for (uint32_t b = 128; b < 256; b++) sum += duration(b);
        EXPECT_NEAR(noteList.notes[0].waveEnd, 1.0 + sum, 1e-5);
        EXPECT_NEAR(noteList.notes[1].waveStart, 3.0 + sum - 1.0, 1e-5);
    }
}

TEST_F(TimingCommandTest, DurationsAreHeldBetweenTenMicrosecondsAndTenSeconds) {
    // A rise of (20 / D - 1) × 100 percent would make each block 20 s long. It is held at 10 s, so
    // the note ends at 1 + 128 × 10 s.
    applyTimingCurve(0, scaleSpeed, (20.0 / D - 1) * 100);   // each block would last 20 s
    EXPECT_EQ(duration(128), 10.0);
    EXPECT_NEAR(noteList.notes[0].waveEnd, 1.0 + 128 * 10.0, 1e-3);
    TearDown();
    SetUp();
    // A fall of 100 percent would leave no time at all, so the duration is held at the lower
    // limit.
    applyTimingCurve(0, scaleSpeed, -100.0);
    EXPECT_EQ(duration(200), MIN_BLOCK_SECONDS);
}

// resynthesisAnswer set to 0 makes the resynthesis fail. Blocks 120 to 259, a little past the note
// on both sides, all keep D, and the backup is still emptied.
TEST_F(TimingCommandTest, AFailedResynthesisLeavesTheDurationsAndTheNotesAsTheyWere) {
    resynthesisAnswer = 0;
    runNoteCommand(CMD_HALVE_SPEED);
    EXPECT_EQ(resynthesisCalls.size(), 1u);
    for (uint32_t b = 120; b < 260; b++) EXPECT_EQ(duration(b), D) << b;
    EXPECT_FLOAT_EQ(noteList.notes[0].waveEnd, 2.0f);
    EXPECT_FLOAT_EQ(noteList.notes[1].waveStart, 3.0f);
    EXPECT_TRUE(durationBackup.durations.empty());
}

TEST_F(TimingCommandTest, TimingNeedsWaveModeAndAScriptSpeedIsAChangeOfSpeed) {
    displayModes.playbackMode = PLAYBACK_MODE_MIDI;
    runNoteCommand(CMD_DOUBLE_SPEED);
    EXPECT_TRUE(resynthesisCalls.empty());
    EXPECT_EQ(canUndo(), 0);
    displayModes.playbackMode = PLAYBACK_MODE_WAVE;
    EXPECT_EQ(runNoteCommandValue(CMD_SPEED_UP, -100.0), 0);
    // 25 percent faster divides each duration by 1.25, giving 0.8 of it. A value of -100 is
    // refused.
    EXPECT_EQ(runNoteCommandValue(CMD_SPEED_UP, 25.0), 1);   // a quarter faster: 4/5 of the duration
    EXPECT_NEAR(duration(128) / D, 0.8, 1e-9);
}
