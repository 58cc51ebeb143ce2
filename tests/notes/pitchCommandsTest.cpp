// The Pitch commands on stored FT blocks: what lands in CS.ft for each mode, the hand-over to
// resynthesis in Wave mode, and the revert of a note whose audio could not be rebuilt.
#include "notes/pitchCommands.h"

#include "analysis/pitchScale.h"
#include "notes/noteCommandFixtures.h"
#include "shell/commandTable.h"
#include "shell/noteMenuCommands.h"

// Adds nothing to NoteCommandTest; the tests work directly on the fixture's song, note list,
// stored blocks, undo state and the resynthesis and UI calls it records.
class PitchCommandTest : public NoteCommandTest {};

// END is exclusive: the loops run b < END, and block END is checked as untouched. That makes 64
// blocks, so the last one sits at x / L = 63/64.
static const uint32_t FIRST = 128, END = 192;   // the note's blocks: 1.0 .. 1.5 s

struct QuantizeCase {
    int noteMode;
    // Non-zero runs CMD_FLATTEN instead of CMD_QUANTIZE.
    int flatten;
    const char* expect;   // "ratio": each block x 440/452; "own": each block's own semitone; "pitch": 440; "none"
};

// The note is sung at 452 Hz, and its key 69 stands for 440 Hz. Quantize in Note mode scales by
// 440/452, so a block at 452 Hz lands on 440.
TEST_F(PitchCommandTest, QuantizeAndFlattenRewriteTheNotesBlocksAsTheirModeSays) {
    const QuantizeCase cases[] = {
        {NOTE_MODE_NOTE, 0, "ratio"},
        {NOTE_MODE_DETAIL, 0, "own"},
        {NOTE_MODE_DETAIL, 1, "pitch"},
        {NOTE_MODE_NOTE, 1, "none"},   // Flatten needs Detail mode
    };
    for (const QuantizeCase& c : cases) {
        SCOPED_TRACE(c.expect);
        // TearDown then SetUp give each case a fresh song. Otherwise the blocks and undo step left
        // by the previous case would skew the expected values.
        TearDown();
        SetUp();
        displayModes.playbackMode = PLAYBACK_MODE_MIDI;
        displayModes.noteMode = c.noteMode;
        addNoteOnBlocks(FIRST, END);
        selectOnly({0});
        runNoteCommand(c.flatten ? CMD_FLATTEN : CMD_QUANTIZE);
        // In the refused case the pitch stays 452, no undo step is pushed and the song is not
        // marked changed.
        bool none = std::string(c.expect) == "none";
        EXPECT_FLOAT_EQ(noteList.notes[0].pitch, none ? 452.0f : 440.0f);
        EXPECT_EQ(noteList.notes[0].midiNote, 69);
        EXPECT_EQ(canUndo(), none ? 0 : 1);
        EXPECT_EQ(song.changed, !none);
        // Two blocks on either side of the note are included, to prove the command writes only
        // within [FIRST, END).
        for (uint32_t b = FIRST - 2; b < END + 2; b++) {
            // blockFrequency gives the fixture's unedited frequency. It stays the expectation
            // outside the note and in the refused case.
            float before = blockFrequency(b), expected = before;
            if (b >= FIRST && b < END && !none) {
                std::string e = c.expect;
                if (e == "ratio") expected = float(before * 440.0 / 452.0);
                else if (e == "own") expected = float(pitchToFrequency(frequencyToSemitone(before)));
                else expected = 440.0f;
            }
            TestBlock stored = storedBlock(b);
            // The tolerance is relative (1e-6 of the value), covering float rounding of the double
            // product.
            EXPECT_NEAR(stored.detected.entries[0].frequency, expected, expected * 1e-6) << "block " << b;
            // Outside Wave mode the partials resynthesis follows stay as they were.
            EXPECT_EQ(stored.orig.entries[1].frequency, before * 2) << "block " << b;
        }
        // Outside Wave mode nothing is handed to resynthesis.
        EXPECT_TRUE(resynthesisCalls.empty());
    }
}

// The playback mode is left as the fixture sets it, and Quantize is expected to make exactly one
// resynthesis request for the note.
TEST_F(PitchCommandTest, WaveModeMovesThePartialsWithTheirWidthsAndHandsTheNoteToResynthesis) {
    displayModes.noteMode = NOTE_MODE_NOTE;
    addNoteOnBlocks(FIRST, END);
    selectOnly({0});
    runNoteCommand(CMD_QUANTIZE);
    ASSERT_EQ(resynthesisCalls.size(), 1u);
    EXPECT_EQ(resynthesisCalls[0].pitchChanged, 1);
    EXPECT_EQ(resynthesisCalls[0].volumeFactor, 0.0);
    EXPECT_EQ(resynthesisCalls[0].endTime, -1.0);
    EXPECT_FLOAT_EQ(resynthesisCalls[0].note.pitch, 440.0f);
    // Samples the first block, one in the middle and the last block of the note.
    for (uint32_t b : {FIRST, FIRST + 31, END - 1}) {
        TestBlock stored = storedBlock(b);
        // Partial k sits at (k + 1) times the block frequency. A block at 452 Hz has its third
        // partial at 1356 Hz, which becomes 1320 Hz, and its width becomes 1320 × TEST_PITCH_STEP.
        for (int k = 0; k < 3; k++) {
            float f = float(blockFrequency(b) * (k + 1) * 440.0 / 452.0);
            EXPECT_NEAR(stored.orig.entries[k].frequency, f, f * 1e-6);
            EXPECT_NEAR(stored.orig.entries[k].frequencyWidth, f * TEST_PITCH_STEP, f * 1e-6);
        }
    }
    EXPECT_EQ(storedBlock(END).orig.entries[0].frequency, blockFrequency(END));
    // After the command none of the undo copy flags is left set.
    EXPECT_FALSE(undoState.ftCopyCurrent || undoState.waveCopyCurrent || undoState.stateInRing);
}

// The second note covers blocks 192..256 at 430 Hz. With resynthesisAnswer 0 every rebuild reports
// failure, yet both notes are still attempted.
TEST_F(PitchCommandTest, AFailedResynthesisPutsTheNoteAndItsBlocksBackAndGoesOnWithTheNext) {
    displayModes.noteMode = NOTE_MODE_NOTE;
    addNoteOnBlocks(FIRST, END);
    addNoteOnBlocks(END, END + 64, 430.0f);
    selectOnly({0, 1});
    resynthesisAnswer = 0;
    runNoteCommand(CMD_QUANTIZE);
    EXPECT_EQ(resynthesisCalls.size(), 2u);
    EXPECT_FLOAT_EQ(noteList.notes[0].pitch, 452.0f);
    EXPECT_FLOAT_EQ(noteList.notes[1].pitch, 430.0f);
    // Every ninth block across both notes must match an untouched block of its own frequency.
    for (uint32_t b = FIRST; b < END + 64; b += 9)
        EXPECT_TRUE(sameBlock(storedBlock(b), pitchedBlock(blockFrequency(b)))) << "block " << b;
    // The progress window went 0, 50, 100 and closed.
    std::vector<int> steps;
    // Only the title of the begin call and the values of the step calls are collected.
    for (const UiCall& call : uiCalls()) {
        if (call.call == UI_PROGRESS_BEGIN) {
            EXPECT_EQ(call.title, "Quantizing pitch");
        }
        if (call.call == UI_PROGRESS_STEP) steps.push_back(call.value);
    }
    // Two notes give three steps: 0 and 50 as each note starts, and 100 at the end.
    EXPECT_EQ(steps, (std::vector<int>{0, 50, 100}));
    EXPECT_EQ(uiCalls().back().call, UI_PROGRESS_END);
}

// Each case resets the song and sets every block to one frequency. The change in semitones is then
// measured at the first and last block of the note.
TEST_F(PitchCommandTest, CurvesBendTheBlocksOverTheTimeSelectionWithinThePitchRange) {
    struct CurveCase {
        int command;
        float pitch;        // the note's blocks all at this frequency
        double semitones;   // expected change of the first and the last block, semitones
        double lastSemitones;
    };
    // The curve grows with the block's offset x within the selection of length L. The first block
    // has x = 0, so a slide starts with no change there.
    const double last = 63.0 / 64.0;   // x / L of the last block
    const CurveCase cases[] = {
        {CMD_SLIDE_UP, 440.0f, 0.0, 2.0 * last},
        {CMD_SLIDE_DOWN, 440.0f, 0.0, -2.0 * last},
        {CMD_ADD_VIBRATO, 440.0f, -0.07, std::sin(62.831854820251465 * 63 * D) * 0.25 - 0.07},
        {CMD_SLIDE_UP, 2000.0f, 0.0, 12 * std::log2(2093.0 / 2000.0)},   // held at 2093 Hz (E2-E6 range)
    };
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(c.command);
        TearDown();
        SetUp();
        // Every block of the model gets the case's frequency, so both ends of the note are
        // measured against one base.
        std::vector<TestBlock> blocks(BLOCKS, pitchedBlock(c.pitch));
        storeModel(blocks);
        displayModes.playbackMode = PLAYBACK_MODE_MIDI;
        addNoteOnBlocks(FIRST, END, c.pitch);
        selectOnly({0});
        runNoteCommand(c.command);
        // For vibrato the first block gives sin(0) × 0.25 − 0.07 = −0.07 semitones.
        EXPECT_NEAR(12 * std::log2(storedFrequency(FIRST) / c.pitch), c.semitones, 1e-4);
        // The 2000 Hz slide is capped at 2093 Hz, a rise of about 0.79 semitones instead of 1.97.
        EXPECT_NEAR(12 * std::log2(storedFrequency(END - 1) / c.pitch), c.lastSemitones, 1e-4);
        // Exact equality: the block right after the note is never written.
        EXPECT_EQ(storedFrequency(END), c.pitch);
        // The note's key must follow its new pitch.
        EXPECT_EQ(noteList.notes[0].midiNote, frequencyToSemitone(noteList.notes[0].pitch));
    }
}

TEST_F(PitchCommandTest, ASlideMovesTheNotesPitchToItsBlocksAndItsKey) {
    std::vector<TestBlock> blocks(BLOCKS, pitchedBlock(440.0f));
    storeModel(blocks);
    displayModes.playbackMode = PLAYBACK_MODE_MIDI;
    addNoteOnBlocks(FIRST, END, 440.0f);
    selectOnly({0});
    // Each slide adds up to 2 × 63/64 semitones at the last block, so three slides raise it by
    // nearly 6.
    for (int k = 0; k < 3; k++) runNoteCommand(CMD_SLIDE_UP);   // a rise of about 6 semitones at the end
    // The note's pitch must rise above 2 semitones, so it follows its raised blocks and does not
    // keep 440 Hz.
    EXPECT_GT(noteList.notes[0].pitch, 440.0f * std::exp2(2.0f / 12));
    EXPECT_EQ(noteList.notes[0].midiNote, frequencyToSemitone(noteList.notes[0].pitch));
    EXPECT_NE(noteList.notes[0].midiNote, 69);
}

TEST_F(PitchCommandTest, RestoringFromTheBackupUndoesChangesToTheWindow) {
    addNoteOnBlocks(FIRST, END);
    // Times FIRST × D and END × D map back to exactly blocks FIRST..END in the backup.
    ASSERT_EQ(beginNoteEdit(FIRST * D, END * D), 1);
    EXPECT_EQ(editBackup.firstBlock, FIRST);
    EXPECT_EQ(editBackup.endBlock, END);
    // Window buffers are indexed from the window's own first block, not from song block 0.
    ftBlockWindow.detectedFrequenciesBuffers[FIRST + 3 - ftBlockWindow.firstBlock].entries[0].frequency = 1.0f;
    ftBlockWindow.origDataBuffers[FIRST + 4 - ftBlockWindow.firstBlock].nEntries = 0;
    ASSERT_EQ(restoreBlocksFromBackup(-1.0, -1.0), 1);
    for (uint32_t b : {FIRST + 3, FIRST + 4}) EXPECT_TRUE(windowBlockIs(b, pitchedBlock(blockFrequency(b))));
}

// A Quantize with no selection, then one with a selection but an empty song, must both leave no
// trace. That means no pitch change, no undo step and not even a progress window.
TEST_F(PitchCommandTest, NothingRunsWithoutASelectionOrWhileTheSongIsEmpty) {
    addNoteOnBlocks(FIRST, END);
    runNoteCommand(CMD_QUANTIZE);
    selectOnly({0});
    song.blockCount = 0;
    runNoteCommand(CMD_QUANTIZE);
    // blockCount is put back before the checks.
    song.blockCount = BLOCKS;
    EXPECT_FLOAT_EQ(noteList.notes[0].pitch, 452.0f);
    EXPECT_EQ(canUndo(), 0);
    EXPECT_TRUE(uiCalls().empty());
}
