// The pointer info: the time and frequency formats, which kind word the pointer gets over a
// selection, a note, a barline or empty space and while the program is busy, the recording
// load text and the tuning indicator's segments.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "analysis/recognitionOptions.h"
#include "audio/audioActivity.h"
#include "notes/displayModes.h"
#include "notes/noteList.h"
#include "notes/selection.h"
#include "playback/playbackState.h"
#include "playback/pointerInfo.h"
#include "playback/songViewGeometry.h"
#include "shell/settings.h"
#include "shell/zoom.h"
#include "store/song.h"
#include "support/testSupport.h"

// Each test starts from freshly reset globals, so state left by an earlier test cannot change the
// kind or the texts shown.
class PointerInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetRecognitionOptions();
        globalSettings = GlobalSettings{};
        resetZoom();
        resetPlaybackState();
        resetSongViewGeometry();
        resetNoteList();
        resetSelection();
        resetDisplayModes();
        resetPointerInfo();
        audioActivity = AudioActivity{};
        resetSong();
        // 1280 blocks of 1/128 s make a 10-second song, which is where the 0:10.00 in the busy and
        // playback cases comes from.
        setSongBlocks(128 * 10, 1.0 / 128);
        layoutSongView(LABEL_COLUMN_WIDTH + 1000, 630);   // chromatic, H = 600, 128 px/s
        // The note is appended first, so it has index 0, which is what selection.pointerNote = 0
        // refers to later. Its bounds of 0.25 s and 0.5 s reappear as 0:00.25 and 0:00.50.
        Note note{};
        note.midiNote = 60;
        note.pitch = 261.63f;
        note.midiStart = note.waveStart = 0.25f;
        note.midiEnd = note.waveEnd = 0.5f;
        appendNote(note);
    }
    void TearDown() override {
        resetNoteList();
        resetSelection();
        resetSong();
        resetDisplayModes();
        audioActivity = AudioActivity{};
        resetPlaybackState();
    }
    // Converts a song time to its pixel column under the layout from SetUp, so the tests can name
    // times instead of pixels.
    static int xOf(double t) { return timeToX(t); }
};

// The texts the strip shows: kind, the two times, pitch name and frequency.
struct InfoTexts {
    std::string kind, firstTime, secondTime, pitchName, frequencyText;
};

// The five fields are compared as one tuple, so a failure prints every field at once.
void expectInfo(const InfoTexts& expected) {
    const PointerInfo& p = pointerInfo;
    EXPECT_EQ(std::tuple(p.kind, p.firstTime, p.secondTime, p.pitchName, p.frequencyText),
              std::tuple(expected.kind, expected.firstTime, expected.secondTime, expected.pitchName, expected.frequencyText));
}

// The times are clamped at zero, so -3.0 gives 0:00.00, and the minutes grow past two digits
// without padding (600 s gives 10:00.00). Frequencies round to whole hertz (261.63 gives 262Hz),
// and the processor load shows whole percent (37.4 gives 37%).
TEST(PointerInfoFormats, TimesShowMinutesAndHundredthsFrequenciesWholeHertz) {
    const std::pair<double, const char*> times[] = {
        {75.5, "1:15.50"}, {3.25, "0:03.25"}, {0.0, "0:00.00"}, {-3.0, "0:00.00"}, {600.0, "10:00.00"}};
    for (auto [t, text] : times) EXPECT_EQ(formatSongTime(t), text) << t;
    EXPECT_EQ(formatFrequencyText(440.4), "440Hz");
    EXPECT_EQ(formatFrequencyText(261.63), "262Hz");
    EXPECT_EQ(recordingLoadText(0.3, 37.4), "Latency 0.3s  Processor 37%");
}

using PointerInfoKinds = PointerInfoTest;

// Over the selection, a note (its pitch only in Note mode), a barline or empty space (the
// pitch under the pointer, spelled diatonically), left of the song.
TEST_F(PointerInfoKinds, ThePointerGetsTheKindOfWhatLiesUnderIt) {
    barlineList.times[0] = 2.5f;
    barlineList.count = 1;
    // The pointer at 1.5 s lies inside this 1 s to 2 s selection, so both times show the
    // selection's bounds instead of the pointer's time.
    selection.timeSelectionStart = 1.0f;
    selection.timeSelectionEnd = 2.0f;
    updatePointerInfo(xOf(1.5), 300);
    expectInfo({"SELECTION", "0:01.00", "0:02.00", "", ""});
    updatePointerInfo(xOf(3.0), plotBottom());
    expectInfo({"POINTER", "0:03.00", "", "B0", "31Hz"});
    // The pitch name is that of semitone 70, spelled with a flat, while the frequency follows the
    // exact y. One pixel above the line gives 469Hz rather than the semitone's own 466 Hz.
    updatePointerInfo(xOf(3.0), semitoneLineY(70) - 1);
    expectInfo({"POINTER", "0:03.00", "", "Bb4", "469Hz"});   // a pixel above the line
    // x = 10 lies left of the song, so the time clamps to zero while the pitch still follows y.
    updatePointerInfo(10, plotBottom());
    expectInfo({"POINTER", "0:00.00", "", "B0", "31Hz"});
    // The note under the pointer wins over empty space and shows the note's own start and end. Its
    // pitch stays blank outside Note mode.
    selection.pointerNote = 0;
    updatePointerInfo(xOf(0.3), 300);
    expectInfo({"NOTE", "0:00.25", "0:00.50", "", ""});
    // refreshPointerInfo recomputes from the last pointer position, so switching the mode alone
    // brings in C4 and 262Hz (261.63 rounded).
    displayModes.noteMode = NOTE_MODE_NOTE;
    refreshPointerInfo();
    expectInfo({"NOTE", "0:00.25", "0:00.50", "C4", "262Hz"});
    // The note must be cleared first; with pointerBarline set, only the barline's time is shown.
    selection.pointerNote = -1;
    selection.pointerBarline = 0;
    updatePointerInfo(xOf(2.5), 300);
    expectInfo({"BARLINE", "0:02.50", "", "", ""});
}

// The separator between the times is "-" when idle and "/" while opening or recording. While
// opening, the first time is the 10-second song and the second is openingSeconds.
TEST_F(PointerInfoKinds, BusyStatesShowTheirWordsAndSeparators) {
    EXPECT_STREQ(infoTimeSeparator(), "-");
    audioActivity.opening = true;
    audioActivity.openingSeconds = 75.5;
    updatePointerInfo(xOf(1.0), 300);
    expectInfo({"OPENING", "0:10.00", "1:15.50", "", ""});
    EXPECT_STREQ(infoTimeSeparator(), "/");
    // Replacing the whole activity clears opening. The kind becomes RECORDING, and no second time
    // is shown.
    audioActivity = AudioActivity{true, false, 0.0};
    updatePointerInfo(xOf(1.0), 300);
    expectInfo({"RECORDING", "0:10.00", "", "", ""});
    EXPECT_STREQ(infoTimeSeparator(), "/");
    audioActivity.recording = false;
    // The finishing flag lives on pointerInfo, not on audioActivity. It shows once recording has
    // stopped.
    pointerInfo.finishing = true;
    refreshPointerInfo();
    expectInfo({"FINISHING...", "0:10.00", "", "", ""});
}

// A nonzero waveDevice makes PLAYBACK override the pointer at 5 s. The first time follows the
// cursor and the second the 10-second song, and the pointed note supplies C4 and a tuning key
// above 261.
TEST_F(PointerInfoKinds, PlaybackShowsTheCursorAndTheNoteItPlays) {
    playbackState.waveDevice = 1;
    playbackState.cursor = 30;
    playbackState.end = 1000;
    selection.pointerNote = 0;
    updatePointerInfo(xOf(5.0), 300);
    expectInfo({"PLAYBACK", "0:00.30", "0:10.00", "C4", "262Hz"});
    EXPECT_GT(pointerInfo.tuningKey, 261.0);
}

using PointerInfoTuning = PointerInfoTest;

TEST_F(PointerInfoTuning, SegmentsSitEitherSideOfTheCentreMark) {
    // The centre mark lies in the gap between the fifth and the sixth segment.
    EXPECT_GT(TUNING_CENTRE_X, tuningSegmentLeft(4) + TUNING_SEGMENT_WIDTH);
    EXPECT_LT(TUNING_CENTRE_X + TUNING_CENTRE_WIDTH, tuningSegmentLeft(5));
}

TEST_F(PointerInfoTuning, AFlatNoteLightsLeftwardsASharpOneRightwardsAndNoneWithinTheTolerance) {
    // Deviations within the tolerance give 0: 5 cents sharp gives 0, and a frequency of zero also
    // gives 0 rather than a huge flat value.
    EXPECT_EQ(tuningDeviationSegments(440.0, 440.0), 0);
    EXPECT_EQ(tuningDeviationSegments(440.0 * std::pow(2.0, 5.0 / 1200), 440.0), 0);
    EXPECT_EQ(tuningDeviationSegments(0.0, 440.0), 0);
    for (int i = 0; i < TUNING_SEGMENTS; i++) EXPECT_EQ(tuningSegmentLit(i, 0), 0);
    // 25 cents flat lights segments 3 and 4; 15 cents sharp segment 5.
    auto lit = [](int deviation) {
        std::vector<int> segments;
        for (int i = 0; i < TUNING_SEGMENTS; i++)
            if (tuningSegmentLit(i, deviation)) segments.push_back(i);
        return segments;
    };
    int flat = tuningDeviationSegments(440.0 * std::pow(2.0, -25.0 / 1200), 440.0);
    int sharp = tuningDeviationSegments(440.0 * std::pow(2.0, 15.0 / 1200), 440.0);
    // 25 cents flat gives -2 and 15 cents sharp gives 1; the sign chooses the side of the centre
    // mark.
    EXPECT_EQ(std::pair(flat, sharp), std::pair(-2, 1));
    EXPECT_EQ(lit(flat), (std::vector<int>{3, 4}));
    EXPECT_EQ(lit(sharp), (std::vector<int>{5}));
    // A whole tone (200 cents) sharp gives 5, which lights segment 9.
    EXPECT_EQ(tuningDeviationSegments(440.0 * std::pow(2.0, 200.0 / 1200), 440.0), 5);
    EXPECT_EQ(tuningSegmentLit(9, 5), 1);
}
