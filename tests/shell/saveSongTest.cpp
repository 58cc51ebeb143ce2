// Save and Save As without their dialog: the output type, the remembered names, writing the
// whole song or only the selected range, saving again without a dialog, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <tuple>

#include "audio/waveWorkingFile.h"
#include "frameFixtures.h"
#include "platform/files.h"
#include "playback/playbackFixtures.h"
#include "playback/midiOutput.h"
#include "shell/paths.h"
#include "support/testSupport.h"

namespace {

// A namespace-level global shared by every test here, so SetUp clears it. The installed writer
// appends one entry per call.
std::vector<std::string> midiWrites;   // "path detail range" for each stand-in MIDI write

// Every test gets a song whose whole audio is 8192 data bytes: 0.5 s at 8192 Hz is 4096 frames of
// 2 bytes each, and each of the 64 blocks holds 64 frames.
class CommandTableSave : public FrameTest {
protected:
    // A song of 0.5 s at 8192 Hz, 16-bit, in 64 blocks of 1/128 s (times and frames are exact
    // in binary), with its audio in CS.fw.
    void SetUp() override {
        FrameTest::SetUp();
        midiWrites.clear();
        std::vector<int16_t> ramp(4096);
        for (int n = 0; n < 4096; n++) ramp[size_t(n)] = int16_t(n);
        storeSongAudio(8192, 64, ramp);
        showSongView();
        // Clears the calls made while showing the view, so the message counts in each test start
        // at zero.
        clearUiCalls();
    }
    void TearDown() override {
        // Deletes the song's working file from the shared folder so it does not outlive the test.
        fileDelete(sharedFilePath("CS.fw"));
        FrameTest::TearDown();
    }
    void installMidiWriter() {
        // Always returns 1, so every MIDI write through this recorder counts as written.
        commandOperations.writeNotesMidiFile = [](const std::string& path, int detail, int onlySelectedRange) {
            midiWrites.push_back(path + " " + std::to_string(detail) + " " + std::to_string(onlySelectedRange));
            return 1;
        };
    }
    // The whole song gives 8192 here; a selection of 0.25 s gives 4096.
    int64_t dataBytesOf(const std::string& path) { return fileSize(path) - WAVE_SEGMENT_HEADER_BYTES; }

    // Receives every output file the tests write.
    TempFolder folder;
};

}  // namespace

// Only a short extension is removed. In "take 1.wav" and "take.ab" the dot is at most four
// characters from the end and is cut off; in "take.mpeg" it is five, so the name is kept whole.
// All three outputs get the same remembered name, and nothing counts as saved yet.
TEST_F(CommandTableSave, ANewSongIsNamedAfterItsFileWithoutTheExtension) {
    setSongNamesFromFile("/songs/take 1.wav");
    const SongNames& n = songNames;
    EXPECT_EQ(std::tuple(n.remembered[OUTPUT_WAVE], n.remembered[OUTPUT_MIDI], n.remembered[OUTPUT_DETAIL_MIDI], n.lastSaved[OUTPUT_WAVE]),
              std::tuple("/songs/take 1", "/songs/take 1", "/songs/take 1", ""));
    setSongNamesFromFile("/songs/v1.2/take.mpeg");   // the dot is five characters from the end
    EXPECT_EQ(songNames.remembered[OUTPUT_WAVE], "/songs/v1.2/take.mpeg");
    setSongNamesFromFile("/songs/take.ab");
    EXPECT_EQ(songNames.remembered[OUTPUT_WAVE], "/songs/take");
}

TEST_F(CommandTableSave, TheDialogOffersTheOutputsFilterAndProposesItsName) {
    const std::tuple<int, int, int> modes[] = {{NOTE_MODE_NOTE, PLAYBACK_MODE_WAVE, OUTPUT_WAVE},
                                               {NOTE_MODE_NOTE, PLAYBACK_MODE_MIDI, OUTPUT_MIDI},
                                               {NOTE_MODE_DETAIL, PLAYBACK_MODE_MIDI, OUTPUT_DETAIL_MIDI},
                                               {NOTE_MODE_DETAIL, PLAYBACK_MODE_WAVE, OUTPUT_WAVE}};
    // Wave playback always gives wave output. MIDI playback gives detail MIDI in detail note mode
    // and plain MIDI otherwise.
    for (auto [noteMode, playbackMode, output] : modes) {
        displayModes.noteMode = noteMode;
        displayModes.playbackMode = playbackMode;
        EXPECT_EQ(currentOutputType(), output) << noteMode << " " << playbackMode;
    }
    setSongNamesFromFile("/songs/take.wav");
    // The dialog proposes the current output's remembered name and opens in the saved directory.
    globalSettings.saveDirectory = "/exports";
    SaveDialogSetup wave = saveDialogSetup();
    EXPECT_EQ(std::tuple(wave.filterName, wave.pattern, wave.proposedName, wave.directory),
              std::tuple("Wave audio files", "*.wav", "/songs/take", "/exports"));
    // noteMode is still DETAIL from the last loop case, so MIDI playback now selects the detail
    // MIDI name.
    displayModes.playbackMode = PLAYBACK_MODE_MIDI;
    songNames.remembered[OUTPUT_DETAIL_MIDI] = "/songs/take detail";
    SaveDialogSetup midi = saveDialogSetup();
    EXPECT_EQ(std::tuple(midi.filterName, midi.pattern, midi.proposedName), std::tuple("MIDI files", "*.mid", "/songs/take detail"));
}

// A remembered name from opening a file is not enough for Save. Only a write through
// writeSongOutput sets lastSaved, and closing the song clears both names.
TEST_F(CommandTableSave, SaveAsWritesTheWholeSongAndSaveThenRewritesTheSameFileWithoutADialogUntilTheSongCloses) {
    EXPECT_EQ(saveSong(), SAVE_NEEDS_DIALOG) << "no name saved before";
    setSongNamesFromFile("/songs/take.wav");
    EXPECT_EQ(saveSong(), SAVE_NEEDS_DIALOG);
    std::string out = folder.file("take.wav");
    ASSERT_EQ(writeSongOutput(out, false), 1);
    EXPECT_EQ(std::tuple(dataBytesOf(out), songNames.remembered[OUTPUT_WAVE], songNames.lastSaved[OUTPUT_WAVE]), std::tuple(8192, out, out));
    // Deleting the output proves that the next Save writes it again, to the same path and without
    // a dialog.
    ASSERT_EQ(fileDelete(out), 0);
    EXPECT_EQ(saveSong(), SAVE_WRITTEN);
    EXPECT_EQ(std::tuple(dataBytesOf(out), messageCount()), std::tuple(8192, 0));
    songWindowClosed();   // closing the song forgets its names
    EXPECT_EQ(std::pair(songNames.remembered[OUTPUT_WAVE], songNames.lastSaved[OUTPUT_WAVE]), std::pair(std::string(), std::string()));
    EXPECT_EQ(saveSong(), SAVE_NEEDS_DIALOG);
}

TEST_F(CommandTableSave, OnlyTheSelectedRangeIsWrittenWhenTheBoxIsCheckedAndTheRangeLongEnough) {
    // Traced cases: 0.25 to 0.5 s is 2048 frames, or 4096 bytes, and 1/256 s is 32 frames, or 64
    // bytes. 1/512 s is only 16 frames, which is too short, so all 8192 bytes are written, as they
    // are when the box is unchecked or there is no selection.
    std::string out = folder.file("part.wav");
    // Half a block (1/256 s, 32 frames) is long enough; less is not, and the whole song is written.
    struct Case {
        float start, end;
        bool onlySelected;
        int64_t dataBytes;
    } cases[] = {{0.25f, 0.5f, true, 4096},
                 {0.25f, 0.5f, false, 8192},
                 {0.25f, 0.25f + 1.0f / 256, true, 64},
                 {0.25f, 0.25f + 1.0f / 512, true, 8192},
                 {NO_TIME_SELECTION, 0.5f, true, 8192}};
    for (const Case& c : cases) {
        selection.timeSelectionStart = c.start;
        selection.timeSelectionEnd = c.end;
        ASSERT_EQ(writeSongOutput(out, c.onlySelected), 1);
        EXPECT_EQ(dataBytesOf(out), c.dataBytes) << c.start << " " << c.end << " " << c.onlySelected;
    }
}

TEST_F(CommandTableSave, NothingIsWrittenWhileRecordingOrOpeningAndTheUserIsTold) {
    std::string out = folder.file("busy.wav");
    audioActivity.opening = true;
    EXPECT_EQ(writeSongOutput(out, false), 0);
    EXPECT_EQ(lastMessageText(), "Sorry - this cannot be done whilst opening audio.");
    // With both flags set, the recording message is the one shown. Neither refusal writes a file
    // or remembers a name.
    audioActivity.recording = true;
    EXPECT_EQ(saveAllowed(), 0);
    EXPECT_EQ(lastMessageText(), "Sorry - this cannot be done whilst recording audio.");
    EXPECT_FALSE(fileExists(out));
    EXPECT_EQ(songNames.lastSaved[OUTPUT_WAVE], "");
}

TEST_F(CommandTableSave, MidiOutputGoesToTheMidiWriterAndIsReportedWhenThereIsNone) {
    // Without a MIDI writer, both the check and the write refuse, and no name is remembered.
    displayModes.playbackMode = PLAYBACK_MODE_MIDI;
    std::string out = folder.file("take.mid");
    EXPECT_EQ(saveAllowed(), 0);
    EXPECT_EQ(lastMessageText(), "Saving MIDI files is not available in this version of Torvellan Melodrift.");
    EXPECT_EQ(writeSongOutput(out, false), 0);
    EXPECT_EQ(songNames.lastSaved[OUTPUT_DETAIL_MIDI], "");

    // The first write records detail 1, so the fixture starts in detail note mode and saves the
    // detail MIDI name. Plain MIDI then has no saved name and needs the dialog, while detail mode
    // saves again, and the range flag reaches the writer as the last field.
    installMidiWriter();
    ASSERT_EQ(writeSongOutput(out, false), 1);
    displayModes.noteMode = NOTE_MODE_NOTE;
    EXPECT_EQ(saveSong(), SAVE_NEEDS_DIALOG);   // the plain MIDI name is a name of its own
    displayModes.noteMode = NOTE_MODE_DETAIL;
    EXPECT_EQ(saveSong(), SAVE_WRITTEN);
    ASSERT_EQ(writeSongOutput(out, true), 1);
    EXPECT_EQ(midiWrites, std::vector<std::string>({out + " 1 0", out + " 1 0", out + " 1 1"}));
    // The program's own MIDI writer.
    commandOperations.writeNotesMidiFile = saveMidiFile;
    // saveMidiFile writes a standard MIDI file, whose 14-byte header chunk begins with MThd.
    ASSERT_EQ(writeSongOutput(out, false), 1);
    std::vector<uint8_t> bytes = readFileBytes(out);
    ASSERT_GE(bytes.size(), 14u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "MThd");
}
