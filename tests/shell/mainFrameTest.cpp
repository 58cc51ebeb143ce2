// The engine's side of the main frame: the close guards and their messages, the stored
// placement, the modes taken from the settings, and the song's window opening and closing.
#include <gtest/gtest.h>

#include <tuple>

#include "frameFixtures.h"

// Adds nothing to FrameTest beyond its reset of all frame state.
class CommandTableFrame : public FrameTest {};

// Recording is checked before opening: with both set, the message speaks of recording. Each
// refusal shows its own message, giving two in all.
TEST_F(CommandTableFrame, TheFrameClosesOnlyWhenNothingIsRecordedOrOpened) {
    EXPECT_EQ(frameMayClose(), 1);
    EXPECT_EQ(messageCount(), 0);
    audioActivity.opening = true;
    EXPECT_EQ(frameMayClose(), 0);
    EXPECT_EQ(lastMessageText(), "Sorry - this cannot be done whilst opening audio.");
    audioActivity.recording = true;
    EXPECT_EQ(frameMayClose(), 0);
    EXPECT_EQ(lastMessageText(), "Sorry - this cannot be done whilst recording audio.");
    EXPECT_EQ(messageCount(), 2);
    audioActivity = AudioActivity{};
    EXPECT_EQ(songWindowMayClose(), 1);
    audioActivity.recording = true;
    EXPECT_EQ(songWindowMayClose(), 0);
}

// Before anything is stored, reading returns 0. The stored record is eleven little-endian 4-byte
// fields, 44 bytes in all. The nine values given fill offsets 8 to 40 (show state, minimized x and
// y, maximized x and y, left, top, right, bottom), after the length and a flags field.
TEST_F(CommandTableFrame, APlacementIsStoredAsTheElevenFieldRecordAndReadBackAndWithoutOneTheFrameOpensMaximized) {
    WindowPlacement p{};
    EXPECT_EQ(readMainWindowPlacement(&p), 0);
    storeMainWindowPlacement(WindowPlacement{SHOW_NORMAL, -1, -1, -1, -1, 100, 50, 1124, 818});
    ASSERT_TRUE(globalSettings.hasMainWindowPosition);
    const uint8_t* b = globalSettings.mainWindowPosition;
    EXPECT_EQ(b[0], 44);                      // length
    EXPECT_EQ(b[8], 1);                       // show state
    EXPECT_EQ(b[12], 0xFF);                   // minimized x = -1
    // Only the two low bytes are read, which is enough for 100 and 818.
    EXPECT_EQ(b[28] | b[29] << 8, 100);       // left
    EXPECT_EQ(b[40] | b[41] << 8, 818);       // bottom
    ASSERT_EQ(readMainWindowPlacement(&p), 1);
    EXPECT_EQ(std::tuple(p.showState, p.left, p.top, p.right, p.bottom), std::tuple(SHOW_NORMAL, 100, 50, 1124, 818));
}

// Zero, minimized, out-of-range and negative states, and maximized itself, all read back as
// maximized; only SHOW_NORMAL survives a round trip.
TEST_F(CommandTableFrame, AShowStateOtherThanNormalOrMaximizedOpensMaximized) {
    for (int state : {0, SHOW_MINIMIZED, 7, -3, SHOW_MAXIMIZED}) {
        storeMainWindowPlacement(WindowPlacement{state, 0, 0, 0, 0, 10, 10, 500, 400});
        WindowPlacement p{};
        ASSERT_EQ(readMainWindowPlacement(&p), 1);
        EXPECT_EQ(p.showState, SHOW_MAXIMIZED) << state;
    }
}

// A layout with both bits set is kept as it is: 48. Out-of-range values fall back to Wave, Detail
// and Chromatic, and the playback and layout fallbacks are also written back into the settings.
TEST_F(CommandTableFrame, TheModesComeFromTheSettingsAndDamagedValuesTakeTheDefaults) {
    globalSettings.playbackMode = PLAYBACK_MODE_MIDI;
    globalSettings.noteMode = NOTE_MODE_NOTE;
    globalSettings.scaleMode = LAYOUT_DIATONIC | LAYOUT_CHROMATIC;
    applyDisplayModeSettings();
    EXPECT_EQ(std::tuple(displayModes.playbackMode, displayModes.noteMode, globalSettings.scaleMode),
              std::tuple(PLAYBACK_MODE_MIDI, NOTE_MODE_NOTE, 48));

    globalSettings.playbackMode = 3;
    globalSettings.noteMode = 0;
    globalSettings.scaleMode = 64;
    applyDisplayModeSettings();
    EXPECT_EQ(std::tuple(displayModes.playbackMode, displayModes.noteMode, globalSettings.playbackMode, globalSettings.scaleMode),
              std::tuple(PLAYBACK_MODE_WAVE, NOTE_MODE_DETAIL, PLAYBACK_MODE_WAVE, LAYOUT_CHROMATIC));
}

// Closing the window empties the song, the note list and the selection in one step.
TEST_F(CommandTableFrame, ClosingTheSongWindowClosesTheSong) {
    openSong(256, 3);
    selectNote(0);
    EXPECT_TRUE(frameState.songWindowOpen);
    songWindowClosed();
    EXPECT_EQ(std::tuple(frameState.songWindowOpen, song.blockCount, noteList.count, selection.selectedNoteCount),
              std::tuple(false, 0u, 0, 0));
}

namespace {
int shownWindows = 0;
std::string shownTip;
// Only the first and third window functions are given; the other two are left null.
const FrameWindowFunctions countingWindows = {
    [] { shownWindows++; }, nullptr, [](const std::string& tip) { shownTip = tip; }, nullptr};
}  // namespace

// When the program's functions are installed, showSongView calls them instead of marking
// songWindowOpen, and setLayout hands its tip to the tip function. The functions are removed right
// after use because they write file-scope counters.
TEST_F(CommandTableFrame, TheDesktopProgramsWindowFunctionsAreCalledWhenInstalled) {
    shownWindows = 0;
    shownTip.clear();
    setFrameWindowFunctions(&countingWindows);
    showSongView();
    setLayout(LAYOUT_DIATONIC);
    setFrameWindowFunctions(nullptr);
    EXPECT_EQ(shownWindows, 1);
    EXPECT_FALSE(frameState.songWindowOpen);   // the program reports its window itself
    EXPECT_EQ(shownTip, "Tip: Hold Q to temporarily toggle between Diatonic and Chromatic layouts");
}
