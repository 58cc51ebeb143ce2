// Learning instrument definitions: pitch names, the parameters of a recording's file name,
// the notes of a recording, one note's harmonics from FT blocks built in code (positions,
// re-referencing, sorting, the limits and their messages), learning and replacing through
// the table and the file, and whole recordings made in code analysed by the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/instrumentFixtures.h"
#include "analysis/instrumentLearning.h"
#include "analysis/pitchScale.h"
#include "analysis/signalGenerator.h"
#include "audio/waveFixtures.h"

// Blocks of this length are the default for recordings built here: 6 blocks last 0.094 s and 5
// last 0.078 s, either side of the 80 ms a note needs to be found.
static const double BLOCK = 1.0 / 64;   // seconds of a block in recordings built in code
// Pitch checks allow 20 times this, so a measured frequency may be off by up to 20 cents.
static const double CENTS = 1.0;        // tolerances in cents

// The fabs makes the distance the same either way round, for example 880 against 440 or 440
// against 880 both give 1200 cents, one octave.
static double centsBetween(double a, double b) { return 1200.0 * std::fabs(std::log2(a / b)); }

// One frequency of a note built in code: present with amplitude in blocks [from, to) of the note.
struct Partial {
    // In Hz; addEntry stores it as it is, with no rounding to a note.
    double frequency;
    uint8_t amplitude;
    // Block indices are counted from the note's first block; from is included and to is not, so
    // {440, 100, 5, 20} in a 20-block note fills blocks 5 to 19, fifteen blocks.
    uint32_t from;
    uint32_t to;
};

// Writes at the block's next free slot and then advances nEntries, so entries are stored in call
// order. The same amplitude goes into both amplitude fields and the last two fields are zero.
static void addEntry(FTDataBuffer& b, double frequency, uint8_t amplitude) {
    b.entries[b.nEntries++] = FrequencyEntry{float(frequency), float(frequency * 0.0250858), amplitude, amplitude, 0, 0};
}

// Value-initialised, so it has no blocks. Low amplitudes are marked as removed because learning
// refuses a recording without that mark (see TablesMadeWithoutRemovingLowAmplitudesAreNotLearnt).
static LearningRecording emptyRecording(double blockDuration = BLOCK) {
    LearningRecording r{};
    r.blockDuration = blockDuration;
    r.lowAmplitudesRemoved = 1;
    return r;
}

// Appends a note of length blocks holding partials (in ascending frequency), then gap empty blocks.
static void appendNote(LearningRecording& r, uint32_t length, std::vector<Partial> partials, uint32_t gap = 10) {
    // partials is taken by value, so sorting here leaves the caller's list alone and puts every
    // block's entries in ascending frequency.
    std::sort(partials.begin(), partials.end(),
              [](const Partial& a, const Partial& b) { return a.frequency < b.frequency; });
    // Each block gets one entry for every partial whose [from, to) covers it, so a partial may be
    // missing from some blocks of the note.
    for (uint32_t b = 0; b < length; b++) {
        FTDataBuffer block{};
        for (const Partial& p : partials)
            if (b >= p.from && b < p.to) addEntry(block, p.frequency, p.amplitude);
        r.blocks.push_back(block);
    }
    // Gap blocks have no entries; a gap of 0 makes the next note start in the block right after
    // this one.
    for (uint32_t b = 0; b < gap; b++) r.blocks.push_back(FTDataBuffer{});
}

// A chromatic scale from low, count notes of 20 blocks, each a fundamental and its octave.
static LearningRecording scaleRecording(int low, int count, uint8_t level = 200) {
    // Ten silent blocks come first, then each note takes 20 blocks plus appendNote's default gap
    // of 10, so count notes make 10 + 30 x count blocks.
    LearningRecording r = emptyRecording();
    for (int b = 0; b < 10; b++) r.blocks.push_back(FTDataBuffer{});
    for (int k = 0; k < count; k++) {
        double f = pitchToFrequency(low + k);
        // The octave is at half the level by integer division: 200 gives 100 and 90 gives 45.
        appendNote(r, 20, {{f, level, 0, 20}, {2 * f, uint8_t(level / 2), 0, 20}});
    }
    return r;
}

// ---- pitch names ----

class PitchName : public InstrumentTest {};

// The first sharp or flat anywhere decides (so a lower-case b is flat); an accidental that
// would reach another letter's semitone is ignored; the octave is the first digit up to eight,
// nines are passed over. No letter or no digit is reported, when asked.
TEST_F(PitchName, NamesGiveTheirMidiNotes) {
    // Worked values: C4 is 12 x (4 + 1) + 0 = 60 and C0 is 12. "D#b4" is 63 because the first
    // accidental decides. "B#4" stays 71 because B sharp would reach C's semitone. "A94" skips the
    // nine and reads octave 4, and "C45" reads only its first digit.
    const std::pair<const char*, int> cases[] = {
        {"A4", 69},  {"C4", 60},  {"C#4", 61},  {"Db4", 61},  {"G3", 55},   {"B4", 71},   {"C0", 12},
        {"B8", 119}, {"a4", 69},  {"e2", 40},   {"Eb3", 51},  {"F#5", 78},  {"pitch C 4", 60},
        {"b4", 70},  {"C4#", 61}, {"D#b4", 63}, {"Db#4", 61}, {"B#4", 71},  {"Cb4", 60},  {"E#4", 64},
        {"Fb4", 65}, {"A94", 69}, {"C45", 60}};
    // The second argument asks for a message when a name cannot be read; none of these names
    // should cause one.
    for (auto [text, note] : cases) EXPECT_EQ(parsePitchName(text, 1), note) << text;
    EXPECT_EQ(messageCount(), 0);
    // "G9" has no digit once the nine is passed over, "C" has no digit, "H4" has no note letter
    // and "" has neither. Each gives 0 with its text quoted.
    for (const char* text : {"G9", "H4", "C", ""}) {
        EXPECT_EQ(parsePitchName(text, 1), 0);
        EXPECT_EQ(lastMessageText(), "Cannot interpret pitch in '" + std::string(text) + "'");
    }
    // Clears the earlier messages so the count below sees only the call that asks for no message.
    clearUiCalls();
    EXPECT_EQ(parsePitchName("H4", 0), 0);
    EXPECT_EQ(messageCount(), 0);
}

// ---- file name parameters ----

class InstrumentFileName : public InstrumentTest {};

TEST_F(InstrumentFileName, TheExtensionGoesButADecimalPointStays) {
    // The dot in the directory "b.c" does not count as the extension's dot.
    EXPECT_EQ(instrumentFileStem("/a/b.c/Flute_Real_Studio_440.0_C4_B4_0.wav"), "Flute_Real_Studio_440.0_C4_B4_0");
    // A name with no extension keeps "440.0" whole, so the dot of a middle A is not taken for an
    // extension.
    EXPECT_EQ(instrumentFileStem("Flute_Real_Studio_440.0_C4_B4_0"), "Flute_Real_Studio_440.0_C4_B4_0");
    // An upper-case extension is removed too.
    EXPECT_EQ(instrumentFileStem("x/Flute_Real_Studio_440_C4_B4_0.WAV"), "Flute_Real_Studio_440_C4_B4_0");
}

TEST_F(InstrumentFileName, SevenParametersDescribeADefinitionToLearn) {
    InstrumentFileParameters p{};
    // With 0 the name needs seven fields: name, kind, source, middle A, low pitch, high pitch and
    // sample number. Db3 is 12 x 4 + 1 = 49 and Ab5 is 12 x 6 + 8 = 80. The directory is ignored
    // and the space stays in the name.
    ASSERT_EQ(readInstrumentFileParameters("rec/Alto Sax_Real_Studio_442.5_Db3_Ab5_1.wav", 0, &p), 1);
    EXPECT_EQ(std::tuple(p.name, p.kind, p.source, p.middleA, p.lowSemitone, p.highSemitone, p.sampleNumber),
              std::tuple("Alto Sax", "Real", "Studio", 442.5f, 49, 80, 1));
    // With 1 (replacing) the name has a single pitch in six fields, so the low and high notes are
    // both E4, 64.
    ASSERT_EQ(readInstrumentFileParameters("Flute_Real_Studio_440_E4_0.wav", 1, &p), 1);
    EXPECT_EQ(std::tuple(p.lowSemitone, p.highSemitone, p.sampleNumber), std::tuple(64, 64, 0));
    EXPECT_EQ(messageCount(), 0);
}

TEST_F(InstrumentFileName, ParametersThatCannotBeReadAreReportedWithTheFileName) {
    const std::string tooFew = "There are too few instrument definition parameters in filename data in '";
    const std::string tooMany = "There are too many instrument definition parameters in filename data in '";
    // Seven fields are too many when replacing (the third case). Messages quote the file name
    // without its directory, "0" is not accepted as a middle A, and the high pitch may not be
    // below the low one.
    const std::tuple<const char*, int, std::string> cases[] = {
        {"rec/Flute_Real_Studio_440.0_C4_B4.wav", 0, tooFew + "Flute_Real_Studio_440.0_C4_B4.wav'"},
        {"Flute_Real_Studio_440.0_C4_B4_0_x.wav", 0, tooMany + "Flute_Real_Studio_440.0_C4_B4_0_x.wav'"},
        {"Flute_Real_Studio_440.0_C4_B4_0.wav", 1, tooMany + "Flute_Real_Studio_440.0_C4_B4_0.wav'"},
        {"Flute_Real_Studio_440.0_H4_B4_0.wav", 0, "Cannot interpret pitch in 'H4'"},
        {"Flute_Real_Studio_440.0_C4_H4_0.wav", 0, "Cannot interpret pitch in 'H4'"},
        {"Flute_Real_Studio_A440_C4_B4_0.wav", 0, "Cannot interpret middle A in 'A440'"},
        {"Flute_Real_Studio_0_C4_B4_0.wav", 0, "Cannot interpret middle A in '0'"},
        {"Flute_Real_Studio_440_B4_C4_0.wav", 0,
         "The low pitch is above the high pitch in filename data in 'Flute_Real_Studio_440_B4_C4_0.wav'"}};
    for (const auto& [name, replace, text] : cases) {
        InstrumentFileParameters p{};
        EXPECT_EQ(readInstrumentFileParameters(name, replace, &p), 0) << name;
        EXPECT_EQ(lastMessageText(), text);
        // Learning stops at the same message.
        EXPECT_EQ(learnFromRecording(name, replace, scaleRecording(60, 12)), 0);
        EXPECT_EQ(lastMessageText(), text);
    }
    EXPECT_TRUE(instrumentDefinitions.definitions.empty());
}

// ---- finding notes ----

class InstrumentNotesFound : public InstrumentTest {};

TEST_F(InstrumentNotesFound, ANoteMustBeLouderThan64AndLastAtLeast80Milliseconds) {
    LearningRecording r = emptyRecording();
    // Notes start at blocks 0, 16, 31 and 50, because each note is followed by its length plus a
    // gap of 10 blocks.
    appendNote(r, 6, {{440, 65, 0, 6}});   // 6 blocks of 1/64 s: 0.094 s
    appendNote(r, 5, {{440, 200, 0, 5}});  // 0.078 s: too short
    appendNote(r, 9, {{440, 64, 0, 9}});   // not louder than 64
    appendNote(r, 9, {{440, 40, 0, 9}, {880, 25, 0, 9}}, 0);   // the block sums count: 65
    std::vector<LearningNote> notes = findLearningNotes(r);
    ASSERT_EQ(notes.size(), 2u);
    // end is one past the note's last block: the first note ends at 6, and the last, in blocks 50
    // to 58, ends at 59. The second and third notes are not found.
    EXPECT_EQ(std::tuple(notes[0].start, notes[0].end, notes[1].start, notes[1].end), std::tuple(0u, 6u, 16u + 15u + 19u, 59u));
}

TEST_F(InstrumentNotesFound, AtMost128NotesAreFound) {
    LearningRecording r = emptyRecording();
    // Each note is 8 blocks (0.125 s) at 100, and the notes are 2 blocks apart; 130 are built so
    // that the limit is what stops the search.
    for (int k = 0; k < 130; k++) appendNote(r, 8, {{440, 100, 0, 8}}, 2);
    EXPECT_EQ(findLearningNotes(r).size(), 128u);
}

// ---- learning one note ----

class InstrumentNoteLearning : public InstrumentTest {
protected:
    // Each test builds a fresh recording here; learn takes it as a parameter, so a test can also
    // pass a recording of its own.
    LearningRecording r = emptyRecording();   // each test's recording, built in code
    NoteSample learn(const LearningRecording& r, double middleA = 440.0, int expected = 1) {
        NoteSample sample;
        // The sample is always learnt from blocks 0 to 20, the first note of every recording in
        // these tests.
        EXPECT_EQ(learnNoteSample(r, 0, 20, middleA, &sample), expected);
        return sample;
    }
};

TEST_F(InstrumentNoteLearning, EachSteadyFrequencyBecomesAHarmonicWithItsPositionsAndMeanAmplitude) {
    appendNote(r, 20, {{220, 200, 0, 20}, {440, 100, 5, 20}, {1000, 250, 3, 5}});
    NoteSample s = learn(r);
    // 20 blocks at 1/64 s give 0.3125 s.
    EXPECT_EQ(s.duration, float(20 * BLOCK));
    // Every entry in the note is summed, including the 1000 Hz one: (4000 + 1500 + 500) / 20 =
    // 300.
    EXPECT_EQ(s.level, (200u * 20 + 100 * 15 + 250 * 2) / 20);
    ASSERT_EQ(s.harmonicCount, 2);   // 1000 Hz lasts two blocks only
    const Harmonic& a = s.harmonics[0];
    EXPECT_NEAR(a.frequency, 220.0, 1e-3);
    EXPECT_NEAR(a.noteFrequency, 220.0, 1e-3);
    // It ends at (19 + 2) x 255 / 20, capped; its tolerance has no spread above and a steady
    // amplitude; its onset is two blocks of attack at 1/64 s.
    EXPECT_EQ(std::tuple(a.meanAmplitude, a.startPosition, a.endPosition, a.toleranceMeasures[0], a.toleranceMeasures[1]),
              std::tuple(200u, 0, 255, 0x0F, 0x00));
    EXPECT_EQ(std::tuple(a.onsetMeasures, a.peakAmplitude, a.presentBlocks, a.noteBlocks, a.onsetShape, a.decayShape),
              std::tuple(0x25, 200u, 20, 20, 256, 256));
    const Harmonic& b = s.harmonics[1];
    EXPECT_NEAR(b.frequency, 440.0, 1e-3);
    // Mean 100 x 15 blocks / 20; start 5 x 255 / 20 = 63.75; onset half the strongest harmonic's mean.
    EXPECT_EQ(std::tuple(b.meanAmplitude, b.startPosition, b.endPosition, b.onsetShape, b.presentBlocks),
              std::tuple(75u, 64, 255, 128, 15));
}

TEST_F(InstrumentNoteLearning, TheStrongestHarmonicsOnsetBecomesTheNotesStart) {
    appendNote(r, 20, {{220, 200, 4, 20}, {440, 60, 8, 14}, {660, 50, 0, 20}});
    NoteSample s = learn(r);
    ASSERT_EQ(s.harmonicCount, 3);
    // Strongest: 220 Hz from block 4, position 51; the others are moved by it and stretched.
    // 660 Hz starts before the strongest one's onset; 440 Hz spans 102 .. 191, which become
    // (102 - 51) x 255 / 204 and (191 - 51) x 255 / 204.
    const int expected[3][3] = {{220, 0, 255}, {660, 0, 255}, {440, 63, 175}};
    // The order follows the ranking by blocks present times mean amplitude: 220 Hz is 16 x 160 =
    // 2560, 660 Hz is 20 x 50 = 1000 and 440 Hz is 6 x 18 = 108.
    for (int k = 0; k < 3; k++) {
        const Harmonic& h = s.harmonics[k];
        EXPECT_NEAR(h.frequency, expected[k][0], 1e-3) << k;
        EXPECT_EQ(std::tuple(h.startPosition, h.endPosition), std::tuple(expected[k][1], expected[k][2])) << k;
    }
}

TEST_F(InstrumentNoteLearning, HarmonicsAreSortedByLengthTimesMeanAmplitude) {
    // 300 Hz is the loudest entry but lasts 4 blocks; 200 Hz is quieter and lasts the note.
    appendNote(r, 20, {{200, 100, 0, 20}, {300, 250, 0, 4}, {500, 90, 0, 20}});
    NoteSample s = learn(r);
    ASSERT_EQ(s.harmonicCount, 3);
    // Ranking by blocks present times mean amplitude: 200 Hz gives 20 x 100 = 2000, 500 Hz gives
    // 20 x 90 = 1800, and 300 Hz, with a mean of 250 x 4 / 20 = 50, gives 4 x 50 = 200.
    for (auto [k, frequency] : {std::pair(0, 200.0), std::pair(1, 500.0), std::pair(2, 300.0)})
        EXPECT_NEAR(s.harmonics[k].frequency, frequency, 1e-3) << k;
}

TEST_F(InstrumentNoteLearning, AHarmonicNeedsThreeBlocksInARowAndEndsAtItsFirstGap) {
    // 220 Hz is missing from block 10, so it ends after block 9. 500 Hz comes in two runs of two
    // blocks, never three in a row, and is dropped.
    appendNote(r, 20, {{220, 200, 0, 10}, {220, 200, 11, 20}, {500, 150, 2, 4}, {500, 150, 6, 8}});
    NoteSample s = learn(r);
    ASSERT_EQ(s.harmonicCount, 1);
    EXPECT_EQ(s.harmonics[0].meanAmplitude, 100u);   // ten blocks of 200 over twenty
    EXPECT_EQ(s.harmonics[0].endPosition, 140);      // (9 + 2) x 255 / 20 = 140.25
}

TEST_F(InstrumentNoteLearning, TheNearestNoteFollowsTheMiddleAAndTheAttackTheBlockDuration) {
    appendNote(r, 20, {{442.0, 200, 0, 20}});
    // 442 Hz is about 7.9 cents above 440, so its nearest note depends only on the middle A passed
    // in.
    EXPECT_NEAR(learn(r, 442.0).harmonics[0].noteFrequency, 442.0, 1e-3);
    EXPECT_NEAR(learn(r, 440.0).harmonics[0].noteFrequency, 440.0, 1e-3);
    LearningRecording shortBlocks = emptyRecording(1.0 / 128);
    appendNote(shortBlocks, 20, {{440.0, 200, 0, 20}});
    EXPECT_EQ(learn(shortBlocks).harmonics[0].onsetMeasures, 0x55);   // 0.04 s is five blocks of 1/128 s
}

TEST_F(InstrumentNoteLearning, AFullIgnoreListEndsTheNoteWithTheMessage) {
    // Three hundred frequencies, a semitone and more apart, each present in one block only.
    for (int b = 0; b < 20; b++) {
        FTDataBuffer block{};
        // Frequencies 30 x 1.07^n for n from 0 to 299 are about 117 cents apart. Each is in one
        // block, so none lasts the three blocks a harmonic needs.
        for (int k = 0; k < 15; k++) addEntry(block, 30.0 * std::pow(1.07, b * 15 + k), 200);
        r.blocks.push_back(block);
    }
    // Expects the call to fail (0), with no harmonics kept.
    NoteSample s = learn(r, 440.0, 0);
    EXPECT_EQ(s.harmonicCount, 0);
    EXPECT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessageText(), "Cannot learn note - Increase MaxIgnoreFrequencies constant in AnalyseNote");
}

TEST_F(InstrumentNoteLearning, EntriesThatAreNotFrequenciesAreIgnoredWithoutLooping) {
    appendNote(r, 20, {{220, 200, 0, 20}});
    for (int b = 0; b < 20; b++) {
        // NaN, negative and zero frequencies are added at full amplitude after the real entry,
        // which also breaks the ascending order. The test only finishes if these entries do not
        // make learning loop.
        addEntry(r.blocks[size_t(b)], std::nan(""), 255);
        addEntry(r.blocks[size_t(b)], -5.0, 255);
        addEntry(r.blocks[size_t(b)], 0.0, 255);
    }
    NoteSample s = learn(r);
    ASSERT_EQ(s.harmonicCount, 1);
    EXPECT_NEAR(s.harmonics[0].frequency, 220.0, 1e-3);
}

// ---- learning and replacing through the table ----

class InstrumentLearning : public InstrumentTest {
protected:
    // Recordings live in the test's own folder, which SetUp creates fresh.
    std::string recordingPath(const std::string& name) const { return folder.file(name); }
    // A wave file of count notes from low (0.3 s each after 0.2 s of silence), 22050 Hz.
    void writeScale(const std::string& name, int low, int count, std::vector<double> harmonics = {1.0, 0.5, 0.3}) {
        // The wave begins with 0.3 s of silence; each note is 0.3 s at amplitude 8000 with the
        // given harmonic weights, then 0.2 s of silence. Twelve notes last 0.3 + 12 x 0.5 = 6.3 s.
        std::vector<double> x = silenceSignal(0.3, 22050);
        for (int k = 0; k < count; k++) {
            std::vector<double> note = toneSignal(pitchToFrequency(low + k), 8000, 0.3, 22050, harmonics);
            x.insert(x.end(), note.begin(), note.end());
            std::vector<double> gap = silenceSignal(0.2, 22050);
            x.insert(x.end(), gap.begin(), gap.end());
        }
        // A mono, 16-bit PCM wave at 22050 Hz.
        writeFileBytes(recordingPath(name), pcmWave(1, 22050, 16, toSampleBytes(x, 16)));
    }
};

TEST_F(InstrumentLearning, TwelveNotesAreLearntIntoSixtyToSeventyOneAndASingleNoteReplacesOne) {
    writeScale("Flute_Real_Studio_440.0_C4_B4_0.wav", 60, 12);
    // 0 asks for learning, not replacing; on failure the message is shown.
    ASSERT_EQ(learnFromFile(recordingPath("Flute_Real_Studio_440.0_C4_B4_0.wav"), 0), 1) << lastMessageText();
    EXPECT_EQ(messageCount(), 0) << lastMessageText();
    ASSERT_EQ(loadInstrumentDefinitions(), 1);
    ASSERT_EQ(instrumentDefinitions.definitions.size(), 1u);
    const InstrumentDefinition& d = instrumentDefinitions.definitions[0];
    EXPECT_EQ(instrumentDefinitionText(d),
              "Flute (Real) - Studio. MIDI voice is 73. Max notes in chord is 1. Middle A is 440.00Hz. Semitone range "
              "is 60 to 71. Score thresholds: 70.0%, 30.0%, 10.0%.");
    ASSERT_EQ(d.semitones.size(), 12u);
    for (int k = 0; k < 12; k++) {
        const NoteSampleSet& set = d.semitones[size_t(k)];
        ASSERT_EQ(set.sampleCount, 1) << k;
        const NoteSample& s = set.samples[0];
        EXPECT_NEAR(s.duration, 0.3, 0.05) << k;
        ASSERT_GE(s.harmonicCount, 2) << k;
        double f = pitchToFrequency(60 + k);
        // The measured frequency may be off by up to 20 cents, but the note frequency must be the
        // exact note of a 440 Hz middle A.
        EXPECT_LT(centsBetween(s.harmonics[0].frequency, f), 20 * CENTS) << k;
        EXPECT_NEAR(s.harmonics[0].noteFrequency, f, f * 1e-6) << k;
        EXPECT_LT(centsBetween(s.harmonics[1].frequency, 2 * f), 20 * CENTS) << k;
        EXPECT_EQ(s.harmonics[0].startPosition, 0) << k;
    }
    // The song's stores were only borrowed.
    EXPECT_EQ(song.blockCount, 0u);
    EXPECT_FALSE(recognitionOptions.learningInstruments);

    // A single note replaces the learnt sample of its pitch.
    InstrumentDefinition before = d;
    writeScale("Flute_Real_Studio_440.0_E4_0.wav", 64, 1, {1.0});
    // 1 replaces; E4 is note 64, semitone index 4 of the 60-to-71 range.
    ASSERT_EQ(learnFromFile(recordingPath("Flute_Real_Studio_440.0_E4_0.wav"), 1), 1) << lastMessageText();
    ASSERT_EQ(loadInstrumentDefinitions(), 1);
    const InstrumentDefinition& after = instrumentDefinitions.definitions.at(0);
    // The new recording of E4 is a pure tone: its sample has lost the octave the scale's had.
    auto octaves = [](const NoteSample& s) {
        int n = 0;
        for (int k = 0; k < s.harmonicCount; k++)
            n += centsBetween(s.harmonics[k].frequency, 2 * pitchToFrequency(64)) < 20 * CENTS;
        return n;
    };
    EXPECT_EQ(after.semitones[4].sampleCount, 1);
    EXPECT_EQ(octaves(before.semitones[4].samples[0]), 1);
    EXPECT_EQ(octaves(after.semitones[4].samples[0]), 0);
    EXPECT_LT(centsBetween(after.semitones[4].samples[0].harmonics[0].frequency, pitchToFrequency(64)), 20 * CENTS);
    // The samples of the neighbouring semitones, 63 and 65, are unchanged.
    for (size_t k : {3, 5}) EXPECT_EQ(after.semitones[k].samples[0].level, before.semitones[k].samples[0].level);
}

TEST_F(InstrumentLearning, AnOpenSongOrAFrequencyTableFileIsNotAnalysed) {
    LearningRecording r{};
    // An open song is refused before the file is even looked for; this file does not exist.
    song.blockCount = 5;
    EXPECT_EQ(analyseLearningFile(recordingPath("Flute_Real_Studio_440.0_C4_B4_0.wav"), &r), 0);
    EXPECT_EQ(lastMessageText(), "Please close the song before learning instruments.");
    song.blockCount = 0;
    // A frequency table file is refused by its extension, before any attempt to open it.
    EXPECT_EQ(analyseLearningFile(recordingPath("Flute_Real_Studio_440.0_C4_B4_0.ftb"), &r), 0);
    EXPECT_EQ(lastMessageText(), "Frequency table files cannot be learnt from: 'Flute_Real_Studio_440.0_C4_B4_0.ftb'.");
    // Only now, with no song and a wave extension, is the open tried, and the system's reason is
    // added to the message.
    EXPECT_EQ(analyseLearningFile(recordingPath("Flute_Real_Studio_440.0_C4_B4_0.wav"), &r), 0);
    EXPECT_EQ(lastMessageText(), "This file cannot be opened. Please check it is not open in another application.\n\n" +
                                     recordingPath("Flute_Real_Studio_440.0_C4_B4_0.wav") + ": No such file or directory");
}

TEST_F(InstrumentLearning, ScalesBuiltInCodeAreLearntWithTheVoiceOfTheName) {
    // The voice and chord limit come from the name: Alto Sax gets voice 65 and one note, and
    // Guitar gets 24 with the limit of six that the chord table gives voice 24.
    ASSERT_EQ(learnFromRecording("Alto Sax_Real_Studio_440_C4_E4_0.wav", 0, scaleRecording(60, 5)), 1);
    ASSERT_EQ(learnFromRecording("Guitar_Real_Studio_440_E2_G2_0.wav", 0, scaleRecording(40, 4)), 1);
    const std::vector<InstrumentDefinition>& t = instrumentDefinitions.definitions;
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(std::tuple(t[0].midiVoice, t[0].maxNotesInChord, t[1].midiVoice, t[1].maxNotesInChord), std::tuple(65, 1, 24, 6));
    // The definition learnt last becomes the current one.
    EXPECT_EQ(instrumentDefinitions.current, 1);
    // Semitone index 3 from E2 (40) is note 43, G2.
    EXPECT_NEAR(t[1].semitones[3].samples[0].harmonics[0].frequency, pitchToFrequency(43), 1e-3);
}

TEST_F(InstrumentLearning, ASecondSampleIsAddedToTheDefinitionWithTheSameNamesTuningAndRange) {
    // With the same name, tuning and range, sample numbers 0 and 1 fill the two slots of one
    // definition.
    ASSERT_EQ(learnFromRecording("Flute_Real_Studio_440_C4_D4_0.wav", 0, scaleRecording(60, 3, 200)), 1);
    ASSERT_EQ(learnFromRecording("Flute_Real_Studio_440_C4_D4_1.wav", 0, scaleRecording(60, 3, 100)), 1);
    ASSERT_EQ(learnFromRecording("Flute_Real_Studio_442_C4_D4_1.wav", 0, scaleRecording(60, 3, 100)), 1);
    ASSERT_EQ(loadInstrumentDefinitions(), 1);
    const std::vector<InstrumentDefinition>& t = instrumentDefinitions.definitions;
    ASSERT_EQ(t.size(), 2u);   // another middle A is another definition
    for (const NoteSampleSet& set : t[0].semitones) {
        ASSERT_EQ(set.sampleCount, 2);
        // The fundamental is present in all 20 blocks, so its mean equals the scale's level: 200
        // for sample 0 and 100 for sample 1.
        EXPECT_EQ(set.samples[0].harmonics[0].meanAmplitude, 200u);
        EXPECT_EQ(set.samples[1].harmonics[0].meanAmplitude, 100u);
    }
    // Sample 1 of a new definition comes with an empty sample 0.
    for (const NoteSampleSet& set : t[1].semitones) {
        ASSERT_EQ(set.sampleCount, 2);
        EXPECT_EQ(set.samples[0].harmonicCount, 0);
        EXPECT_EQ(set.samples[0].duration, 0.0f);
        EXPECT_EQ(set.samples[1].harmonicCount, 2);
    }
    EXPECT_NEAR(t[1].semitones[0].samples[1].harmonics[0].noteFrequency, pitchToFrequency(60, 442.0), 1e-3);
}

TEST_F(InstrumentLearning, ANameLongerThanTheFileHoldsFindsItsDefinitionAfterAReload) {
    // Forty characters, more than the 32 units the file keeps for a name.
    std::string name(40, 'L');
    ASSERT_EQ(learnFromRecording(name + "_Real_Studio_440_C4_D4_0.wav", 0, scaleRecording(60, 3)), 1);
    ASSERT_EQ(loadInstrumentDefinitions(), 1);
    ASSERT_EQ(learnFromRecording(name + "_Real_Studio_440_C4_D4_1.wav", 0, scaleRecording(60, 3)), 1);
    ASSERT_EQ(instrumentDefinitions.definitions.size(), 1u);
    // The second learn matches the shortened name read back from the file, so it adds to that
    // definition and does not make a new one.
    EXPECT_EQ(instrumentDefinitions.definitions[0].name, std::string(32, 'L'));
    EXPECT_EQ(instrumentDefinitions.definitions[0].semitones[2].sampleCount, 2);
}

TEST_F(InstrumentLearning, ASampleNumberOfTwoIsOutOfRangeOnceTheCountMatches) {
    // C4 to D4 is three notes, so the count is checked first and the sample number is only judged
    // once the count matches.
    EXPECT_EQ(learnFromRecording("Flute_Real_Studio_440_C4_D4_2.wav", 0, scaleRecording(60, 2)), 0);
    EXPECT_EQ(lastMessageText(), "The number of notes (2) found in the waveform 'Flute_Real_Studio_440_C4_D4_2.wav' "
                                 "does not match the number of notes specified in the filename (3).");
    EXPECT_EQ(learnFromRecording("Flute_Real_Studio_440_C4_D4_2.wav", 0, scaleRecording(60, 3)), 0);
    EXPECT_EQ(lastMessageText(), "Pitch sample number out of range in waveform 'Flute_Real_Studio_440_C4_D4_2.wav'.");
    // A sample number that is not a number gets the same message as 2.
    EXPECT_EQ(learnFromRecording("Flute_Real_Studio_440_C4_D4_x.wav", 0, scaleRecording(60, 3)), 0);
    EXPECT_EQ(lastMessageText(), "Pitch sample number out of range in waveform 'Flute_Real_Studio_440_C4_D4_x.wav'.");
    EXPECT_TRUE(instrumentDefinitions.definitions.empty());
}

TEST_F(InstrumentLearning, The257thDefinitionIsRefused) {
    // 255 fillers plus one learnt definition reach the 256 the file allows.
    fillTable(255);
    ASSERT_EQ(learnFromRecording("Flute_Real_Studio_440_C4_D4_0.wav", 0, scaleRecording(60, 3)), 1);
    EXPECT_EQ(instrumentDefinitions.definitions.size(), 256u);
    EXPECT_EQ(learnFromRecording("Oboe_Real_Studio_440_C4_D4_0.wav", 0, scaleRecording(60, 3)), 0);
    EXPECT_EQ(lastMessageText(), "There is no more memory available to store new instruments.");
    // The refused definition is not added.
    EXPECT_EQ(instrumentDefinitions.definitions.size(), 256u);
}

TEST_F(InstrumentLearning, TablesMadeWithoutRemovingLowAmplitudesAreNotLearnt) {
    LearningRecording r = scaleRecording(60, 3);
    // With this mark cleared the recording is refused before any note is learnt.
    r.lowAmplitudesRemoved = 0;
    EXPECT_EQ(learnFromRecording("Flute_Real_Studio_440_C4_D4_0.wav", 0, r), 0);
    EXPECT_EQ(lastMessageText(),
              "Filters have not been applied to 'Flute_Real_Studio_440_C4_D4_0.wav', so it will not be analysed.");
    EXPECT_TRUE(instrumentDefinitions.definitions.empty());
}

TEST_F(InstrumentLearning, AReplacementNeedsAMatchingLearntSampleAndExactlyOneNote) {
    ASSERT_EQ(learnFromRecording("Flute_Real_Studio_440_C4_D4_0.wav", 0, scaleRecording(60, 3)), 1);
    for (const char* name : {"Flute_Real_Studio_440_C4_1.wav", "Flute_Real_Studio_442_C4_0.wav",
                             "Flute_Real_Studio_440_E4_0.wav", "Oboe_Real_Studio_440_C4_0.wav"}) {
        // Each one-note recording fails only to match: sample 1 was never learnt, 442 is another
        // tuning, E4 (64) is outside 60 to 62, and Oboe has no definition.
        EXPECT_EQ(learnFromRecording(name, 1, scaleRecording(60, 1)), 0) << name;
        EXPECT_EQ(lastMessageText(),
                  "A matching pitch could not be found for replacement by '" + std::string(name) + "'.");
    }
    // Two notes found for a replacement is refused, and the message gives the count.
    EXPECT_EQ(learnFromRecording("Flute_Real_Studio_440_C#4_0.wav", 1, scaleRecording(61, 2)), 0);
    EXPECT_EQ(lastMessageText(),
              "Cantoscope did not find exactly one note in the waveform 'Flute_Real_Studio_440_C#4_0.wav'. "
              "It found 2.");
    // C#4 is semitone index 1; at level 90 its fundamental's mean becomes 90, while C4 keeps 200.
    ASSERT_EQ(learnFromRecording("Flute_Real_Studio_440_C#4_0.wav", 1, scaleRecording(61, 1, 90)), 1);
    EXPECT_EQ(instrumentDefinitions.definitions[0].semitones[1].samples[0].harmonics[0].meanAmplitude, 90u);
    EXPECT_EQ(instrumentDefinitions.definitions[0].semitones[0].samples[0].harmonics[0].meanAmplitude, 200u);
}

TEST_F(InstrumentLearning, ANoteStoppedPartWayKeepsItsHarmonicsInTheDefinition) {
    LearningRecording r = emptyRecording();
    appendNote(r, 20, {{pitchToFrequency(60), 200, 0, 20}});
    std::vector<Partial> many;
    // Forty partials, each 1.1 times the last, at amplitudes 250 down to 211, all lasting the
    // whole note, which is more than a sample can hold.
    for (int k = 0; k < 40; k++) many.push_back({pitchToFrequency(61) * std::pow(1.1, k), uint8_t(250 - k), 0, 20});
    appendNote(r, 20, many);
    // Learning still succeeds, with the harmonics warning as the last message.
    ASSERT_EQ(learnFromRecording("Flute_Real_Studio_440_C4_C#4_0.wav", 0, r), 1);
    EXPECT_EQ(lastMessageText(),
              "Cannot learn note as found too many harmonics - Increase MAX_CS_HARMONICS definition in Instruments");
    ASSERT_EQ(loadInstrumentDefinitions(), 1);
    // The second note keeps 32 harmonics, the most a sample holds.
    EXPECT_EQ(instrumentDefinitions.definitions.at(0).semitones[1].samples[0].harmonicCount, 32);
}
