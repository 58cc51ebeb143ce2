// Closing a song: every working file goes, and nothing of the song stays in memory.
#include <gtest/gtest.h>

#include <tuple>

#include "notes/noteList.h"
#include "notes/selection.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "shell/closeSong.h"
#include "shell/paths.h"
#include "store/ftBlockStore.h"
#include "store/song.h"
#include "shell/settings.h"
#include "store/workingFiles.h"
#include "support/testSupport.h"

class SongClose : public SharedFolderTest {
protected:
    void clean() override { closeSong(); }
};

// The undo folder has to exist before its file is written, because writeFileText opens the file
// without creating any folders.
TEST_F(SongClose, DeletesEveryWorkingFileAndEmptiesTheUndoFolder) {
    makeFolder(sharedFilePath("CSUndo"));
    for (const char* name : WORKING_FILE_NAMES) writeFileText(sharedFilePath(name), "x");
    writeFileText(sharedFilePath("CSUndo/Undo1"), "x");
    // A close that deletes everything returns 1 and shows no message.
    EXPECT_EQ(closeSong(), 1);
    for (const char* name : WORKING_FILE_NAMES) EXPECT_FALSE(fileExists(sharedFilePath(name))) << name;
    EXPECT_FALSE(fileExists(sharedFilePath("CSUndo/Undo1")));
    EXPECT_EQ(messageCount(), 0);
}

TEST_F(SongClose, LeavesNoBlocksNotesInstrumentOrSelectionBehind) {
    // This gives the song 10 blocks of 1/128 second each, so there are blocks and durations for
    // closeSong to clear.
    setSongBlocks(10, 1.0 / 128);
    Note note{};
    note.waveEnd = note.midiEnd = 0.5f;
    ASSERT_EQ(appendNote(note), 1);
    ASSERT_EQ(selectNote(0), 1);
    selection.timeSelectionStart = 0.1f;
    selection.timeSelectionEnd = 0.2f;
    setFTBlockWindowCapacity(song.sampleBlockDuration);
    song.instrumentName = "Flute";

    closeSong();
    // After the song closes, the instrument name falls back to the default set in globalSettings.
    EXPECT_EQ(songInstrumentName(), globalSettings.defaultInstrument);
    EXPECT_EQ(song.blockCount, 0u);
    EXPECT_TRUE(song.sampleBlockDurations.empty());
    EXPECT_EQ(std::tuple(noteList.count, selection.selectedNoteCount, selection.timeSelectionStart, selection.timeSelectionEnd),
              std::tuple(0, 0, -1.0f, -1.0f));
    EXPECT_EQ(std::tuple(ftBlockWindow.firstBlock, ftBlockWindow.endBlock), std::tuple(0u, 0u));
}

TEST_F(SongClose, AFileThatCannotBeDeletedIsReported) {
    writeFileText(sharedFilePath("CS.ft"), "x");
    failFileCall(FILE_OP_DELETE, 1);
    EXPECT_EQ(closeSong(), 0);
    // The failures are cleared at once. TearDown runs clean(), and so closeSong, before it clears
    // injected failures, so a failure still armed then would meet that second close.
    clearFileFailures();
    EXPECT_EQ(lastMessageText(), "File could not be deleted");
}
