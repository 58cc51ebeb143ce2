// The song view's pointer and drags on a 10-second song of 1/128 s blocks laid out at 100 %
// (one block a pixel, 20 pixels a semitone): what lies under the pointer, the body, edge, barline and pitch-drawing
// drags with their undo and their hand-over to resynthesis, Escape in the middle of a drag,
// the note drawn with Ctrl, and the arrow keys' nudge and transpose.
#include "notes/scriptedDrag.h"
#include "notes/songViewDrag.h"

#include <tuple>

#include "analysis/pitchScale.h"
#include "notes/noteCommandFixtures.h"
#include "notes/songViewInput.h"
#include "notes/songViewKeys.h"
#include "playback/songViewGeometry.h"
#include "shell/mainFrame.h"

// Three notes at 452 Hz: 0 and 1 touch at 2.0 s, and a half-second gap lies before note 2. At one
// block a pixel, 128 pixels make a second, so a move of dx pixels is dx × D seconds.
class SongViewDragTest : public NoteCommandTest {
protected:
    // The input and geometry state are global, so they are reset before the layout is built.
    void SetUp() override {
        NoteCommandTest::SetUp();
        addNoteOnBlocks(128, 256);   // 1.0 .. 2.0 s
        addNoteOnBlocks(256, 320);   // 2.0 .. 2.5 s, touching the first
        addNoteOnBlocks(384, 448);   // 3.0 .. 3.5 s
        resetSongViewInput();
        resetSongViewGeometry();
        layOutWholeSongView(20);   // a semitone is 20 pixels
        displayModes.noteMode = NOTE_MODE_NOTE;
    }
    // The view state is cleared before the base fixture tears down the song, so no drag or scroll
    // carries into the next test.
    void TearDown() override {
        resetSongViewInput();
        resetSongViewGeometry();
        NoteCommandTest::TearDown();
    }
    // The y pixel of a semitone's line. Moving one key up is keyY(k + 1) − keyY(k) pixels.
    static int keyY(int key) { return pitchToY(pitchToFrequency(key)); }
    static const Note& note(int i) { return noteList.notes[i]; }
    static float windowFrequency(uint32_t b) {
        return ftBlockWindow.detectedFrequenciesBuffers[b - ftBlockWindow.firstBlock].entries[0].frequency;
    }
    // Presses at (x, y) as the view does: the pointer is tracked, the click handled, the drag started.
    static int press(int x, int y, int modifiers = 0) {
        trackSongViewPointer(x, y);
        // The click time is clamped at 0 and snapped to a block before it is handled.
        songViewClick(snapTimeToBlock(std::max(0.0, xToTime(x))), modifiers);
        return startSongViewDrag(x, y, modifiers);
    }
};

// The case table covers a body, the two edges just inside the note, a point 2 pixels off the line,
// an empty key, the gap between notes, a barline and the label column.
TEST_F(SongViewDragTest, ThePointerFindsBodiesEdgesAndBarlines) {
    appendBarline(4.0f);
    int y = keyY(69);
    struct Case {
        int x, y;
        int note, edge, barline;
    } cases[] = {
        {timeToX(1.5), y, 0, EDGE_NONE, -1},
        {timeToX(1.0) + 1, y, 0, EDGE_START, -1},
        {timeToX(2.0) - 2, y, 0, EDGE_END, -1},
        {timeToX(3.25), y + 2, 2, EDGE_NONE, -1},
        {timeToX(1.5), keyY(71), -1, EDGE_NONE, -1},   // two semitones up: no bar there
        {timeToX(2.75), y, -1, EDGE_NONE, -1},         // between the notes
        {timeToX(4.0) + 2, y, -1, EDGE_NONE, 0},
        {LABEL_COLUMN_WIDTH - 1, y, -1, EDGE_NONE, -1},   // the label column
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trackSongViewPointer(c.x, c.y), c.edge) << c.x << "," << c.y;
        EXPECT_EQ(selection.pointerNote, c.note) << c.x << "," << c.y;
        EXPECT_EQ(selection.pointerBarline, c.barline) << c.x << "," << c.y;
    }
    // Pointer shapes differ by mode: a body offers moving in MIDI mode but pitch only in Wave
    // mode, an end edge offers stretching, empty space gives the arrow, and Ctrl turns empty space
    // into drawing.
    displayModes.playbackMode = PLAYBACK_MODE_MIDI;
    trackSongViewPointer(timeToX(1.5), y);
    EXPECT_EQ(songViewPointerShape(0), POINTER_MOVE);
    displayModes.playbackMode = PLAYBACK_MODE_WAVE;
    EXPECT_EQ(songViewPointerShape(0), POINTER_PITCH) << "a note is tied to its audio in Wave mode";
    trackSongViewPointer(timeToX(2.0) - 2, y);
    EXPECT_EQ(songViewPointerShape(0), POINTER_STRETCH);
    trackSongViewPointer(timeToX(5.0), y);
    EXPECT_EQ(songViewPointerShape(0), POINTER_ARROW);
    EXPECT_EQ(songViewPointerShape(KEY_MODIFIER_CTRL), POINTER_DRAW);
}

TEST_F(SongViewDragTest, ABodyDragUpASemitoneMovesTheNoteItsBlocksAndItsAudio) {
    displayModes.playbackMode = PLAYBACK_MODE_WAVE;
    // A drag of exactly one semitone's pixels snaps the note to key 70.
    ASSERT_EQ(dragByPixels(DRAG_NOTE_BODY, 0, 0, keyY(70) - keyY(69), 0), 1);
    EXPECT_EQ(note(0).midiNote, 70);
    EXPECT_FLOAT_EQ(note(0).pitch, float(pitchToFrequency(70)));
    // pitchToFrequency(70) / 452 is about 1.031. Both the fundamental and the second partial of
    // each block scale by it.
    double ratio = pitchToFrequency(70) / 452.0;
    EXPECT_NEAR(storedFrequency(150), blockFrequency(150) * ratio, 0.01) << "the blocks were written back";
    EXPECT_NEAR(storedBlock(150).orig.entries[1].frequency, 2 * blockFrequency(150) * ratio, 0.02);
    ASSERT_EQ(resynthesisCalls.size(), 1u);
    EXPECT_EQ(resynthesisCalls[0].pitchChanged, 1);
    EXPECT_FLOAT_EQ(resynthesisCalls[0].note.pitch, note(0).pitch);
    EXPECT_EQ(frameState.lastTip, "Tip: Hold Alt while dragging a note vertically for fine pitch adjustment");
    EXPECT_TRUE(song.changed);
    // One undo step brings back the whole drag.
    EXPECT_EQ(undo(), 1);
    EXPECT_EQ(note(0).midiNote, 69);

    // Alt: the pitch follows the pointer between the semitones; MIDI mode rebuilds no audio.
    displayModes.playbackMode = PLAYBACK_MODE_MIDI;
    resynthesisCalls.clear();
    // With Alt, 3 pixels at 20 per semitone are 0.15 semitone, so 69.15. The pitch then lies off
    // every key's frequency, while midiNote is still derived from it.
    ASSERT_EQ(dragByPixels(DRAG_NOTE_BODY, 2, 0, -3, KEY_MODIFIER_ALT), 1);
    EXPECT_NEAR(frequencyToPitch(note(2).pitch), 69.15, 0.06) << "3 pixels above A4's line";
    EXPECT_NE(note(2).pitch, float(pitchToFrequency(note(2).midiNote)));
    EXPECT_EQ(note(2).midiNote, frequencyToSemitone(note(2).pitch));
    EXPECT_TRUE(resynthesisCalls.empty());
}

TEST_F(SongViewDragTest, ASidewaysBodyDragMovesTheNoteInMidiModeOnlyAndStopsAtItsNeighbour) {
    displayModes.playbackMode = PLAYBACK_MODE_MIDI;
    // 40 pixels are 40 blocks. midiStart and waveEnd both move by 40 × D.
    ASSERT_EQ(dragByPixels(DRAG_NOTE_BODY, 2, 40, 0, 0), 1);
    EXPECT_EQ(std::pair(note(2).midiStart, note(2).waveEnd), std::pair(3.0f + 40 * float(D), 3.5f + 40 * float(D)));
    // −200 pixels would reach about 1.94 s. The start stops at 2.5, where note 1 ends, and the end
    // follows to keep 0.5 s.
    ASSERT_EQ(dragByPixels(DRAG_NOTE_BODY, 2, -200, 0, 0), 1);
    EXPECT_EQ(std::pair(note(2).midiStart, note(2).midiEnd), std::pair(2.5f, 3.0f)) << "stops at the note before, keeping its length";
    displayModes.playbackMode = PLAYBACK_MODE_WAVE;
    // In Wave mode the same drag is accepted but leaves the note where it is.
    ASSERT_EQ(dragByPixels(DRAG_NOTE_BODY, 2, 40, 0, 0), 1);
    EXPECT_FLOAT_EQ(note(2).midiStart, 2.5f) << "Wave mode moves no note off its audio";
}

TEST_F(SongViewDragTest, AWaveModeEndDragStretchesTheNotesBlocksAndMovesWhatFollows) {
    displayModes.playbackMode = PLAYBACK_MODE_WAVE;
    selectOnly({0});
    // The time selection is set to cover only note 0, so the stretch works on that span.
    extendTimeSelectionToNotes(true);
    // 64 pixels are 0.5 s on a 1.0 s note, so each of blocks 128..255 becomes 1.5 × D long. Block
    // 256 is outside and stays D.
    ASSERT_EQ(dragByPixels(DRAG_END_EDGE, 0, 64, 0, 0), 1);   // 0.5 s longer: L' / L = 1.5
    EXPECT_NEAR(song.sampleBlockDurations[128], 1.5 * D, 1e-9);
    EXPECT_NEAR(song.sampleBlockDurations[255], 1.5 * D, 1e-9);
    EXPECT_EQ(song.sampleBlockDurations[256], D);
    // Everything after the note shifts by 0.5 s: note 1 starts at 2.5, note 2 at 3.5 with its end
    // at 4.0, and the time selection ends at 2.5.
    EXPECT_EQ(std::tuple(note(0).midiEnd, note(0).waveEnd, note(1).waveStart, note(2).midiStart, note(2).waveEnd,
                         selection.timeSelectionEnd),
              std::tuple(2.5f, 2.5f, 2.5f, 3.5f, 4.0f, 2.5f));
    ASSERT_EQ(resynthesisCalls.size(), 1u);
    EXPECT_EQ(resynthesisCalls[0].pitchChanged, 0);
    // The rebuild gets the 128 durations saved before the drag, starting at block 128, and the
    // fixture's backup is emptied after the hand-over.
    EXPECT_EQ(resynthesisCalls[0].savedDurations, 128u) << "the durations before the drag";
    EXPECT_EQ(resynthesisCalls[0].savedFirstBlock, 128u);
    EXPECT_TRUE(durationBackup.durations.empty());

    // A rebuild that fails puts the durations and every note back.
    resynthesisAnswer = 0;
    // The failed rebuild puts note 2's end back to the 4.0 s left by the first drag, and its block
    // durations back to D.
    ASSERT_EQ(dragByPixels(DRAG_END_EDGE, 2, -20, 0, 0), 1);
    EXPECT_FLOAT_EQ(note(2).midiEnd, 4.0f);
    EXPECT_NEAR(song.sampleBlockDurations[400], D, 1e-12);
}

// The cases build on each other, since the notes are not reset between them.
TEST_F(SongViewDragTest, EdgeDragsKeepClearOfNeighboursUnlessShiftPushesThem) {
    displayModes.playbackMode = PLAYBACK_MODE_MIDI;
    struct Case {
        int kind, index, dx, modifiers;
        float start1, end1, end0, start2;   // note 1's span, note 0's end, note 2's start afterwards
    } cases[] = {
        {DRAG_END_EDGE, 1, 200, 0, 2.0f, 3.0f, 2.0f, 3.0f},                       // stops at note 2
        {DRAG_END_EDGE, 1, -20, KEY_MODIFIER_SHIFT, 2.0f, 2.84375f, 2.0f, 2.84375f},   // note 2 follows
        {DRAG_START_EDGE, 1, -20, KEY_MODIFIER_SHIFT, 1.84375f, 2.84375f, 1.84375f, 2.84375f},
        {DRAG_START_EDGE, 1, 200, 0, 2.8125f, 2.84375f, 1.84375f, 2.84375f},   // the last valid start
    };
    for (const Case& c : cases) {
        ASSERT_EQ(dragByPixels(c.kind, c.index, c.dx, 0, c.modifiers), 1) << c.kind << " " << c.dx;
        EXPECT_FLOAT_EQ(note(1).midiStart, c.start1) << c.kind << " " << c.dx;
        EXPECT_FLOAT_EQ(note(1).midiEnd, c.end1) << c.kind << " " << c.dx;
        EXPECT_FLOAT_EQ(note(0).midiEnd, c.end0) << c.kind << " " << c.dx;
        EXPECT_FLOAT_EQ(note(2).waveStart, c.start2) << c.kind << " " << c.dx;
    }
    // MIDI-mode edge drags never request resynthesis.
    EXPECT_TRUE(resynthesisCalls.empty());
}

TEST_F(SongViewDragTest, EscapeInTheMiddleOfADragPutsEverythingBackWithoutAnUndoStep) {
    displayModes.playbackMode = PLAYBACK_MODE_WAVE;
    float before = blockFrequency(150);
    int x = timeToX(1.5), y = keyY(69);
    ASSERT_EQ(press(x, y), DRAG_NOTE_BODY);
    int up = keyY(72);
    // The drag moves up three keys; only the window is updated while the drag is in progress.
    moveSongViewDrag(&x, up, 0);
    ASSERT_EQ(note(0).midiNote, 72);
    EXPECT_NE(windowFrequency(150), before);
    handleSongViewCode(CODE_ESCAPE);
    EXPECT_EQ(songViewInput.dragKind, DRAG_NONE);
    EXPECT_EQ(note(0).midiNote, 69);
    EXPECT_FLOAT_EQ(note(0).pitch, 452.0f);
    EXPECT_EQ(storedFrequency(150), before);
    // Escape drops the snapshot taken at the press, so no undo step remains.
    EXPECT_EQ(canUndo(), 0) << "the drag's snapshot is gone again";
    EXPECT_TRUE(resynthesisCalls.empty());
    EXPECT_EQ(selection.selectedNoteCount, 1) << "the first Escape only cancels the drag";

    // A stretch: the durations and the later notes come back too.
    x = timeToX(2.0) - 1;
    ASSERT_EQ(press(x, y), DRAG_END_EDGE);
    int far = x + 100;
    moveSongViewDrag(&far, y, 0);
    ASSERT_GT(song.sampleBlockDurations[200], D);
    handleSongViewCode(CODE_ESCAPE);
    // Escape also restores the stretched durations and the end of note 0, and moves note 2 back to
    // 3.0 s.
    EXPECT_EQ(std::tuple(song.sampleBlockDurations[200], note(0).midiEnd, note(2).midiStart), std::tuple(D, 2.0f, 3.0f));
}

// The press still selects the note; only a move turns it into an edit.
TEST_F(SongViewDragTest, AClickWithoutMovementIsNoEdit) {
    ASSERT_EQ(press(timeToX(1.5), keyY(69)), DRAG_NOTE_BODY);
    endSongViewDrag();
    EXPECT_EQ(canUndo(), 0);
    EXPECT_FALSE(song.changed);
    EXPECT_EQ(selection.selectedNoteCount, 1);
}

TEST_F(SongViewDragTest, CtrlDraggingOffTheNotesDrawsANewNoteAtThePointedSemitone) {
    displayModes.playbackMode = PLAYBACK_MODE_WAVE;
    int x = timeToX(5.0), y = keyY(64);
    // A Ctrl press on empty space creates a two-block note on the pointed key. It returns
    // DRAG_END_EDGE so the same drag goes on lengthening it.
    ASSERT_EQ(press(x, y, KEY_MODIFIER_CTRL), DRAG_END_EDGE);
    ASSERT_EQ(noteList.count, 4);
    EXPECT_EQ(note(3).midiNote, 64);
    EXPECT_FLOAT_EQ(note(3).pitch, float(pitchToFrequency(64)));
    EXPECT_FLOAT_EQ(note(3).midiEnd - note(3).midiStart, float(2 * D)) << "two blocks before it is dragged";
    int to = x + 40;
    moveSongViewDrag(&to, y, KEY_MODIFIER_CTRL);
    endSongViewDrag();
    // 40 pixels past 5.0 s give an end of 5.3125 s, for both the MIDI and the wave ends.
    const float end = 5.0f + 40 * float(D);
    EXPECT_EQ(std::tuple(note(3).midiStart, note(3).waveStart, note(3).midiEnd, note(3).waveEnd, note(3).recognitionCode),
              std::tuple(5.0f, 5.0f, end, end, 0u));
    EXPECT_GT(note(3).volumeSum, 0u) << "it sounds like its neighbour in MIDI mode";
    ASSERT_EQ(selection.selectedNoteCount, 1);
    EXPECT_EQ(selection.selectedNotes[0], 3);
    EXPECT_TRUE(resynthesisCalls.empty()) << "a drawn note has no audio of its own to rebuild";
    // Undo removes the drawn note in one step.
    EXPECT_EQ(undo(), 1);
    EXPECT_EQ(noteList.count, 3);

    // Inside another note's time there is no room, whatever the pitch.
    EXPECT_EQ(press(timeToX(1.5), keyY(60), KEY_MODIFIER_CTRL), DRAG_NONE);
    EXPECT_EQ(noteList.count, 3);
}

TEST_F(SongViewDragTest, ABarlineDragMovesItWithinItsNeighbours) {
    appendBarline(4.0f);
    appendBarline(4.5f);
    // 32 pixels are 0.25 s, taking the first barline from 4.0 to 4.25.
    ASSERT_EQ(dragByPixels(DRAG_BARLINE, 0, 32, 0, 0), 1);
    EXPECT_FLOAT_EQ(barlineList.times[0], 4.25f);
    // 200 pixels would go past 4.5, so the barline stops two blocks short of the next one.
    ASSERT_EQ(dragByPixels(DRAG_BARLINE, 0, 200, 0, 0), 1);
    EXPECT_FLOAT_EQ(barlineList.times[0], 4.5f - 2 * float(D)) << "two blocks before the next";
}

TEST_F(SongViewDragTest, DrawingThePitchInDetailModeFollowsThePointerBlockByBlock) {
    displayModes.noteMode = NOTE_MODE_DETAIL;
    displayModes.playbackMode = PLAYBACK_MODE_WAVE;
    // −80 pixels at 20 per semitone are 4 semitones. Drawn over 32 pixels they run from block 385
    // to block 417.
    int rise = -80;   // four semitones over 32 blocks
    ASSERT_EQ(dragByPixels(DRAG_DRAW_PITCH, 2, 32, rise, 0), 1);
    EXPECT_NEAR(storedFrequency(385), blockFrequency(385), 0.01) << "the pressed block is not drawn";
    EXPECT_NEAR(frequencyToPitch(storedFrequency(417)), frequencyToPitch(452.0) + 4, 0.1);
    for (uint32_t b = 387; b <= 417; b++) EXPECT_GE(storedFrequency(b), storedFrequency(b - 1)) << b;
    EXPECT_GT(storedFrequency(401), storedFrequency(387));
    EXPECT_LT(storedFrequency(401), storedFrequency(417));
    EXPECT_NEAR(storedFrequency(430), blockFrequency(430), 0.01) << "blocks not drawn keep their pitch";
    EXPECT_GT(note(2).pitch, 452.0f) << "the note's pitch follows its blocks";
    EXPECT_EQ(note(2).midiNote, frequencyToSemitone(note(2).pitch));
    ASSERT_EQ(resynthesisCalls.size(), 1u);
    EXPECT_EQ(resynthesisCalls[0].pitchChanged, 1);
}

TEST_F(SongViewDragTest, ADragPastTheWindowsEdgeScrollsTheView) {
    // The plot is 300 pixels wide and scrolled 100 pixels in, so there is room to scroll both
    // ways.
    layoutSongView(LABEL_COLUMN_WIDTH + 300, songViewGeometry.clientHeight);
    setSongViewScroll(100, 0);
    int x = timeToX(1.5);
    ASSERT_EQ(press(x, keyY(69)), DRAG_NOTE_BODY);
    int left = 10;
    // x = 10 lies in the label column. The drag clamps the pointer to the plot's left edge and
    // scrolls back one DRAG_SCROLL_STEP.
    EXPECT_EQ(moveSongViewDrag(&left, keyY(69), 0), 1);
    EXPECT_EQ(left, LABEL_COLUMN_WIDTH) << "the pointer stays on the plot's edge";
    EXPECT_EQ(songViewGeometry.scrollX, 100 - DRAG_SCROLL_STEP);
    int right = LABEL_COLUMN_WIDTH + 300;
    // Reaching the right edge scrolls forward by the same step, back to 100.
    EXPECT_EQ(moveSongViewDrag(&right, keyY(69), 0), 1);
    EXPECT_EQ(songViewGeometry.scrollX, 100);
    endSongViewDrag();
}

TEST_F(SongViewDragTest, NudgeMovesNotesThatDoNotTouchTheirNeighbourByOneBlock) {
    displayModes.playbackMode = PLAYBACK_MODE_MIDI;
    selectOnly({2});
    // Note 2 has free space on both sides, so it moves one block each way.
    handleSongViewCode(CODE_NUDGE_RIGHT);
    EXPECT_EQ(std::pair(note(2).midiStart, note(2).waveEnd), std::pair(3.0f + float(D), 3.5f + float(D)));
    handleSongViewCode(CODE_NUDGE_LEFT);
    EXPECT_FLOAT_EQ(note(2).midiStart, 3.0f);
    selectOnly({1});
    // Note 1 touches note 0 at 2.0 s, so it cannot move left. It can move right, towards the gap
    // before note 2.
    handleSongViewCode(CODE_NUDGE_LEFT);
    EXPECT_FLOAT_EQ(note(1).midiStart, 2.0f) << "note 1 touches note 0";
    handleSongViewCode(CODE_NUDGE_RIGHT);
    EXPECT_FLOAT_EQ(note(1).midiStart, 2.0f + float(D));
    displayModes.playbackMode = PLAYBACK_MODE_WAVE;
    handleSongViewCode(CODE_NUDGE_RIGHT);
    EXPECT_FLOAT_EQ(note(1).midiStart, 2.0f + float(D)) << "notes stay on their audio in Wave mode";
    // With nudgeInWave set, Wave mode nudges too.
    songViewInput.nudgeInWave = true;
    handleSongViewCode(CODE_NUDGE_RIGHT);
    EXPECT_FLOAT_EQ(note(1).midiStart, 2.0f + 2 * float(D));
    // Undo takes back only the last nudge.
    EXPECT_EQ(undo(), 1);
    EXPECT_FLOAT_EQ(note(1).midiStart, 2.0f + float(D));
    // Without a selection the keys scroll.
    selection.selectedNoteCount = 0;
    layoutSongView(LABEL_COLUMN_WIDTH + 300, songViewGeometry.clientHeight);
    handleSongViewCode(CODE_NUDGE_RIGHT);
    EXPECT_EQ(songViewGeometry.scrollX, SCROLL_STEP);
}

TEST_F(SongViewDragTest, TransposingUpTwelveTimesDoublesThePitchOfTheNoteAndTheRestAfterIt) {
    displayModes.playbackMode = PLAYBACK_MODE_MIDI;
    selectOnly({1});
    // Twelve semitones from key 69 give 81 and double the 452 Hz pitch.
    for (int k = 0; k < 12; k++) handleSongViewCode(CODE_TRANSPOSE_UP);
    EXPECT_EQ(note(1).midiNote, 81);
    EXPECT_NEAR(note(1).pitch / 452.0, 2.0, 1e-4);
    // Block 300 lies in note 1 and block 350 in the gap before note 2; both double. Block 390
    // belongs to note 2 and stays.
    EXPECT_NEAR(storedFrequency(300) / blockFrequency(300), 2.0, 1e-4);
    EXPECT_NEAR(storedFrequency(350) / blockFrequency(350), 2.0, 1e-4) << "the rest up to the next note";
    EXPECT_NEAR(storedFrequency(390), blockFrequency(390), 0.01) << "the next note stays";
    // Page Down steps one semitone down, to 80.
    handleSongViewCode(CODE_PAGE_DOWN);
    EXPECT_EQ(note(1).midiNote, 80);
    EXPECT_TRUE(resynthesisCalls.empty());

    // At the top of the pitch range the key does nothing; Wave mode rebuilds the audio.
    double lowest, highest;
    frequencyLimits(&lowest, &highest);
    // Only midiNote is set to the top semitone of the range, which is enough to block a transpose
    // up.
    noteList.notes[2].midiNote = uint8_t(frequencyToSemitone(highest));
    selectOnly({2});
    handleSongViewCode(CODE_TRANSPOSE_UP);
    EXPECT_EQ(note(2).midiNote, frequencyToSemitone(highest));
    displayModes.playbackMode = PLAYBACK_MODE_WAVE;
    selectOnly({0});
    // The time selection covers note 0, which bounds the rebuild's end time.
    extendTimeSelectionToNotes(true);
    handleSongViewCode(CODE_TRANSPOSE_DOWN);
    EXPECT_EQ(note(0).midiNote, 68);
    ASSERT_EQ(resynthesisCalls.size(), 1u);
    EXPECT_EQ(resynthesisCalls[0].pitchChanged, 1);
    EXPECT_DOUBLE_EQ(resynthesisCalls[0].endTime, 2.0) << "the next note's start, within the time selection";
}
