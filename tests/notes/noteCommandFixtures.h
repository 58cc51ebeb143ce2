#pragma once
// A song for the Notes command suites: 10 s of blocks of 1/128 s whose FT blocks lie in CS.ft
// and CS.fi of a fresh shared folder, each with one detected frequency (amplitude 40) and
// three orig partials at 1, 2 and 3 times it, and a stand-in for resynthesis that records
// what it is handed and answers as told.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/analysisGeometry.h"
#include "notes/editBackup.h"
#include "notes/noteEditFrame.h"
#include "notes/noteFixtures.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "playback/resynthesis.h"
#include "shell/settings.h"
#include "store/ftBlockStore.h"
#include "store/ftBlockStoreFixtures.h"
#include "store/undo.h"

// One hand-over to the stand-in, with the saved durations it saw.
struct ResynthesisCall {
    Note note;
    int pitchChanged;
    double volumeFactor;
    double endTime;
    size_t savedDurations;
    uint32_t savedFirstBlock;
};
inline std::vector<ResynthesisCall> resynthesisCalls;
inline int resynthesisAnswer = 1;

inline int fakeResynthesis(Note note, int pitchChanged, double volumeFactor, double endTime) {
    resynthesisCalls.push_back({note, pitchChanged, volumeFactor, endTime, durationBackup.durations.size(),
                                durationBackup.firstBlock});
    return resynthesisAnswer;
}

// The test's pitch step (two pitch bins a semitone): an entry's frequencyWidth is f x this.
constexpr double TEST_PITCH_STEP = 0.0125429;

class NoteCommandTest : public SharedFolderTest {
protected:
    static constexpr uint32_t BLOCKS = 1280;
    void SetUp() override {
        SharedFolderTest::SetUp();
        clearUndo();
        clearUiCalls();
        setFreeDiskSpaceOverride(int64_t(1) << 40);
        makeSongOfBlocks(BLOCKS);
        savedGeometry = analysisGeometry;
        analysisGeometry.pitchStep = TEST_PITCH_STEP;
        setFTBlockWindowCapacity(D);
        std::vector<TestBlock> blocks;
        for (uint32_t b = 0; b < BLOCKS; b++) blocks.push_back(pitchedBlock(blockFrequency(b)));
        storeModel(blocks);
        // A Wave-mode command's undo step copies CS.fw on the undo writer's thread: the file is
        // there, so that no error box from that thread lands among the command's own calls.
        writeFileBytes(shared("CS.fw"), {});
        resynthesisCalls.clear();
        resynthesisAnswer = 1;
        noteEditHooks.adjustFrequencies = fakeResynthesis;
    }
    void TearDown() override {
        noteEditHooks.adjustFrequencies = CSPhaseVocoder_AdjustFrequencies;
        clearUndo();
        closeFTFile(0);
        freeFTBlockWindow();
        resetEditBackup();
        analysisGeometry = savedGeometry;
        generalSettings = GeneralSettings{};
        resetNoteList();
        resetSelection();
        resetDisplayModes();
        resetSong();
        setFreeDiskSpaceOverride(NO_FREE_SPACE_OVERRIDE);
        SharedFolderTest::TearDown();
    }
    // A sung line around 452 Hz, a few cents up and down from block to block.
    static float blockFrequency(uint32_t b) { return float(452.0 * std::exp2((int(b % 7) - 3) / 600.0)); }
    static TestBlock pitchedBlock(float f) {
        TestBlock block = makeBlock(0, 1, 3, 1);
        for (int k = 0; k < 3; k++)
            block.orig.entries[k] = FrequencyEntry{f * (k + 1), float(f * (k + 1) * TEST_PITCH_STEP), 90, 90, 20, 0};
        block.detected.entries[0] = FrequencyEntry{f, 0.3f, 40, 40, 20, 0};
        return block;
    }
    // A note on blocks [first, end) with pitch and the blocks' level 40 as its volumeSum.
    static int addNoteOnBlocks(uint32_t first, uint32_t end, float pitch = 452.0f) {
        Note note = noteSpanning(float(first * D), float(end * D));
        note.pitch = pitch;
        note.midiNote = 69;
        note.volumeSum = 40 * (end - first);
        EXPECT_EQ(appendNote(note), 1);
        return noteList.count - 1;
    }
    static void selectOnly(std::initializer_list<int> notes) {
        selection.selectedNoteCount = 0;
        for (int i : notes) selectNote(i);
    }
    // Block b as CS.ft holds it now.
    static TestBlock storedBlock(uint32_t b) {
        EXPECT_EQ(openFTFile(FT_READ), 1);
        int ok = 0;
        seekToFTBlock(ftFiles.ftFile, ftFiles.ftIndexFile, b, 0, 0, &ok);
        TestBlock block{};
        EXPECT_GT(readFTBlock(ftFiles.ftFile, b, &block.data, &block.orig, &block.detected), 0u);
        closeFTFile(0);
        return block;
    }
    static float storedFrequency(uint32_t b) { return storedBlock(b).detected.entries[0].frequency; }
    AnalysisGeometry savedGeometry;
};
