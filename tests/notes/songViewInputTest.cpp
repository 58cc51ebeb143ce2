// The song view's key translation and its edit codes on an opened song: delete in both
// modes, paste arming, Escape, select next/previous/extend and select all.
#include <gtest/gtest.h>

#include "audio/openingFixtures.h"
#include "notes/displayModes.h"
#include "notes/selection.h"
#include "notes/songViewInput.h"
#include "notes/songViewKeys.h"
#include "store/timeEditing.h"
#include "store/undo.h"

// Each row pairs a key and its modifier mask with the code the view should get. F1 to F9 give
// consecutive codes (385 to 393), and F10 jumps to 458. A letter or digit keeps its character
// value, and each modifier adds its own amount, as the '7' row spells out. A key the view does not
// take gives 0.
TEST(SongViewKeys, KeysBecomeTheViewsCodes) {
    struct Case {
        int key;
        int modifiers;
        int code;
    } cases[] = {
        // the fixed table, and the keys whose Shift or Ctrl gives another code
        {VKEY_BACKSPACE, 0, 8},
        {VKEY_DELETE, 0, 127},
        {VKEY_ESCAPE, 0, 27},
        {VKEY_ENTER, 0, 13},
        {VKEY_TAB, 0, 394},
        {VKEY_TAB, KEY_MODIFIER_SHIFT, 410},
        {VKEY_LEFT, KEY_MODIFIER_SHIFT, 412},
        {VKEY_RIGHT, KEY_MODIFIER_SHIFT, 413},
        {VKEY_LEFT, 0, 396},
        {VKEY_RIGHT, 0, 397},
        {VKEY_DOWN, 0, 398},
        {VKEY_UP, 0, 399},
        {VKEY_PAGE_DOWN, 0, 414},
        {VKEY_PAGE_UP, 0, 415},
        {VKEY_HOME, 0, 30},
        {VKEY_HOME, KEY_MODIFIER_CTRL, 62},
        {VKEY_END, 0, 395},
        {VKEY_INSERT, 0, 461},
        // the function keys change their range after F9
        {VKEY_F1, 0, 385},
        {VKEY_F1 + 8, 0, 393},
        {VKEY_F1 + 9, 0, 458},
        {VKEY_F12, 0, 460},
        // letters and digits carry their modifiers
        {'P', 0, 80},
        {'A', KEY_MODIFIER_CTRL, 577},
        {'7', KEY_MODIFIER_SHIFT | KEY_MODIFIER_ALT, '7' + 1024 + 2048},
        {0x91, 0, 0},   // a key the view does not take
    };
    // The key and modifiers are streamed into the failure message, so a failing row can be found
    // in the table.
    for (const Case& c : cases) EXPECT_EQ(songViewKeyCode(c.key, c.modifiers), c.code) << c.key << "+" << c.modifiers;
}

// Opens a 3 s mono melody through the program's opening path, then replaces its notes with six
// known ones, so every test starts from the same song.
class SongViewCodeTest : public OpeningTest {
protected:
    // The song is opened before the input state and time clipboard are reset. This way, nothing
    // armed or copied by an earlier test reaches this one.
    void SetUp() override {
        OpeningTest::SetUp();
        openAndWait(writeMono("melody.wav", melodyBytes(3.0)));
        resetSongViewInput();
        resetTimeClipboard();
        std::vector<std::pair<double, double>> spans;
        // Six notes of 0.3 s with 0.1 s gaps: k = 0 gives 0.2 to 0.5 s, and k = 5 gives 2.2 to 2.5
        // s.
        for (int k = 0; k < 6; k++) spans.emplace_back(0.2 + 0.4 * k, 0.5 + 0.4 * k);
        useNotes(spans);
        // Note k gets pitch 60 + k. pitches() then shows which notes survived a delete or where a
        // paste landed.
        for (int k = 0; k < 6; k++) noteList.notes[k].midiNote = uint8_t(60 + k);
        // Calls made while setting up are dropped, so message checks see only the test's own
        // calls.
        clearUiCalls();
    }
    void TearDown() override {
        resetSongViewInput();
        resetTimeClipboard();
        OpeningTest::TearDown();
    }
    // Keeps the order in which the indices are stored, since some expectations (such as {1, 2, 0})
    // depend on it.
    static std::vector<int> selected() {
        return std::vector<int>(selection.selectedNotes, selection.selectedNotes + selection.selectedNoteCount);
    }
    static std::vector<int> pitches() {
        std::vector<int> p;
        for (int i = 0; i < noteList.count; i++) p.push_back(noteList.notes[i].midiNote);
        return p;
    }
};

// Notes 2 and 5 (pitches 62 and 65) go. Index 2, which now holds pitch 63, is selected: the note
// that followed the first deleted one.
TEST_F(SongViewCodeTest, DeleteInMidiModeRemovesTheSelectedNotesAndSelectsTheNextOne) {
    displayModes.playbackMode = PLAYBACK_MODE_MIDI;
    uint32_t blocks = song.blockCount;
    selectNote(2);
    selectNote(5);
    handleSongViewCode(CODE_DELETE);
    EXPECT_EQ(pitches(), (std::vector<int>{60, 61, 63, 64}));
    EXPECT_EQ(selected(), std::vector<int>{2});
    EXPECT_EQ(song.blockCount, blocks) << "no time goes in MIDI mode";
    EXPECT_TRUE(song.changed);
    handleSongViewCode(CODE_UNDO);
    EXPECT_EQ(pitches(), (std::vector<int>{60, 61, 62, 63, 64, 65}));
}

// Deleting note 0 selects the new index 0 (pitch 61), because no note lies before it.
TEST_F(SongViewCodeTest, BackspaceOnTheFirstNoteSelectsTheFirstNoteLeft) {
    displayModes.playbackMode = PLAYBACK_MODE_MIDI;
    selectNote(0);
    handleSongViewCode(CODE_BACKSPACE);
    EXPECT_EQ(pitches().front(), 61);
    EXPECT_EQ(selected(), std::vector<int>{0});
    // Empties the selection by count alone, so that only note 3 is selected next.
    selection.selectedNoteCount = 0;
    selectNote(3);
    handleSongViewCode(CODE_BACKSPACE);
    EXPECT_EQ(selected(), std::vector<int>{2}) << "the note before the deleted one";
}

// The expected cut is worked out from both ends snapped to blocks, not from the raw 1.0 s, because
// the cut is block aligned.
TEST_F(SongViewCodeTest, DeleteInWaveModeCutsTheTimeSelectionBlockAligned) {
    displayModes.playbackMode = PLAYBACK_MODE_WAVE;
    selection.timeSelectionStart = 0.9f;
    selection.timeSelectionEnd = 1.9f;
    double length = songDuration();
    double cut = snapTimeToBlock(1.9) - snapTimeToBlock(0.9);
    handleSongViewCode(CODE_DELETE);
    EXPECT_NEAR(songDuration(), length - cut, 1e-9);
    EXPECT_EQ(selection.selectedNoteCount, 0);
    handleSongViewCode(CODE_UNDO);
    EXPECT_NEAR(songDuration(), length, 1e-9);
}

// Cutting note 1 (pitch 61) in Wave mode removes the note and its time, and the clipboard holds
// time. Pasting at the block near 0.1 s, before note 0 at 0.2 s, puts pitch 61 first and gives
// back the song's length.
TEST_F(SongViewCodeTest, CutThenPasteMovesTheSelectedNotesTime) {
    displayModes.playbackMode = PLAYBACK_MODE_WAVE;
    selectNote(1);
    selectionChanged();
    double length = songDuration();
    handleSongViewCode(CODE_CUT);
    EXPECT_EQ(noteList.count, 5);
    EXPECT_EQ(timeClipboard.kind, EDIT_RANGE_TIME);
    EXPECT_LT(songDuration(), length);
    selection.selectedNoteCount = 0;
    // A time selection of zero length marks the point where the paste goes in.
    selection.timeSelectionStart = selection.timeSelectionEnd = float(snapTimeToBlock(0.1));
    handleSongViewCode(CODE_PASTE);
    EXPECT_NEAR(songDuration(), length, 1e-9);
    EXPECT_EQ(pitches(), (std::vector<int>{61, 60, 62, 63, 64, 65}));
    EXPECT_EQ(lastMessageText(), "") << "no message for a paste that worked";
}

// With nothing selected, Paste arms itself instead of inserting, so no blocks are added and the
// tip is shown. Escape then acts in two steps: the tip first, then the armed paste.
TEST_F(SongViewCodeTest, PasteWithoutASelectionArmsAndEscapeDisarms) {
    selectNote(1);
    selectionChanged();
    handleSongViewCode(CODE_COPY);
    resetSelection();
    // The tip starts hidden, so the first Escape below meets the tip the paste showed.
    songViewInput.hintShown = false;
    uint32_t blocks = song.blockCount;
    handleSongViewCode(CODE_PASTE);
    EXPECT_EQ(songViewInput.pasteArmed, EDIT_RANGE_TIME);
    EXPECT_EQ(song.blockCount, blocks);
    EXPECT_EQ(frameState.lastTip, "Tip: To place notes without inserting, copy and paste in MIDI mode");
    handleSongViewCode(CODE_ESCAPE);
    EXPECT_FALSE(songViewInput.hintShown) << "the first Escape takes the tip away";
    EXPECT_EQ(songViewInput.pasteArmed, EDIT_RANGE_TIME);
    handleSongViewCode(CODE_ESCAPE);
    EXPECT_EQ(songViewInput.pasteArmed, 0);
}

// The cases run in order, each on the selection the previous one left. Ctrl on note 2 removes it
// but makes 2 the anchor. Shift then takes the run from 2 to the clicked note: {1, 2}, then {2, 3,
// 4, 5}. A click on no note empties the selection.
TEST_F(SongViewCodeTest, ClicksSelectAloneToggleWithCtrlAndTakeARunWithShift) {
    // A time selection that matches no note, so the first click shows it is replaced.
    selection.timeSelectionStart = 0.1f;
    selection.timeSelectionEnd = 0.3f;
    struct Case {
        int note;        // under the pointer; -1 none
        int modifiers;
        std::vector<int> selected;
    } cases[] = {
        {2, 0, {2}},
        {4, KEY_MODIFIER_CTRL, {2, 4}},
        {2, KEY_MODIFIER_CTRL, {4}},
        {1, KEY_MODIFIER_SHIFT, {1, 2}},   // from the anchor, the note Ctrl last touched
        {5, KEY_MODIFIER_SHIFT, {2, 3, 4, 5}},
        {-1, 0, {}},
    };
    for (const Case& c : cases) {
        selection.pointerNote = c.note;
        songViewClick(1.0, c.modifiers);
        EXPECT_EQ(selected(), c.selected) << "note " << c.note << " modifiers " << c.modifiers;
        // The time selection covers exactly the selected notes, or nothing.
        float start = c.selected.empty() ? NO_TIME_SELECTION : noteList.notes[c.selected.front()].waveStart;
        float end = c.selected.empty() ? NO_TIME_SELECTION : noteList.notes[c.selected.back()].waveEnd;
        EXPECT_EQ(selection.timeSelectionStart, start) << "note " << c.note;
        EXPECT_EQ(selection.timeSelectionEnd, end) << "note " << c.note;
    }
}

// The paste armed after Copy waits for a click. A click at -1.0 with no barline under the pointer
// adds nothing and keeps it armed. A click at the block near 2.9 s inserts the clipboard's blocks
// there and disarms it.
TEST_F(SongViewCodeTest, AnArmedPasteGoesWhereTheViewIsClickedAndUndoTakesItBack) {
    selectNote(1);
    selectionChanged();
    handleSongViewCode(CODE_COPY);
    resetSelection();
    uint32_t blocks = song.blockCount;
    handleSongViewCode(CODE_PASTE);
    ASSERT_EQ(songViewInput.pasteArmed, EDIT_RANGE_TIME);
    selection.pointerBarline = -1;
    songViewClick(-1.0, 0);
    EXPECT_EQ(song.blockCount, blocks) << "left of the notes nothing is pasted";
    songViewClick(snapTimeToBlock(2.9), 0);
    EXPECT_EQ(songViewInput.pasteArmed, 0);
    EXPECT_EQ(song.blockCount, blocks + timeClipboard.durationCount);
    EXPECT_NEAR(selection.timeSelectionStart, snapTimeToBlock(2.9), 1e-5) << "the pasted time is selected";
    handleSongViewCode(CODE_UNDO);
    // The block count is checked only after the undo snapshot copy has been waited for.
    waitForUndoSnapshotCopy();
    EXPECT_EQ(song.blockCount, blocks);
}

// Escape drops the tip and the selection, leaving a negative time selection start. The second part
// shows that it also resets the anchor note to -1.
TEST_F(SongViewCodeTest, EscapeClearsTheSelectionAndTheTip) {
    selectNote(2);
    selectionChanged();
    songViewInput.hintShown = true;
    handleSongViewCode(CODE_ESCAPE);
    EXPECT_FALSE(songViewInput.hintShown);
    EXPECT_EQ(selection.selectedNoteCount, 0);
    EXPECT_LT(selection.timeSelectionStart, 0.0f);
    selectNote(2);
    selection.anchorNote = 2;
    handleSongViewCode(CODE_ESCAPE);
    EXPECT_EQ(selection.selectedNoteCount, 0);
    EXPECT_EQ(selection.anchorNote, -1);
}

// The steps start with nothing selected. "Select next" goes past the highest selected note: after
// {1, 2, 0} it goes to 3. "Add previous" at note 0 changes nothing. "Select next" stays on note 5
// at the end.
TEST_F(SongViewCodeTest, TabShiftTabAndTheExtendKeysWalkTheNotes) {
    struct Step {
        int code;
        std::vector<int> selected;
    } steps[] = {
        {CODE_SELECT_NEXT, {0}},        {CODE_SELECT_NEXT, {1}},      {CODE_ADD_NEXT, {1, 2}},
        {CODE_ADD_PREVIOUS, {1, 2, 0}}, {CODE_ADD_PREVIOUS, {1, 2, 0}}, {CODE_SELECT_NEXT, {3}},
        {CODE_SELECT_PREVIOUS, {2}},    {CODE_SELECT_NEXT, {3}},      {CODE_SELECT_NEXT, {4}},
        {CODE_SELECT_NEXT, {5}},        {CODE_SELECT_NEXT, {5}},
    };
    for (const Step& step : steps) {
        handleSongViewCode(step.code);
        EXPECT_EQ(selected(), step.selected) << "after code " << step.code;
    }
    EXPECT_FLOAT_EQ(selection.timeSelectionStart, noteList.notes[5].waveStart) << "the time selection follows";
    // From an empty selection, "Select previous" picks the last note and "Add next" picks the
    // first.
    resetSelection();
    handleSongViewCode(CODE_SELECT_PREVIOUS);
    EXPECT_EQ(selected(), std::vector<int>{5});
    resetSelection();
    handleSongViewCode(CODE_ADD_NEXT);
    EXPECT_EQ(selected(), std::vector<int>{0});
}

// The barline at 1.0 s is the one counted by selectedBarlineCount. In MIDI mode, "Select all"
// leaves the time selection empty.
TEST_F(SongViewCodeTest, SelectAllTakesTheWholeSongInWaveModeOnly) {
    appendBarline(1.0f);
    handleSongViewCode(CODE_SELECT_ALL);
    EXPECT_EQ(selected(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(selection.selectedBarlineCount, 1);
    EXPECT_EQ(selection.timeSelectionStart, 0.0f);
    EXPECT_FLOAT_EQ(selection.timeSelectionEnd, float(songDuration()));
    displayModes.playbackMode = PLAYBACK_MODE_MIDI;
    handleSongViewCode(CODE_SELECT_ALL);
    EXPECT_LT(selection.timeSelectionStart, 0.0f);
}

// The opening flag is cleared before the checks. Six notes and an empty undo show that none of the
// four codes acted.
TEST_F(SongViewCodeTest, EditCodesDoNothingWhileAFileIsBeingOpened) {
    selectNote(0);
    audioActivity.opening = true;
    for (int code : {CODE_DELETE, CODE_CUT, CODE_PASTE, CODE_UNDO}) handleSongViewCode(code);
    audioActivity.opening = false;
    EXPECT_EQ(noteList.count, 6);
    EXPECT_EQ(canUndo(), 0);
}
