// The per-block pitch decision: which entry is the fundamental, how its band grows, what the
// merged entry holds, the dropout stand-ins, the octave check and the detected frequencies.
#include <gtest/gtest.h>

#include <tuple>

#include "analysis/pitchDecision.h"
#include "analysis/recognitionFixtures.h"

class PitchDecision : public RecognitionTest {
protected:
    // Each test starts on a song of 60 empty blocks.
    void SetUp() override {
        RecognitionTest::SetUp();
        makeSong(60);
    }
    void decide(uint32_t from, uint32_t to, uint32_t end) {
        RecognitionPass pass{from, to, end, {}, {}};
        decideBlockPitches(pass);
    }
};

TEST_F(PitchDecision, MergedPitchIsTheAmplitudeWeightedMeanOfTheBand) {
    setBlocks(0, 60, {{260.0, 100}, {270.0, 80}}, 20);
    decide(0, 0, 60);
    const FTDataBuffer& data = blockData(30);
    ASSERT_EQ(data.nEntries, 1u);
    EXPECT_NEAR(data.entries[0].frequency, 264.3979, 1e-3);
    EXPECT_NEAR(data.entries[0].frequencyWidth, 25.3027, 1e-3) << "band 252.49 .. 277.80 Hz";
    // The amplitude is (100 + 80 + loudness 20) / 2.
    const FrequencyEntry& e = data.entries[0];
    EXPECT_EQ(std::tuple(e.amplitude, e.initialAmplitude, e.cutOffLevel), std::tuple(100, 100, TEST_CUT_OFF));
}

TEST_F(PitchDecision, APartialSplitOverTwoBinsIsCentredOnItsStrongerBin) {
    // A partial at 400 Hz lights its own bin (400.0 Hz, 185) and the bin below with a pulled
    // frequency (385.0 Hz, 103, 66 cents lower); the lower bin is visited first.
    setBlocks(0, 60, {{385.0, 103}, {400.0, 185}}, 100);
    decide(0, 0, 60);
    double merged = std::exp((103 * std::log(385.0) + 185 * std::log(400.0)) / 288.0);
    EXPECT_NEAR(blockPitch(30), merged, 1e-2) << "both bins, weighted: 16 cents below the partial";
    EXPECT_LT(std::fabs(cents(blockPitch(30), 400.0)), 25.0);
}

// Which entry is the note: the fundamental of a low voice over its stronger second harmonic;
// through a bright voice's loud third harmonic, which counts for its fundamental (a rumble at
// 100 Hz keeps the fundamental from dominating what lies below it); a weak fundamental that
// holds on under a strong octave; a bass's faint first partial under its loud fourth and fifth.
// An entry outside the band adds to the amplitude (capped at 255) but not to the pitch.
TEST_F(PitchDecision, TheFundamentalIsChosenAndItsBandMerged) {
    struct Case {
        std::vector<TestEntry> entries;
        int loudness;
        double pitch;
        int amplitude;   // -1: any
    } cases[] = {
        {{{103.8, 12}, {207.7, 120}, {311.5, 14}, {415.3, 8}}, 150, 103.8, -1},
        {{{100.0, 20}, {138.6, 17}, {277.2, 28}, {415.8, 69}}, 150, 138.6, -1},
        {{{230.0, 4}, {460.0, 200}}, 150, 230.0, -1},
        {{{260.0, 100}, {300.0, 90}}, 0, 260.0, 95},
        {{{260.0, 255}, {270.0, 255}}, 255, 264.9, 255},
        {{{82.0, 3}, {164.0, 30}, {246.0, 60}, {328.0, 120}, {410.0, 90}, {492.0, 20}}, 150, 82.0, -1},
    };
    for (const Case& c : cases) {
        makeSong(60);
        setBlocks(0, 60, c.entries, c.loudness);
        decide(0, 0, 60);
        EXPECT_NEAR(cents(blockPitch(30), c.pitch), 0.0, 50.0) << c.pitch;
        if (c.amplitude >= 0) { EXPECT_EQ(blockData(30).entries[0].amplitude, c.amplitude) << c.pitch; }
    }
}

TEST_F(PitchDecision, AStrayEntryAnOctaveBelowDoesNotTakeTheNote) {
    for (uint32_t b = 0; b < 60; b++)
        setBlock(b, b % 3 == 0 ? std::vector<TestEntry>{{220.0, 3}, {440.0, 200}} : std::vector<TestEntry>{{440.0, 200}}, 150);
    decide(0, 0, 60);
    EXPECT_NEAR(blockPitch(30), 440.0, 0.01);
}

TEST_F(PitchDecision, ADropoutKeepsTheLastPitchAtAmplitudeZeroFor006Seconds) {
    setBlocks(0, 40, {{220.0, 150}}, 100);
    decide(0, 0, 60);
    for (uint32_t b = 40; b < 45; b++) {
        ASSERT_EQ(blockData(b).nEntries, 1u) << "block " << b;
        EXPECT_NEAR(blockData(b).entries[0].frequency, 220.0, 0.01);
        EXPECT_EQ(blockData(b).entries[0].amplitude, 0);
        EXPECT_EQ(blockPitch(b), 0.0);
    }
    EXPECT_EQ(blockData(45).nEntries, 0u) << "five blocks are 0.058 s; the sixth is past 0.06 s";
}

TEST_F(PitchDecision, ABlockDecidedBeforeIsLeftAsItIs) {
    setBlocks(0, 60, {{260.0, 100}, {270.0, 80}}, 20);
    setPitches(0, 30, 300.0, 77);
    decide(0, 30, 60);
    EXPECT_NEAR(blockPitch(10), 300.0, 1e-3);
    EXPECT_EQ(blockData(10).entries[0].amplitude, 77);
    EXPECT_NEAR(blockPitch(40), 264.3979, 1e-3);
}

// The octave check keeps a note away from a rumble two octaves below the recent pitches, but a
// melody leaping past the range still gets its pitch; without the check the lowest strong
// entry wins.
TEST_F(PitchDecision, TheOctaveCheckKeepsTheNoteNearTheRecentPitches) {
    struct Case {
        bool octaveCheck;
        std::vector<TestEntry> entries;
        double pitch;
    } cases[] = {{true, {{55.0, 200}, {220.0, 150}}, 220.0}, {true, {{55.0, 200}}, 55.0},
                 {false, {{55.0, 200}, {220.0, 150}}, 55.0}};
    for (const Case& c : cases) {
        makeSong(200);
        recognitionOptions.octaveCheck = c.octaveCheck;
        setBlocks(100, 200, c.entries, 150);
        setPitches(0, 100, 220.0);
        decide(0, 100, 200);
        EXPECT_NEAR(blockPitch(150), c.pitch, 0.01);
    }
}

// ---- the series: its fundamental and the pitch it measures ----

TEST_F(PitchDecision, AFundamentalWithoutAnEntryGivesTheBlockNoPitchOfItsOwn) {
    // The same bass without its first partial: the decision finds it from the series, but its
    // band holds no entry to merge; the block's pitch comes from the series afterwards.
    setBlocks(0, 60, {{164.0, 30}, {246.0, 60}, {328.0, 120}, {410.0, 90}, {492.0, 20}}, 150);
    RecognitionPass pass{0, 0, 60, {}, {}};
    decideBlockPitches(pass);
    EXPECT_EQ(blockPitch(30), 0.0);
    ASSERT_EQ(pass.missingFundamentals.size(), 60u);
    EXPECT_NEAR(cents(pass.missingFundamentals[30], 82.0), 0.0, 50.0);
    measureSeriesPitches(pass);
    EXPECT_NEAR(cents(blockPitch(30), 82.0), 0.0, 5.0);
    EXPECT_EQ(blockData(30).entries[0].amplitude, (30 + 60 + 120 + 90 + 20 + 150) / 2);
}

TEST_F(PitchDecision, AFourthPartialStandingAloneAboveFaintOnesIsTheNoteTwoOctavesDown) {
    // A bass attack at 100 Hz: the fourth partial strong, the third and fifth faint, the second
    // coming and going, the first missing. The second alone does not explain the faint ones;
    // the fundamental does.
    for (uint32_t b = 0; b < 60; b++)
        setBlock(b, b % 2 ? std::vector<TestEntry>{{200.0, 8}, {300.0, 8}, {400.0, 120}, {500.0, 8}}
                          : std::vector<TestEntry>{{300.0, 8}, {400.0, 120}, {500.0, 8}}, 150);
    RecognitionPass pass{0, 0, 60, {}, {}};
    decideBlockPitches(pass);
    measureSeriesPitches(pass);
    EXPECT_NEAR(cents(blockPitch(30), 100.0), 0.0, 5.0);
}

// A low note of 81 Hz whose first partial's bin is pulled to 79 Hz (43 cents flat): measured
// over its whole series, and leaning on the finer upper partials (the k-th weighs k squared).
TEST_F(PitchDecision, ALowNotesPitchIsMeasuredOverItsWholeSeriesLeaningOnTheUpperPartials) {
    const std::pair<std::vector<TestEntry>, double> cases[] = {
        {{{79.0, 40}, {161.5, 110}, {243.0, 30}, {324.0, 25}, {405.5, 23}}, 15.0},
        {{{79.0, 60}, {162.0, 60}, {243.0, 60}, {324.0, 60}}, 3.0},   // all as loud, the upper ones exact
    };
    for (const auto& [entries, tolerance] : cases) {
        makeSong(60);
        setBlocks(0, 60, entries, 150);
        recognisePitchTrack(0, 0);
        EXPECT_NEAR(cents(measuredPitch(30), 81.0), 0.0, tolerance);
    }
}

// ---- the detected frequencies, through the whole pass ----

class RecognitionDetected : public PitchDecision {};

TEST_F(RecognitionDetected, ABlockWithNoEntriesKeepsTheLastDetectedFrequency) {
    makeSong(120);
    setBlocks(0, 40, {{220.0, 150}}, 100);
    recognisePitchTrack(0, 0);
    const FTDetectedBuffer& held = blockDetected(39);
    const FTDetectedBuffer& empty = blockDetected(80);
    ASSERT_EQ(blockData(80).nEntries, 0u);
    ASSERT_EQ(empty.nEntries, 1u);
    EXPECT_NEAR(empty.entries[0].frequency, 220.0, 0.5);
    EXPECT_EQ(empty.entries[0].frequency, held.entries[0].frequency);
    EXPECT_EQ(empty.entries[0].amplitude, held.entries[0].amplitude);
    EXPECT_GT(empty.entries[0].amplitude, 0);
}

TEST_F(RecognitionDetected, ThePitchSpreadIsTheWidthInSemitones) {
    makeSong(60);
    setBlocks(0, 60, {{260.0, 100}, {270.0, 80}}, 20);
    recognisePitchTrack(0, 0);
    const FrequencyEntry& d = blockDetected(30).entries[0];
    const FrequencyEntry& e = blockData(30).entries[0];
    // The band 252.49 .. 277.80 Hz around 264.40 Hz spans 1.66 semitones.
    EXPECT_NEAR(d.frequencyWidth, 1.657, 0.01);
    EXPECT_EQ(d.amplitude, e.amplitude);
}
