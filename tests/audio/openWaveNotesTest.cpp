// The notes an opening recognises: the worker's chunk-by-chunk notes against the whole-song
// analysis of the same audio.
// Recognition runs after every two seconds of audio, whatever the clock says.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/wholeSongAnalysis.h"
#include "audio/openingFixtures.h"
#include "notes/noteList.h"
#include "platform/clock.h"
#include "store/ftBlockStore.h"
#include "store/hiresFTBlockStore.h"
#include "store/workingFiles.h"

namespace {

const double SAME_TIME = 1e-4;   // seconds: note times both analyses place on the same block

// The program's clock stands still: nothing the worker times takes any time.
class OpenWaveNotes : public OpeningTest {
protected:
    void SetUp() override {
        OpeningTest::SetUp();
        setManualClock(true);
    }
    void TearDown() override {
        setManualClock(false);
        resetNoteRecognition();
        OpeningTest::TearDown();
    }
    void openAndWait(const std::string& path) {
        OpeningTest::openAndWait(path);
        ASSERT_EQ(messageCount(), 0) << lastMessageText();
    }
};

std::vector<Note> songNotes() { return std::vector<Note>(noteList.notes, noteList.notes + noteList.count); }

bool sameNote(const Note& a, const Note& b) {
    return a.midiNote == b.midiNote && std::fabs(a.waveStart - b.waveStart) < SAME_TIME &&
           std::fabs(a.waveEnd - b.waveEnd) < SAME_TIME;
}

// Notes of one list that stand in the other with the same semitone and the same times.
int notesInBoth(const std::vector<Note>& a, const std::vector<Note>& b) {
    int same = 0;
    for (const Note& n : a)
        for (const Note& m : b)
            if (sameNote(n, m)) {
                same++;
                break;
            }
    return same;
}

// Both analyses cut the song into the same chunks and the same blocks; they differ only in
// when recognition follows the analysis: the worker after every two seconds of audio, whole-song analysis after
// every second of audio. A note still growing when recognition runs is dropped and rebuilt
// at the next run, so a note near such a point may end, or split, a few blocks differently;
// every other note is the same.
TEST_F(OpenWaveNotes, TheWorkersNotesAreTheWholeSongAnalysisNotes) {
    openAndWait(writeMono("melody.wav", melodyBytes(8.0)));
    std::vector<Note> chunked = songNotes();
    uint32_t blocks = song.blockCount;
    ASSERT_GE(chunked.size(), 16u) << "the melody has twenty notes";

    // The same CS.fw analysed as a whole: no blocks, no notes, the audio kept.
    uint32_t audioBytes = song.workingWaveBytes;
    SongWaveFormat format = song.waveFormat;
    closeFTStore();
    freeHiresBuffers();
    resetNoteList();
    resetNoteRecognition();
    song.sampleBlockDurations.clear();
    song.waveFormat = format;
    song.workingWaveBytes = audioBytes;
    ASSERT_EQ(analyseSong(), 1);
    std::vector<Note> whole = songNotes();
    EXPECT_EQ(song.blockCount, blocks);

    EXPECT_LE(std::abs(int(whole.size()) - int(chunked.size())), 2);
    int same = notesInBoth(whole, chunked);
    EXPECT_GE(same, int(whole.size()) * 9 / 10) << same << " of " << whole.size();
    // Where they differ, the note is there all the same: its semitone, starting within 0.03 s.
    for (const Note& n : whole) {
        bool near = false;
        for (const Note& m : chunked) near = near || (m.midiNote == n.midiNote && std::fabs(m.waveStart - n.waveStart) < 0.03);
        EXPECT_TRUE(near) << "note " << int(n.midiNote) << " at " << n.waveStart;
    }
}

}  // namespace
