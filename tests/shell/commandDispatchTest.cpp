// The command dispatch: the modal filter, the guards each command repeats, the plain report
// of an operation this build does not have, and the mode commands with their tips.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "frameFixtures.h"
#include "shell/commandTable.h"

namespace {

// Each recording lambda appends here, and the tests compare the whole sequence, so both order and
// count matter: note commands add their command id, edit commands add their song view code, record
// adds CMD_RECORD and a pause adds -1.
std::vector<int> operationCalls;   // what the stand-in operations were called with
// Written only by the playSong lambda, so after a refused Play/Stop these keep the values SetUp
// gave them.
double playStart, playEnd;
int playPreview;

class CommandTableDispatch : public FrameTest {
protected:
    // These globals live at namespace scope and would otherwise carry over from one test into the
    // next. playPreview starts at -1 because a real call passes 0, so -1 shows that playSong was
    // never reached.
    void SetUp() override {
        FrameTest::SetUp();
        operationCalls.clear();
        playStart = playEnd = 0;
        playPreview = -1;
    }
    // resetFrameTestState replaces commandOperations with a default CommandOperations, so a test
    // that skips this call sees every operation as absent and gets the "not available" message.
    void installStandIns() {
        // Returns 1 so that the dispatcher sees the note command succeed.
        commandOperations.runNoteCommand = [](int command) {
            operationCalls.push_back(command);
            return 1;
        };
        // Receives the entry's song view code, not the menu id: Cut arrives as 600.
        commandOperations.handleSongViewCode = [](int code) {
            operationCalls.push_back(code);
            return 0;
        };
        commandOperations.toggleRecording = [] {
            operationCalls.push_back(CMD_RECORD);
            return 1;
        };
        commandOperations.playSong = [](double start, double end, int preview) {
            playStart = start;
            playEnd = end;
            playPreview = preview;
        };
        // Recorded as -1 so that pauses can be counted among the command ids in one vector.
        commandOperations.pausePlayback = [] { operationCalls.push_back(-1); };
    }
};

}  // namespace

// While modal, only the eight window, help, close and exit ids are passed on as COMMAND_FOR_FRAME.
// Every other id is filtered before any operation runs, so no call is recorded and the playback
// mode and zoom stay unchanged.
TEST_F(CommandTableDispatch, WhileModalOnlyTheWindowAndHelpCommandsCloseAndExitPass) {
    openSong(256, 3);
    selectNote(0);
    installStandIns();
    setFrameModal(true);
    for (int id : {CMD_ABOUT, CMD_HELP, CMD_RECORDING_TIPS, CMD_CASCADE, CMD_TILE_HORIZONTALLY, CMD_TILE_VERTICALLY,
                   CMD_CLOSE, CMD_EXIT})
        EXPECT_EQ(dispatchCommand(id), COMMAND_FOR_FRAME) << id;
    for (int id : {CMD_OPEN, CMD_SAVE, CMD_CLOSE_ALL, CMD_QUANTIZE, CMD_CUT, CMD_MIDI_MODE, CMD_ZOOM_IN, CMD_RECORD})
        EXPECT_EQ(dispatchCommand(id), COMMAND_FILTERED) << id;
    EXPECT_TRUE(operationCalls.empty());
    EXPECT_EQ(displayModes.playbackMode, PLAYBACK_MODE_WAVE);
    EXPECT_EQ(zoomState.zoomFactor, ZOOM_DEFAULT);

    setFrameModal(true);
    setFrameModal(false);
    EXPECT_EQ(dispatchCommand(CMD_QUANTIZE), COMMAND_FILTERED);
    setFrameModal(false);
    EXPECT_EQ(dispatchCommand(CMD_QUANTIZE), COMMAND_DONE);
    EXPECT_EQ(operationCalls, std::vector<int>({CMD_QUANTIZE}));
}

// No operations are installed, yet the result is still COMMAND_DONE, with an information message
// built from the command's name. For example, "&Ritenuto (hold back)\tCtrl+R" loses the mnemonic
// and the key but keeps the parentheses.
TEST_F(CommandTableDispatch, ANoteCommandWithoutItsOperationSaysSoPlainly) {
    openSong(256, 3);
    selectNote(1);
    EXPECT_EQ(dispatchCommand(CMD_QUANTIZE), COMMAND_DONE);
    EXPECT_EQ(lastMessageText(), "Quantize is not available in this version of Torvellan Melodrift.");
    EXPECT_EQ(uiCalls().back().kind, MESSAGE_INFORMATION);
    dispatchCommand(CMD_RITENUTO);
    EXPECT_EQ(lastMessageText(), "Ritenuto (hold back) is not available in this version of Torvellan Melodrift.");
}

// Each call below breaks exactly one enabling rule. The dispatcher applies the same rules as the
// menu, so a key that reaches a greyed command is dropped with no call and no message.
TEST_F(CommandTableDispatch, AGreyedCommandArrivingByKeyDoesNothing) {
    openSong(256, 3);
    installStandIns();
    dispatchCommand(CMD_QUANTIZE);            // nothing selected
    displayModes.noteMode = NOTE_MODE_NOTE;
    selectNote(0);
    dispatchCommand(CMD_FLATTEN);             // Detail mode only
    dispatchCommand(CMD_ADD_VIBRATO);
    displayModes.playbackMode = PLAYBACK_MODE_MIDI;
    dispatchCommand(CMD_RITENUTO);            // Wave mode only
    // Opening audio makes the state busy, which greys both Quantize and Strip Ends even though a
    // note is selected.
    audioActivity.opening = true;
    dispatchCommand(CMD_QUANTIZE);
    dispatchCommand(CMD_STRIP_ENDS);
    EXPECT_TRUE(operationCalls.empty());
    EXPECT_EQ(messageCount(), 0);

    // MIDI mode is still in force here, so the set-to volume item passes along with Quantize.
    audioActivity.opening = false;
    dispatchCommand(CMD_QUANTIZE);
    dispatchCommand(CMD_VOLUME_25);
    EXPECT_EQ(operationCalls, std::vector<int>({CMD_QUANTIZE, CMD_VOLUME_25}));
}

// With no song window, Select All is dropped before the song view is asked.
TEST_F(CommandTableDispatch, EditCommandsGoToTheSongViewWithTheirCodes) {
    installStandIns();
    dispatchCommand(CMD_SELECT_ALL);          // no song window
    EXPECT_TRUE(operationCalls.empty());
    openSong(256, 3);
    selectNote(2);
    // Paste and Undo are dropped as greyed, so five codes come out for seven commands, in dispatch
    // order.
    for (int id : {CMD_CUT, CMD_COPY, CMD_DELETE, CMD_SELECT_ALL, CMD_DESELECT_ALL, CMD_PASTE, CMD_UNDO})
        dispatchCommand(id);
    // Paste and Undo are grey: nothing on the clipboard, no undo step.
    EXPECT_EQ(operationCalls, std::vector<int>({600, 579, 127, 577, 27}));
    // A missing song view handler is reported exactly like a missing note operation.
    commandOperations.handleSongViewCode = nullptr;
    dispatchCommand(CMD_CUT);
    EXPECT_EQ(lastMessageText(), "Cut is not available in this version of Torvellan Melodrift.");
}

// The opening check comes before the check for an installed operation. The first refusal therefore
// speaks of opening, and only after that does the missing operation show up as "not available".
TEST_F(CommandTableDispatch, RecordIsRefusedWhileOpeningAndOtherwiseStartsOrStops) {
    audioActivity.opening = true;
    dispatchCommand(CMD_RECORD);
    EXPECT_EQ(lastMessageText(), "Sorry - this cannot be done whilst opening audio.");
    audioActivity.opening = false;
    dispatchCommand(CMD_RECORD);
    EXPECT_EQ(lastMessageText(), "Record Audio is not available in this version of Torvellan Melodrift.");
    installStandIns();
    // Clears the two earlier messages so that messageCount below counts only what follows.
    clearUiCalls();
    // Record toggles: the same operation is called when recording is off (start) and when it is on
    // (stop).
    dispatchCommand(CMD_RECORD);
    audioActivity.recording = true;
    dispatchCommand(CMD_RECORD);
    EXPECT_EQ(operationCalls, std::vector<int>({CMD_RECORD, CMD_RECORD}));
    EXPECT_EQ(messageCount(), 0);
}

// With no song, and again while recording, playSong is not called and playPreview stays -1.
// Otherwise the song plays with start and end both -1 and preview 0, which the test name calls the
// default range.
TEST_F(CommandTableDispatch, PlayStopPlaysTheDefaultRangeOfAnOpenQuietSong) {
    installStandIns();
    dispatchCommand(CMD_PLAY_STOP);
    EXPECT_EQ(playPreview, -1);
    openSong(256, 2);
    audioActivity.recording = true;
    dispatchCommand(CMD_PLAY_STOP);
    EXPECT_EQ(playPreview, -1);
    audioActivity.recording = false;
    dispatchCommand(CMD_PLAY_STOP);
    EXPECT_EQ(std::tuple(playStart, playEnd, playPreview), std::tuple(-1.0, -1.0, 0));
    // Removing playSong turns the command into the plain "not available" report.
    commandOperations.playSong = nullptr;
    dispatchCommand(CMD_PLAY_STOP);
    EXPECT_EQ(lastMessageText(), "Play/Stop is not available in this version of Torvellan Melodrift.");
}

// A mode command sets both the live display mode and the stored setting, and records the tip it
// showed in frameState.lastTip.
TEST_F(CommandTableDispatch, ModeCommandsSetTheModeAndItsSettingAndShowTheirTip) {
    installStandIns();
    dispatchCommand(CMD_MIDI_MODE);
    EXPECT_EQ(std::tuple(displayModes.playbackMode, globalSettings.playbackMode, frameState.lastTip),
              std::tuple(PLAYBACK_MODE_MIDI, PLAYBACK_MODE_MIDI,
                         "Tip: Hold E to temporarily toggle between MIDI and Wave editing/playback"));
    dispatchCommand(CMD_NOTE_MODE);
    EXPECT_EQ(std::tuple(displayModes.noteMode, globalSettings.noteMode, frameState.lastTip),
              std::tuple(NOTE_MODE_NOTE, NOTE_MODE_NOTE,
                         "Tip: Hold W to temporarily toggle between Note and Detail editing/playback"));
    dispatchCommand(CMD_DIATONIC);
    EXPECT_EQ(std::tuple(globalSettings.scaleMode, frameState.lastTip),
              std::tuple(LAYOUT_DIATONIC, "Tip: Hold Q to temporarily toggle between Diatonic and Chromatic layouts"));
    // Playback pauses for a change of mode only, not for choosing the mode in force.
    dispatchCommand(CMD_NOTE_MODE);
    // Five mode commands leave only two pauses. The repeated Note command chooses the mode already
    // in force, so it adds none.
    dispatchCommand(CMD_CHROMATIC);
    EXPECT_EQ(operationCalls, std::vector<int>({-1, -1}));
    EXPECT_EQ(messageCount(), 0);
}

// The scanning ids count as handled and show nothing, while 12345, which is not in the table, gets
// the same COMMAND_FILTERED as a modal refusal.
TEST_F(CommandTableDispatch, TheScanningKeysDoNothingAndUnknownIdsAreNotCommands) {
    openSong(256, 1);
    for (int id : {CMD_SCANNING_CTRL_P, CMD_SCANNING_CTRL_G, CMD_SCANNING_CTRL_D, CMD_SCANNING_SHIFT_T,
                   CMD_SCANNING_CTRL_H, CMD_SCANNING_CTRL_N})
        EXPECT_EQ(dispatchCommand(id), COMMAND_DONE) << id;
    EXPECT_EQ(messageCount(), 0);
    EXPECT_EQ(dispatchCommand(12345), COMMAND_FILTERED);
}

TEST_F(CommandTableDispatch, ARecordingOverASongOfNotesOnlyStartsASongOfItsOwn) {
    // Static, so that the captureless lambda assigned to toggleRecording can write it.
    static int notesAtStart;
    openSong(256, 3);
    commandOperations.toggleRecording = [] {
        notesAtStart = noteList.count;
        return 1;
    };
    // A notes-only song is emptied before recording starts: toggleRecording sees 0 notes and the
    // song ends up with 0 blocks.
    song.notesOnly = true;
    EXPECT_EQ(dispatchCommand(CMD_RECORD), COMMAND_DONE);
    EXPECT_EQ(notesAtStart, 0);
    EXPECT_EQ(song.blockCount, 0u);
    // A song with a recording is recorded onto.
    openSong(256, 3);
    EXPECT_EQ(dispatchCommand(CMD_RECORD), COMMAND_DONE);
    // This song was freshly opened and not marked notes-only, so the recording starts with its
    // three notes still in place.
    EXPECT_EQ(notesAtStart, 3);
}
