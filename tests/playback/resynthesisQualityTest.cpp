// The rebuilt audio of generated tones: a pitch edit lands on the asked pitch without clicks
// at the splice points and leaves the rest of the wave alone; a timing edit changes the
// length and keeps the pitch; a volume edit changes the level by the decibels asked.
#include "playback/resynthesisFixtures.h"

TEST_F(ResynthesisTest, APitchEditMovesTheToneToTheNewPitchWithoutClicks) {
    openTone(452.0, 3.0);
    Note note = noteOver(1.0, 2.0);
    backUp(note);
    ASSERT_GT(setPitch(note, 440.0), 60);
    std::vector<uint8_t> before = waveBytes();
    std::vector<int16_t> x0 = waveSamples();
    ASSERT_EQ(CSPhaseVocoder_AdjustFrequencies(note, 1, 0.0, -1.0), 1) << lastMessageText();

    std::vector<uint8_t> after = waveBytes();
    ASSERT_EQ(after.size(), before.size());
    std::vector<int16_t> x = waveSamples();
    size_t s0 = sampleOfBlock(blockAtTime(note.waveStart)), s1 = sampleOfBlock(blockAtTime(note.waveEnd));
    double f = toneFrequency(x, s0 + 2205, s1 - 2205, 440.0);
    EXPECT_NEAR(cents(f, 440.0), 0.0, 3.0) << f << " Hz";
    EXPECT_NEAR(20 * std::log10(rmsOf(x, s0, s1) / rmsOf(x0, s0, s1)), 0.0, 0.5) << "the level stays";
    for (size_t at : {s0, s1}) {
        auto [step, around] = spliceSteps(x, at, 220);
        EXPECT_LE(step, around) << "splice at sample " << at;
    }
    // Beyond the region and its 2 ms fades every byte, the header included, is as it was.
    size_t fade = 88 * 2, h = WORKING_WAVE_HEADER_BYTES;
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + long(h + 2 * s0 - fade), after.begin()));
    EXPECT_TRUE(std::equal(before.begin() + long(h + 2 * s1 + fade), before.end(), after.begin() + long(h + 2 * s1 + fade)));
    EXPECT_EQ(uiCalls().front().text, "");
}
