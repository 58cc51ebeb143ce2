// The calls of resynthesis around the rebuild itself: which regions are rebuilt and which are
// confirmed first, what is left untouched by a call that changes nothing, the status texts,
// the busy Hires files, allocation failures, the 8-bit samples and the fades at the splices.
#include "playback/resynthesisFixtures.h"

#include "platform/allocation.h"
#include "playback/playbackFixtures.h"
#include "shell/settings.h"

// The exact prompt text, compared with lastMessageText to tell whether confirmation was asked.
static const char* const CONFIRM_TEXT = "This may take a long time to process. Do you wish to continue?";

TEST_F(ResynthesisTest, AnEmptyRegionChangesNothing) {
    openTone(452.0, 1.0);
    Note note = noteOver(0.5, 0.5);
    backUp(note);
    std::vector<uint8_t> wave = waveBytes(), hires = readFileBytes(shared("CS.ft+"));
    EXPECT_EQ(CSPhaseVocoder_AdjustFrequencies(note, 1, 0.0, -1.0), 1);
    EXPECT_EQ(waveBytes(), wave);
    EXPECT_EQ(readFileBytes(shared("CS.ft+")), hires);
    EXPECT_EQ(messageCount(), 0);
}

// Whether the prompt appears depends on the region's length in blocks. At pitchRange 1, 4 s does
// not ask but 5.5 s does. At pitchRange 0, 3 s already asks, since the smaller blocks put at least
// 512 of them in the region.
TEST_F(ResynthesisTest, LongRegionsAreConfirmedAndADeclinedOneChangesNothing) {
    struct Case {
        int pitchRange;     // 0: blocks of 256 samples, 1: of 512
        double seconds;     // length of the region
        bool asks;
    };
    for (Case c : {Case{1, 4.0, false}, Case{1, 5.5, true}, Case{0, 3.0, true}}) {
        SCOPED_TRACE(c.seconds);
        generalSettings.pitchRange = c.pitchRange;
        openTone(452.0, c.seconds + 0.5);
        Note note = noteOver(0.2, 0.2 + c.seconds);
        EXPECT_EQ(blockAtTime(note.waveEnd) - blockAtTime(note.waveStart) >= 512, c.pitchRange == 0);
        backUp(note);
        std::vector<uint8_t> wave = waveBytes(), hires = readFileBytes(shared("CS.ft+"));
        // The preset NO declines the prompt, so an asking case returns 0 and leaves both files
        // byte for byte as they were. Cases that do not ask never use the answer.
        presetAnswers({ANSWER_NO});
        EXPECT_EQ(CSPhaseVocoder_AdjustFrequencies(note, 0, 2.0, -1.0), c.asks ? 0 : 1);
        EXPECT_EQ(lastMessageText(), c.asks ? CONFIRM_TEXT : "");
        if (c.asks) {
            EXPECT_EQ(waveBytes(), wave);
            EXPECT_EQ(readFileBytes(shared("CS.ft+")), hires);
        }
        closeSong();
    }
}

// No setPitch call is made here, so a pitch edit finds every block at its old frequency and leaves
// both files unchanged. A factor of 1.0 still rewrites the samples, but the pitch stays within 1
// cent and the level within 0.5 dB.
TEST_F(ResynthesisTest, APitchEditThatMovesNoBlockKeepsTheAudioAndAVolumeFactorOfOneKeepsTheLevels) {
    openTone(452.0, 2.0);
    Note note = noteOver(0.5, 1.5);
    backUp(note);
    std::vector<uint8_t> hires = readFileBytes(shared("CS.ft+"));
    std::vector<int16_t> x0 = waveSamples();
    // A pitch edit whose blocks kept their pitch keeps the recorded audio as it is.
    std::vector<uint8_t> wave = waveBytes();
    ASSERT_EQ(CSPhaseVocoder_AdjustFrequencies(note, 1, 0.0, -1.0), 1);
    EXPECT_EQ(readFileBytes(shared("CS.ft+")), hires);
    EXPECT_EQ(waveBytes(), wave);
    // A volume factor of 1.0 rebuilds the audio from spectra whose levels stay as they were.
    ASSERT_EQ(CSPhaseVocoder_AdjustFrequencies(note, 0, 1.0, -1.0), 1);
    EXPECT_EQ(readFileBytes(shared("CS.ft+")), hires);
    auto [s0, s1] = regionSamples(note);
    std::vector<int16_t> x = waveSamples();
    EXPECT_NE(waveBytes(), wave);
    EXPECT_NEAR(cents(toneFrequency(x, s0 + 2205, s1 - 2205, 452.0), 452.0), 0.0, 1.0);
    EXPECT_NEAR(20 * std::log10(rmsOf(x, s0 + 2205, s1 - 2205) / rmsOf(x0, s0 + 2205, s1 - 2205)), 0.0, 0.5);
}

// The pitch flag and the factor together choose the status text, with a factor of 0.0 meaning no
// volume change. Every call ends by clearing the text and the wait cursor, shown as the calls 1
// then 0.
TEST_F(ResynthesisTest, TheStatusTextSaysWhatIsAdjustedAndEveryCallClearsItAndTheWaitCursor) {
    openTone(452.0, 1.0);
    Note note = noteOver(0.3, 0.45);
    backUp(note);
    setPitch(note, 440.0);
    struct Case {
        int pitchChanged;
        double factor;
        const char* text;
    };
    for (Case c : {Case{1, 0.0, "Adjusting pitch..."}, Case{1, 2.0, "Adjusting frequency and volume..."},
                   Case{0, 2.0, "Adjusting volume..."}, Case{0, 0.0, "Adjusting timing..."}}) {
        clearUiCalls();
        ASSERT_EQ(CSPhaseVocoder_AdjustFrequencies(note, c.pitchChanged, c.factor, -1.0), 1);
        std::vector<std::string> texts;
        std::vector<int> cursor;
        for (const UiCall& call : uiCalls()) {
            if (call.call == UI_STATUS_TEXT) texts.push_back(call.text);
            if (call.call == UI_WAIT_CURSOR) cursor.push_back(call.value);
        }
        EXPECT_EQ(texts, (std::vector<std::string>{c.text, ""}));
        EXPECT_EQ(cursor, (std::vector<int>{1, 0}));
    }
}

TEST_F(ResynthesisTest, BusyHiresFilesOrAShortageOfMemoryLeaveTheSongAsItWas) {
    openTone(452.0, 2.0);
    Note note = noteOver(0.5, 1.0);
    backUp(note);
    setPitch(note, 440.0);
    std::vector<uint8_t> wave = waveBytes(), hires = readFileBytes(shared("CS.ft+"));
    // With CS.ft+ already open for reading, the call fails with 0 and shows no message. The file
    // is closed again before the allocation cases.
    ASSERT_EQ(openHiresFTFile(FT_READ), 1);
    EXPECT_EQ(CSPhaseVocoder_AdjustFrequencies(note, 1, 0.0, -1.0), 0);
    closeHiresFTFile(0);
    EXPECT_EQ(messageCount(), 0);
    // A failed allocation either stops the call with its message and every file as it was, or
    // (the high band, the fades) is reported and the rebuild goes on.
    for (int n : {1, 2, 3, 4, 5, 6, 8, 12, 40}) {
        SCOPED_TRACE(n);
        clearUiCalls();
        wave = waveBytes();
        hires = readFileBytes(shared("CS.ft+"));
        // failAllocation(n) arms a failure chosen by n, and failAllocation(0) disarms it before
        // the checks. Whether the call failed or went on, the Hires files end closed and the
        // status text ends cleared.
        failAllocation(n);
        int result = CSPhaseVocoder_AdjustFrequencies(note, 1, 0.0, -1.0);
        failAllocation(0);
        if (result == 0) {
            EXPECT_EQ(waveBytes(), wave);
            EXPECT_EQ(readFileBytes(shared("CS.ft+")), hires);
            EXPECT_GT(messageCount(), 0);
        }
        EXPECT_FALSE(hiresFilesOpen());
        EXPECT_EQ(uiCalls().back().text, "") << "the status text is cleared";
    }
}

TEST_F(ResynthesisTest, EightBitSamplesAreRoundedToEvenHalvesAndOffset) {
    openTone(452.0, 1.0, 8);
    // Paired with expected by position: -32768 gives 0, 32767 gives 255 and 0 gives 128. 255 and
    // 256 both give 129, -255 gives 128, -256 gives 127 and 16384 gives 192.
    std::vector<int16_t> output = {-32768, 32767, 0, 255, -255, 256, -256, 16384};
    std::vector<uint8_t> expected = {0, 255, 128, 129, 128, 129, 127, 192};
    uint32_t s0 = 1000;
    // At 8 bits each sample is one byte, so the eight written samples sit right after the header
    // plus s0.
    ASSERT_EQ(updateWaveFile(output, s0, s0 + 8, 8), 1);
    std::vector<uint8_t> bytes = waveBytes();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + WORKING_WAVE_HEADER_BYTES + s0,
                                   bytes.begin() + WORKING_WAVE_HEADER_BYTES + s0 + 8),
              expected);
}

TEST_F(ResynthesisTest, TheStoredSamplesAtASpliceFadeUnlessTheyAreAlreadySilent) {
    struct Case {
        double before;    // amplitude of the tone before the splice
        bool fades;
    };
    for (Case c : {Case{0.0, false}, Case{8000.0, true}}) {
        std::vector<int16_t> samples(44100);
        for (size_t i = 0; i < samples.size(); i++)
            samples[i] = int16_t((i < 22050 ? c.before : 4000.0) * std::sin(TWO_PI * 452.0 * double(i) / 44100));
        // One second at 44100 Hz: the first half is the tone at c.before and the second half is
        // the tone at 4000.
        storeSongAudio(44100, 512, samples);
        std::vector<int16_t> output(1000, 1000);
        // Splicing 1000 samples of value 1000 at 22050 zeroes the output's first and last samples
        // and leaves its middle alone. The stored sample just before the splice becomes 0, and the
        // 88 before it (about 2 ms) stay unchanged only when they were silent.
        ASSERT_EQ(preventCl(output, 22050, 23050, 1000), 1);
        std::vector<int16_t> x = waveSamples();
        EXPECT_EQ(x[22049], 0);
        EXPECT_EQ(std::equal(samples.begin() + 22050 - 88, samples.begin() + 22050, x.begin() + 22050 - 88), !c.fades);
        EXPECT_EQ(output.front(), 0) << "the region fades in";
        EXPECT_EQ(output.back(), 0) << "and out";
        EXPECT_EQ(output[500], 1000);
        closeSong();
    }
}
