// Playback on the null device with the clock stopped: where Play starts and ends, the
// toggle, the end notice, the playback files, the failures and their messages, the pause
// for a mode change and the resume at the next repaint, the note preview and the cursor.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "../shell/frameFixtures.h"
#include "platform/files.h"
#include "shell/commandTable.h"
#include "platform/media.h"
#include "playback/midiOutput.h"
#include "playback/playback.h"
#include "playback/playbackState.h"
#include "playback/pointerInfo.h"
#include "playback/songViewGeometry.h"
#include "notes/songViewInput.h"
#include "notes/songViewKeys.h"
#include "playbackFixtures.h"

namespace {

int redraws = 0;
// Only the second function is given; it counts its calls in redraws so the tests can see repaints.
const FrameWindowFunctions countingWindows = {nullptr, [] { redraws++; }, nullptr, nullptr};

// A 2-second song at 8192 Hz in 256 blocks of 1/128 s whose sample n is n - 8192, with
// eight notes of 0.25 s one after another.
class Playback : public FrameTest {
protected:
    // Installs playSong and pausePlayback into commandOperations so that dispatchCommand reaches
    // them, and stops the clock so time moves only through advanceManualClock. Sample n holds n -
    // 8192, so any played sample shows where it came from. 16384 samples at 64 frames per block
    // give 256 blocks of 1/128 s, which is 2 s.
    void SetUp() override {
        FrameTest::SetUp();
        resetPlaybackState();
        resetNullMedia();
        resetPointerInfo();
        commandOperations.playSong = playSong;
        commandOperations.pausePlayback = pausePlayback;
        setManualClock(true);
        for (int n = 0; n < 16384; n++) samples.push_back(int16_t(n - 8192));
        storeSongAudio(8192, 64, samples);
        openSong(256, 8);
        resetSongViewGeometry();
        layoutSongView(LABEL_COLUMN_WIDTH + 1000, 630);   // the whole song in sight: no scrolling
        // Zeroed after setup so that only the test's own repaints count.
        redraws = 0;
        setFrameWindowFunctions(&countingWindows);
        clearUiCalls();
    }
    void TearDown() override {
        // Stops playback before deleting CS.fw and resetting the null media.
        stopPlayback();
        setFrameWindowFunctions(nullptr);
        fileDelete(sharedFilePath("CS.fw"));
        resetNullMedia();
        resetPlaybackState();
        FrameTest::TearDown();
    }
    static std::string playbackFile() { return sharedFilePath(PLAYBACK_WAVE_FILE); }
    static std::string midiFile() { return sharedFilePath(MIDI_PLAYBACK_FILE); }
    // Lets the clock run ms milliseconds in 10 ms steps, serving the main loop at each.
    static void run(int ms) {
        // For example, run(490) makes 49 turns of the main loop.
        for (int t = 0; t < ms; t += 10) {
            advanceManualClock(10);
            serveMainLoopOnce();
        }
    }
    std::vector<int16_t> samples;
};

}  // namespace

TEST_F(Playback, PlayStartsAtTheSelectionsStartAndRunsToTheSongsEnd) {
    struct Case {
        const char* what;
        float selectionStart, selectionEnd;   // the time selection; -1 none
        std::vector<int> selectedNotes;
        int start;                            // hundredths of a second
    };
    const Case cases[] = {
        {"nothing selected: from the beginning", -1, -1, {}, 0},
        {"a time selection: from its start, not to its end", 0.5f, 0.75f, {}, 50},
        {"notes selected: the earliest one's start", -1, -1, {5, 3, 6}, 75},
        {"the time selection wins over the notes", 1.5f, 1.75f, {2}, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetSelection();
        selection.timeSelectionStart = c.selectionStart;
        selection.timeSelectionEnd = c.selectionEnd;
        for (int i : c.selectedNotes) selectNote(i);
        // Negative start and end let playSong pick them; the last argument 0 means this is not a
        // preview.
        playSong(-1.0, -1.0, 0);
        ASSERT_EQ(isPlaying(), 1);
        // Times are in hundredths of a second, so 200 is the song's 2 s end.
        EXPECT_EQ(std::tuple(playbackState.startCopy, playbackState.cursor, playbackState.end, std::string(playButtonLabel()), appTimers.count),
                  std::tuple(c.start, c.start, 200, "Stop", 1));
        // The playback file starts at sample start × 8192 / 100; for start 75 that is sample 6144.
        std::vector<int16_t> expected(samples.begin() + c.start * 8192 / 100, samples.end());
        EXPECT_EQ(segmentSamples(playbackFile()), expected);
        stopPlayback();
        EXPECT_EQ(messageCount(), 0);
    }
}

TEST_F(Playback, PlayAgainStopsDeletesThePlaybackFileAndGivesThePlayLabelBack) {
    dispatchCommand(CMD_PLAY_STOP);
    ASSERT_TRUE(fileExists(playbackFile()));
    dispatchCommand(CMD_PLAY_STOP);
    EXPECT_EQ(std::tuple(isPlaying(), fileExists(playbackFile()), std::string(playButtonLabel()), appTimers.count, openNullMediaDevices()),
              std::tuple(0, false, "Play", 0, 0));
    EXPECT_GT(redraws, 0);
}

TEST_F(Playback, AnEndBeyondTheSongIsCutToItsDuration) {
    // An end of 60 s is cut to 2 s, which leaves 1.5 s × 8192 = 12288 samples from 0.5 s. An end
    // of 1.0 s leaves 4096 samples.
    for (auto [end, hundredths, samples] : {std::tuple(60.0, 200, 12288u), {1.0, 100, 4096u}}) {
        playSong(0.5, end, 0);
        EXPECT_EQ(std::tuple(playbackState.end, segmentSamples(playbackFile()).size()), std::tuple(hundredths, size_t(samples))) << end;
        stopPlayback();
    }
}

TEST_F(Playback, TheDevicesEndNoticeStopsPlaybackAndAStaleNoticeIsIgnored) {
    // Starting at 1.5 s leaves 0.5 s to play.
    playSong(1.5, -1.0, 0);
    int device = playbackState.waveDevice;
    handleMediaNotification(device + 100);   // another device's
    EXPECT_EQ(isPlaying(), 1);
    // After 490 ms the end has not yet come; the next 20 ms pass it.
    run(490);
    EXPECT_EQ(isPlaying(), 1);
    run(20);
    EXPECT_EQ(std::tuple(isPlaying(), fileExists(playbackFile()), pointerInfo.kind), std::tuple(0, false, POINTER_KIND_POINTER));
    handleMediaNotification(device);   // a notice after the stop changes nothing
    EXPECT_EQ(isPlaying(), 0);
}

TEST_F(Playback, FailuresShowTheirTextExceptDuringAPreview) {
    struct Case {
        const char* what;
        int mode;
        bool failOpen;
        int preview;
        std::string message;   // "" for none
    };
    const std::string noServer = mediaErrorString(MEDIA_ERROR_NO_SERVER);
    const Case cases[] = {
        {"wave open", PLAYBACK_MODE_WAVE, true, 0, noServer},
        {"wave play", PLAYBACK_MODE_WAVE, false, 0, noServer},
        {"wave open, preview", PLAYBACK_MODE_WAVE, true, 1, ""},
        {"MIDI open", PLAYBACK_MODE_MIDI, true, 0,
         "Could not play MIDI because the Sequencer device did not open\n\n" + noServer},
        {"MIDI play", PLAYBACK_MODE_MIDI, false, 0,
         "Could not play MIDI.\n\nThis may be because the default MIDI device is in use by another application, or "
         "because the MIDI device is not set up properly or missing."},
        {"MIDI play, preview", PLAYBACK_MODE_MIDI, false, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearUiCalls();
        displayModes.playbackMode = c.mode;
        // Only the next open or the next play fails, so the Play at the end of the loop can
        // succeed.
        if (c.failOpen) failNextNullMediaOpen(MEDIA_ERROR_NO_SERVER);
        else failNextNullMediaPlay(MEDIA_ERROR_NO_SERVER);
        // The last argument is the preview flag: with it set, a failure shows no message.
        playSong(0.25, 0.5, c.preview);
        EXPECT_EQ(lastMessageText(), c.message);
        if (!c.message.empty()) {
            EXPECT_EQ(uiCalls().back().kind, MESSAGE_ERROR);
        }
        // Nothing stays open or behind, and the next Play plays at once.
        EXPECT_EQ(std::tuple(isPlaying(), openNullMediaDevices(), fileExists(playbackFile()), fileExists(midiFile())),
                  std::tuple(0, 0, false, false));
        playSong(0.25, 0.5, 0);
        EXPECT_EQ(isPlaying(), 1);
        stopPlayback();
    }
}

TEST_F(Playback, APlaybackFileThatCannotBeWrittenIsReportedByTheOpen) {
    // Without CS.fw there is nothing to write the playback file from, and the open reports this as
    // a file error.
    fileDelete(sharedFilePath("CS.fw"));
    playSong(-1.0, -1.0, 0);
    EXPECT_EQ(std::tuple(isPlaying(), lastMessageText()), std::tuple(0, std::string(mediaErrorString(MEDIA_ERROR_FILE))));
}

TEST_F(Playback, MidiModePlaysTheNotesFileAndASongWithoutNotesDoesNotPlay) {
    displayModes.playbackMode = PLAYBACK_MODE_MIDI;
    playSong(-1.0, -1.0, 0);
    ASSERT_EQ(isPlaying(), 1);
    EXPECT_NE(playbackState.midiDevice, -1);
    // MIDI mode sets the routing mark and writes only the notes file, not a wave file.
    EXPECT_EQ(std::tuple(playbackState.routingMark, fileExists(midiFile()), fileExists(playbackFile())),
              std::tuple(PLAYBACK_ROUTING_MARK, true, false));
    run(2010);   // the eight notes end at 2 s; the end notice stops playback
    EXPECT_EQ(std::tuple(isPlaying(), fileExists(midiFile())), std::tuple(0, false));

    // With no notes, Play neither starts, writes a file, nor shows a message.
    resetNoteList();
    playSong(-1.0, -1.0, 0);
    EXPECT_EQ(std::tuple(isPlaying(), fileExists(midiFile()), messageCount()), std::tuple(0, false, 0));
}

TEST_F(Playback, NothingPlaysWhileRecordingOrOpening) {
    // Each flag alone must block both Play and the note preview.
    for (bool recording : {true, false}) {
        audioActivity.recording = recording;
        audioActivity.opening = !recording;
        playSong(-1.0, -1.0, 0);
        selection.pointerNote = 1;
        previewNote(1);
        EXPECT_EQ(isPlaying(), 0);
    }
}

TEST_F(Playback, AModeChangePausesAndTheNextRepaintResumesFromTheCursorInTheNewMode) {
    playSong(-1.0, -1.0, 0);
    run(500);
    int cursor = playbackState.cursor;
    // About 0.5 s in; the cursor moves in steps, so it may trail the clock.
    EXPECT_GE(cursor, 47);
    setNoteMode(NOTE_MODE_NOTE);
    // The mode change stops playback and keeps the cursor as the place to resume from.
    EXPECT_EQ(std::tuple(isPlaying(), playbackState.resumePosition), std::tuple(0, cursor));
    // Stands in for the next repaint, which resumes and clears resumePosition.
    resumePlayback();
    EXPECT_NE(playbackState.waveDevice, -1);
    EXPECT_NEAR(playbackState.startCopy, cursor, 1);   // hundredths to seconds and back may lose one
    EXPECT_EQ(playbackState.resumePosition, -1);

    // Changing the playback mode pauses again, so this resume reopens playback on the MIDI device
    // instead of the wave device.
    setPlaybackMode(PLAYBACK_MODE_MIDI);
    resumePlayback();
    EXPECT_EQ(playbackState.waveDevice, -1);
    EXPECT_NE(playbackState.midiDevice, -1);
    // Two conversions between hundredths and seconds may each lose one hundredth.
    EXPECT_NEAR(playbackState.startCopy, cursor, 2);
    resumePlayback();   // nothing more to resume
    EXPECT_NE(playbackState.midiDevice, -1);
}

TEST_F(Playback, APreviewIsNotPausedButEveryEditingCommandStopsIt) {
    selectNote(2);
    selection.pointerNote = 2;
    previewNote(-1);
    ASSERT_EQ(isPlaying(), 1);
    // Note 2 spans 0.5 s to 0.75 s.
    EXPECT_EQ(std::tuple(playbackState.preview, playbackState.startCopy, playbackState.end), std::tuple(1, 50, 75));
    setNoteMode(NOTE_MODE_NOTE);
    EXPECT_EQ(std::tuple(isPlaying(), playbackState.resumePosition), std::tuple(1, -1));
    // An editing command stops the preview; stopPreview then returns 0 because there is nothing
    // left to stop.
    dispatchCommand(CMD_QUANTIZE);
    EXPECT_EQ(isPlaying(), 0);
    EXPECT_EQ(stopPreview(), 0);

    playSong(-1.0, -1.0, 0);   // normal playback is not a preview
    // stopPreview leaves normal playback running.
    EXPECT_EQ(stopPreview(), 0);
    EXPECT_EQ(isPlaying(), 1);
}

TEST_F(Playback, APreviewPlaysOnlyTheNoteUnderThePointer) {
    selection.pointerNote = 4;
    // The pointer is on note 4, so asking for note 3 is refused.
    previewNote(3);   // not the pointer's note
    EXPECT_EQ(isPlaying(), 0);
    selectNote(3);
    selectNote(4);
    // With two notes selected, -1 names no single note; 8 is past the last of the eight notes.
    for (int note : {-1, 8}) {   // two notes selected; no such note
        previewNote(note);
        EXPECT_EQ(isPlaying(), 0) << note;
    }

    displayModes.playbackMode = PLAYBACK_MODE_MIDI;
    playSong(-1.0, -1.0, 0);
    previewNote(4);   // stops the MIDI playback and plays the note
    // Note 4 starts at 1.0 s.
    EXPECT_EQ(std::tuple(isPlaying(), playbackState.preview, playbackState.startCopy), std::tuple(1, 1, 100));
}

TEST_F(Playback, ClosingTheSongStopsPlaybackAndRemovesItsFile) {
    playSong(-1.0, -1.0, 0);
    songWindowClosed();
    EXPECT_EQ(std::tuple(isPlaying(), fileExists(playbackFile())), std::tuple(0, false));
}

TEST_F(Playback, TheCursorFollowsTheDevicesClockInStepsAndShowsPlayback) {
    playSong(1.0, -1.0, 0);
    redraws = 0;
    std::vector<int> cursors;
    for (int t = 0; t < 150; t += 10) {
        advanceManualClock(10);
        serveMainLoopOnce();
        cursors.push_back(playbackState.cursor);
    }
    // Starting at 1.0 s, the cursor moves in steps of three hundredths, each held for two or three
    // 10 ms turns, and reaches 1.15 s after 150 ms.
    EXPECT_EQ(cursors, (std::vector<int>{100, 100, 103, 103, 103, 106, 106, 106, 109, 109, 109, 112, 112, 112, 115}));

    // Five repaints, one for each change of the cursor; the pointer shows the cursor's time and
    // the end of playback.
    EXPECT_EQ(std::tuple(redraws, pointerInfo.kind, pointerInfo.firstTime, pointerInfo.secondTime),
              std::tuple(5, POINTER_KIND_PLAYBACK, "0:01.15", "0:02.00"));
}

TEST_F(Playback, TheViewScrollsToKeepTheCursorInSight) {
    // 20 s of blocks on the time axis: the scroll depends only on the axis, not the audio.
    song.sampleBlockDurations.assign(128 * 20, 1.0 / 128);
    song.blockCount = 128 * 20;   // 20 s, longer than the audio: the scroll only needs the time axis
    layoutSongView(LABEL_COLUMN_WIDTH + 128, 630);   // 128 px/s: one second in sight
    // 3.5 s lies beyond the one second in sight at 128 px/s, so the view has to scroll.
    playSong(3.5, 10.0, 0);
    run(20);
    EXPECT_GT(songViewGeometry.scrollX, 0);
    int x = timeToX(playbackState.cursor / 100.0);
    // The cursor's x must fall within the 128 px plot.
    EXPECT_TRUE(x >= songViewGeometry.plotLeft && x <= songViewGeometry.plotLeft + 128) << x;
}

// Escape stops a playback first and keeps the selection; the next Escape clears it.
TEST_F(Playback, EscapeStopsPlaybackBeforeItClearsTheSelection) {
    selectNote(2);
    playSong(-1.0, -1.0, 0);
    ASSERT_EQ(isPlaying(), 1);
    // The first Escape only stops playback; the selected note stays.
    handleSongViewCode(CODE_ESCAPE);
    EXPECT_EQ(std::tuple(isPlaying(), selection.selectedNoteCount), std::tuple(0, 1));
    handleSongViewCode(CODE_ESCAPE);
    EXPECT_EQ(selection.selectedNoteCount, 0);
}
