// Opening a wave file: the refusals with their exact messages and the song left as it was,
// the worker's chunks (channels averaged, the partial last block dropped, CS.fw's samples and
// header, the block stores' counts), stopping part-way, appending a second file, the worker's
// own failures, the main thread as the only one that redraws, and the level meter's values.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <tuple>

#include "audio/openingFixtures.h"
#include "audio/waveWorkingFile.h"
#include "playback/playbackFixtures.h"
#include "notes/noteList.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "shell/saveSong.h"
#include "store/ftBlockStore.h"
#include "store/hiresFTBlockStore.h"

namespace {

const uint32_t RATE = OPENING_RATE;
const uint32_t BLOCK = 512;   // samples of a block at 44,100 Hz with the default pitch range

std::vector<uint8_t> toneBytes(double frequency, double seconds, int bits = 16, uint32_t rate = RATE) {
    return toSampleBytes(toneSignal(frequency, bits == 16 ? 8000.0 : 60.0, seconds, rate, {1.0, 0.5, 0.25}), bits);
}

// The block counts stored at the heads of CS.fi and CS.fi+.
std::pair<uint32_t, uint32_t> storedIndexCounts() {
    std::vector<uint8_t> ft = readFileBytes(sharedFilePath("CS.fi")), hires = readFileBytes(sharedFilePath("CS.fi+"));
    return {ft.size() >= 4 ? getU32(ft, 0) : 0, hires.size() >= 4 ? getU32(hires, 0) : 0};
}

// CS.fw holds the first blocks of source, sampleBytes a sample.
::testing::AssertionResult storedAreFirstBlocksOf(const std::vector<uint8_t>& source, uint32_t blocks, size_t sampleBytes = 2) {
    std::vector<uint8_t> stored = workingSamples();
    size_t bytes = size_t(blocks) * BLOCK * sampleBytes;
    if (stored.size() != bytes) return ::testing::AssertionFailure() << stored.size() << " bytes stored, not " << bytes;
    if (source.size() < bytes || !std::equal(stored.begin(), stored.end(), source.begin()))
        return ::testing::AssertionFailure() << "the samples stored are not the source's";
    return ::testing::AssertionSuccess();
}

bool processingMutexFree() {
    if (!CSWaveProcessingMutex.try_lock()) return false;
    CSWaveProcessingMutex.unlock();
    return true;
}

using OpenWaveTest = OpeningTest;

// ---- refusals ----

using OpenWaveRefusals = OpenWaveTest;

// A file faster than 44,100 Hz, or one that does not match the song's rate and bits, is
// refused and the song keeps its audio, its notes and its files.
TEST_F(OpenWaveRefusals, AFileTheSongCannotTakeIsRefusedAndTheSongKeepsWhatItHas) {
    openAndWait(writeMono("first.wav", melodyBytes(1.5)));
    uint32_t blocks = song.blockCount;
    int notes = noteList.count;
    ASSERT_GT(blocks, 0u);
    const char* const names[] = {"CS.fw", "CS.ft", "CS.fi", "CS.fi+"};
    std::vector<std::vector<uint8_t>> files;
    for (const char* name : names) files.push_back(readFileBytes(sharedFilePath(name)));
    const char* cannotAppend = "This waveform cannot be appended to the current document as it either has a "
                               "different sample rate, bit size or number of channels.";
    const std::pair<std::string, const char*> cases[] = {
        {writeMono("fast.wav", toneBytes(220, 1.0, 16, 48000), 16, 48000),
         "Sorry - this wave file cannot be opened.\n\n44100Hz is the highest sample rate supported by this product."},
        {writeMono("half.wav", toneBytes(220, 1.0, 16, 22050), 16, 22050), cannotAppend},
        {writeMono("eight.wav", toneBytes(220, 1.0, 8), 8), cannotAppend}};
    for (const auto& [path, text] : cases) {
        clearUiCalls();
        EXPECT_EQ(openWaveFile(path), 1);
        EXPECT_EQ(lastMessageText(), text);
        EXPECT_EQ(std::tuple(messageCount(), uiCalls().back().kind, audioActivity.opening, song.blockCount,
                             song.waveFormat.samplesPerSec, noteList.count),
                  std::tuple(1, MESSAGE_ERROR, false, blocks, RATE, notes));
        for (int i = 0; i < 4; i++) EXPECT_EQ(readFileBytes(sharedFilePath(names[i])), files[i]) << names[i];
    }
}

TEST_F(OpenWaveRefusals, ASecondOpeningWhileOneRunsIsRefusedAndNotAppended) {
    std::string first = writeMono("first.wav", toneBytes(220, 2.0));
    std::string second = writeMono("second.wav", toneBytes(330, 2.0));
    ASSERT_EQ(openWaveFile(first), 1);
    // The flag stays set until the main loop has served the worker's end, which nothing
    // serves here, so the second opening meets the first whatever the worker has done.
    EXPECT_EQ(openWaveFile(second), 1);
    EXPECT_EQ(lastMessageText(), "Sorry - this cannot be done whilst opening audio.");
    waitForOpeningToEnd();
    EXPECT_EQ(song.blockCount, uint32_t(2.0 * RATE) / BLOCK);
    EXPECT_EQ(songNames.remembered[OUTPUT_WAVE], folder.file("first"));
}

// A file the program cannot read, one with too many channels or samples it cannot take, an
// opening while recording or with less than 100 MB free: refused before anything is created.
TEST_F(OpenWaveRefusals, FilesTheProgramCannotTakeGetTheirMessagesAndCreateNothing) {
    const std::string cannotOpen = "This file cannot be opened. Please check it is not open in another application.\n\n";
    auto unsupported = [](const std::string& holds) {
        return "Sorry - this wave file contains audio in a unsupported format.\n\nThis file holds " + holds +
               ". This product supports 8-bit and 16-bit PCM audio at 4,000 Hz or more.";
    };
    const std::string diskLow = "Disk space is low on the Torvellan Shared drive so recording cannot begin. Please "
                                "free some space or choose an alternative drive from Preferences.";
    writeFileText(folder.file("text.wav"), "not a wave file at all");
    std::vector<uint8_t> data(4 * 4410, 0);
    std::string tone = writeMono("tone.wav", toneBytes(220, 0.5));
    enum Busy { IDLE, RECORDING, DISK_LOW };
    struct Case {
        std::string path;
        Busy busy;
        std::string text;
    } cases[] = {
        {folder.file("missing.wav"), IDLE, cannotOpen + folder.file("missing.wav") + ": No such file or directory"},
        {folder.file("text.wav"), IDLE, cannotOpen + folder.file("text.wav") + ": not a wave file"},
        {folder.path(), IDLE, cannotOpen + folder.path() + ": Is a directory"},
        {writeWave("many.wav", pcmWave(17, RATE, 16, std::vector<uint8_t>(17 * 2 * 4410, 0))), IDLE,
         "This waveform contains too many channels and cannot be loaded."},
        // Float samples without a fact chunk: the reader's code 12.
        {writeWave("float.wav", riffWave({{"fmt ", formatBody(3, 1, RATE, 32)}, {"data", data}})), IDLE,
         unsupported("32-bit floating-point audio")},
        // With a fact chunk the reader takes it, and so does 24-bit PCM; neither is 8- or 16-bit PCM.
        {writeWave("factfloat.wav",
                   riffWave({{"fmt ", formatBody(3, 1, RATE, 32)}, {"fact", u32Body(4410)}, {"data", data}})),
         IDLE, unsupported("32-bit floating-point audio")},
        {writeWave("deep.wav", pcmWave(1, RATE, 24, std::vector<uint8_t>(3 * 4410, 0))), IDLE,
         unsupported("24-bit PCM audio")},
        {writeWave("slow.wav", pcmWave(1, 1, 16, std::vector<uint8_t>(64, 0))), IDLE,
         unsupported("16-bit PCM audio at 1 Hz")},
        {tone, RECORDING, "Sorry - this cannot be done whilst recording audio."},
        {tone, DISK_LOW, diskLow},
    };
    for (const Case& c : cases) {
        clearUiCalls();
        audioActivity.recording = c.busy == RECORDING;
        setFreeDiskSpaceOverride(c.busy == DISK_LOW ? 104857600 - 1 : 104857600);
        EXPECT_EQ(openWaveFile(c.path), 1);
        EXPECT_EQ(lastMessageText(), c.text) << c.path;
        EXPECT_EQ(std::tuple(messageCount(), audioActivity.opening, song.blockCount, fileExists(sharedFilePath("CS.fw")),
                             fileExists(sharedFilePath("CS.ft"))),
                  std::tuple(1, false, 0u, false, false));
    }
    audioActivity.recording = false;
    setFreeDiskSpaceOverride(104857600);
    openAndWait(tone);   // exactly 100 MB free is enough
    EXPECT_GT(song.blockCount, 0u);
}

TEST_F(OpenWaveRefusals, CancellingTheQuickPreferencesDoesNothing) {
    std::string path = writeMono("tone.wav", toneBytes(220, 0.5));
    static int asked;
    asked = 0;
    openingState.quickPreferences = [] { return asked++, 0; };
    EXPECT_EQ(openWaveFile(path), 0);
    EXPECT_EQ(std::tuple(asked, messageCount(), audioActivity.opening, fileExists(sharedFilePath("CS.fw"))),
              std::tuple(1, 0, false, false));
    // Not asked again when the song is no longer empty.
    openingState.quickPreferences = [] { return asked++, 1; };
    openAndWait(path);
    EXPECT_EQ(asked, 2);
    openAndWait(path);
    EXPECT_EQ(asked, 2);
}

// ---- the worker ----

using OpenWaveWorker = OpenWaveTest;

// The song is the file's whole blocks, its channels averaged into one: 16 channels whose
// offsets cancel, a partial last block (not analysed nor stored), 8-bit samples, a file
// shorter than a block.
TEST_F(OpenWaveWorker, EachFileIsStoredAsItsWholeBlocksOfOneChannel) {
    std::vector<uint8_t> melody = melodyBytes(1.2);
    std::vector<uint8_t> interleaved;
    for (size_t i = 0; i < melody.size() / 2; i++) {
        int16_t x;
        std::memcpy(&x, &melody[2 * i], 2);
        x = int16_t(std::clamp<int>(x, -30000, 30000));
        std::memcpy(&melody[2 * i], &x, 2);
        for (int c = 0; c < 16; c++) putU16(interleaved, uint16_t(int16_t(x + (c < 8 ? 100 * (c + 1) : -100 * (c - 7)))));
    }
    std::vector<uint8_t> partial = melodyBytes(2.0);
    partial.resize((20 * 512 * 8 + 300) * 2);   // 160 blocks and 300 samples
    std::vector<uint8_t> eight = toneBytes(196, 1.5, 8);
    struct Case {
        std::string path;
        const std::vector<uint8_t>& mono;
        int channels, bits;
        uint32_t blocks;
    } cases[] = {
        {writeWave("sixteen.wav", pcmWave(16, RATE, 16, interleaved)), melody, 16, 16, uint32_t(melody.size() / 2 / BLOCK)},
        {writeMono("partial.wav", partial), partial, 1, 16, 160},
        {writeMono("eight.wav", eight, 8), eight, 1, 8, uint32_t(eight.size() / BLOCK)},
        {writeMono("tiny.wav", toneBytes(220, 300.0 / RATE)), eight, 1, 16, 0},
    };
    for (const Case& c : cases) {
        closeSong();
        openAndWait(c.path);
        size_t bytes = size_t(c.blocks) * BLOCK * (c.bits / 8);
        SCOPED_TRACE(c.path);
        EXPECT_EQ(std::tuple(song.blockCount, song.waveFormat.channels, song.waveFormat.bitsPerSample),
                  std::tuple(c.blocks, uint16_t(c.channels), uint16_t(c.bits)));
        EXPECT_NEAR(songDuration(), double(c.blocks) * BLOCK / RATE, 1e-9);
        EXPECT_EQ(song.workingWaveBytes, bytes);
        EXPECT_TRUE(storedAreFirstBlocksOf(c.mono, c.blocks, c.bits / 8));
        EXPECT_EQ(storedIndexCounts(), std::pair(c.blocks, c.blocks));
        EXPECT_EQ(std::tuple(bool(ftFilesOpen()), bool(hiresFilesOpen()), analysisBuffersReady()), std::tuple(false, false, 0));
        if (c.blocks == 0) { EXPECT_EQ(noteList.count, 0); }
        // At rest CS.fw is masked, with a header that agrees with its data: the RIFF size, the
        // data size, the fact count, one channel, the rate.
        EXPECT_NE(std::memcmp(readFileBytes(sharedFilePath("CS.fw")).data(), "RIFF", 4), 0) << "CS.fw is masked at rest";
        std::vector<uint8_t> plain = plainWorkingFile();
        ASSERT_EQ(plain.size(), WORKING_WAVE_HEADER_BYTES + bytes);
        EXPECT_EQ(std::tuple(std::string(plain.begin(), plain.begin() + 4), std::string(plain.begin() + 48, plain.begin() + 52)),
                  std::tuple("RIFF", "data"));
        EXPECT_EQ(std::tuple(getU32(plain, 4), getU32(plain, 52), getU32(plain, WORKING_WAVE_FACT_OFFSET), getU16(plain, 22),
                             getU32(plain, 24)),
                  std::tuple(uint32_t(plain.size()) - 8, uint32_t(bytes), c.blocks * BLOCK, 1, RATE));
    }
}

TEST_F(OpenWaveWorker, StoppingPartWayKeepsWhatWasAnalysed) {
    std::vector<uint8_t> samples = melodyBytes(20.0);
    uint32_t allBlocks = uint32_t(samples.size() / 2 / BLOCK);
    ASSERT_EQ(openWaveFile(writeMono("long.wav", samples)), 1);
    // Between chunks the worker gives up the processing mutex; stop once a chunk is in.
    while (true) {
        std::unique_lock<std::mutex> processing(CSWaveProcessingMutex);
        if (song.blockCount > 0) {
            requestOpeningStop();
            break;
        }
        processing.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    waitForOpeningToEnd();
    uint32_t blocks = song.blockCount;
    EXPECT_GT(blocks, 0u);
    EXPECT_LT(blocks, allBlocks / 2);
    EXPECT_TRUE(storedAreFirstBlocksOf(samples, blocks));
    EXPECT_EQ(storedIndexCounts(), std::pair(blocks, blocks));
    for (int i = 0; i < noteList.count; i++) EXPECT_LE(noteList.notes[i].waveEnd, songDuration() + 1e-4);
    EXPECT_NE(readFileBytes(sharedFilePath("CS.fw"))[0], 'R') << "masked again";
    EXPECT_EQ(std::tuple(processingMutexFree(), messageCount()), std::tuple(true, 0));
}

TEST_F(OpenWaveWorker, ASecondFileIsAppendedToTheOpenSong) {
    std::vector<uint8_t> first = toneBytes(220, 1.3);
    std::vector<uint8_t> second = toneBytes(329.63, 1.1);
    openAndWait(writeMono("first.wav", first));
    uint32_t firstBlocks = song.blockCount;
    ASSERT_EQ(firstBlocks, uint32_t(first.size() / 2 / BLOCK));
    std::vector<Note> firstNotes(noteList.notes, noteList.notes + noteList.count);
    ASSERT_FALSE(firstNotes.empty());
    openAndWait(writeMono("second.wav", second));
    uint32_t secondBlocks = uint32_t(second.size() / 2 / BLOCK);
    EXPECT_EQ(song.blockCount, firstBlocks + secondBlocks);
    std::vector<uint8_t> both(first.begin(), first.begin() + ptrdiff_t(firstBlocks) * BLOCK * 2);
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_TRUE(storedAreFirstBlocksOf(both, firstBlocks + secondBlocks));
    EXPECT_EQ(storedIndexCounts(), std::pair(song.blockCount, song.blockCount));
    // The first file's notes stay as they were; the second file's E4 follows them.
    ASSERT_GT(noteList.count, int(firstNotes.size()));
    for (size_t i = 0; i < firstNotes.size(); i++)
        EXPECT_EQ(std::memcmp(&noteList.notes[i], &firstNotes[i], sizeof(Note)), 0) << "note " << i;
    for (int i = int(firstNotes.size()); i < noteList.count; i++) {
        EXPECT_EQ(noteList.notes[i].midiNote, 64);
        EXPECT_GE(noteList.notes[i].waveStart, firstBlocks * BLOCK / double(RATE) - 1e-4);
    }
    // The song keeps the first file's name.
    EXPECT_EQ(std::tuple(songNames.remembered[OUTPUT_WAVE], messageCount()), std::tuple(folder.file("first"), 0));
}

// Blocks leave the 30-second window as the opening goes on, whenever recognition runs; each
// must be on file, recognised (its dataBuffer reduced to the one pitch entry, or none).
TEST_F(OpenWaveWorker, ASongLongerThanTheWindowIsRecognisedAndStoredThroughout) {
    openAndWait(writeMono("long.wav", melodyBytes(40.0)));
    ASSERT_EQ(song.blockCount, uint32_t(40.0 * RATE) / BLOCK);
    EXPECT_EQ(storedIndexCounts(), std::pair(song.blockCount, song.blockCount));
    uint32_t capacity = ftBlockWindow.capacity;
    ASSERT_LT(capacity, song.blockCount);
    uint32_t unrecognised = 0;
    for (uint32_t from = 0; from < song.blockCount; from += capacity) {
        loadFTBlockWindow(from, from + capacity);
        ASSERT_EQ(ftBlockWindow.firstBlock, from);
        for (uint32_t b = from; b < ftBlockWindow.endBlock; b++)
            unrecognised += ftBlockWindow.dataBuffers[b - from].nEntries > 1;
    }
    EXPECT_EQ(unrecognised, 0u);
    // The melody never pauses for a second: neither do its notes.
    ASSERT_GT(noteList.count, 0);
    double end = 0;
    for (int i = 0; i < noteList.count; i++) {
        EXPECT_LT(noteList.notes[i].waveStart - end, 1.0) << "before note " << i;
        end = noteList.notes[i].waveEnd;
    }
    EXPECT_GT(end, songDuration() - 1.0);
    EXPECT_EQ(messageCount(), 0);
}

// The opening's own open of the file is its first; the worker opens it again before each
// chunk (2nd), to read the chunk (3rd) and after it, to see whether more is left (4th).
TEST_F(OpenWaveWorker, ASourceTheWorkerCannotOpenAgainEndsTheOpeningKeepingWhatWasRead) {
    std::vector<uint8_t> samples = melodyBytes(2.0);
    std::string path = writeMono("melody.wav", samples);
    const struct {
        int failingOpen;
        const char* text;
        bool keepsAChunk;
    } cases[] = {{2, "Input Wave file could not be opened by CSOpenWaveFileDataThread (1)", false},
                 {3, "Input Wave file could not be opened by CSOpenWaveFileDataThread (2)", false},
                 {4, "Input Wave file could not be opened by cantoscopeWaveformData (2)", true}};
    for (const auto& c : cases) {
        closeSong();
        clearUiCalls();
        failOpensOf(path, c.failingOpen);
        openAndWait(path);
        failOpensOf(path, 0);
        EXPECT_EQ(std::tuple(lastMessageText(), bool(ftFilesOpen()), processingMutexFree()), std::tuple(c.text, false, true));
        EXPECT_NE(readFileBytes(sharedFilePath("CS.fw"))[0], 'R') << "masked again";
        uint32_t blocks = song.blockCount;
        if (!c.keepsAChunk) {
            EXPECT_EQ(blocks, 0u) << c.text;
            continue;
        }
        EXPECT_GT(blocks, 0u);
        EXPECT_LT(blocks, uint32_t(samples.size() / 2 / BLOCK));
        EXPECT_TRUE(storedAreFirstBlocksOf(samples, blocks));
        EXPECT_EQ(storedIndexCounts().first, blocks);
    }
}

// A data chunk two bytes longer than the RIFF size allows: the user is asked once, when the
// opening starts, and the worker's opens of the same file take that answer.
TEST_F(OpenWaveWorker, AnOverlongChunkIsAskedAboutOncePerOpening) {
    std::vector<uint8_t> samples = melodyBytes(3.0);
    std::string path =
        writeWave("overlong.wav", riffWave({{"fmt ", formatBody(1, 1, RATE, 16)}, {"data", samples, int64_t(samples.size()) + 2}}));
    presetAnswers({ANSWER_YES});
    openAndWait(path);
    EXPECT_EQ(std::tuple(messageCount(), uiCalls().back().buttons, song.blockCount),
              std::tuple(1, BUTTONS_YES_NO, uint32_t(samples.size() / 2 / BLOCK)));
}

// The file is cut short, or its header rewritten with another rate, after the first chunk: the
// opening stops with a message naming the file and keeps the chunks read before the change.
TEST_F(OpenWaveWorker, ASourceThatShrinksOrChangesFormatStopsTheOpeningKeepingWhatWasAnalysed) {
    static std::string changingPath;
    static bool (*change)(const std::string&);
    static bool changed;
    static const FrameWindowFunctions functions = {[] { songWindowOpened(); },
                                                   [] {
                                                       if (!changed && audioActivity.opening) changed = change(changingPath);
                                                   },
                                                   nullptr, nullptr};
    std::vector<uint8_t> samples = melodyBytes(6.0);
    bool (*changes[])(const std::string&) = {
        [](const std::string& path) { return fileTruncate(path, 44 + 2 * 44100) == 0; },
        [](const std::string& path) {
            std::vector<uint8_t> bytes = readFileBytes(path);
            bytes[24] = 0x22;   // 44,100 Hz (0xAC44) becomes 22,050 Hz (0x5622)
            bytes[25] = 0x56;
            writeFileBytes(path, bytes);
            return true;
        }};
    for (auto* c : changes) {
        closeSong();
        clearUiCalls();
        changingPath = writeMono("changing.wav", samples);
        change = c;
        changed = false;
        setFrameWindowFunctions(&functions);
        openAndWait(changingPath);
        setFrameWindowFunctions(nullptr);
        ASSERT_TRUE(changed);
        EXPECT_EQ(lastMessageText(), openingState.sourcePath +
                                         " changed while it was being opened: it is shorter now, or its format is "
                                         "different. The song keeps what was analysed before the change.");
        uint32_t blocks = song.blockCount;
        EXPECT_GT(blocks, 0u);
        EXPECT_LT(blocks, uint32_t(samples.size() / 2 / BLOCK));
        EXPECT_TRUE(storedAreFirstBlocksOf(samples, blocks));
    }
}

// The song an opening makes depends on the file alone: with the program's clock stopped (every
// step takes no time) and with a clock racing ahead while the view redraws slowly (every step
// seems long), the notes and every working file come out byte for byte the same.
TEST_F(OpenWaveWorker, TheSameFileGivesTheSameSongWhateverThePacing) {
    std::string path = writeMono("melody.wav", melodyBytes(8.0));
    static const FrameWindowFunctions slowView = {
        [] { songWindowOpened(); }, [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }, nullptr, nullptr};
    std::vector<std::vector<uint8_t>> songs[2];
    for (int racing = 0; racing < 2; racing++) {
        closeSong();
        setManualClock(true);
        std::atomic<bool> stop{false};
        std::thread ticker;
        if (racing) {
            setFrameWindowFunctions(&slowView);
            ticker = std::thread([&stop] {
                while (!stop) {
                    advanceManualClock(40);
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                }
            });
        }
        openAndWait(path);
        stop = true;
        if (ticker.joinable()) ticker.join();
        setManualClock(false);
        setFrameWindowFunctions(nullptr);
        ASSERT_EQ(messageCount(), 0) << lastMessageText();
        ASSERT_GT(noteList.count, 10);
        const uint8_t* notes = reinterpret_cast<const uint8_t*>(noteList.notes);
        songs[racing].push_back(std::vector<uint8_t>(notes, notes + noteList.count * sizeof(Note)));
        for (const char* name : {"CS.fw", "CS.ft", "CS.fi", "CS.ft+", "CS.fi+"})
            songs[racing].push_back(readFileBytes(sharedFilePath(name)));
    }
    const char* parts[] = {"notes", "CS.fw", "CS.ft", "CS.fi", "CS.ft+", "CS.fi+"};
    for (size_t i = 0; i < songs[0].size(); i++) EXPECT_TRUE(songs[0][i] == songs[1][i]) << parts[i];
}

std::vector<std::thread::id> redrawThreads;   // threads the song view was redrawn on

TEST_F(OpenWaveWorker, OnlyTheMainThreadRedrawsTheSongView) {
    redrawThreads.clear();
    static const FrameWindowFunctions functions = {
        [] { songWindowOpened(); }, [] { redrawThreads.push_back(std::this_thread::get_id()); }, nullptr, nullptr};
    setFrameWindowFunctions(&functions);
    openAndWait(writeMono("melody.wav", melodyBytes(3.0)));
    EXPECT_TRUE(frameState.songWindowOpen);
    ASSERT_GE(redrawThreads.size(), 2u) << "during the opening and at its end";
    for (std::thread::id id : redrawThreads) EXPECT_EQ(id, std::this_thread::get_id());
}

// ---- the level meter ----

using OpenWaveLevelMeter = OpenWaveTest;

std::vector<uint8_t> constantSamples(int value, uint32_t count, int bits) {
    std::vector<double> x(count, bits == 16 ? double(value) : double(value) - 128.0);
    return toSampleBytes(x, bits);
}

// 16 bits: reference 23166.269; rms 2000 gives 255 x log10(1277.05) / log10(22443.32) = 182.04;
// at or below a thirty-second of the reference there is no bar, and louder is full scale.
// 8 bits: reference 89.789; 128 + 40 gives 255 x log10(38.194) / log10(87.983) = 207.47.
TEST_F(OpenWaveLevelMeter, LevelsFollowTheLogarithmicRule) {
    const std::tuple<int, int, int> cases[] = {{-2000, 16, 182}, {0, 16, 0},  {723, 16, 0},  {23167, 16, 255},
                                               {32767, 16, 255}, {168, 8, 207}, {128, 8, 0}};
    for (auto [value, bits, level] : cases)
        EXPECT_EQ(levelMeterValue(constantSamples(value, 64, bits).data(), 64, bits), level) << value << " at " << bits;
    EXPECT_EQ(levelMeterValue(nullptr, 0, 16), 0);
}

TEST_F(OpenWaveLevelMeter, EachChunkPushesItsLevelIntoTheHistory) {
    for (int i = 1; i <= 40; i++) pushLevelMeterValue(i);
    EXPECT_EQ(std::tuple(levelMeter.levels[0], levelMeter.levels[LEVEL_METER_BARS - 1]), std::tuple(9, 40));

    resetOpeningState();
    std::vector<uint8_t> tone = toneBytes(220, 2.0);
    openAndWait(writeMono("tone.wav", tone));
    int expected = levelMeterValue(tone.data(), 16384, 16);
    ASSERT_GT(expected, 100);
    int filled = 0;
    for (int level : levelMeter.levels) {
        if (level == 0) continue;
        filled++;
        EXPECT_NEAR(level, expected, 1);
    }
    // The 172 whole blocks of 2.0 s arrive in five chunks: a top frame (16384 samples) and
    // its lead-in, three top frames, and the last 14336 samples.
    EXPECT_EQ(filled, 5);
}

}  // namespace
