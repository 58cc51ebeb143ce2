// Time editing on a song opened through the program's own opening path: the samples of CS.fw
// after cuts and pastes equal a model made with plain array operations on the original
// samples, undo brings every working file back byte for byte, and notes and barlines follow
// cuts and pastes by the block-aligned lengths.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "audio/openingFixtures.h"
#include "audio/waveWorkingFile.h"
#include "playback/playbackFixtures.h"
#include "notes/selection.h"
#include "store/ftBlockStore.h"
#include "store/timeEditing.h"
#include "store/undo.h"

static const char* const SONG_FILES[] = {"CS.fw", "CS.ft", "CS.fi", "CS.ft+", "CS.fi+"};

// SetUp opens a four-second mono melody through the opening path and requires more than 300
// blocks, so every range used below, up to 3.0 s, lies inside the song. The time clipboard is
// reset on both SetUp and TearDown, so a range copied in one test never reaches another.
class TimeEditingTest : public OpeningTest {
protected:
    void SetUp() override {
        OpeningTest::SetUp();
        openAndWait(writeMono("melody.wav", melodyBytes(4.0)));
        ASSERT_GT(song.blockCount, 300u);
        resetTimeClipboard();
        // UI calls and messages from opening are cleared, so checks on the last UI call or on the
        // message count see only what the test itself causes.
        clearUiCalls();
    }
    void TearDown() override {
        resetTimeClipboard();
        OpeningTest::TearDown();
    }
    // Each working file is read into a map keyed by its name, so two whole-song states compare
    // with a single == and a mismatch in any one file fails the comparison.
    std::map<std::string, std::vector<uint8_t>> songFiles() {
        std::map<std::string, std::vector<uint8_t>> files;
        for (const char* name : SONG_FILES) files[name] = readFileBytes(shared(name));
        return files;
    }
    // The byte in the working samples where the block at `seconds` begins.
    static size_t byteAt(double seconds) { return size_t(sampleOfBlock(blockAtTime(seconds))) * 2; }
    // copyTimeToClipboard reads the clipboard kind, so the kind is set first; the call takes a
    // start and a duration rather than an end. A failed ASSERT here returns only from this helper,
    // but gtest still marks the test as failed.
    static void copyRange(int kind, double start, double end) {
        timeClipboard.kind = kind;
        ASSERT_EQ(copyTimeToClipboard(start, end - start), 1) << lastMessageText();
    }
};

// Each of the three edits is framed the way the program frames an edit: a snapshot before it and
// markUndoStale after it. The model vector is changed by erase and insert in step with each edit.
TEST_F(TimeEditingTest, CutsAndPastesMoveTheSamplesAsArrayOperationsAndUndoRestoresEveryFile) {
    std::map<std::string, std::vector<uint8_t>> original = songFiles();
    std::vector<double> durations = song.sampleBlockDurations;
    uint32_t blocks = song.blockCount;
    std::vector<uint8_t> model = workingSamples();

    takeUndoSnapshot();
    // The byte offsets are taken before the cut, on the song as it stands, because blockAtTime
    // gives the block-aligned edges of the range that removeTimeFromSong will take out.
    size_t from = byteAt(1.0), to = byteAt(1.5);
    ASSERT_EQ(removeTimeFromSong(1.0, 0.5), 1) << lastMessageText();
    // Both flags are marked so that the next snapshot copies the FT, wave and Hires files, and
    // undo can bring them back.
    markUndoStale(UNDO_FT_CHANGED | UNDO_WAVE_CHANGED);
    model.erase(model.begin() + long(from), model.begin() + long(to));
    ASSERT_EQ(workingSamples(), model);
    EXPECT_EQ(song.workingWaveBytes, model.size());

    // The copy is made from the song after the cut. The copied vector is read from the model at
    // the same block-aligned bytes, so it must equal what lands on the clipboard.
    copyRange(EDIT_RANGE_TIME, 0.5, 1.0);
    std::vector<uint8_t> copied(model.begin() + long(byteAt(0.5)), model.begin() + long(byteAt(1.0)));
    takeUndoSnapshot();
    size_t at = byteAt(2.0);
    // A paste length of zero inserts at 2.0 s and replaces nothing, so the model only inserts.
    ASSERT_EQ(pasteTimeFromClipboard(2.0, 0.0), 1) << lastMessageText();
    markUndoStale(UNDO_FT_CHANGED | UNDO_WAVE_CHANGED);
    model.insert(model.begin() + long(at), copied.begin(), copied.end());
    ASSERT_EQ(workingSamples(), model);

    takeUndoSnapshot();
    from = byteAt(0.25);
    to = byteAt(0.75);
    // A paste length of 0.5 replaces 0.25 to 0.75 s. The model therefore erases that span and
    // inserts the copy at its start.
    ASSERT_EQ(pasteTimeFromClipboard(0.25, 0.5), 1) << lastMessageText();
    markUndoStale(UNDO_FT_CHANGED | UNDO_WAVE_CHANGED);
    model.erase(model.begin() + long(from), model.begin() + long(to));
    model.insert(model.begin() + long(from), copied.begin(), copied.end());
    ASSERT_EQ(workingSamples(), model);
    // The four sequences stay in step: 512 samples, one FT and one Hires FT block per block.
    EXPECT_EQ(size_t(song.blockCount) * 1024, model.size());
    // CS.fi and CS.fi+ both begin with a 32-bit block count. CS.fi is then 8 bytes per block after
    // 4 header bytes; for example, 300 blocks gives 2404 bytes.
    EXPECT_EQ(getU32(readFileBytes(shared("CS.fi")), 0), song.blockCount);
    EXPECT_EQ(getU32(readFileBytes(shared("CS.fi+")), 0), song.blockCount);
    EXPECT_EQ(readFileBytes(shared("CS.fi")).size(), 4 + 8 * size_t(song.blockCount));

    // Three undos, one per snapshot, go back past all three edits. The wait lets the snapshot
    // copies finish before the files are read.
    for (int u = 0; u < 3; u++) ASSERT_EQ(undo(), 1);
    waitForUndoSnapshotCopy();
    EXPECT_TRUE(songFiles() == original);
    EXPECT_EQ(song.sampleBlockDurations, durations);
    EXPECT_EQ(song.blockCount, blocks);
}

// The cut spans 1.0 to 2.0 s. The note at 1.1 to 1.3 lies wholly inside it and is dropped; the
// note at 1.6 to 2.4 reaches past it and is trimmed; the note at 3.0 moves back by L. This leaves
// three notes.
TEST_F(TimeEditingTest, RemovingTimeDropsTheNotesInItAndMovesTheLaterOnesByTheCut) {
    useNotes({{0.5, 0.9}, {1.1, 1.3}, {1.6, 2.4}, {3.0, 3.5}});
    appendBarline(float(snapTimeToBlock(1.2)));
    appendBarline(float(snapTimeToBlock(2.8)));
    // The cut is block-aligned, so the expected shift L is the snapped length rather than a plain
    // 1.0 s.
    double t = snapTimeToBlock(1.0), L = snapTimeToBlock(2.0) - t;
    double d = song.sampleBlockDuration;
    // The last note is copied before the cut, so its shifted times can be checked against where it
    // started.
    Note last = noteList.notes[3];
    ASSERT_EQ(removeTimeFromSong(1.0, 1.0), 1);
    ASSERT_EQ(noteList.count, 3);
    // Even an untouched note is compared with the snapped 0.9, because the notes set up by
    // useNotes carry block-snapped times.
    EXPECT_EQ(noteList.notes[0].waveEnd, float(snapTimeToBlock(0.9))) << "before the cut";
    // A note reaching past the cut keeps what lies behind it, at least 2 blocks.
    EXPECT_FLOAT_EQ(noteList.notes[1].waveStart, float(t));
    EXPECT_NEAR(noteList.notes[1].waveEnd, snapTimeToBlock(2.4) - L, 1e-5);
    EXPECT_NEAR(noteList.notes[2].waveStart, last.waveStart - L, 1e-5);
    EXPECT_NEAR(noteList.notes[2].midiEnd, last.midiEnd - L, 1e-5);
    // The barline at 1.2 falls inside the cut and goes; the one at 2.8 moves back by L.
    ASSERT_EQ(barlineList.count, 1);
    EXPECT_NEAR(barlineList.times[0], snapTimeToBlock(2.8) - L, 1e-5);
    // Here the trimmed note keeps about 2.4 - 2.0 = 0.4 s, which is far above the two-block floor.
    EXPECT_GE(noteList.notes[1].waveEnd - noteList.notes[1].waveStart, 2 * d - 1e-6);
}

// The cut runs from 2 blocks after the note's start to 2 blocks before its end, with length 1.0 -
// 4d. That leaves 2 + 2 = 4 blocks of the note.
TEST_F(TimeEditingTest, ACutInsideANoteLeavesItAtLeastTwoBlocks) {
    useNotes({{1.0, 2.0}});
    double d = song.sampleBlockDuration;
    ASSERT_EQ(removeTimeFromSong(1.0 + 2 * d, 1.0 - 4 * d), 1);
    ASSERT_EQ(noteList.count, 1);
    EXPECT_NEAR(noteList.notes[0].waveEnd - noteList.notes[0].waveStart, 4 * d, 1e-5);
    // A cut from before the note to 2 blocks before its end: the last 2 blocks stay.
    useNotes({{1.0, 1.3}});
    // This cut starts at the snapped 0.9 s, before the note, and ends 2 blocks before the note's
    // snapped end. The note then begins at the cut and keeps 2d.
    double t = snapTimeToBlock(0.9);
    ASSERT_EQ(removeTimeFromSong(t, snapTimeToBlock(1.3) - 2 * d - t), 1);
    ASSERT_EQ(noteList.count, 1);
    EXPECT_NEAR(noteList.notes[0].waveEnd - noteList.notes[0].waveStart, 2 * d, 1e-5);
}

TEST_F(TimeEditingTest, DeletingTheWholeSongKeepsItsFirstBlock) {
    // One block stays, 512 samples of 2 bytes each, which gives the 1024 bytes checked below.
    // Every note lay in the removed time, so the note list empties.
    ASSERT_EQ(removeTimeFromSong(0.0, songDuration()), 1);
    EXPECT_EQ(song.blockCount, 1u);
    EXPECT_EQ(workingSamples().size(), 1024u);
    EXPECT_EQ(noteList.count, 0);
    EXPECT_EQ(uiCalls().back().call, UI_STATUS_TEXT);
    EXPECT_EQ(uiCalls().back().text, "") << "the status text goes when the cut is done";
}

TEST_F(TimeEditingTest, AWaveModeCopyPastedAtTwoSecondsMovesWhatFollowsByTheCopiedDuration) {
    // The first note is selected and copied in time mode, then pasted at 2.0 s. The song grows by
    // the block-aligned length P, and everything from 2.0 s onward moves by P.
    useNotes({{0.5, 0.9}, {1.5, 1.9}, {2.2, 2.6}});
    appendBarline(float(snapTimeToBlock(2.4)));
    selectNote(0);
    copyRange(EDIT_RANGE_TIME, 0.5, 0.9);
    double P = snapTimeToBlock(0.9) - snapTimeToBlock(0.5);
    double length = songDuration();
    Note later = noteList.notes[2];
    ASSERT_EQ(pasteTimeFromClipboard(2.0, 0.0), 1);
    EXPECT_NEAR(songDuration(), length + P, 1e-9);
    ASSERT_EQ(noteList.count, 4);
    // The pasted note takes index 2, between the notes at 1.5 and 2.2, because the list is kept in
    // time order.
    EXPECT_NEAR(noteList.notes[2].waveStart, snapTimeToBlock(2.0), 1e-5) << "the pasted note";
    EXPECT_NEAR(noteList.notes[3].waveStart, later.waveStart + P, 1e-5);
    EXPECT_NEAR(noteList.notes[3].waveEnd, later.waveEnd + P, 1e-5);
    EXPECT_NEAR(barlineList.times[0], snapTimeToBlock(2.4) + P, 1e-5);
    // After the paste the selection is the pasted note alone, and the time selection spans the
    // pasted range.
    EXPECT_EQ(std::pair(selection.selectedNoteCount, selection.selectedNotes[0]), std::pair(1, 2));
    EXPECT_NEAR(selection.timeSelectionStart, snapTimeToBlock(2.0), 1e-5);
    EXPECT_NEAR(selection.timeSelectionEnd - selection.timeSelectionStart, P, 1e-5);
}

TEST_F(TimeEditingTest, AMidiModePasteKeepsTheSongsLengthAndAudio) {
    // In notes mode the paste adds only the copied note, at 1.5 s. The block count and the sample
    // bytes stay as they were, and the later note does not move.
    useNotes({{0.5, 0.9}, {2.2, 2.6}});
    selectNote(0);
    copyRange(EDIT_RANGE_NOTES, 0.5, 0.9);
    std::vector<uint8_t> audio = workingSamples();
    uint32_t blocks = song.blockCount;
    ASSERT_EQ(pasteTimeFromClipboard(1.5, 0.0), 1);
    EXPECT_EQ(song.blockCount, blocks);
    EXPECT_EQ(workingSamples(), audio);
    ASSERT_EQ(noteList.count, 3);
    EXPECT_NEAR(noteList.notes[1].waveStart, snapTimeToBlock(1.5), 1e-5);
    EXPECT_NEAR(noteList.notes[2].waveStart, snapTimeToBlock(2.2), 1e-5) << "later notes stay";
}

// A long range copied first leaves nothing behind the short one; the system clipboard gets it as a wave file.
TEST_F(TimeEditingTest, CopyingALongAndThenAShortRangeLeavesTheShortOneAlsoOnTheSystemClipboard) {
    copyRange(EDIT_RANGE_TIME, 0.0, 3.0);
    copyRange(EDIT_RANGE_TIME, 1.0, 1.5);
    // count is the number of blocks between 1.0 and 1.5 s. Each clipboard file must be sized for
    // exactly that many blocks, so nothing from the earlier 3-second copy is left behind.
    uint32_t count = blockAtTime(1.5) - blockAtTime(1.0);
    EXPECT_EQ(timeClipboard.durationCount, count);
    // _CS.fw holds 4 header bytes plus 1024 bytes per block, and _CS.ft starts with the block
    // count. _CS.fi holds 4 bytes per block with no header.
    EXPECT_EQ(readFileBytes(shared("_CS.fw")).size(), 4 + size_t(count) * 1024);
    EXPECT_EQ(getU32(readFileBytes(shared("_CS.ft")), 0), count);
    EXPECT_EQ(readFileBytes(shared("_CS.fi")).size(), 4 * size_t(count));
    std::vector<uint8_t> all = workingSamples();
    std::vector<uint8_t> range(all.begin() + long(byteAt(1.0)), all.begin() + long(byteAt(1.5)));
    const std::vector<uint8_t>& wave = clipboardWave();
    ASSERT_EQ(wave.size(), WORKING_WAVE_HEADER_BYTES + range.size());
    // The tags, the RIFF size, the fact chunk's sample count and the data size.
    EXPECT_EQ(std::tuple(std::string(wave.begin(), wave.begin() + 4), getU32(wave, 4), std::string(wave.begin() + 8, wave.begin() + 12),
                         getU32(wave, WORKING_WAVE_FACT_OFFSET), getU32(wave, 52)),
              std::tuple("RIFF", wave.size() - 8, "WAVE", range.size() / 2, range.size()));
    // After the header, the clipboard wave holds the working samples of the range unchanged.
    EXPECT_TRUE(std::equal(range.begin(), range.end(), wave.begin() + WORKING_WAVE_HEADER_BYTES));
}

TEST_F(TimeEditingTest, PasteRefusesOnAnAlmostFullDriveAndWarnsOnALowOne) {
    copyRange(EDIT_RANGE_TIME, 1.0, 1.5);
    uint32_t blocks = song.blockCount;
    // 15 << 20 is 15,728,640 bytes free. At that level the paste returns 0 with the refusal text
    // and leaves the block count as it was.
    setFreeDiskSpaceOverride(15 << 20);
    EXPECT_EQ(pasteTimeFromClipboard(2.0, 0.0), 0);
    EXPECT_EQ(lastMessageText(),
              "Sorry - disk space is very low on the 'Torvellan Shared' drive so this operation cannot be performed. "
              "It is recommended that you choose a folder from recording preferences on a drive with more than 250Mb "
              "free space.");
    EXPECT_EQ(song.blockCount, blocks);
    // At 50 << 20 bytes the paste goes ahead but raises exactly one warning. rfind with position 0
    // checks that the warning starts with the given text.
    setFreeDiskSpaceOverride(50 << 20);
    clearUiCalls();
    EXPECT_EQ(pasteTimeFromClipboard(2.0, 0.0), 1);
    EXPECT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessageText().rfind("Disk space is low on the 'Torvellan Shared' drive", 0), 0u);
    EXPECT_GT(song.blockCount, blocks);
}

// Each case restores the intact files, damages one of them, runs one operation, and expects a 0
// result with that operation's exact message. It also expects that no CS.tw file is left.
TEST_F(TimeEditingTest, AFileThatCannotBeReadStopsEachWorkerWithItsMessage) {
    auto garbleWave = [&] { writeFileText(shared("CS.fw"), "no wave at all"); };
    // CS.fi and CS.fi+ are cut down to two bytes, too short even for their 32-bit block count.
    auto cutIndex = [&] { writeFileBytes(shared("CS.fi"), {1, 0}); };
    auto cutHiresIndex = [&] { writeFileBytes(shared("CS.fi+"), {1, 0}); };
    struct Case {
        const char* operation;   // remove, copy or paste
        std::function<void()> damage;
        const char* message;
    } cases[] = {
        {"remove", garbleWave, "There was a problem removing waves - removeTimeFromSong (1). Data may be corrupted."},
        {"remove", cutIndex, "There was a problem removing FT blocks - removeTimeFromSong (2). Data may be corrupted."},
        {"remove", cutHiresIndex,
         "There was a problem removing Hires FT blocks - removeTimeFromSong (3). Data may be corrupted."},
        {"copy", garbleWave, "There was a problem adding waves to the clipboard - copyTimeToClipboard (1)."},
        {"copy", cutHiresIndex, "There was a problem adding Hires FT blocks to the clipboard- copyTimeToClipboard (2)."},
        {"copy", cutIndex, "There was a problem adding FT blocks to the clipboard - copyTimeToClipboard (5)."},
        {"paste", cutIndex, "There was a problem pasting FT blocks from the clipboard - pasteTimeFromClipboard (1)."},
        {"paste", garbleWave, "There was a problem pasting waves from the clipboard - pasteTimeFromClipboard (2)."},
        {"paste", cutHiresIndex,
         "There was a problem pasting Hires FT blocks from the clipboard - pasteTimeFromClipboard (3)."},
    };
    std::map<std::string, std::vector<uint8_t>> sound = songFiles();
    for (const Case& c : cases) {
        // Every case starts from the files as they were after opening, so the damage from the
        // previous case cannot carry over.
        for (const auto& [name, bytes] : sound) writeFileBytes(shared(name), bytes);
        std::string op = c.operation;
        // A paste needs something on the clipboard, so the copy is made while the files are still
        // intact.
        if (op == "paste") copyRange(EDIT_RANGE_TIME, 1.0, 1.5);
        c.damage();
        // The kind is set for every case, so the remove and copy cases also run in time mode.
        timeClipboard.kind = EDIT_RANGE_TIME;
        int result = op == "remove" ? removeTimeFromSong(1.0, 0.5)
                     : op == "copy" ? copyTimeToClipboard(1.0, 0.5)
                                    : pasteTimeFromClipboard(2.0, 0.0);
        EXPECT_EQ(result, 0) << c.message;
        EXPECT_EQ(lastMessageText(), c.message);
        EXPECT_FALSE(fileExists(shared("CS.tw"))) << c.message;
    }
}
