// The song view's geometry: pitch labels, the Chromatic and Diatonic layouts and their
// inverse, the y cache, the plot's minimum height, time to x at the menu zooms, zooming about
// an anchor, fitting the song and the auto-scroll during playback.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "analysis/pitchScale.h"
#include "analysis/recognitionOptions.h"
#include "notes/noteList.h"
#include "playback/playbackState.h"
#include "playback/songViewGeometry.h"
#include "shell/commandTable.h"
#include "shell/settings.h"
#include "shell/zoom.h"
#include "store/song.h"
#include "support/testSupport.h"

// A song of seconds at 1/128 s per block.
static void makeSongOfSeconds(int seconds) {
    resetSong();
    setSongBlocks(uint32_t(seconds * 128), 1.0 / 128);
}

class SongViewGeometryTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetRecognitionOptions();   // pitch range 1: semitones 23 .. 97
        globalSettings = GlobalSettings{};
        resetZoom();
        resetPlaybackState();
        resetSongViewGeometry();
        makeSongOfSeconds(60);
    }
    void TearDown() override {
        resetSong();
        resetZoom();
        globalSettings = GlobalSettings{};
    }
    // A drawing window whose plot is 600 pixels high and 1000 wide right of the labels.
    void layout(int scaleMode) {
        globalSettings.scaleMode = scaleMode;
        layoutSongView(LABEL_COLUMN_WIDTH + 1000, 630);
    }
};

using SongViewPitchNames = SongViewGeometryTest;

TEST_F(SongViewPitchNames, MiddleAAndMiddleCCarryOctaveFourAndSharpsAreSpelledByTheChosenNames) {
    const std::tuple<int, bool, int, const char*> cases[] = {
        {69, true, PITCH_NAMES_CHROMATIC, "A4"},     {60, true, PITCH_NAMES_CHROMATIC, "C4"},
        {59, true, PITCH_NAMES_DIATONIC, "B3"},      {61, true, PITCH_NAMES_CHROMATIC, "C#/Db4"},
        {61, true, PITCH_NAMES_DIATONIC, "C#4"},     {70, true, PITCH_NAMES_DIATONIC, "Bb4"},
        {63, false, PITCH_NAMES_DIATONIC, "Eb"},     {66, false, PITCH_NAMES_CHROMATIC, "F#/Gb"}};
    for (auto [semitone, octave, names, text] : cases) EXPECT_EQ(pitchName(semitone, octave, names), text) << semitone;
}

using SongViewPitchRange = SongViewGeometryTest;

TEST_F(SongViewPitchRange, EachPitchRangeSnapsToItsSemitones) {
    const int expected[3][2] = {{35, 109}, {23, 97}, {20, 85}};
    for (int range = 0; range < 3; range++) {
        generalSettings.pitchRange = range;
        applyAnalysisPreferences();
        layout(SCALE_MODE_CHROMATIC);
        EXPECT_EQ(std::pair(songViewGeometry.lowSemitone, songViewGeometry.highSemitone),
                  std::pair(expected[range][0], expected[range][1])) << range;
    }
    EXPECT_NEAR(songViewGeometry.lowFrequency, 25.96, 0.01);
    EXPECT_NEAR(songViewGeometry.highFrequency, 1108.73, 0.01);
    generalSettings = GeneralSettings{};
}

using SongViewChromatic = SongViewGeometryTest;

TEST_F(SongViewChromatic, TheRangeEndsAreThePlotEdgesAndSemitonesAreEven) {
    layout(SCALE_MODE_CHROMATIC);
    ASSERT_EQ(songViewGeometry.plotHeight, 600);
    // A4 is 46 of 74 semitones up: 372.97 pixels, truncated.
    EXPECT_EQ((std::vector<int>{plotBottom(), pitchToY(pitchToFrequency(23)), pitchToY(pitchToFrequency(97)), pitchToY(440.0)}),
              (std::vector<int>{602, 602, 2, 230}));
}

TEST_F(SongViewChromatic, YToPitchInvertsTheLayout) {
    layout(SCALE_MODE_CHROMATIC);
    EXPECT_NEAR(yToPitch(602), 30.87, 0.01);
    EXPECT_NEAR(yToPitch(2), 2217.46, 0.01);
    for (int y = 10; y < 600; y += 37) EXPECT_EQ(pitchToY(yToPitch(y) * 1.0001), y) << y;
}

using SongViewDiatonic = SongViewGeometryTest;

TEST_F(SongViewDiatonic, EveryPairOfLettersIsOneStepApart) {
    layout(SCALE_MODE_DIATONIC);
    double step = diatonicPixelsPerStep();   // 600 / 43
    EXPECT_NEAR(semitoneLineY(64) - semitoneLineY(65), step, 1.0);   // E4 - F4
    EXPECT_NEAR(semitoneLineY(59) - semitoneLineY(60), step, 1.0);   // B3 - C4
    EXPECT_NEAR(semitoneLineY(60) - semitoneLineY(62), step, 1.0);   // C4 - D4, two semitones
    EXPECT_EQ(std::pair(semitoneLineY(64), semitoneLineY(65)), std::pair(268, 254));
}

TEST_F(SongViewDiatonic, ASharpSharesItsLettersLineButItsFrequencySitsHalfAStepAbove) {
    layout(SCALE_MODE_DIATONIC);
    // The C# line is the C line; C#'s frequency lies 22.5 steps above B1.
    EXPECT_EQ((std::vector<int>{semitoneLineY(61), semitoneLineY(60), pitchToY(pitchToFrequency(61)), pitchToY(pitchToFrequency(60))}),
              (std::vector<int>{296, 296, 289, 296}));
    // A quarter tone above C lies between the C line and the C# place.
    int y = pitchToY(pitchToFrequency(60.5));
    EXPECT_TRUE(y > 289 && y < 296) << y;
}

TEST_F(SongViewDiatonic, TheBisectionFindsTheFrequencyOfAPixel) {
    layout(SCALE_MODE_DIATONIC);
    EXPECT_NEAR(frequencyToPitch(yToPitch(semitoneLineY(69))), 69.0, 0.5);
    for (int y = 20; y < 600; y += 53) EXPECT_NEAR(pitchToY(yToPitch(y)), y, 1) << y;
}

TEST_F(SongViewDiatonic, BothBitsDrawAtTheMeanOfTheTwoLayoutsAndNoBitAtZero) {
    layout(SCALE_MODE_CHROMATIC | SCALE_MODE_DIATONIC);
    EXPECT_EQ(chromaticY(440.0), 230);
    EXPECT_EQ(diatonicY(440.0), 226);
    EXPECT_EQ(pitchToY(440.0), 228);
    EXPECT_NEAR(pitchToY(yToPitch(300)), 300, 1);
    layout(0);   // no layout bit puts everything at 0
    EXPECT_EQ(pitchToY(440.0), 0);
    EXPECT_EQ(yToPitch(300), 0.0);
}

TEST_F(SongViewDiatonic, TheCacheIsClearedWhenThePlotHeightOrRangeChanges) {
    layout(SCALE_MODE_DIATONIC);
    EXPECT_EQ(diatonicY(440.0), 226);
    layoutSongView(LABEL_COLUMN_WIDTH + 1000, 830);   // H = 800: 27 of 43 steps is 502 pixels
    EXPECT_EQ(diatonicY(440.0), 300);
    generalSettings.pitchRange = 0;                     // semitones 35 .. 109: P 20 .. 63
    applyAnalysisPreferences();
    layoutSongView(LABEL_COLUMN_WIDTH + 1000, 830);
    EXPECT_EQ(diatonicY(440.0), 802 - 372);            // 20 of 43 steps
    generalSettings = GeneralSettings{};
    // Scrolling moves cached pitches with the plot.
    layoutSongView(LABEL_COLUMN_WIDTH + 1000, 200);
    int before = diatonicY(440.0);
    setSongViewScroll(0, 100);
    EXPECT_EQ(diatonicY(440.0), before - 100);
}

using SongViewLayout = SongViewGeometryTest;

TEST_F(SongViewLayout, AShortWindowScrollsInsteadOfCompressing) {
    globalSettings.scaleMode = SCALE_MODE_CHROMATIC;
    layoutSongView(800, 200);
    EXPECT_EQ(songViewGeometry.plotHeight, 380);
    EXPECT_EQ(maxScrollY(), 380 + 30 - 200);
    double tall = chromaticPixelsPerSemitone();
    layoutSongView(800, 410);
    EXPECT_EQ(songViewGeometry.plotHeight, 380);
    EXPECT_EQ(maxScrollY(), 0);
    EXPECT_EQ(chromaticPixelsPerSemitone(), tall);
    layoutSongView(800, 1000);
    EXPECT_EQ(songViewGeometry.plotHeight, 970);
}

TEST_F(SongViewLayout, ScrollingIsLimitedToTheSong) {
    layout(SCALE_MODE_CHROMATIC);
    setSongViewScroll(100000, -5);
    EXPECT_EQ(std::pair(songViewGeometry.scrollX, songViewGeometry.scrollY), std::pair(60 * 128 - 1000, 0));
    EXPECT_EQ(timeToX(60.0), LABEL_COLUMN_WIDTH + 1000);
    EXPECT_NEAR(xToTime(LABEL_COLUMN_WIDTH + 1000), 60.0, 1e-9);
}

using SongViewZoom = SongViewGeometryTest;

TEST_F(SongViewZoom, SetZoomKeepsTheTimeUnderTheAnchorPut) {
    layout(SCALE_MODE_CHROMATIC);
    setSongViewScroll(1000, 0);
    double t = xToTime(564);   // 11.71875 s
    setZoom(8.0, 564);
    EXPECT_EQ(songViewGeometry.scrollX, 2500);
    EXPECT_EQ(timeToX(t), 564);
    setZoom(2.0, 564);
    EXPECT_EQ(timeToX(t), 564);
    // Zooming out at the end stays within the scroll range.
    setSongViewScroll(maxScrollX(), 0);
    setZoom(2.0, LABEL_COLUMN_WIDTH + 1000);
    EXPECT_EQ(songViewGeometry.scrollX, 60 * 64 - 1000);
}

TEST_F(SongViewZoom, AMenuZoomIsAppliedAboutTheMiddleAtTheNextLayout) {
    layout(SCALE_MODE_CHROMATIC);
    setSongViewScroll(1000, 0);
    double middle = xToTime(LABEL_COLUMN_WIDTH + 500);
    zoomCommand(CMD_ZOOM_IN);
    layout(SCALE_MODE_CHROMATIC);
    EXPECT_EQ(timeToX(1.0) - timeToX(0.0), 192);
    EXPECT_NEAR(timeToX(middle), LABEL_COLUMN_WIDTH + 500, 1);
}

TEST_F(SongViewZoom, FitToWindowShowsTheWholeSongWithinTheLimits) {
    makeSongOfSeconds(10);
    layout(SCALE_MODE_CHROMATIC);
    EXPECT_EQ(fitZoomToWindow(), 1);
    EXPECT_DOUBLE_EQ(zoomState.zoomFactor, 3.125);
    EXPECT_EQ(timeToX(10.0), LABEL_COLUMN_WIDTH + 1000);
    EXPECT_EQ(fitZoomToWindow(), 0);
    makeSongOfSeconds(100);
    EXPECT_EQ(fitZoomToWindow(), 1);
    EXPECT_DOUBLE_EQ(zoomState.zoomFactor, ZOOM_MINIMUM);
    resetSong();
    EXPECT_EQ(fitZoomToWindow(), 0);
}

using SongViewPitchFit = SongViewGeometryTest;

// Notes from C4 to G4 (60 .. 67): the fit shows F#3 .. C#5 (18 semitones: the notes, an octave
// at least and the margins), far more pixels a semitone than the whole E1 .. C#7 range gives.
TEST_F(SongViewPitchFit, TheNotesFillTheWindowWithAtLeastAnOctaveOfRoom) {
    for (int scaleMode : {SCALE_MODE_CHROMATIC, SCALE_MODE_DIATONIC}) {
        SCOPED_TRACE(scaleMode);
        resetSongViewGeometry();
        resetNoteList();
        layout(scaleMode);
        double whole = chromaticPixelsPerSemitone();
        for (int semitone : {60, 67, 64}) {
            Note note{};
            note.pitch = float(pitchToFrequency(semitone));
            appendNote(note);
        }
        EXPECT_EQ(fitPitchToNotes(), 1);
        int top = semitoneLineY(60 - 5 + 18), bottom = semitoneLineY(60 - 5);
        EXPECT_EQ(top, PLOT_TOP_MARGIN);
        EXPECT_NEAR(bottom, 630 - PLOT_BOTTOM_MARGIN, 2);
        EXPECT_GT(chromaticPixelsPerSemitone(), 3.5 * whole);
        for (int semitone : {60, 67})
            EXPECT_TRUE(semitoneLineY(semitone) > top && semitoneLineY(semitone) < bottom) << semitone;
        EXPECT_EQ(fitPitchToNotes(), 0) << "a second fit changes nothing";
    }
    resetNoteList();
}

// Notes at the range's edge are shown with the range's end; no notes give the whole range.
TEST_F(SongViewPitchFit, TheFitStaysWithinTheRangeAndWithoutNotesShowsAllOfIt) {
    layout(SCALE_MODE_CHROMATIC);
    resetNoteList();
    Note note{};
    note.pitch = float(pitchToFrequency(95));
    appendNote(note);
    fitPitchToNotes();
    EXPECT_EQ(semitoneLineY(97), PLOT_TOP_MARGIN);
    EXPECT_NEAR(semitoneLineY(97 - 18), 630 - PLOT_BOTTOM_MARGIN, 2);
    resetNoteList();
    EXPECT_EQ(fitPitchToNotes(), 1);
    EXPECT_EQ(std::tuple(songViewGeometry.pitchZoom, songViewGeometry.plotHeight, songViewGeometry.scrollY),
              std::tuple(1.0, 600, 0));
}

TEST_F(SongViewPitchFit, PitchZoomKeepsThePitchUnderTheAnchorAndStaysWithinItsLimits) {
    layout(SCALE_MODE_CHROMATIC);
    int y = 200;
    double pitch = yToPitch(y);
    EXPECT_EQ(setPitchZoom(2.0, y), 1);
    EXPECT_EQ(songViewGeometry.plotHeight, 1200);
    EXPECT_NEAR(pitchToY(pitch), y, 1);
    EXPECT_EQ(maxScrollY(), 600);
    EXPECT_EQ(setPitchZoom(1000.0, y), 1);
    EXPECT_EQ(songViewGeometry.pitchZoom, PITCH_ZOOM_MAXIMUM);
    EXPECT_EQ(setPitchZoom(0.1, y), 1);
    EXPECT_EQ(std::tuple(songViewGeometry.pitchZoom, songViewGeometry.plotHeight, songViewGeometry.scrollY),
              std::tuple(1.0, 600, 0));
    EXPECT_EQ(setPitchZoom(1.0, y), 0);
}

// A label is centred on its line, except at the plot's edges, where it stays whole.
TEST_F(SongViewPitchFit, PitchLabelsStayWithinThePlot) {
    struct Case {
        int lineY, visibleHeight, top;
    };
    for (Case c : {Case{300, 600, 292}, Case{2, 600, 0}, Case{-5, 600, 0}, Case{598, 600, 584}, Case{700, 600, 584},
                   Case{5, 10, 0}})
        EXPECT_EQ(pitchLabelTop(c.lineY, c.visibleHeight), c.top) << c.lineY << " in " << c.visibleHeight;
}

using SongViewAutoScroll = SongViewGeometryTest;

// A cursor within the band leaves the view; one past seven eighths is brought to the left edge,
// unless the end time stops it at seven eighths; one left of the view scrolls back, not below 0.
TEST_F(SongViewAutoScroll, TheViewFollowsTheCursor) {
    layout(SCALE_MODE_CHROMATIC);
    struct Case {
        int scrollX;
        double cursor, end;
        int scrolled, expectedScrollX;
    } cases[] = {{0, 3.0, 60.0, 0, 0}, {0, 8.0, 60.0, 1, 8 * 128 - 6}, {0, 45.0, 50.0, 1, 50 * 128 - 875},
                 {3000, 1.0, 60.0, 1, 122}, {3000, 0.01, 60.0, 1, 0}};
    for (const Case& c : cases) {
        setSongViewScroll(c.scrollX, 0);
        EXPECT_EQ(autoScrollSongView(c.cursor, c.end), c.scrolled) << c.cursor;
        EXPECT_EQ(songViewGeometry.scrollX, c.expectedScrollX) << c.cursor;
    }
    setSongViewScroll(0, 0);
    EXPECT_EQ(scrollToSongEnd(), 1);
    EXPECT_EQ(timeToX(songDuration()), LABEL_COLUMN_WIDTH + 1000);
    EXPECT_EQ(scrollToSongEnd(), 0);
}
