// The undo ring over a song whose working files hold plain marker texts: each edit changes
// the notes and, as it says, the FT files or the audio and Hires files; undo and redo must
// bring back exactly the notes, selections and file bytes of the state they name. The
// "Undo" and "FrDr" files are checked byte for byte and against damage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

#include "notes/noteFixtures.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "store/undo.h"
#include "store/undoFiles.h"
#include "support/testSupport.h"

// The FT files are rewritten by an FT change, and the audio and Hires files by a wave change;
// markUndoStale takes the matching flag for each group.
static const char* const FT_FILES[] = {"CS.ft", "CS.fi"};
static const char* const WAVE_FILES[] = {"CS.fw", "CS.ft+", "CS.fi+"};

class UndoRingTest : public SharedFolderTest {
protected:
    // Free space is overridden to 2^40 bytes, so snapshots pass the disk-space checks unless a
    // test lowers the figure. The song has 1000 blocks, and every working file starts as edit 0
    // wrote it.
    void SetUp() override {
        SharedFolderTest::SetUp();
        setFreeDiskSpaceOverride(int64_t(1) << 40);
        makeSongOfBlocks(1000);
        writeFiles(FT_FILES, "ft 0");
        writeFiles(WAVE_FILES, "wave 0");
    }
    // The undo ring, song, notes, selection and free-space override are all reset, so no state
    // leaks from one test into the next.
    void clean() override {
        clearUndo();
        resetSong();
        resetNoteList();
        resetSelection();
        setFreeDiskSpaceOverride(NO_FREE_SPACE_OVERRIDE);
    }
    template <size_t N>
    void writeFiles(const char* const (&names)[N], const std::string& text) {
        // Each file gets the text followed by its own name, for example "ft 3 CS.fi". A file
        // restored under the wrong name therefore fails the comparison.
        for (const char* name : names) writeFileText(shared(name), text + " " + name);
    }
    template <size_t N>
    std::string fileState(const char* const (&names)[N]) {
        // The file contents are joined in array order, each followed by "|", so the whole group
        // compares as one string.
        std::string state;
        for (const char* name : names) state += readFileText(shared(name)) + "|";
        return state;
    }
    // The FT files hold what edit ft wrote, the audio and Hires files what edit wave wrote.
    void expectFilesOf(int ft, int wave) {
        // For example, expectFilesOf(2, 1) expects "ft 2 CS.ft|ft 2 CS.fi|" and "wave 1 CS.fw|wave
        // 1 CS.ft+|wave 1 CS.fi+|".
        const std::string f = "ft " + std::to_string(ft), w = "wave " + std::to_string(wave);
        EXPECT_EQ(fileState(FT_FILES), f + " CS.ft|" + f + " CS.fi|");
        EXPECT_EQ(fileState(WAVE_FILES), w + " CS.fw|" + w + " CS.ft+|" + w + " CS.fi+|");
    }
    // Edit k: a snapshot, then note k appended, the files named in changes rewritten. Like
    // every user of the working files it waits for the snapshot's copies first.
    void edit(int k, int changes) {
        takeUndoSnapshot();
        waitForUndoSnapshotCopy();
        // Note k spans k * 0.1 to k * 0.1 + 0.05 s; for example, edit 3 adds 0.3 to 0.35. This way
        // the note count shows which edit a state belongs to.
        ASSERT_EQ(appendNote(noteSpanning(float(k) * 0.1f, float(k) * 0.1f + 0.05f)), 1);
        if (changes & UNDO_FT_CHANGED) writeFiles(FT_FILES, "ft " + std::to_string(k));
        if (changes & UNDO_WAVE_CHANGED) writeFiles(WAVE_FILES, "wave " + std::to_string(k));
        markUndoStale(changes);
    }
    // An undo or redo with nothing left returns 0 and beeps; this counts those beeps.
    static int beeps() {
        int n = 0;
        for (const UiCall& call : uiCalls()) n += call.call == UI_BEEP;
        return n;
    }
    // A level holds a copy of a file when undoFilePath(prefix, level) names an existing file.
    static bool levelHolds(const char* prefix, int level) { return fileExists(undoFilePath(prefix, level)); }
};

static const int ALL_FILES = UNDO_FT_CHANGED | UNDO_WAVE_CHANGED;

// Eighteen edits take eighteen snapshots, but only 16 undos succeed. They end at the state after
// edit 2: two notes, with both file groups as edit 2 wrote them.
TEST_F(UndoRingTest, EighteenEditsAllowSixteenUndosTheLastBringingBackTheSecondEdit) {
    for (int k = 1; k <= 18; k++) edit(k, ALL_FILES);
    for (int u = 1; u <= 16; u++) {
        ASSERT_EQ(undo(), 1) << "undo " << u;
        waitForUndoSnapshotCopy();
        EXPECT_EQ(noteList.count, 18 - u) << "undo " << u;
    }
    expectFilesOf(2, 2);
    EXPECT_EQ(canUndo(), 0);
    EXPECT_EQ(undo(), 0);
    // Only the seventeenth undo failed, so exactly one beep is heard.
    EXPECT_EQ(beeps(), 1);
    EXPECT_EQ(noteList.count, 2);
}

// Edit 2 changes only the FT files, so undoing it brings the FT files back to 1 while the wave
// files stay at 1. The selection is made after the last snapshot, and redo must bring it back
// exactly, including the order 1, 0.
TEST_F(UndoRingTest, RedoReturnsToTheLastStateWithItsSelectionsAndFiles) {
    edit(1, ALL_FILES);
    edit(2, UNDO_FT_CHANGED);
    selectNote(1);
    selectNote(0);
    selection.timeSelectionStart = 0.125f;
    selection.timeSelectionEnd = 0.25f;
    selection.anchorNote = 1;
    ASSERT_EQ(undo(), 1);
    EXPECT_EQ(noteList.count, 1);
    expectFilesOf(1, 1);
    EXPECT_EQ(canRedo(), 1);
    ASSERT_EQ(redo(), 1);
    waitForUndoSnapshotCopy();
    EXPECT_EQ(noteList.count, 2);
    const Selection& s = selection;
    EXPECT_EQ(std::tuple(s.selectedNoteCount, s.selectedNotes[0], s.selectedNotes[1], s.timeSelectionStart, s.timeSelectionEnd, s.anchorNote),
              std::tuple(2, 1, 0, 0.125f, 0.25f, 1));
    // After redo the FT files are those of edit 2, while the audio and Hires files stay at edit 1.
    expectFilesOf(2, 1);
    EXPECT_EQ(canRedo(), 0);
    EXPECT_EQ(redo(), 0);
    EXPECT_EQ(beeps(), 1);
}

TEST_F(UndoRingTest, ALevelCopiesOnlyTheFilesThatChangedSinceTheSnapshotBefore) {
    // Edit k's snapshot is level k - 1 and holds what edit k - 1 changed.
    edit(1, 0);                  // level 0: the first snapshot copies everything
    edit(2, UNDO_FT_CHANGED);    // level 1: nothing changed since level 0
    edit(3, 0);                  // level 2: the FT files changed (a pitch edit in MIDI mode)
    waitForUndoSnapshotCopy();
    // The first level copies every file, including the Undo and FrDr files.
    for (const char* prefix : {"Freq", "FrIn", "FrSd", "HrFq", "HrIn", "Undo", "FrDr"}) EXPECT_TRUE(levelHolds(prefix, 0));
    for (const char* prefix : {"Freq", "FrIn", "FrSd", "HrFq", "HrIn"}) EXPECT_FALSE(levelHolds(prefix, 1)) << prefix;
    // After an FT change, level 2 holds Freq and FrIn but neither FrSd nor HrFq.
    EXPECT_EQ((std::vector<bool>{levelHolds("Freq", 2), levelHolds("FrIn", 2), levelHolds("FrSd", 2), levelHolds("HrFq", 2)}),
              (std::vector<bool>{true, true, false, false}));
}

TEST_F(UndoRingTest, UndoTakesEachFileFromTheLatestLevelHoldingACopy) {
    edit(1, ALL_FILES);
    edit(2, 0);
    edit(3, 0);
    edit(4, UNDO_FT_CHANGED);   // levels 2 and 3 hold no copies; the FT files changed after level 3
    ASSERT_EQ(undo(), 1);
    waitForUndoSnapshotCopy();
    EXPECT_EQ(noteList.count, 3);
    expectFilesOf(1, 1);
    // Three more undos reach level 0: no notes, and the files as they were before edit 1.
    for (int k = 0; k < 3; k++) ASSERT_EQ(undo(), 1);
    waitForUndoSnapshotCopy();
    EXPECT_EQ(noteList.count, 0);
    expectFilesOf(0, 0);
}

// Edit 3 comes after an undo, so the state of edit 2 can no longer be redone. The next undo lands
// on edit 1's notes and files.
TEST_F(UndoRingTest, AnEditAfterUndoDropsTheLevelsThatCouldBeRedone) {
    edit(1, ALL_FILES);
    edit(2, ALL_FILES);
    ASSERT_EQ(undo(), 1);
    edit(3, UNDO_FT_CHANGED);
    EXPECT_EQ(canRedo(), 0);
    ASSERT_EQ(undo(), 1);
    waitForUndoSnapshotCopy();
    EXPECT_EQ(noteList.count, 1);
    expectFilesOf(1, 1);
}

TEST_F(UndoRingTest, DiskSpaceDecidesWhetherASnapshotIsTaken) {
    // At 50 MiB the snapshot is still taken, with the low-space warning.
    setFreeDiskSpaceOverride(50 << 20);
    edit(1, ALL_FILES);
    EXPECT_EQ(lastMessageText(),
              "Disk space is low on the 'Torvellan Shared' drive which could cause future editing and recording "
              "operations to fail. It is recommended that you choose a folder from recording preferences on a drive "
              "with more than 250Mb free space.");
    EXPECT_EQ(canUndo(), 1);
    clearUiCalls();
    // At 15 MiB the edit itself goes through, giving two notes, but no level can be undone. Even
    // edit 1's Undo0 file is gone, and no message is shown.
    setFreeDiskSpaceOverride(15 << 20);
    edit(2, ALL_FILES);
    EXPECT_EQ(noteList.count, 2);
    EXPECT_EQ(canUndo(), 0);
    EXPECT_EQ(undo(), 0);
    EXPECT_EQ(beeps(), 1);
    EXPECT_EQ(messageCount(), 0);
    EXPECT_FALSE(fileExists(undoFilePath("Undo", 0)));
}

TEST_F(UndoRingTest, ASnapshotShowsItsStatusTextAndClearsIt) {
    // The snapshot first shows "Updating undo buffer..." and then ends on an empty status text.
    edit(1, ALL_FILES);
    std::vector<std::string> texts;
    for (const UiCall& call : uiCalls())
        if (call.call == UI_STATUS_TEXT) texts.push_back(call.text);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.front(), "Updating undo buffer...");
    EXPECT_EQ(texts.back(), "");
}

TEST_F(UndoRingTest, ADamagedLevelRestoresNothingAndSaysSo) {
    edit(1, ALL_FILES);
    edit(2, ALL_FILES);
    // Level 1 is the snapshot taken by edit 2. Its song file is replaced with three bytes that end
    // inside the name.
    writeFileBytes(undoFilePath("Undo", 1), {'V', 0, 'o'});   // cut inside the name
    int level = undoState.currentLevel;
    EXPECT_EQ(undo(), 0);
    EXPECT_EQ(lastMessageText(), UNDO_LEVEL_DAMAGED_TEXT);
    EXPECT_EQ(noteList.count, 2);
    expectFilesOf(2, 2);
    // The failed undo restores no notes or files and leaves currentLevel where it was, so a second
    // undo meets the same damaged level and fails again.
    EXPECT_EQ(undoState.currentLevel, level);
    EXPECT_EQ(undo(), 0) << "the ring stays where it was";
}

// ---- the level files ----

class UndoFileTest : public SharedFolderTest {
protected:
    void SetUp() override {
        SharedFolderTest::SetUp();
        // undoFilePath names files inside CSUndo, so the folder is made before any level file is
        // written.
        makeSongOfBlocks(4);
        makeFolder(shared("CSUndo"));
    }
    void clean() override {
        resetSong();
        resetNoteList();
    }
    // An "Undo" file built field by field: name units, the signature, notes, barlines.
    static std::vector<uint8_t> undoBytes(const std::u16string& name, uint32_t noteCount,
                                          const std::vector<Note>& notes, uint32_t barlineCount,
                                          const std::vector<float>& barlines) {
        std::vector<uint8_t> b;
        for (char16_t u : name) putU16(b, u);
        putU16(b, 0);
        // The signature is always written as 3 beats, unit 8 and symbol 0, matching the song set
        // up in the first file test.
        putU32(b, 3);
        putU32(b, 8);
        putU32(b, 0);
        putU32(b, noteCount);
        for (const Note& n : notes) {
            // Each note is written as its raw in-memory bytes, sizeof Note per note.
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&n);
            b.insert(b.end(), p, p + sizeof n);
        }
        putU32(b, barlineCount);
        for (float t : barlines) putFloat(b, t);
        return b;
    }
};

TEST_F(UndoFileTest, TheSongFileHoldsNameSignatureNotesAndBarlinesInOrder) {
    // "Flöte" holds a character outside ASCII, so the test checks that the name goes out as UTF-16
    // units and reads back as the same string.
    song.instrumentName = "Flöte";
    song.timeSignatureBeats = 3;
    song.timeSignatureUnit = 8;
    song.timeSignatureSymbol = 0;
    Note a = noteSpanning(0.0f, 0.25f), b = noteSpanning(0.5f, 1.0f);
    b.volumeSum = 1234;
    appendNote(a);
    appendNote(b);
    appendBarline(0.75f);
    std::string path = undoFilePath("Undo", 7);
    EXPECT_EQ(path, shared("CSUndo/Undo7"));
    ASSERT_EQ(writeUndoSongFile(path), 1);
    EXPECT_EQ(readFileBytes(path), undoBytes(u"Flöte", 2, {a, b}, 1, {0.75f}));

    UndoSongFile read{};
    ASSERT_EQ(readUndoSongFile(path, &read), UNDO_FILE_READ);
    EXPECT_EQ(std::tuple(read.instrumentName, read.timeSignatureBeats, read.timeSignatureUnit), std::tuple("Flöte", 3u, 8u));
    ASSERT_EQ(read.notes.size(), 2u);
    // memcmp compares the whole note, including the volumeSum of 1234 set above.
    EXPECT_EQ(std::memcmp(&read.notes[1], &b, sizeof b), 0);
    EXPECT_EQ(read.barlines, std::vector<float>{0.75f});
}

TEST_F(UndoFileTest, AStoredNoteCountAboveTheListIsReadAsAFullList) {
    // Of the 20,000 stored notes only 16,384 are kept, indices 0 to 16383, so the marked note must
    // be the last one kept. The reader must skip the remaining 3616 notes to reach the barlines.
    std::vector<Note> notes(20000, noteSpanning(0.0f, 0.5f));
    notes[16383].volumeSum = 77;
    std::string path = undoFilePath("Undo", 0);
    writeFileBytes(path, undoBytes(u"Voice", 20000, notes, 1, {2.5f}));
    UndoSongFile read{};
    ASSERT_EQ(readUndoSongFile(path, &read), UNDO_FILE_READ);
    ASSERT_EQ(read.notes.size(), 16384u);
    EXPECT_EQ(read.notes.back().volumeSum, 77u);
    EXPECT_EQ(read.barlines, std::vector<float>{2.5f}) << "the barlines after the notes beyond the list";
}

TEST_F(UndoFileTest, DamagedSongFilesAreRefusedWhole) {
    std::vector<Note> two(2, noteSpanning(0.0f, 0.5f));
    // In this layout, "Voice" takes 5 UTF-16 units plus a terminator, 12 bytes, and the signature
    // another 12. So 16 bytes stops inside the signature, and dropping the last 8 bytes removes
    // the barline count and its one float.
    std::vector<uint8_t> sound = undoBytes(u"Voice", 2, two, 1, {1.0f});
    Note notANumber = noteSpanning(0.0f, 0.5f);
    notANumber.waveEnd = std::nanf("");
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"a name without its end", {'V', 0, 'o', 0}},
        {"cut in the signature", std::vector<uint8_t>(sound.begin(), sound.begin() + 16)},
        {"cut inside the notes", std::vector<uint8_t>(sound.begin(), sound.end() - 80)},
        {"no barline count", std::vector<uint8_t>(sound.begin(), sound.end() - 8)},
        {"one byte too many", [&] { auto b = sound; b.push_back(0); return b; }()},
        {"more notes counted than held", undoBytes(u"Voice", 3, two, 1, {1.0f})},
        {"a hostile note count", undoBytes(u"Voice", 0xFFFFFFFF, two, 1, {1.0f})},
        {"a hostile barline count", undoBytes(u"Voice", 2, two, 0x40000000, {1.0f})},
        {"a time that is no number", undoBytes(u"Voice", 1, {notANumber}, 0, {})},
        {"a name longer than any", undoBytes(std::u16string(UNDO_INSTRUMENT_NAME_UNITS + 1, u'x'), 0, {}, 0, {})},
    };
    std::string path = undoFilePath("Undo", 3);
    for (const Case& c : cases) {
        writeFileBytes(path, c.bytes);
        UndoSongFile read{};
        read.instrumentName = "untouched";
        EXPECT_EQ(readUndoSongFile(path, &read), UNDO_FILE_DAMAGED) << c.what;
        // A refused file leaves the output untouched, so a damaged level changes nothing.
        EXPECT_EQ(read.instrumentName, "untouched") << c.what;
    }
    writeFileBytes(path, sound);
    UndoSongFile read{};
    EXPECT_EQ(readUndoSongFile(path, &read), UNDO_FILE_READ);
    // A file that does not exist gives MISSING rather than DAMAGED.
    EXPECT_EQ(readUndoSongFile(undoFilePath("Undo", 4), &read), UNDO_FILE_MISSING);
}

TEST_F(UndoFileTest, DurationsRoundTripAndDamagedOnesAreRefused) {
    // Block 2 is given a different duration, so the round trip also checks that the order of the
    // durations is kept.
    song.sampleBlockDurations[2] = 0.5;
    std::string path = undoFilePath("FrDr", 5);
    ASSERT_EQ(writeUndoDurationsFile(path), 1);
    std::vector<uint8_t> bytes = readFileBytes(path);
    // The file is a 32-bit count followed by one 8-byte double per block.
    ASSERT_EQ(bytes.size(), 4 + 8 * song.sampleBlockDurations.size());
    EXPECT_EQ(getU32(bytes, 0), song.sampleBlockDurations.size());
    std::vector<double> read;
    ASSERT_EQ(readUndoDurationsFile(path, &read), UNDO_FILE_READ);
    EXPECT_EQ(read, song.sampleBlockDurations);

    std::vector<uint8_t> negative = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0xBF};   // -1.0
    for (const std::vector<uint8_t>& damaged :
         {std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), std::vector<uint8_t>{2, 0, 0, 0}, negative}) {
        writeFileBytes(path, damaged);
        EXPECT_EQ(readUndoDurationsFile(path, &read), UNDO_FILE_DAMAGED);
    }
}
