// MIDI file import: the refusals with their exact texts, parts by channel and their removal and
// names, the pending-note rules, the time base (fixed, stated tempo, frames), running status,
// the bounds of lengths against the track, the song a file becomes, and files written by the
// program's own MIDI writer read back to the same notes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/pitchScale.h"
#include "audio/audioActivity.h"
#include "notes/displayModes.h"
#include "notes/noteList.h"
#include "notes/selection.h"
#include "platform/ui.h"
#include "playback/midiImport.h"
#include "playback/midiOutput.h"
#include "playback/midiTestReader.h"
#include "resources/generalMidi.h"
#include "shell/commandDispatch.h"
#include "shell/openQueue.h"
#include "shell/paths.h"
#include "shell/saveSong.h"
#include "shell/settings.h"
#include "store/song.h"
#include "support/testSupport.h"

using Bytes = std::vector<uint8_t>;

static const double TICK_SECONDS = 1.0 / 512;   // one tick of the program's own files

// ---- building files ----

static Bytes variableLength(uint32_t v) {
    Bytes out = {uint8_t(v & 0x7F)};
    while (v >>= 7) out.insert(out.begin(), uint8_t(0x80 | (v & 0x7F)));
    return out;
}

// An event: its delta time, then its bytes as given (a status byte or, for running status, none).
static Bytes event(uint32_t delta, Bytes bytes) {
    Bytes out = variableLength(delta);
    appendBytes(out, bytes);
    return out;
}

static Bytes join(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& p : parts) appendBytes(out, p);
    return out;
}

static const Bytes END_OF_TRACK = event(0, {0xFF, 0x2F, 0x00});

// A track chunk of the events, closed by an end-of-track event.
static Bytes track(std::vector<Bytes> events) {
    events.push_back(END_OF_TRACK);
    return midiChunk("MTrk", join(events));
}

// A header of 480 ticks per quarter note unless told otherwise.
static Bytes header(int format, int tracks, uint8_t divisionHigh = 480 >> 8, uint8_t divisionLow = 480 & 0xFF, uint32_t length = 6) {
    Bytes out = {'M', 'T', 'h', 'd'};
    putBig32(out, length);
    appendBytes(out, {uint8_t(format >> 8), uint8_t(format), uint8_t(tracks >> 8), uint8_t(tracks), divisionHigh, divisionLow});
    return out;
}

// A format-1 file at 480 ticks per quarter note holding the tracks.
static Bytes midiFile(const std::vector<Bytes>& tracks, int format = 1) { return join({header(format, int(tracks.size())), join(tracks)}); }

static Bytes on(uint32_t delta, int channel, int key, int velocity = 100) {
    return event(delta, {uint8_t(0x90 | channel), uint8_t(key), uint8_t(velocity)});
}
static Bytes off(uint32_t delta, int channel, int key) { return event(delta, {uint8_t(0x80 | channel), uint8_t(key), 64}); }
static Bytes program(int channel, int number) { return event(0, {uint8_t(0xC0 | channel), uint8_t(number)}); }
static Bytes tempo(uint32_t delta, uint32_t microseconds) {
    return event(delta, {0xFF, 0x51, 0x03, uint8_t(microseconds >> 16), uint8_t(microseconds >> 8), uint8_t(microseconds)});
}
// A track of C4 on channel 0 for a quarter note from the track's start.
static const Bytes C4_TRACK = track({on(0, 0, 60), off(480, 0, 60)});

// A note read: its key, start and end in microseconds (rounded, to compare floats exactly).
using NoteRead = std::tuple<int, long, long>;

class MidiImportTest : public SharedFolderTest {
protected:
    void SetUp() override {
        SharedFolderTest::SetUp();
        paths.resourcePath = sourceRoot();   // the shipped General MIDI list of this source tree
    }
    void clean() override {
        resetSong();
        resetNoteList();
        resetSelection();
        resetMidiImport();
        resetMidiOutput();
        resetGeneralMidiTable();
        resetSongNames();
        resetDisplayModes();
        resetOpenQueue();
        commandOperations = CommandOperations{};
        globalSettings = GlobalSettings{};
        generalSettings = GeneralSettings{};
        audioActivity = AudioActivity{};
        clearUiCalls();
    }
    // Writes bytes as file.mid and imports it.
    int import(const Bytes& bytes, const std::string& name = "file.mid") {
        path = folder.file(name);
        writeFileBytes(path, bytes);
        return importMidiFile(path);
    }
    std::string refusal(const char* text, const std::string& reason) { return std::string(text) + "\n\n" + path + ": " + reason + "."; }
    // A song with a recording's time axis: count blocks of 1/64 s.
    void makeRecordedSong(uint32_t count) {
        setSongBlocks(count, 1.0 / 64);
        song.waveFormat = SongWaveFormat{1, 1, 44100, 88200, 2, 16};
    }
    void addNote(double start, double end, int key, uint32_t volumeSum) {
        Note note{};
        note.pitch = float(pitchToFrequency(key));
        note.midiNote = uint8_t(key);
        note.midiStart = note.waveStart = float(start);
        note.midiEnd = note.waveEnd = float(end);
        note.volumeSum = volumeSum;
        ASSERT_EQ(appendNote(note), 1);
    }
    const Note& note(int i) { return noteList.notes[i]; }
    static std::vector<NoteRead> notesRead() {
        std::vector<NoteRead> read;
        auto us = [](float t) { return std::lround(double(t) * 1e6); };
        for (int i = 0; i < noteList.count; i++)
            read.emplace_back(noteList.notes[i].midiNote, us(noteList.notes[i].midiStart), us(noteList.notes[i].midiEnd));
        return read;
    }

    std::string path;
};

// ---- refusals ----

// A file without "MThd" is not a MIDI file; a bad header makes it unreadable.
TEST_F(MidiImportTest, BadHeadersAreRefusedWithTheirReasonAndTheSongKept) {
    struct Case {
        Bytes file;
        std::string reason;
        const char* text = MIDI_FILE_UNREADABLE_TEXT;
    } cases[] = {
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0}, "it does not begin with \"MThd\"", NOT_A_MIDI_FILE_TEXT},
        {join({header(1, 1, 1, 0xE0, 8), {0, 0}, C4_TRACK}), "its header is 8 bytes long, not 6"},
        {join({header(1, 0, 1, 0xE0), C4_TRACK}), "it holds no tracks"},
        {join({header(3, 1, 1, 0xE0), C4_TRACK}), "its format is 3, not 0, 1 or 2"},
        {join({header(0, 1, 0, 0), C4_TRACK}), "its time division is 0"},
        {join({header(0, 1, 0xE7, 0), C4_TRACK}), "its time division has 0 ticks per frame"},
        {Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0}, "its header is cut short"},
    };
    makeRecordedSong(200);
    addNote(0.5, 1.0, 60, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(import(c.file), 0);
        EXPECT_EQ(lastMessageText(), refusal(c.text, c.reason));
        EXPECT_EQ(std::pair(noteList.count, song.blockCount), std::pair(1, 200u));
    }
}

TEST_F(MidiImportTest, AFileThatCannotBeReadSaysWhichAndWhy) {
    for (auto [read, why] : {std::pair(folder.file("missing.mid"), "No such file or directory"), {folder.path(), "Is a directory"}}) {
        EXPECT_EQ(importMidiFile(read), 0);
        EXPECT_EQ(lastMessageText(), "Cannot " + read + "\n\n" + why + ".");
    }
}

TEST_F(MidiImportTest, NothingIsReadWhileAnOpeningOrARecordingFillsTheNoteList) {
    audioActivity.opening = true;
    EXPECT_EQ(import(midiFile({C4_TRACK})), 0);
    EXPECT_EQ(lastMessageText(), WHILST_OPENING_TEXT);
    audioActivity = AudioActivity{};
    audioActivity.recording = true;
    EXPECT_EQ(importMidiFile(path), 0);
    EXPECT_EQ(std::tuple(lastMessageText(), noteList.count), std::tuple(std::string(WHILST_RECORDING_TEXT), 0));
}

// ---- parts ----

TEST_F(MidiImportTest, AFormat0FileHasNoPartsAndItsNotesKeepTheirChannels) {
    ASSERT_EQ(import(midiFile({track({on(0, 0, 60), on(0, 2, 64), off(480, 0, 60), off(0, 2, 64)})}, 0)), 1);
    ASSERT_EQ(std::tuple(midiImport.partCount, noteList.count), std::tuple(0, 2));
    EXPECT_EQ(std::pair(note(0).sourceIndex, note(1).sourceIndex), std::pair(0u, 2u));
}

TEST_F(MidiImportTest, EmptyPartsAreRemovedAndTheOthersNamedByTheirProgram) {
    // Four tracks: three parts. Channel 0 plays a violin, channel 1 nothing, channel 2 a flute.
    Bytes file = midiFile({track({tempo(0, 600000)}), track({program(0, 40), on(0, 0, 67), off(480, 0, 67)}),
                           track({program(1, 10)}), track({program(2, 73), on(0, 2, 72), off(240, 2, 72)})});
    ASSERT_EQ(import(file), 1);
    ASSERT_EQ(std::tuple(midiImport.partCount, noteList.count), std::tuple(2, 2));
    EXPECT_EQ(std::tuple(midiImport.parts[0].name, midiImport.parts[0].program, midiImport.parts[1].name, midiImport.parts[1].program),
              std::tuple("Violin", 40, "Flute", 73));
    // Channel 0, and channel 2 moved down past the empty part.
    EXPECT_EQ(std::pair(note(0).sourceIndex, note(1).sourceIndex), std::pair(0u, 1u));
    // The song's instrument is the first part's: saving gives its program.
    EXPECT_EQ(std::pair(song.instrumentName, midiOutputSong.partCount), std::pair(std::string("Violin"), 2));
}

TEST_F(MidiImportTest, APartWithoutProgramChangeIsAPiano) {
    ASSERT_EQ(import(midiFile({track({}), C4_TRACK})), 1);
    ASSERT_EQ(midiImport.partCount, 1);
    EXPECT_EQ(midiImport.parts[0].name, "Grand Piano");
}

// ---- notes ----

TEST_F(MidiImportTest, AnImportedNoteCarriesItsKeyVelocityAndScoreLengths) {
    // A quarter note of key 69 at velocity 90, then after a quarter's rest a half note.
    ASSERT_EQ(import(midiFile({track({on(0, 3, 69, 90), off(480, 3, 69), on(480, 3, 72, 40), off(960, 3, 72)})}, 0)), 1);
    ASSERT_EQ(noteList.count, 2);
    const Note& a = note(0);
    EXPECT_EQ(std::tuple(a.pitch, a.midiNote, a.midiStart, a.waveStart, a.waveEnd, a.recognitionWeight),
              std::tuple(440.0f, 69, 0.0f, 0.0f, a.midiEnd, 100.0f));
    EXPECT_FLOAT_EQ(a.midiEnd, 0.6f);
    for (float v : a.recognitionValues) EXPECT_FLOAT_EQ(v, 90.0f);
    EXPECT_EQ(std::tuple(a.instrument, a.sourceIndex, a.recognitionCode, a.group, a.recognitionTail),
              std::tuple(-1, 3u, 0u, 0, 0u));
    // One beat is 256 / 0.875 = 292.57 units.
    EXPECT_EQ(std::tuple(a.recognitionExtra[0], a.recognitionExtra[1], note(1).recognitionExtra[0], note(1).recognitionExtra[1]),
              std::tuple(292u, 0u, 585u, 292u));
}

// A repeated note-on loses the first start and a note-off alone adds nothing; notes are in
// the order of their starts across tracks (the second track's note ends first but starts later);
// a format-2 track keeps its own tempo.
TEST_F(MidiImportTest, NotesAreTimedAndOrderedByTheirStarts) {
    const std::pair<Bytes, std::vector<NoteRead>> cases[] = {
        {midiFile({track({off(0, 0, 50), on(0, 0, 60), on(240, 0, 60), off(240, 0, 60), off(0, 0, 60), on(0, 0, 62, 0)})}),
         {{60, 300000, 600000}}},
        {midiFile({track({on(0, 0, 60), off(1920, 0, 60)}), track({on(480, 1, 64), off(480, 1, 64)})}),
         {{60, 0, 2400000}, {64, 600000, 1200000}}},
        {join({header(2, 2), track({tempo(0, 300000), on(480, 0, 60), off(480, 0, 60)}), track({on(480, 1, 64), off(480, 1, 64)})}),
         {{60, 300000, 600000}, {64, 600000, 1200000}}},
    };
    for (const auto& [file, notes] : cases) {
        clean();
        ASSERT_EQ(import(file), 1);
        EXPECT_EQ(notesRead(), notes);
    }
}

TEST_F(MidiImportTest, AFullNoteListDropsFurtherNotesSilently) {
    std::vector<Bytes> events;
    for (int i = 0; i < MAX_CS_NOTES + 5; i++) {
        events.push_back(on(0, 0, 60));
        events.push_back(off(10, 0, 60));
    }
    ASSERT_EQ(import(midiFile({track(events)})), 1);
    EXPECT_EQ(std::tuple(noteList.count, messageCount()), std::tuple(MAX_CS_NOTES, 0));
}

// ---- time ----

TEST_F(MidiImportTest, TimeRunsAt100QuartersPerMinuteUntilTheFileStatesATempo) {
    const Bytes note = track({on(480, 0, 60), off(480, 0, 60)});   // from tick 480 to tick 960
    const std::pair<Bytes, NoteRead> cases[] = {
        {midiFile({note}), {60, 600000, 1200000}},
        // 120 beats per minute from tick 0: 0.5 s per quarter.
        {midiFile({track({tempo(0, 500000)}), note}), {60, 500000, 1000000}},
        // The change at tick 720 halves the speed for the rest.
        {midiFile({track({tempo(0, 500000), tempo(720, 1000000)}), note}), {60, 500000, 1250000}},
        // 25 frames per second of 40 ticks: 1000 ticks a second, whatever the tempo.
        {join({header(1, 1, uint8_t(-25), 40), track({tempo(0, 500000), on(480, 0, 60), off(480, 0, 60)})}), {60, 480000, 960000}},
    };
    for (const auto& [file, read] : cases) {
        clean();
        ASSERT_EQ(import(file), 1);
        EXPECT_EQ(notesRead(), std::vector<NoteRead>{read});
    }
}

// ---- the bytes of a track ----

TEST_F(MidiImportTest, RunningStatusIsRead) {
    // One note-on status for three events, two of them ending notes with velocity 0; a
    // note-off in running status too.
    Bytes events = join({on(0, 0, 60), event(0, {64, 90}), event(240, {60, 0}), event(240, {64, 0}), event(0, {0xB0, 7, 100}),
                         event(0, {10, 64}), on(0, 0, 67), off(480, 0, 67), event(0, {67, 0})});
    ASSERT_EQ(import(midiFile({track({events})})), 1);
    EXPECT_EQ(notesRead(), (std::vector<NoteRead>{{60, 0, 300000}, {64, 0, 600000}, {67, 600000, 1200000}}));
    EXPECT_FLOAT_EQ(note(1).recognitionValues[0], 90.0f);
}

TEST_F(MidiImportTest, DamagedTracksAreRefusedAndTheNotesBeforeStay) {
    // Offsets: header 14, chunk head 8, the first note's 9 bytes: the damage begins at byte 31.
    const std::pair<Bytes, std::string> cases[] = {
        {event(0, {0x90, 60}), "track 1 ends inside the event at byte 31"},
        {Bytes{0x81, 0x80, 0x80, 0x80, 0x00, 0x90, 60, 1}, "a delta time longer than four bytes at byte 31"},
        {event(0, {0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}), "a length longer than four bytes in the event at byte 31"},
        {event(0, {0x90, 200, 10}), "a note key of 200 in the event at byte 31"},
        {event(0, {0xF0, 0x20, 1, 2}), "the event at byte 31 is longer than its track"},
        {event(0, {0xFF, 0x01, 0x05, 'a'}), "the event at byte 31 is longer than its track"},
        // A data byte right after a meta event: no status runs on.
        {join({event(0, {0xFF, 0x06, 0x01, 'x'}), event(0, {60, 10})}), "a data byte where an event should begin at byte 37"},
    };
    for (const auto& [damage, reason] : cases) {
        SCOPED_TRACE(reason);
        clean();
        // The damaged event is the track's last: its chunk ends where the bytes given end.
        EXPECT_EQ(import(join({header(0, 1), midiChunk("MTrk", join({on(0, 0, 60), off(480, 0, 60), damage})),
                               track({on(0, 0, 70), off(480, 0, 70)})})),
                  0);
        EXPECT_EQ(lastMessageText(), refusal(MIDI_FILE_UNREADABLE_TEXT, reason));
        EXPECT_EQ(notesRead(), (std::vector<NoteRead>{{60, 0, 600000}}));
        EXPECT_TRUE(song.notesOnly);
    }
}

// Each file holds one whole note, C4 over 0 .. 0.6 s, and something the reading passes over.
TEST_F(MidiImportTest, WhatIsNotANoteIsPassedOverAndTheEndOfTheFileEndsTheReading) {
    const Bytes note60 = join({on(0, 0, 60), off(480, 0, 60)});
    Bytes sysex = event(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
    Bytes escape = event(0, {0xF7, 0x02, 0x12, 0x34});   // no 0xF7 at its end
    Bytes stray = event(0, {0xF2, 0x01, 0x02, 0xF7});
    const std::pair<const char*, Bytes> cases[] = {
        // The track says it is longer than the file, which ends inside a note's event.
        {"file ends early", join({header(1, 1), midiChunk("MTrk", join({note60, on(0, 0, 62), Bytes{0x83, 0x60, 0x80}}), 1000)})},
        // A chunk that runs past the end ends the reading.
        {"other chunks and system events",
         join({header(1, 1), midiChunk("XFIH", {1, 2, 3}), track({sysex, escape, stray, note60}), midiChunk("XFKM", Bytes(4), 4000)})},
        {"bytes after the end of track", join({header(0, 1), midiChunk("MTrk", join({note60, END_OF_TRACK, Bytes{0, 0, 0, 0}}))})},
    };
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        clean();
        ASSERT_EQ(import(file), 1);
        EXPECT_EQ(messageCount(), 0);
        EXPECT_EQ(notesRead(), (std::vector<NoteRead>{{60, 0, 600000}}));
    }
}

TEST_F(MidiImportTest, ANoteLaterThanTheLongestSongIsRefused) {
    // At 16.7 s per quarter note (the largest tempo), 10,000 quarters are 46 hours.
    EXPECT_EQ(import(midiFile({track({tempo(0, 0xFFFFFF), on(0, 0, 60), off(480, 0, 60), on(0, 0, 62), off(480 * 10000, 0, 62)})})), 0);
    EXPECT_EQ(lastMessageText(),
              refusal(MIDI_FILE_UNREADABLE_TEXT, "the note ending at byte 42 lies later than the longest song (27 hours)"));
    EXPECT_EQ(noteList.count, 1);
}

// ---- the song ----

TEST_F(MidiImportTest, AnEmptySongBecomesASongOfNotesInMidiMode) {
    displayModes.playbackMode = PLAYBACK_MODE_WAVE;
    ASSERT_EQ(import(midiFile({track({on(480, 0, 60), off(480, 0, 60)})}), "Song.mid"), 1);
    EXPECT_TRUE(song.notesOnly);
    EXPECT_DOUBLE_EQ(song.sampleBlockDuration, 1.0 / 64);   // the default pitch range's blocks
    EXPECT_EQ(song.blockCount, 77u);                        // 1.2 s, to the next whole block
    EXPECT_EQ(displayModes.playbackMode, PLAYBACK_MODE_MIDI);
    EXPECT_EQ(std::tuple(songNames.remembered[OUTPUT_MIDI], midiImport.sourcePath), std::tuple(folder.file("Song"), path));
    // There is no recording to save as a wave.
    displayModes.playbackMode = PLAYBACK_MODE_WAVE;
    EXPECT_EQ(saveAllowed(), 0);
    EXPECT_EQ(lastMessageText(), NO_RECORDING_TO_SAVE_TEXT);
}

TEST_F(MidiImportTest, ASongWithARecordingKeepsItAndTakesTheFilesNotes) {
    makeRecordedSong(640);
    addNote(1.0, 2.0, 50, 100);
    barlineList.count = 1;
    barlineList.times[0] = 2.0f;
    ASSERT_EQ(import(midiFile({C4_TRACK})), 1);
    EXPECT_EQ(std::tuple(song.notesOnly, song.blockCount, barlineList.count, noteList.count, int(note(0).midiNote)),
              std::tuple(false, 640u, 1, 1, 60));
    // A second file replaces the notes again.
    ASSERT_EQ(import(midiFile({track({on(0, 0, 62), off(480, 0, 62), on(0, 0, 64), off(480, 0, 64)})})), 1);
    EXPECT_EQ(noteList.count, 2);
}

TEST_F(MidiImportTest, AWaveOpenedAfterASongOfNotesStartsASongOfItsOwn) {
    static int notesSeen;
    static bool notesOnlySeen;
    commandOperations.readMidiFile = importMidiFile;
    commandOperations.openWaveFile = [](const std::string&) {
        notesSeen = noteList.count;
        notesOnlySeen = song.notesOnly;
        return 1;
    };
    writeFileBytes(folder.file("a.mid"), midiFile({C4_TRACK}));
    queueFilesToOpen({folder.file("a.mid"), folder.file("b.wav")});
    workOffOpenQueue();
    EXPECT_EQ(std::tuple(notesSeen, notesOnlySeen, song.instrumentName), std::tuple(0, false, std::string()));
}

// ---- round trips through the program's own writer ----

TEST_F(MidiImportTest, TheProgramsOwnFilesReadBackToTheSameKeysAndTimes) {
    makeRecordedSong(64 * 20);
    const double starts[] = {0.0, 0.3137, 1.0, 2.71828, 5.5, 9.99};
    const int keys[] = {60, 61, 72, 45, 96, 21};
    for (int i = 0; i < 6; i++) addNote(starts[i], starts[i] + 0.25 + 0.1 * i, keys[i], 3000);
    std::vector<Note> written(noteList.notes, noteList.notes + noteList.count);
    std::string saved = folder.file("own.mid");
    ASSERT_EQ(writeNotesMidiFile(saved, 0, 0, -1.0, -1.0), 1);
    resetSong();
    resetNoteList();
    path = saved;
    ASSERT_EQ(importMidiFile(saved), 1);
    ASSERT_EQ(noteList.count, 6);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(note(i).midiNote, written[i].midiNote);
        EXPECT_NEAR(note(i).midiStart, written[i].midiStart, TICK_SECONDS);
        EXPECT_NEAR(note(i).midiEnd, written[i].midiEnd, TICK_SECONDS);
    }
    // And the notes read back are written again as the same MIDI notes, velocities included.
    std::vector<ReadNote> first = notesOf(readMidiBytes(readFileBytes(saved)));
    ASSERT_EQ(writeNotesMidiFile(saved, 0, 0, -1.0, -1.0), 1);
    std::vector<ReadNote> again = notesOf(readMidiBytes(readFileBytes(saved)));
    ASSERT_EQ(again.size(), first.size());
    for (size_t i = 0; i < first.size(); i++)
        EXPECT_EQ(std::tuple(again[i].key, again[i].velocity, again[i].onTick, again[i].offTick),
                  std::tuple(first[i].key, first[i].velocity, first[i].onTick, first[i].offTick));
}

TEST_F(MidiImportTest, AChordIsWrittenBackAsAChord) {
    // Two tracks sounding together: the writer's events must keep to their times.
    ASSERT_EQ(import(midiFile({track({on(0, 0, 60), off(960, 0, 60)}), track({on(480, 1, 64), off(960, 1, 64)})})), 1);
    std::string saved = folder.file("chord.mid");
    ASSERT_EQ(writeNotesMidiFile(saved, 1, 0, -1.0, -1.0), 1);   // detail falls back to plain
    ReadMidiFile file = readMidiBytes(readFileBytes(saved));
    ASSERT_EQ(file.error, "");
    std::vector<ReadNote> notes = notesOf(file);
    ASSERT_EQ(notes.size(), 2u);
    for (auto [i, on, off] : {std::tuple(0, 0.0, 1.2), {1, 0.6, 1.8}}) {
        EXPECT_NEAR(notes[i].onSeconds, on, TICK_SECONDS) << i;
        EXPECT_NEAR(notes[i].offSeconds, off, TICK_SECONDS) << i;
    }
}

TEST(MidiFileNames, MidAndMidiInAnyCaseAreMidiFiles) {
    for (auto [name, midi] : {std::pair("a/b/Song.MID", true), {"x.midi", true}, {"song.wav", false}, {"mid", false}})
        EXPECT_EQ(isMidiFileName(name), midi) << name;
}
