// MIDI output: the exact bytes of a song without notes, the tracks and channels, velocities,
// plain notes with their bends and the written range, detail mode's joining, key choice, bends
// and volumes from the FT blocks, the Save path, failures, and round trips through the tests'
// own reader; and the instrument scale file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "analysis/pitchScale.h"
#include "audio/audioActivity.h"
#include "notes/noteList.h"
#include "notes/selection.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "playback/midiOutput.h"
#include "playback/midiTestReader.h"
#include "resources/generalMidi.h"
#include "shell/paths.h"
#include "shell/settings.h"
#include "store/ftBlockStore.h"
#include "store/song.h"
#include "support/testSupport.h"

using Bytes = std::vector<uint8_t>;

static const char* const CREDIT_LINE = "Made with Torvellan Melodrift";
// One MIDI tick, seconds: the most a truncated time may lie early.
static const double TICK_SECONDS = 1.0 / 512;

// A block of the FT store as detail mode reads it: its detected pitch, 0 Hz for none; a
// measured pitch is also its dataBuffer's entry, a held one (the last pitch repeated, or the
// 440 Hz before the first) is in the detected buffer only.
struct DetailBlock {
    // 0 Hz makes the block unpitched: storeDetailBlocks then gives it neither a dataBuffer entry
    // nor a detected entry.
    float frequency;
    // Stored twice in each entry and read by detail mode as the block's level: in the volume test
    // 50 gives volume 78 and 255 gives 127.
    uint8_t amplitude;
    // False leaves the dataBuffer empty while the detected buffer still carries the frequency,
    // which is how a held block is built.
    bool measured = true;
};

// Each test starts from a 10 s song of 640 blocks of 1/64 s and reads the shipped instrument list;
// clean puts every global the writer reads back to its default, since globals outlive a test.
class MidiOutputTest : public SharedFolderTest {
protected:
    void SetUp() override {
        SharedFolderTest::SetUp();
        paths.resourcePath = sourceRoot();   // the shipped General MIDI list
        // 640 blocks of 1/64 s make 10 s, so a note from 0.5 s to 1.0 s spans 32 blocks.
        setSongBlocks(640, 1.0 / 64);
    }
    void clean() override {
        closeFTFile(0);
        freeFTBlockWindow();
        resetSong();
        resetNoteList();
        resetSelection();
        resetMidiOutput();
        resetGeneralMidiTable();
        midiOutputOptions = MidiOutputOptions{};
        // The empty-song test expects this name in the track's name event and program 53 for it.
        globalSettings.defaultInstrument = "Voice";
        audioActivity = AudioActivity{};
    }
    // A note from start to end at pitch with its nearest key (or key), of average level per block.
    void addNote(double start, double end, double pitch, uint32_t level = 128, int key = -1) {
        Note note{};
        note.pitch = float(pitch);
        // A negative key takes the nearest semitone, so 440 Hz gives 69; an explicit key may
        // disagree with the pitch, which lets the bend tests detune a note or pass key 200.
        note.midiNote = uint8_t(key < 0 ? frequencyToSemitone(pitch) : key);
        // Wave and MIDI times are set equal, so a test never depends on which pair the writer
        // reads.
        note.midiStart = note.waveStart = float(start);
        note.midiEnd = note.waveEnd = float(end);
        uint32_t blocks = blockAtTime(end) - blockAtTime(start);
        // The sum is level times the note's block count, so its average per block is level: 0.5 to
        // 1.0 s is 32 blocks, and level 128 gives 4096.
        note.volumeSum = level * blocks;
        // A failed ASSERT here returns from this helper only; the test goes on and fails on the
        // missing note.
        ASSERT_EQ(appendNote(note), 1);
    }
    // CS.ft and CS.fi holding blocks with one detected entry each (none for 0 Hz), measured
    // ones with the same entry in their dataBuffer, and the song's window sized for them.
    void storeDetailBlocks(const std::vector<DetailBlock>& blocks) {
        Bytes ft, fi;
        // Each entry is a count of 1, the frequency, a second float at 2.5 % of it, the amplitude
        // twice and two fixed bytes.
        auto putEntry = [&ft](const DetailBlock& block) {
            putU32(ft, 1);
            putFloat(ft, block.frequency);
            putFloat(ft, block.frequency * 0.025f);
            ft.insert(ft.end(), {block.amplitude, block.amplitude, 40, 0});
        };
        // The index begins with the block count, then holds each block's offset and length within
        // CS.ft.
        putU32(fi, uint32_t(blocks.size()));
        for (const DetailBlock& block : blocks) {
            size_t offset = ft.size();
            // A held block gets an empty dataBuffer, so detail mode can tell it from a measured
            // one although both have a detected entry.
            if (block.frequency > 0 && block.measured) putEntry(block);   // dataBuffer
            else putU32(ft, 0);
            // The origDataBuffer is empty for every block.
            putU32(ft, 0);   // origDataBuffer
            // Measured and held blocks alike get the detected entry; only 0 Hz leaves it empty.
            if (block.frequency > 0) putEntry(block);
            else putU32(ft, 0);
            putU32(fi, uint32_t(offset));
            putU32(fi, uint32_t(ft.size() - offset));
        }
        writeFileBytes(sharedFilePath("CS.ft"), ft);
        writeFileBytes(sharedFilePath("CS.fi"), fi);
        // Sizes the block window from the block duration; the no-file test calls this alone,
        // without CS.ft or CS.fi.
        setFTBlockWindowCapacity(song.sampleBlockDuration);
    }
    ReadMidiFile readBack() { return readMidiBytes(readFileBytes(path)); }
    // EXPECT rather than ASSERT lets the file still be read after a failed write, and the reader's
    // error then shows in the test output.
    ReadMidiFile writeAndRead(int detail, double start = -1.0, double end = -1.0) {
        EXPECT_EQ(writeNotesMidiFile(path, detail, 0, start, end), 1);
        ReadMidiFile file = readBack();
        EXPECT_EQ(file.error, "");
        return file;
    }
    // Each test writes into its own folder, so leftovers from one cannot reach another.
    std::string path = folder.file("song.mid");
};

// Meta text in a MIDI file is stored without a terminator, so only the characters are copied.
static Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }
// A pitch bend carries 14 bits, the low 7 in data1 and the high 7 in data2; 8192 is the centre, 0
// and 16383 the ends.
static int bendValue(const ReadMidiEvent& e) { return e.data1 | e.data2 << 7; }

// The file's notes, every note-on matched by its note-off.
static std::vector<ReadNote> matchedNotes(const ReadMidiFile& file) {
    int unmatched = 0;
    // notesOf pairs each note-on with its note-off and counts the ons left without one; any such
    // on fails the test.
    std::vector<ReadNote> notes = notesOf(file, &unmatched);
    EXPECT_EQ(unmatched, 0);
    return notes;
}

// ---- the file's frame ----

using MidiOutputFile = MidiOutputTest;

TEST_F(MidiOutputFile, ASongWithoutNotesGivesTheTempoTrackAndOneInstrumentTrackWithItsOpening) {
    // Detail 0 over the whole song, with no note added.
    ASSERT_EQ(writeNotesMidiFile(path, 0, 0, -1.0, -1.0), 1);
    // The header: format 1, two tracks, 256 ticks per quarter note.
    Bytes expected{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0x00};
    // Meta event 0x02 holding the credit text, with its length as a single byte.
    Bytes tempo{0x00, 0xFF, 0x02, uint8_t(std::strlen(CREDIT_LINE))};
    appendBytes(tempo, textBytes(CREDIT_LINE));
    // Tempo 0x07A120 is 500000 microseconds per quarter, then the tempo track's end.
    appendBytes(tempo, {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00});
    appendBytes(expected, midiChunk("MTrk", tempo));
    appendBytes(expected, midiChunk("MTrk", {0x00, 0xFF, 0x03, 0x05, 'V', 'o', 'i', 'c', 'e',
                                             0x00, 0xB0, 0x5B, 0x3C,               // reverb 60
                                             0x00, 0xB0, 0x0A, 0x3D,               // pan 61
                                             0x00, 0xB0, 0x00, 0x00,               // bank select 0
                                             0x00, 0xB0, 0x20, 0x00,               // bank select fine 0
                                             0x00, 0xC0, 0x35,                     // program 53: "Voice"
                                             0x00, 0xFF, 0x59, 0x02, 0x00, 0x00,   // C major
                                             0x01, 0xFF, 0x2F, 0x00}));            // end of track one tick on
    EXPECT_EQ(readFileBytes(path), expected);
    // No message is shown for an empty song.
    EXPECT_EQ(messageCount(), 0);
}

TEST_F(MidiOutputFile, TheTrackCarriesTheSongsInstrumentItsProgramAndTheReverbOption) {
    // The two UTF-8 bytes of the accented letter become the single Latin-1 byte 0xFB in the name
    // event.
    song.instrumentName = "Fl\xC3\xBBte";   // matched by word, written in Latin-1
    // Without reverb, controller 91 is dropped, leaving pan and the two bank selects.
    midiOutputOptions.reverb = false;
    ReadMidiFile file = writeAndRead(0);
    ASSERT_EQ(file.tracks.size(), 2u);
    const ReadMidiTrack& track = file.tracks[1];
    ASSERT_FALSE(track.events.empty());
    EXPECT_EQ(std::tuple(track.events[0].metaType, track.events[0].metaData), std::tuple(uint8_t(0x03), Bytes{'F', 'l', 0xFB, 't', 'e'}));
    std::vector<ReadMidiEvent> controls = eventsOfKind(track, 0xB0), programs = eventsOfKind(track, 0xC0);
    ASSERT_EQ(std::tuple(controls.size(), programs.size()), std::tuple(size_t(3), size_t(1))) << "no reverb controller";
    EXPECT_EQ(controls[0].data1, 10);
    EXPECT_EQ(programs[0].data1, 1 - 1) << "an unknown name plays the first program";

    song.instrumentName = "Flute";
    midiOutputOptions.reverb = true;
    // The depth becomes controller 91's value, and that controller then comes first.
    midiOutputOptions.reverbDepth = 90;
    file = writeAndRead(0);
    ReadMidiEvent reverb = eventsOfKind(file.tracks[1], 0xB0)[0];
    // 73 is the program the list gives this flute name; the unaccented spelling matches where the
    // accented one did not.
    EXPECT_EQ(std::tuple(eventsOfKind(file.tracks[1], 0xC0)[0].data1, reverb.data1, reverb.data2), std::tuple(73, 91, 90));
}

TEST_F(MidiOutputFile, SeveralPartsGetATrackEachAndTheTenthChannelIsSkipped) {
    addNote(0.5, 1.0, 440.0);
    midiOutputOptions.singleTrack = false;
    // Parts count only when singleTrack is false: 12 parts give the tempo track and 12 instrument
    // tracks.
    midiOutputSong.partCount = 12;
    ReadMidiFile file = writeAndRead(0);
    ASSERT_EQ(file.trackCount, 13);
    std::vector<int> channels;
    for (size_t t = 1; t < file.tracks.size(); t++) {
        std::vector<ReadMidiEvent> ons = eventsOfKind(file.tracks[t], 0x90);
        ASSERT_EQ(ons.size(), 1u) << "every track has every note";
        // The low nibble of a channel message's status byte is its channel.
        channels.push_back(ons[0].status & 0x0F);
        EXPECT_EQ(eventsOfKind(file.tracks[t], 0xC0)[0].status & 0x0F, channels.back());
    }
    // Channel 9, the tenth, is the General MIDI percussion channel, so after 0 to 8 the parts go
    // on at 10.
    EXPECT_EQ(channels, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12}));

    midiOutputSong.partCount = 20;
    file = writeAndRead(0);
    EXPECT_EQ(file.trackCount, 16) << "one tempo track and at most 15 instrument tracks";
    // With channel 9 skipped, the fifteenth instrument track lands on channel 15, the last one.
    EXPECT_EQ(eventsOfKind(file.tracks[15], 0x90)[0].status & 0x0F, 15);
    midiOutputOptions.singleTrack = true;
    EXPECT_EQ(writeAndRead(0).trackCount, 2) << "the single-track preference ignores the parts";
}

// ---- velocities ----

TEST(MidiOutputVelocity, LevelsGiveTheVelocitiesOfTheirCurveWithinOneTo127) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Levels 0, 1 and negative ones, as well as NaN, all give 24, the floor of the curve; 255 and
    // above, and infinity, give 127; 128 gives 103 and 50 gives 78, the values the note tests
    // expect.
    const std::pair<float, int> cases[] = {{0.0f, 24},  {1.0f, 24},    {50.0f, 78},   {128.0f, 103}, {255.0f, 127},
                                           {-40.0f, 24}, {nan, 24},    {1.0e6f, 127}, {inf, 127}};
    for (auto [level, velocity] : cases) EXPECT_EQ(velocityFromLevel(level), velocity) << level;
}

// ---- plain notes ----

using MidiOutputPlain = MidiOutputTest;

TEST_F(MidiOutputPlain, ANoteIsOnAtItsStartAndOffAtItsEndWithItsAverageLevel) {
    // At 512 ticks a second, 0.5 s is tick 256 and 1.0 s tick 512.
    addNote(0.5, 1.0, 440.0, 128);
    // 261.6256 Hz is middle C, key 60: 1.25 s is tick 640 and 2.0 s tick 1024.
    addNote(1.25, 2.0, 261.6256, 50);
    ReadMidiFile file = writeAndRead(0);
    std::vector<ReadNote> notes = matchedNotes(file);
    EXPECT_EQ(ticksOf(notes), (std::vector<NoteTicks>{{69, 256, 512}, {60, 640, 1024}}));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(std::pair(notes[0].velocity, notes[1].velocity), std::pair(103, 78));
    // Note-offs carry velocity 0; the track ends one tick after its last event.
    std::vector<ReadMidiEvent> offs = eventsOfKind(file.tracks[1], 0x80);
    ASSERT_EQ(offs.size(), 2u);
    // The last note-off is at 1024, so the track ends at 1025.
    EXPECT_EQ(std::tuple(int(offs[1].data2), file.tracks[1].endTick), std::tuple(0, 1025u));
}

TEST_F(MidiOutputPlain, ANoteOnItsKeyWritesNoBendUnlessTheTrackWasLeftBentAndBendsAndKeysAreLimited) {
    // 450 Hz is 38.9 cents sharp of A; 600 Hz five semitones above its key; key 200 beyond the range.
    const std::tuple<double, double, int> keyed[] = {{0.5, 440.0, 69}, {1.5, 450.0, 69}, {2.5, 440.0, 69}, {3.5, 440.0, 69},
                                                     {4.5, 600.0, 69}, {5.5, 300.0, 69}, {6.5, 440.0, 200}};
    // Each note lasts half a second at level 128, on the key given rather than the nearest one.
    for (auto [start, pitch, key] : keyed) addNote(start, start + 0.5, pitch, 128, key);
    ReadMidiFile file = writeAndRead(0);   // the reader refuses any data byte of 128 or more
    std::vector<ReadMidiEvent> bends = eventsOfKind(file.tracks[1], 0xE0);
    // Notes on 440 Hz over key 69 write nothing while the track is centred; 450 Hz bends up, the
    // next 440 Hz bends back, 600 Hz clamps to 16383 and 300 Hz to 0, so four bends.
    ASSERT_EQ(bends.size(), 4u) << "the top key's bend is the one the track was left with";
    // The next note on the first bent key bends back at 1280.
    EXPECT_EQ(std::tuple(bends[0].tick, bendValue(bends[0]), bends[1].tick, bendValue(bends[1]), bendValue(bends[2]), bendValue(bends[3])),
              std::tuple(768u, 8192 + 1556, 1280u, 8192, 16383, 0));
    std::vector<ReadNote> notes = notesOf(file);
    ASSERT_EQ(notes.size(), 7u);
    EXPECT_EQ(notes[6].key, 127) << "keys above the MIDI range play at the top key";
}

// ---- the range ----

using MidiOutputRange = MidiOutputTest;

TEST_F(MidiOutputRange, TheRangeStartIsTickZeroAndNotesKeepTheirOwnEndsAndMinusOneIsTheSongsEnd) {
    // Before the range 2.0 .. 3.25, starting before it, ending after it, after it.
    for (auto [start, end] : {std::pair(0.5, 1.0), {1.5, 2.5}, {3.0, 3.5}, {4.0, 4.5}}) addNote(start, end, 440.0);
    std::vector<ReadNote> notes = notesOf(writeAndRead(0, 2.0, 3.25));
    // The note from 1.5 to 2.5 s is clipped to tick 0 and ends 0.5 s in, at 256; the note from 3.0
    // to 3.5 s keeps its end past the range, at 512 to 768.
    EXPECT_EQ(ticksOf(notes), (std::vector<NoteTicks>{{69, 0, 256}, {69, 512, 768}}));
    // The whole note's level sum over the 32 blocks written: 256 a block.
    EXPECT_EQ(notes.at(0).velocity, 127);
    // At -1 the range is the whole song.
    addNote(9.5, 10.0, 440.0);
    // Start and end at -1 take all five notes.
    EXPECT_EQ(notesOf(writeAndRead(0, -1.0, -1.0)).size(), 5u);
    // A start of -1 with an end of 3.25 s keeps the first three notes.
    EXPECT_EQ(notesOf(writeAndRead(0, -1.0, 3.25)).size(), 3u);
    // From 9.0 s to the song's end only the 9.5 s note is left, half a second in.
    EXPECT_EQ(ticksOf(notesOf(writeAndRead(0, 9.0, -1.0))), (std::vector<NoteTicks>{{69, 256, 512}}));
}

// ---- detail mode ----

class MidiOutputDetail : public MidiOutputTest {
protected:
    static constexpr double D = 1.0 / 32;   // one block; detail mode then updates every block
    void SetUp() override {
        MidiOutputTest::SetUp();
        // 64 blocks of 1/32 s make 2 s; one block is 16 ticks.
        setSongBlocks(64, D);
    }
    // count blocks at frequency (0 Hz for none) and amplitude.
    static std::vector<DetailBlock> steady(float frequency, uint8_t amplitude = 128, size_t count = 64) {
        return std::vector<DetailBlock>(count, DetailBlock{frequency, amplitude});
    }
};

TEST_F(MidiOutputDetail, NotesAtMostHalfABlockApartAreJoinedIntoOne) {
    storeDetailBlocks(steady(440.0f));
    // Gaps in blocks: 0.4 and 0.5 are joined, 0.6 is not.
    for (double gap : {0.4, 0.5, 0.6}) {
        resetNoteList();
        addNote(0.0, 10 * D, 440.0);
        addNote((10 + gap) * D, 20 * D, 440.0);
        std::vector<ReadNote> notes = notesOf(writeAndRead(1));
        std::vector<NoteTicks> expected{{69, 0, 320}};
        // The second note starts at 10.6 blocks times 16 ticks, 169.6, truncated to tick 169.
        if (gap > 0.5) expected = {{69, 0, 160}, {69, uint32_t((10 + gap) * D * 512), 320}};
        EXPECT_EQ(ticksOf(notes), expected) << gap;
        // Level 128 gives the first note 103 whether it is joined or not.
        EXPECT_EQ(notes.at(0).velocity, 103);
    }
}

TEST_F(MidiOutputDetail, NotesAreJoinedOnlyWhenBothSidesArePitchedAndClose) {
    std::vector<DetailBlock> blocks = steady(440.0f);
    // Blocks 10 to 19 sit at 70.4, within the joining distance of 69.
    for (int b = 10; b < 20; b++) blocks[b].frequency = float(pitchToFrequency(69 + 1.4));
    // Blocks 20 to 29 sit at 72.0, 1.6 above the blocks before them.
    for (int b = 20; b < 30; b++) blocks[b].frequency = float(pitchToFrequency(69 + 1.4 + 1.6));
    blocks[39].frequency = 0.0f;   // the last block of the fourth note is unpitched
    storeDetailBlocks(blocks);
    // The second note 1.4 semitones up: joined; the third 1.6 further and the fourth 3 down:
    // new notes; the fifth's predecessor's last block has no pitch: a new note.
    for (int n = 0; n < 5; n++) addNote(n * 10 * D, (n + 1) * 10 * D, 440.0);
    EXPECT_EQ(ticksOf(notesOf(writeAndRead(1))),
              (std::vector<NoteTicks>{{69, 0, 320}, {72, 320, 480}, {69, 480, 640}, {69, 640, 800}}));
}

TEST_F(MidiOutputDetail, AGlideBeyondTheBendRangeIsRekeyedWhereTheBendWouldLeaveIt) {
    // A quarter semitone up per block from middle C: 60 .. 67.75 over 32 blocks.
    std::vector<DetailBlock> blocks = steady(0.0f);
    // Block b sings 60 + 0.25 b, so block 16 is at 64 and block 31 at 67.75.
    for (int b = 0; b < 32; b++) blocks[b].frequency = float(pitchToFrequency(60 + 0.25 * b));
    storeDetailBlocks(blocks);
    addNote(0.0, 32 * D, pitchToFrequency(60));
    ReadMidiFile file = writeAndRead(1);
    // Key 62 holds blocks 0 .. 16 within two semitones, further than 60 or 61 would; at
    // block 17 (64.25) key 66 reaches the stretch's end.
    EXPECT_EQ(ticksOf(matchedNotes(file)), (std::vector<NoteTicks>{{62, 0, 17 * 16}, {66, 17 * 16, 512}}));
    std::vector<ReadMidiEvent> bends = eventsOfKind(file.tracks[1], 0xE0);
    ASSERT_EQ(bends.size(), 32u) << "every block bends a little further";
    EXPECT_EQ(bends[17].tick, 17u * 16);
    // 8000 units is two semitones at 4000 a semitone: block 0 is 60 under key 62 and block 16 is
    // 64 over it; block 17, at 64.25, is 1.75 under key 66, and block 31, at 67.75, is 1.75 over
    // it.
    for (auto [i, value] : {std::pair(0, 8192 - 8000), {16, 8192 + 8000}, {17, 8192 - 7000}, {31, 8192 + 7000}})
        EXPECT_NEAR(bendValue(bends[i]), value, 1) << i;
}

TEST_F(MidiOutputDetail, EveryBlockWritesItsVolumeWhenItChanges) {
    std::vector<DetailBlock> blocks = steady(440.0f);
    for (int b = 10; b < 20; b++) blocks[b].amplitude = 50;
    for (int b = 20; b < 64; b++) blocks[b].amplitude = 255;
    storeDetailBlocks(blocks);
    // Level 128 gives velocity 103, and the first blocks are at amplitude 128, so no volume is
    // written at the start.
    addNote(0.0, 30 * D, 440.0, 128);
    ReadMidiFile file = writeAndRead(1);
    std::vector<ReadMidiEvent> volumes = eventsOfKind(file.tracks[1], 0xB0);
    volumes.erase(volumes.begin(), volumes.begin() + 4);   // the track's opening controllers
    std::vector<std::tuple<int, int, uint32_t>> written;   // controller, value, tick
    for (const ReadMidiEvent& e : volumes) written.emplace_back(e.data1, e.data2, e.tick);
    // Amplitude 50 from block 10 gives 78 at tick 160; 255 from block 20 gives 127 at 320; blocks
    // 21 to 29 keep 255, so nothing more is written.
    EXPECT_EQ(written, (std::vector<std::tuple<int, int, uint32_t>>{{7, 78, 160}, {7, 127, 320}}));
    std::vector<ReadMidiEvent> bends = eventsOfKind(file.tracks[1], 0xE0);
    ASSERT_EQ(bends.size(), 1u) << "a steady pitch bends once, at the start";
    EXPECT_EQ(bendValue(bends[0]), 8192);
}

TEST_F(MidiOutputDetail, ANoteWithoutPitchedBlocksOrWithoutAnFTFileIsLeftOut) {
    addNote(0.0, 10 * D, 440.0);
    addNote(20 * D, 30 * D, 440.0);
    // Sizes the window while no CS.ft exists, so opening the FT file fails for each write.
    setFTBlockWindowCapacity(D);
    EXPECT_EQ(notesOf(writeAndRead(1)).size(), 0u) << "no FT file";
    EXPECT_EQ(messageCount(), 1) << "reported once, not for every block";
    EXPECT_EQ(lastMessageText(), "Could not open FT file - openFTFile (2)");
    std::vector<DetailBlock> blocks = steady(440.0f);
    // The second note's blocks carry no pitch.
    for (int b = 20; b < 30; b++) blocks[b].frequency = 0.0f;
    storeDetailBlocks(blocks);
    // Only the first note, whose blocks are pitched, is written.
    EXPECT_EQ(notesOf(writeAndRead(1)).size(), 1u);
    EXPECT_EQ(notesOf(writeAndRead(0)).size(), 2u) << "plain mode does not look at the blocks";
}

TEST_F(MidiOutputDetail, BlocksWithoutAMeasuredPitchWriteNothing) {
    // Before the first pitch the detected buffers hold 440 Hz at level 0, after it they repeat
    // the last pitch: blocks 0 .. 9 and 40 .. 49 hold no measured pitch.
    std::vector<DetailBlock> blocks = steady(330.0f);
    // Held blocks like those before the first pitch: 440 Hz at level 0, with no dataBuffer entry.
    for (int b = 0; b < 10; b++) blocks[b] = DetailBlock{440.0f, 0, false};
    for (int b = 20; b < 30; b++) blocks[b].frequency = 350.0f;
    // Held blocks after the last measured pitch, repeating 350 Hz.
    for (int b = 40; b < 50; b++) blocks[b] = DetailBlock{350.0f, 128, false};
    storeDetailBlocks(blocks);
    addNote(0.0, 50 * D, 330.0);
    ReadMidiFile file = writeAndRead(1);
    // 330 Hz is key 64; the note starts at block 10, its first measured block (tick 160), and ends
    // with the note at 50 blocks, tick 800.
    EXPECT_EQ(ticksOf(notesOf(file)), (std::vector<NoteTicks>{{64, 10 * 16, 50 * 16}})) << "no A4 note from the held 440 Hz";
    std::vector<uint32_t> bendTicks;
    for (const ReadMidiEvent& bend : eventsOfKind(file.tracks[1], 0xE0)) bendTicks.push_back(bend.tick);
    EXPECT_EQ(bendTicks, (std::vector<uint32_t>{10 * 16, 20 * 16, 30 * 16}))
        << "330 Hz, 350 Hz and back: the held blocks bend nothing";
    for (const ReadMidiEvent& volume : eventsOfKind(file.tracks[1], 0xB0))
        if (volume.data1 == 7) {
            EXPECT_LT(volume.tick, 40u * 16) << "no volume from a held block";
        }
}

TEST_F(MidiOutputDetail, ShortBlocksAreFollowedEveryThirtySecondOfASecond) {
    // 256 blocks of 1/128 s make 2 s; a block is 4 ticks.
    setSongBlocks(256, 1.0 / 128);
    std::vector<DetailBlock> blocks = steady(0.0f, 128, 256);
    // A hundredth of a semitone per block, so every block's pitch differs from the one before.
    for (int b = 0; b < 64; b++) blocks[b].frequency = float(pitchToFrequency(69 + 0.01 * b));
    storeDetailBlocks(blocks);
    addNote(0.0, 0.5, 440.0);
    std::vector<ReadMidiEvent> bends = eventsOfKind(writeAndRead(1).tracks[1], 0xE0);
    // Half a second followed every 1/32 s gives 16 bends, one every four blocks, or 16 ticks.
    ASSERT_EQ(bends.size(), 16u);
    for (size_t i = 0; i < bends.size(); i++) EXPECT_EQ(bends[i].tick, 16u * i);
}

TEST_F(MidiOutputDetail, AStretchLongerThanTheBlockWindowIsFollowedToItsEnd) {
    setSongBlocks(1400, D);   // 43.75 s; the window holds 30 s
    std::vector<DetailBlock> blocks = steady(440.0f, 128, 1400);
    for (int b = 1200; b < 1280; b++) blocks[b].frequency = 450.0f;
    storeDetailBlocks(blocks);
    addNote(0.0, 640 * D, 440.0);
    // The two notes meet at block 640, 20 s, and are joined into one stretch.
    addNote(640 * D, 1280 * D, 440.0);
    ReadMidiFile file = writeAndRead(1);
    // 1280 blocks of 16 ticks end at 20480.
    EXPECT_EQ(ticksOf(notesOf(file)), (std::vector<NoteTicks>{{69, 0, 1280 * 16}}));
    std::vector<ReadMidiEvent> bends = eventsOfKind(file.tracks[1], 0xE0);
    ASSERT_EQ(bends.size(), 2u);
    // Block 1200 lies at 37.5 s, beyond the 30 s the window holds, yet its bend of 1556 for 450 Hz
    // is written with no message.
    EXPECT_EQ(std::tuple(bends[1].tick, bendValue(bends[1]), messageCount()), std::tuple(1200u * 16, 8192 + 1556, 0));
}

// ---- the writer's run ----

using MidiOutputRun = MidiOutputTest;

TEST_F(MidiOutputRun, TheWaitCursorAndStatusTextShowWhileWritingAndAreTakenBackAfterAFailureToo) {
    addNote(0.5, 1.0, 440.0);
    // The third argument is 1 here.
    ASSERT_EQ(writeNotesMidiFile(path, 0, 1, -1.0, -1.0), 1);
    std::vector<std::pair<int, std::string>> seen;
    for (const UiCall& call : uiCalls()) {
        if (call.call == UI_WAIT_CURSOR) seen.push_back({UI_WAIT_CURSOR, call.value ? "on" : "off"});
        if (call.call == UI_STATUS_TEXT) seen.push_back({UI_STATUS_TEXT, call.text});
    }
    // The cursor is turned on before the status text is shown and off before the text is cleared.
    EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{
                        {UI_WAIT_CURSOR, "on"}, {UI_STATUS_TEXT, "Generating MIDI..."}, {UI_WAIT_CURSOR, "off"}, {UI_STATUS_TEXT, ""}}));
    // A write that fails is reported and leaves the file written before as it was, nothing
    // beside it, and no status text.
    clearUiCalls();
    Bytes before = readFileBytes(path);
    // Makes a later write call fail while the file is written.
    failFileCall(FILE_OP_WRITE, 20);
    EXPECT_EQ(writeNotesMidiFile(path, 0, 0, -1.0, -1.0), 0);
    EXPECT_EQ(std::tuple(messageCount(), lastMessageText()), std::tuple(1, std::string("Bytes were not stored properly")));
    EXPECT_EQ(readFileBytes(path), before);
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".song.mid", 0), std::string::npos) << entry.path();
    // Even after the failure, the last UI call clears the status text.
    EXPECT_EQ(std::tuple(uiCalls().back().call, uiCalls().back().text), std::tuple(int(UI_STATUS_TEXT), std::string()));
}

TEST_F(MidiOutputRun, NothingIsWrittenWhileARecordingOrAnOpeningRunsOrWhenTheFileCannotBeCreated) {
    addNote(0.5, 1.0, 440.0);
    audioActivity.recording = true;
    EXPECT_EQ(writeNotesMidiFile(path, 0, 0, -1.0, -1.0), 0);
    // Not recording, but with the struct's second flag set.
    audioActivity = AudioActivity{false, true};
    EXPECT_EQ(writeNotesMidiFile(path, 1, 1, -1.0, -1.0), 0);
    // saveMidiFile is refused in the same state.
    EXPECT_EQ(saveMidiFile(path, 0, 0), 0);
    // None of the three refused calls created the file.
    EXPECT_FALSE(fileExists(path));
    audioActivity = AudioActivity{};
    // With the folder missing, the file cannot be created and writeNotesMidiFile returns 0 with no
    // call to the UI.
    EXPECT_EQ(writeNotesMidiFile(folder.file("missing folder/Temp0001.dat"), 0, 1, -1.0, -1.0), 0);
    EXPECT_TRUE(uiCalls().empty()) << "no message, and no status text for a file never begun";
    std::string nowhere = folder.file("missing folder/song.mid");
    EXPECT_EQ(saveMidiFile(nowhere, 0, 0), 0);
    // saveMidiFile reports the failure as "Cannot " followed by the path.
    EXPECT_EQ(lastMessageText(), "Cannot " + nowhere) << "saving reports it";
}

// ---- saving ----

using MidiOutputSave = MidiOutputTest;

TEST_F(MidiOutputSave, OnlyTheSelectedRangeIsSavedWhenAskedAndLongerThanHalfABlock) {
    for (auto [start, end] : {std::pair(0.5, 1.0), {1.5, 2.5}, {3.0, 3.5}}) addNote(start, end, 440.0);
    selection.timeSelectionStart = 2.0f;
    selection.timeSelectionEnd = 3.25f;
    // The third argument 1 saves only the selection, 2.0 to 3.25 s, and the first note kept starts
    // at tick 0.
    ASSERT_EQ(saveMidiFile(path, 0, 1), 1);
    std::vector<ReadNote> notes = notesOf(readBack());
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].onTick, 0u);
    ASSERT_EQ(saveMidiFile(path, 0, 0), 1);
    // The third argument 0 saves the whole song even with a selection.
    EXPECT_EQ(notesOf(readBack()).size(), 3u) << "the check box is off";
    // 1/128 s is half of a 1/64 s block, not longer than half a block, so the whole song is saved.
    selection.timeSelectionEnd = 2.0f + 1.0f / 128;   // exactly half a block
    ASSERT_EQ(saveMidiFile(path, 0, 1), 1);
    EXPECT_EQ(notesOf(readBack()).size(), 3u);
    // A detail save follows the blocks.
    resetNoteList();
    addNote(0.5, 1.0, 440.0);
    // 640 blocks match the song's 10 s at 1/64 s.
    std::vector<DetailBlock> blocks(640, DetailBlock{440.0f, 128});
    // Blocks 48 to 63 are 0.75 to 1.0 s, inside the note.
    for (int b = 48; b < 64; b++) blocks[b].frequency = 450.0f;
    storeDetailBlocks(blocks);
    ASSERT_EQ(saveMidiFile(path, 1, 0), 1);
    ReadMidiFile file = readBack();
    // One note with two bends: its start at 440 Hz and block 48 at 450 Hz.
    EXPECT_EQ(std::tuple(notesOf(file).size(), eventsOfKind(file.tracks[1], 0xE0).size()), std::tuple(size_t(1), size_t(2)));
    ASSERT_EQ(saveMidiFile(path, 0, 0), 1);
    EXPECT_EQ(eventsOfKind(readBack().tracks[1], 0xE0).size(), 0u) << "a plain save does not";
}

// ---- round trips ----

using MidiOutputRoundTrip = MidiOutputTest;

TEST_F(MidiOutputRoundTrip, EveryNoteComesBackWithItsKeyAndTimes) {
    setSongBlocks(6400, 1.0 / 64);
    // Unequal blocks, as timing edits leave them: about 100 s in all.
    for (uint32_t k = 0; k < 6400; k++) song.sampleBlockDurations[k] = (1 + k % 3) / 128.0;
    uint32_t seed = 99;
    // A fixed linear congruential generator seeded with 99 gives the same notes on every run; bits
    // 8 to 23 are returned.
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    for (double t = 0.1; noteList.count < 200;) {
        // Lengths from 0.05 to 0.649 s.
        double length = 0.05 + (next() % 1000) / 1000.0 * 0.6;
        // Semitones from 40 to 84.99, so keys from 40 to 85.
        double pitch = pitchToFrequency(40 + (next() % 4500) / 100.0);
        // Levels from 1 to 255, so velocities span the curve.
        addNote(t, t + length, pitch, 1 + next() % 255);
        // A gap of 0 to 0.299 s after each note.
        t += length + (next() % 300) / 1000.0;
    }
    // The whole song and a range from 17.3 to 61.7 s.
    for (auto [start, end] : {std::pair(-1.0, -1.0), {17.3, 61.7}}) {
        ReadMidiFile file = writeAndRead(0, start, end);
        EXPECT_EQ(file.division, 256);
        std::vector<ReadNote> notes = matchedNotes(file);
        double s = start < 0 ? 0.0 : start;
        uint32_t firstBlock = blockAtTime(s), endBlock = blockAtTime(start < 0 ? songDuration() : end);
        size_t k = 0;
        for (int i = 0; i < noteList.count; i++) {
            const Note& note = noteList.notes[i];
            // Notes that share no block with the range are skipped, as the writer leaves them out.
            if (!(blockAtTime(note.midiStart) < endBlock && firstBlock < blockAtTime(note.midiEnd))) continue;
            ASSERT_LT(k, notes.size());
            EXPECT_EQ(notes[k].key, note.midiNote) << i;
            // The on time is clipped at the range start; the off time keeps the note's own end.
            double on = std::max(double(note.midiStart), s) - s, off = note.midiEnd - s;
            // Truncated to the tick: at most one tick early, never late.
            EXPECT_LE(notes[k].onSeconds, on + 1e-9) << i;
            EXPECT_GT(notes[k].onSeconds, on - TICK_SECONDS) << i;
            EXPECT_LE(notes[k].offSeconds, off + 1e-9) << i;
            EXPECT_GT(notes[k].offSeconds, off - TICK_SECONDS) << i;
            EXPECT_GE(notes[k++].velocity, 1);
        }
        EXPECT_EQ(k, notes.size());
        // More than 50 notes fall in each range.
        EXPECT_GT(k, 50u);
    }
}

TEST_F(MidiOutputRoundTrip, DetailStretchesComeBackAsOneNoteEachOnTheSungKey) {
    // 320 blocks of 1/32 s make 10 s.
    setSongBlocks(320, 1.0 / 32);
    std::vector<DetailBlock> blocks(320, DetailBlock{0.0f, 128});
    // The nearest keys are 57, 60, 65, 55 and 71.
    const double keys[] = {57, 60.2, 64.9, 55, 71.3};
    for (int n = 0; n < 5; n++) {
        // 40 pitched blocks, then 20 unpitched ones, so no stretch joins the next.
        for (int b = n * 60; b < n * 60 + 40; b++) blocks[b].frequency = float(pitchToFrequency(keys[n]));
        addNote(n * 60 / 32.0, (n * 60 + 40) / 32.0, pitchToFrequency(keys[n]));
    }
    storeDetailBlocks(blocks);
    std::vector<ReadNote> notes = notesOf(writeAndRead(1));
    ASSERT_EQ(notes.size(), 5u);
    for (int n = 0; n < 5; n++) {
        EXPECT_EQ(notes[n].key, roundSemitone(keys[n])) << n;
        // A block of 1/32 s is exactly 16 ticks, so the times come back exactly.
        EXPECT_NEAR(notes[n].onSeconds, n * 60 / 32.0, 1e-9) << n;
        EXPECT_NEAR(notes[n].offSeconds, (n * 60 + 40) / 32.0, 1e-9) << n;
    }
}

// ---- the instrument scale ----

using MidiOutputScale = MidiOutputTest;

TEST_F(MidiOutputScale, AChromaticScaleOfSeparateNotesIsWrittenAtItsTimesUnderItsParametersName) {
    // The duration is written with one decimal: 1.0.
    EXPECT_EQ(scaleMidiFileName("Flute", 60, 71, 1.0, 128), "Flute_60_71_1.0_128.mid");
    // 0.26 rounds to 0.3.
    EXPECT_EQ(scaleMidiFileName("Alto sax", 49, 80, 0.26, 90), "Alto sax_49_80_0.3_90.mid");
    // Keys 60 to 64, each held half a second, at level 128.
    ASSERT_EQ(writeScaleMidiFile(path, "Flute", 60, 64, 0.5, 128), 1);
    ReadMidiFile file = readBack();
    // The scale file has 240 ticks per quarter, where the song files have 256.
    ASSERT_EQ(std::tuple(file.error, file.format, file.trackCount, file.division), std::tuple(std::string(), 1, 2, 240));
    ASSERT_FALSE(file.tracks[0].events.empty());
    const ReadMidiEvent& credit = file.tracks[0].events[0];
    EXPECT_EQ(std::tuple(credit.metaType, credit.metaData), std::tuple(uint8_t(0x03), textBytes(CREDIT_LINE)));
    EXPECT_EQ(file.tracks[1].events[0].metaData, textBytes("Flute"));
    EXPECT_EQ(eventsOfKind(file.tracks[1], 0xC0)[0].data1, 73);
    std::vector<ReadNote> notes = notesOf(file);
    ASSERT_EQ(notes.size(), 5u);
    for (int k = 0; k < 5; k++) {
        // At 480 ticks a second each note starts one second after the last; level 128 gives
        // velocity 103.
        EXPECT_EQ(std::tuple(notes[k].key, notes[k].velocity, notes[k].onTick), std::tuple(60 + k, 103, 480u * k));
        EXPECT_NEAR(notes[k].onSeconds, 1.0 * k, 1e-9);
        EXPECT_NEAR(notes[k].offSeconds, 1.0 * k + 0.5, 1e-9);
    }
}

TEST_F(MidiOutputScale, ARangeOrDurationItCannotPlayWritesNothing) {
    // Refused: a low key above the high one, high 128 past MIDI's 127, a negative low key, zero
    // duration and NaN.
    const std::tuple<int, int, double> refused[] = {{64, 60, 0.5}, {60, 128, 0.5}, {-1, 60, 0.5}, {60, 64, 0.0}, {60, 64, std::nan("")}};
    for (auto [low, high, duration] : refused)
        EXPECT_EQ(writeScaleMidiFile(path, "Flute", low, high, duration, 128), 0) << low << " " << high << " " << duration;
    EXPECT_FALSE(fileExists(path));
    std::string nowhere = folder.file("missing folder/scale.mid");
    EXPECT_EQ(writeScaleMidiFile(nowhere, "Flute", 60, 64, 0.5, 128), 0);
    // A file that cannot be created is reported as "Cannot " followed by the path.
    EXPECT_EQ(lastMessageText(), "Cannot " + nowhere);
}
