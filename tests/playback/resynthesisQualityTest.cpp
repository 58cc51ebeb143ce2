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

TEST_F(ResynthesisTest, TimingEditsChangeTheRegionsLengthAndMoveTheRestOfTheWave) {
    for (double scale : {0.5, 2.0}) {
        SCOPED_TRACE(scale);
        openTone(452.0, 3.0);
        Note note = noteOver(1.0, 2.0);
        backUp(note);
        auto [s0, s1] = regionSamples(note);
        std::vector<int16_t> x0 = waveSamples();
        Note moved = scaleDurations(note, scale);
        ASSERT_EQ(CSPhaseVocoder_AdjustFrequencies(moved, 0, 0.0, -1.0), 1) << lastMessageText();

        std::vector<int16_t> x = waveSamples();
        size_t m = s1 - s0, l = regionSamples(moved).second - s0;
        EXPECT_EQ(l, size_t(m * scale));
        ASSERT_EQ(x.size(), x0.size() + l - m);
        std::vector<uint8_t> header = plainHeader();
        EXPECT_EQ(getU32(header, 52), 2 * x.size()) << "data size";
        EXPECT_EQ(getU32(header, 44), x.size()) << "sample count";
        EXPECT_EQ(getU32(header, 4), 2 * x.size() + 48) << "RIFF size";
        EXPECT_EQ(song.workingWaveBytes, 2 * x.size());
        // The rest of the wave follows the region, as it was after its 2 ms fade-in.
        EXPECT_TRUE(std::equal(x0.begin() + long(s1 + 88), x0.end(), x.begin() + long(s0 + l + 88)));
        double f = toneFrequency(x, s0 + l / 10, s0 + l - l / 10, 452.0);
        EXPECT_NEAR(cents(f, 452.0), 0.0, 5.0) << f << " Hz";
        durationBackup = DurationBackup{};
        closeSong();
    }
}

TEST_F(ResynthesisTest, AVolumeEditChangesTheLevelByTheDecibelsAskedAndKeepsThePitch) {
    for (double dB : {3.0, -10.0}) {
        SCOPED_TRACE(dB);
        openTone(452.0, 3.0);
        Note note = noteOver(1.0, 2.0);
        backUp(note);
        auto [s0, s1] = regionSamples(note);
        std::vector<int16_t> x0 = waveSamples();
        // The volume commands hand over the power ratio 10^(dB/10): the stored spectra hold energies.
        ASSERT_EQ(CSPhaseVocoder_AdjustFrequencies(note, 0, std::pow(10.0, dB / 10.0), -1.0), 1);
        std::vector<int16_t> x = waveSamples();
        size_t from = s0 + 2205, to = s1 - 2205;
        EXPECT_NEAR(20 * std::log10(rmsOf(x, from, to) / rmsOf(x0, from, to)), dB, 0.5);
        EXPECT_NEAR(cents(toneFrequency(x, from, to, 452.0), 452.0), 0.0, 3.0);
        closeSong();
    }
}

TEST_F(ResynthesisTest, AnEightBitSongIsRebuiltAtItsOwnLevel) {
    openTone(452.0, 3.0, 8, 16000.0);
    Note note = noteOver(1.0, 2.0);
    backUp(note);
    setPitch(note, 440.0);
    auto samples = [this] {
        std::vector<uint8_t> bytes = waveBytes();
        std::vector<int16_t> x;
        for (size_t i = WORKING_WAVE_HEADER_BYTES; i < bytes.size(); i++) x.push_back(int16_t((bytes[i] - 128) * 256));
        return x;
    };
    std::vector<int16_t> x0 = samples();
    ASSERT_EQ(CSPhaseVocoder_AdjustFrequencies(note, 1, 0.0, -1.0), 1) << lastMessageText();
    std::vector<int16_t> x = samples();
    auto [s0, s1] = regionSamples(note);
    EXPECT_NEAR(cents(toneFrequency(x, s0 + 2205, s1 - 2205, 440.0), 440.0), 0.0, 3.0);
    EXPECT_NEAR(20 * std::log10(rmsOf(x, s0, s1) / rmsOf(x0, s0, s1)), 0.0, 0.5);
}
