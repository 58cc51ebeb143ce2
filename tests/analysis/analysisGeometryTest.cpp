// The analysis geometry at 44,100 Hz for each pitch range, with and without enhanced accuracy
// and boost: block length, levels and group, window and chunk sizes, the pitch grid, the noise
// floor; the nine-level limit with its message; and the options each pitch range sets.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>

#include "analysis/analysisFixtures.h"
#include "analysis/analysisGeometry.h"
#include "analysis/pitchScale.h"
#include "analysis/recognitionOptions.h"
#include "analysis/spectrogram.h"
#include "shell/settings.h"

// Tolerance in hertz for derived frequencies such as the bin spacing, 44100 / 1024 = 43.066, which
// the tests give to two decimals.
static const double HZ_TOLERANCE = 0.01;

// Builds options for calling deriveAnalysisGeometry directly, without the fixture; only the block
// duration and the frequency range are set, and the other fields keep RecognitionOptions'
// defaults.
static RecognitionOptions rangeOptions(float blockDuration, float lowest, float highest) {
    RecognitionOptions options;
    options.blockDuration = blockDuration;
    options.lowestFrequency = lowest;
    options.highestFrequency = highest;
    return options;
}

// Runs the whole setup from the preferences. Each test then reads both the returned geometry and
// the globals the setup fills: song, ftBlockWindow, magnitudeSpectrogram, hiresGeometry,
// recognitionOptions and songViewPitchLimits.
class AnalysisGeometrySetup : public AnalysisTest {
protected:
    // The geometry a new song at rate and bits gets from the preferences.
    AnalysisGeometry geometryFor(int pitchRange, bool enhanced, bool boost, uint32_t rate = 44100, int bits = 16) {
        generalSettings.pitchRange = pitchRange;
        generalSettings.enhancedPitchAccuracy = enhanced;
        globalSettings.boostSpeed = boost;
        setSongFormat(rate, bits);
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions that return void.
        EXPECT_EQ(setupFrequencyAnalysis(), 1);
        // Returned by value, so a later geometryFor call does not change a geometry a test already
        // holds.
        return analysisGeometry;
    }
};

TEST_F(AnalysisGeometrySetup, LowToMidRangeAt44100HzHasBlocksOf512SamplesAndSixLevels) {
    AnalysisGeometry g = geometryFor(PITCH_RANGE_LOW_TO_MID, false, false);
    EXPECT_DOUBLE_EQ(g.sampleBlockDuration, 512.0 / 44100.0);
    EXPECT_DOUBLE_EQ(song.sampleBlockDuration, 512.0 / 44100.0);
    // binSpacing is the rate over twice the block length: 44100 / 1024 = 43.07 Hz.
    EXPECT_NEAR(g.binSpacing, 43.07, HZ_TOLERANCE);
    // A window of 30 s of 512-sample blocks; 86 blocks a second rounded up to a multiple of 32;
    // with no buffer in view a chunk is one group.
    EXPECT_EQ(std::tuple(g.blockSamples, g.levels, g.group, g.topFrame, g.hiresBins, g.windowCapacity, ftBlockWindow.capacity),
              std::tuple(512u, 6, 32u, 16384u, 16384u, 2583u, 2583u));
    // The window holds whole blocks only: 30 × 44100 / 512 = 2583.98, kept as 2583.
    EXPECT_EQ(std::tuple(g.blocksPerSecond, g.chunkBlocks, g.lookaheadSamples, g.firstPitchIndex, g.pitchBins),
              std::tuple(96u, 32u, 8192u, 64, 68));
    // The geometry holds these as floats, so they are compared with the float literal 41.3f, which
    // differs from the double 41.3.
    EXPECT_DOUBLE_EQ(g.lowestAnalysed, 41.3f);
    EXPECT_DOUBLE_EQ(g.highestAnalysed, 2155.2f);
    EXPECT_EQ(g.noiseFloor, 123695058.0) << "512 x (32768 x 0.015)^2";
    // The spectrogram hop of 256 is half a block. The Hires geometry starts at one bin spacing and
    // splits each bin into 32 fine bins, each 1/32 of a bin apart.
    EXPECT_EQ(std::tuple(magnitudeSpectrogram.binsPerRow, magnitudeSpectrogram.hop, hiresGeometry.bins), std::tuple(2048u, 256u, 16384u));
    EXPECT_NEAR(hiresGeometry.lowestFrequency, 43.07, HZ_TOLERANCE);
    EXPECT_EQ(std::pair(hiresGeometry.binsPerStep, hiresGeometry.hopFraction), std::pair(32.0, 0.03125));
    // Six levels stay below the nine-level limit, so no message is shown.
    EXPECT_EQ(messageCount(), 0);
}

// Enhanced accuracy halves the pitch step and adds a level; the mid-to-high range has blocks
// of 256 samples, the very low range of 1024; boost lengthens the blocks and needs fewer levels.
// 0: not checked for that row.
TEST_F(AnalysisGeometrySetup, EachRangeAndOptionGivesItsBlocksLevelsAndGrid) {
    struct Row {
        int range;
        bool enhanced, boost;
        uint32_t blockSamples;
        int levels;
        uint32_t group, blocksPerSecond, chunkBlocks, windowCapacity;
        int pitchBins;
    };
    const Row rows[] = {
        {PITCH_RANGE_LOW_TO_MID, true, false, 512, 7, 64, 128, 64, 0, 137},
        {PITCH_RANGE_MID_TO_HIGH, false, false, 256, 6, 32, 192, 0, 5167, 68},   // six levels resolve 82.5 Hz with 86 Hz bins
        {PITCH_RANGE_MID_TO_HIGH, true, false, 256, 7, 0, 0, 0, 0, 0},
        {PITCH_RANGE_VERY_LOW, false, false, 1024, 6, 32, 64, 0, 1291, 0},
        {PITCH_RANGE_VERY_LOW, true, false, 1024, 7, 0, 0, 0, 0, 0},
        {PITCH_RANGE_MID_TO_HIGH, false, true, 1024, 4, 8, 0, 0, 0, 0},
        {PITCH_RANGE_MID_TO_HIGH, true, true, 1024, 5, 0, 0, 0, 0, 0},
        {PITCH_RANGE_LOW_TO_MID, false, true, 1024, 5, 0, 0, 0, 0, 0},
        {PITCH_RANGE_VERY_LOW, false, true, 2048, 5, 0, 0, 0, 0, 0},
    };
    // geometryFor sets all three preferences on every call, so no row inherits settings from the
    // row before it.
    for (const Row& r : rows) {
        AnalysisGeometry g = geometryFor(r.range, r.enhanced, r.boost);
        // Tags each failure in this loop with its row, because every row fails on the same lines.
        SCOPED_TRACE(testing::Message() << "range " << r.range << " enhanced " << r.enhanced << " boost " << r.boost);
        EXPECT_EQ(std::tuple(g.blockSamples, g.levels), std::tuple(r.blockSamples, r.levels));
        EXPECT_DOUBLE_EQ(g.sampleBlockDuration, r.blockSamples / 44100.0);
        // For example, 256-sample blocks give 86.13 Hz and 1024-sample blocks give 21.53 Hz.
        EXPECT_NEAR(g.binSpacing, 44100.0 / (2 * r.blockSamples), HZ_TOLERANCE);
        // pitchBins is cast so that all five pairs share one type. Because a zero means "skip", an
        // expected value of zero cannot be checked this way.
        const std::pair<uint32_t, uint32_t> checked[] = {{r.group, g.group}, {r.blocksPerSecond, g.blocksPerSecond},
                                                         {r.chunkBlocks, g.chunkBlocks}, {r.windowCapacity, g.windowCapacity},
                                                         {uint32_t(r.pitchBins), uint32_t(g.pitchBins)}};
        for (auto [expected, actual] : checked)
            if (expected) { EXPECT_EQ(actual, expected); }
    }
    AnalysisGeometry g = geometryFor(PITCH_RANGE_LOW_TO_MID, true, false);
    EXPECT_EQ(g.hiresBins, 32768u);
    // Enhanced accuracy halves the pitch step, which matches the doubled number of Hires bins
    // (16384 to 32768).
    EXPECT_NEAR(g.pitchStep, 0.0250858 / 2, 1e-7);
    g = geometryFor(PITCH_RANGE_MID_TO_HIGH, false, false);
    // Twice the low-to-mid limit of 2155.2 Hz.
    EXPECT_DOUBLE_EQ(g.highestAnalysed, 4310.0);
    // The spectrogram keeps 2048 bins and a hop of 256 even though these blocks are 256 samples
    // long.
    EXPECT_EQ(std::pair(magnitudeSpectrogram.binsPerRow, magnitudeSpectrogram.hop), std::pair(2048u, 256u));
    // Twice the low-to-mid floor: 1024 × (32768 × 0.015)^2, because the blocks are twice as long.
    EXPECT_EQ(geometryFor(PITCH_RANGE_VERY_LOW, false, false).noiseFloor, 247390116.0);
}

TEST_F(AnalysisGeometrySetup, SlowRatesAndEightBitSongsAndADamagedRangeSettingGetTheirOwnGeometry) {
    EXPECT_EQ(geometryFor(PITCH_RANGE_LOW_TO_MID, false, false, 44100, 8).noiseFloor, 1887.0) << "a scaled noise floor";
    AnalysisGeometry g = geometryFor(PITCH_RANGE_MID_TO_HIGH, false, false, 8000);
    EXPECT_EQ(g.blockSamples, 32u) << "trunc(8000 / 128) + 1 = 63";
    // At 8000 Hz the top of the analysis is 4000 Hz, half the rate, not the range's 4310 Hz.
    EXPECT_DOUBLE_EQ(g.highestAnalysed, 4000.0);
    // The spectrogram shrinks to 512 bins with a hop of 64.
    EXPECT_EQ(std::pair(magnitudeSpectrogram.binsPerRow, magnitudeSpectrogram.hop), std::pair(512u, 64u));
    g = geometryFor(7, false, false);   // a damaged pitch range setting is the default range
    EXPECT_EQ(g.blockSamples, 512u);
    // The fallback also sets the low-to-mid range's options, not only its block length.
    EXPECT_FLOAT_EQ(recognitionOptions.lowestFrequency, 41.3f);
}

TEST_F(AnalysisGeometrySetup, EachPitchRangeSetsTheSongViewsLimits) {
    // A reference to the global, so each check reads the limits written by the most recent setup.
    const SongViewPitchLimits& l = songViewPitchLimits;
    geometryFor(PITCH_RANGE_MID_TO_HIGH, false, false);
    EXPECT_EQ(std::tuple(l.lowestFrequency, l.highestFrequency, l.lowestNoteFrequency, l.highestNoteFrequency),
              std::tuple(61.0f, 4434.0f, 65.0f, 4186.0f));
    geometryFor(PITCH_RANGE_VERY_LOW, false, false);
    EXPECT_EQ(std::tuple(l.lowestFrequency, l.highestNoteFrequency, l.viewScale), std::tuple(26.0f, 1046.0f, 32.0f));
}

TEST_F(AnalysisGeometrySetup, DisablingWaveEditingCombinesOnlyUpToTheHighestFrequency) {
    generalSettings.disableWaveEditing = true;
    AnalysisGeometry g = geometryFor(PITCH_RANGE_LOW_TO_MID, false, false);
    // Without wave editing no phases are kept, and combination stops at highestAnalysed instead of
    // the fixed 5000 Hz.
    EXPECT_EQ(std::pair(recognitionOptions.disableWaveEditing, g.keepPhases), std::pair(true, false));
    EXPECT_DOUBLE_EQ(g.combinationLimit, 2155.2f);
    // Reset, because the preferences are globals shared with the later calls.
    generalSettings.disableWaveEditing = false;
    g = geometryFor(PITCH_RANGE_LOW_TO_MID, false, false);
    EXPECT_TRUE(g.keepPhases);
    EXPECT_DOUBLE_EQ(g.combinationLimit, 5000.0);
}

TEST_F(AnalysisGeometrySetup, ASongWithoutAUsableFormatOrMemoryIsNotSetUp) {
    setSongFormat(0, 16);
    // A rate of zero is refused.
    EXPECT_EQ(setupFrequencyAnalysis(), 0);
    setSongFormat(44100, 24);
    // 24-bit samples are refused as well.
    EXPECT_EQ(setupFrequencyAnalysis(), 0);
    EXPECT_EQ(analysisBuffersReady(), 0);
    // After a refused setup, the analysis returns -1 instead of analysing.
    EXPECT_EQ(createFrequencyTable(0), -1);
    // Working buffers that cannot be had are all released after the memory message.
    setSongFormat(44100, 16);
    // Makes an allocation in the setup fail, so the memory message and the release of the buffers
    // can be checked.
    failAllocation(5);
    EXPECT_EQ(setupFrequencyAnalysis(), 0);
    EXPECT_EQ(lastMessageText(),
              "Sorry - there is insufficient memory available to continue. Please try freeing up some memory from "
              "other applications.");
    EXPECT_EQ(analysisBuffersReady(), 0);
    // The level arrays are emptied, not just marked as not ready.
    EXPECT_TRUE(frequencyAnalysis.levelPowers.empty());
    EXPECT_TRUE(frequencyAnalysis.pitchLevels.empty());
    EXPECT_EQ(createFrequencyTable(0), -1);
}

TEST(AnalysisGeometry, ChunksGrowWithTheBufferInWholeGroupsAndStayWithinTheWindow) {
    RecognitionOptions options = rangeOptions(1.0f / 64, 41.3f, 2155.2f);
    AnalysisGeometry g;
    // An 88,200-sample buffer, two seconds, is in view at setup, so chunks are sized from it
    // instead of being one group.
    ASSERT_EQ(deriveAnalysisGeometry(44100, 16, options, 88200, &g), 1);
    EXPECT_EQ(g.chunkBlocks, 160u) << "(88200 - 16384) / 512 = 140.3 blocks, rounded up to 5 groups";
    // (32768 − 16384) / 512 = 32 blocks, exactly one group.
    EXPECT_EQ(chunkBlockCount(g, 2 * 16384), 32u);
    EXPECT_EQ(chunkBlockCount(g, 100), 32u) << "at least one group";
    // The 2583-block window rounded down to whole 32-block groups: 80 × 32 = 2560.
    EXPECT_EQ(chunkBlockCount(g, 44100 * 600), 2560u) << "at most the window, in whole groups";
}

TEST(AnalysisGeometry, LevelsStopAtNineWithTheirMessageAndARangeNeedsAPitchGrid) {
    RecognitionOptions options = rangeOptions(1.0f / 128, 10.0f, 2000.0f);
    AnalysisGeometry g;
    bool capped = false;
    ASSERT_EQ(deriveAnalysisGeometry(44100, 16, options, 0, &g, &capped), 1);
    // The group doubles with each level: 2^(levels − 1), so 6 levels give 32, 7 give 64, 4 give 8,
    // and 9 give 256.
    EXPECT_EQ(std::tuple(g.levels, g.group, capped), std::tuple(9, 256u, true));
    options.lowestFrequency = 82.5f;
    ASSERT_EQ(deriveAnalysisGeometry(44100, 16, options, 0, &g, &capped), 1);
    // The second call clears capped, so the flag is written on every call and not only set when
    // the cap is hit.
    EXPECT_EQ(std::pair(g.levels, capped), std::pair(6, false));
    // A range without a pitch grid is refused and the geometry left untouched.
    g = AnalysisGeometry{};
    options.lowestFrequency = 0.0f;
    EXPECT_EQ(deriveAnalysisGeometry(44100, 16, options, 0, &g), 0);
    options.lowestFrequency = 500.0f;
    // A range whose highest frequency lies below its lowest is refused too.
    options.highestFrequency = 400.0f;
    EXPECT_EQ(deriveAnalysisGeometry(44100, 16, options, 0, &g), 0);
    EXPECT_EQ(g.blockSamples, 0u) << "the geometry is left untouched";
}

TEST(AnalysisGeometry, TheLowestResolvableFrequencyIsTheNoteBelowTheFirstStepThatWideAtLeast) {
    EXPECT_NEAR(lowestResolvableFrequency(86.13, 1.0), 1479.98, HZ_TOLERANCE) << "F#6: the step to G6 is 88 Hz";
    EXPECT_NEAR(lowestResolvableFrequency(2.69, 1.0), 46.25, HZ_TOLERANCE);
    // A ratio of 2 doubles the result, moving it one octave up from 46.25 Hz.
    EXPECT_NEAR(lowestResolvableFrequency(2.69, 2.0), 92.50, HZ_TOLERANCE);
    EXPECT_NEAR(lowestResolvableFrequency(0.01, 1.0), 8.18, HZ_TOLERANCE) << "the first step is wide enough";
    // 40000 is returned when no step in the scale is wide enough.
    EXPECT_EQ(lowestResolvableFrequency(1000.0, 1.0), 40000.0) << "no step is that wide";
}

TEST(AnalysisGeometry, PitchBinsAreAnchoredAtOneHertzAndShareTheirEdges) {
    RecognitionOptions options = rangeOptions(1.0f / 64, 41.3f, 2155.2f);
    AnalysisGeometry g;
    ASSERT_EQ(deriveAnalysisGeometry(44100, 16, options, 0, &g), 1);
    // Index 0 is firstPitchIndex, 64 semitones above 1 Hz. Index 41 is semitone 105.
    EXPECT_NEAR(pitchBinCentre(g, 0), 40.32, HZ_TOLERANCE) << "2^(64/12): below the lowest frequency";
    EXPECT_NEAR(pitchBinCentre(g, 41), 430.54, HZ_TOLERANCE) << "2^(105/12): 440 Hz is not a centre";
    // Adjacent bins share their edge, which lies half a semitone from each centre, so the bins
    // leave no gaps and do not overlap.
    EXPECT_DOUBLE_EQ(pitchBinUpperEdge(g, 41), pitchBinLowerEdge(g, 42));
    EXPECT_NEAR(pitchBinUpperEdge(g, 41), 443.15, HZ_TOLERANCE) << "2^(105.5/12)";
    int first, end;
    pitchBinsInRange(g, &first, &end);
    // Bin 0, at 40.32 Hz, lies below the lowest frequency of 41.3 Hz and is skipped; the end is
    // pitchBins, 68.
    EXPECT_EQ(std::pair(first, end), std::pair(1, 68));
    EXPECT_NEAR(fineBinFrequency(g, 0), 43.07, HZ_TOLERANCE);
    // Fine bins are binSpacing / 32 = 1.35 Hz apart, so fine bin 32 lies one full bin spacing
    // above fine bin 0.
    EXPECT_NEAR(fineBinFrequency(g, 32), 86.13, HZ_TOLERANCE);
    EXPECT_EQ(fineBinIndex(g, 86.14), 32u);
    // A frequency below the first fine bin maps to index 0 instead of falling out of range.
    EXPECT_EQ(fineBinIndex(g, 20.0), 0u) << "below the first fine bin";
}
