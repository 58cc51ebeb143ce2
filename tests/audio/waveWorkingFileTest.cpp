// CS.fw and the files written from it: the exact bytes of a new working file and of a
// written segment, masking round trips, header patches and the end of a recording, the
// song's format, and the failures the user is told about.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <tuple>

#include <sys/stat.h>

#include "audio/audioActivity.h"
#include "audio/waveFixtures.h"
#include "audio/waveWorkingFile.h"
#include "playback/playbackFixtures.h"
#include "platform/files.h"
#include "platform/sync.h"
#include "platform/ui.h"
#include "shell/paths.h"
#include "store/song.h"
#include "support/testSupport.h"

namespace {

std::string workingPath() { return sharedFilePath("CS.fw"); }

bool workingFileMutexFree() {
    if (!CSAccessWaveFileMutex.try_lock()) return false;
    CSAccessWaveFileMutex.unlock();
    return true;
}

// The header of CS.fw as it must lie on disk, for a one-channel song of rate and bits; without
// the fact chunk, that of a written segment.
std::vector<uint8_t> waveHeader(uint32_t rate, uint16_t bits, uint32_t frames, uint32_t dataBytes, bool fact = true) {
    std::vector<uint8_t> b;
    putTag(b, "RIFF");
    putU32(b, (fact ? 48 : 36) + dataBytes);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    putU32(b, 16);
    putU16(b, 1);   // PCM
    putU16(b, 1);   // one channel
    putU32(b, rate);
    putU32(b, rate * (bits / 8));
    putU16(b, bits / 8);
    putU16(b, bits);
    if (fact) putTag(b, "fact"), putU32(b, 4), putU32(b, frames);
    putTag(b, "data");
    putU32(b, dataBytes);
    return b;
}

class WaveWorkingFile : public SharedFolderTest {
protected:
    void clean() override {
        resetSong();
        audioActivity = AudioActivity{};
    }
    // A song of blocks x blockSeconds whose source had channels; no audio stored yet.
    void setSong(uint32_t rate, uint16_t bits, uint32_t blocks, double blockSeconds, uint16_t channels = 1) {
        uint16_t align = uint16_t(channels * bits / 8);
        song.waveFormat = SongWaveFormat{1, channels, rate, rate * align, align, bits};
        setSongBlocks(blocks, blockSeconds);
    }
    // Creates CS.fw, appends samples, patches the header and masks it, as an opening would.
    void storeSamples(const std::vector<uint8_t>& samples) {
        storeWorkingSamples(samples);
        clearUiCalls();
    }
};

TEST_F(WaveWorkingFile, NewFileHasTheExact56ByteHeaderForOneChannel) {
    setSong(22050, 16, 0, 0.0, 2);
    song.workingWaveBytes = 1234;
    ASSERT_EQ(createWaveWorkingFile(), 0);
    EXPECT_EQ(std::tuple(readFileBytes(workingPath()), song.workingWaveBytes, workingFileMutexFree()),
              std::tuple(waveHeader(22050, 16, 0, 0), 0u, true));

    setSong(8000, 8, 0, 0.0, 3);
    ASSERT_EQ(createWaveWorkingFile(), 0);
    EXPECT_EQ(readFileBytes(workingPath()), waveHeader(8000, 8, 0, 0));
}

TEST_F(WaveWorkingFile, FileThatCannotBeCreatedShowsCannotAndThePath) {
    setSong(8000, 8, 0, 0.0);
    for (auto [op, text] : {std::pair(FILE_OP_OPEN, "Cannot " + workingPath()),
                            std::pair(FILE_OP_WRITE, std::string("Bytes were not stored properly"))}) {
        failFileCall(op, 1);
        EXPECT_EQ(createWaveWorkingFile(), 1);
        EXPECT_EQ(std::tuple(lastMessageText(), uiCalls().back().kind, workingFileMutexFree()), std::tuple(text, MESSAGE_ERROR, true));
    }
}

TEST_F(WaveWorkingFile, AnEmptySongAdoptsTheIncomingFormatAndOneWithBlocksRefusesAnotherRateOrSampleSize) {
    EXPECT_EQ(acceptWaveFormat(WaveFormatRecord{1, 2, 32000, 128000, 4, 16, 0}), 1);
    SongWaveFormat adopted{1, 2, 32000, 128000, 4, 16};
    EXPECT_EQ(std::memcmp(&song.waveFormat, &adopted, sizeof adopted), 0);
    setSong(22050, 16, 10, 0.01);
    for (WaveFormatRecord other : {WaveFormatRecord{1, 1, 44100, 88200, 2, 16, 0}, WaveFormatRecord{1, 1, 22050, 22050, 1, 8, 0}})
        EXPECT_EQ(acceptWaveFormat(other), 0) << other.samplesPerSec << " Hz " << other.bitsPerSample << " bits";
    EXPECT_EQ(std::pair(song.waveFormat.samplesPerSec, song.waveFormat.bitsPerSample), std::pair(22050u, uint16_t(16)));
    // The channel count may differ: every source becomes one channel.
    EXPECT_EQ(acceptWaveFormat(WaveFormatRecord{1, 4, 22050, 176400, 8, 16, 0}), 1);
    EXPECT_EQ(song.waveFormat.channels, 4);
}

class WaveMask : public WaveWorkingFile {
protected:
    std::vector<uint8_t> plainFile(size_t length) {
        std::vector<uint8_t> bytes = waveHeader(8000, 8, 0, 0);
        bytes.resize(length);
        for (size_t i = 56; i < length; i++) bytes[i] = uint8_t(i * 7);
        return bytes;
    }
    std::string path = folder.file("masked.fw");
};

// Masking xors the header (or as much of it as a short file has) with the mask text;
// unmasking restores it; masking twice or unmasking a plain file changes nothing.
TEST_F(WaveMask, MaskingXorsTheHeaderWithTheMaskTextOnceAndUnmaskingRestoresIt) {
    for (size_t length : {size_t(300), size_t(20)}) {
        std::vector<uint8_t> plain = plainFile(length);
        writeFileBytes(path, plain);
        EXPECT_EQ(applyWaveMask(path, WAVE_PLAIN), 1);
        EXPECT_EQ(readFileBytes(path), plain);
        for (int twice = 0; twice < 2; twice++) ASSERT_EQ(applyWaveMask(path, WAVE_MASKED), 1);
        std::vector<uint8_t> masked = readFileBytes(path);
        ASSERT_EQ(masked.size(), plain.size());
        for (size_t i = 0; i < std::min<size_t>(56, length); i++)
            EXPECT_EQ(masked[i], plain[i] ^ uint8_t(waveMaskText[i])) << i;
        EXPECT_TRUE(std::equal(plain.begin() + std::min<size_t>(56, length), plain.end(), masked.begin() + std::min<size_t>(56, length)));
        EXPECT_NE(std::string(masked.begin(), masked.begin() + 4), "RIFF");
        for (int twice = 0; twice < 2; twice++) ASSERT_EQ(applyWaveMask(path, WAVE_PLAIN), 1);
        EXPECT_EQ(readFileBytes(path), plain);
    }
}

TEST_F(WaveMask, FilesWithoutAStateToTestOrThatCannotBeRewrittenAreLeftAlone) {
    EXPECT_EQ(applyWaveMask(folder.file("absent.fw"), WAVE_PLAIN), 0);
    EXPECT_FALSE(fileExists(folder.file("absent.fw")));
    // Three bytes cannot say whether they begin with "RIFF": toggling them would lose them.
    writeFileBytes(path, {'R', 'I', 'F'});
    EXPECT_EQ(applyWaveMask(path, WAVE_MASKED), 1);
    EXPECT_EQ(applyWaveMask(path, WAVE_PLAIN), 1);
    EXPECT_EQ(readFileBytes(path), (std::vector<uint8_t>{'R', 'I', 'F'}));
    std::vector<uint8_t> plain = plainFile(100);
    writeFileBytes(path, plain);
    failFileCall(FILE_OP_OPEN, 2);   // the reopening for update
    EXPECT_EQ(applyWaveMask(path, WAVE_MASKED), 0);
    EXPECT_EQ(readFileBytes(path), plain);
}

class WaveHeaderPatch : public WaveWorkingFile {};

TEST_F(WaveHeaderPatch, AppendedDataSetTheDataSizeFactAndRiffSize) {
    setSong(8000, 16, 0, 0.0);
    storeSamples(std::vector<uint8_t>(1000, 0x21));
    ASSERT_EQ(unmaskWaveWorkingFile(), 1);
    std::vector<uint8_t> bytes = readFileBytes(workingPath());
    ASSERT_EQ(bytes.size(), 1056u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 56), waveHeader(8000, 16, 500, 1000));

    WaveReadInfo info{};
    ASSERT_EQ(wioFileOpen(&info, workingPath(), 0), WIO_OPENED);
    EXPECT_EQ(std::pair(info.dataBytes, info.dataSamples), std::pair(1000u, 500u));
    wioFileClose(&info);
}

// Finalising gives the file the song's length, its frames rounded to the nearest: cut when it
// holds more, padded with silence when it holds less.
TEST_F(WaveHeaderPatch, FinalisingGivesTheFileTheSongsLength) {
    struct Case {
        uint16_t bits;
        uint32_t blocks;
        double blockSeconds;
        size_t stored;
        uint32_t frames;
        uint8_t fill, silence;
    } cases[] = {
        {16, 10, 0.01, 2000, 800, 0x33, 0},       // 10 blocks of 10 ms at 8000 Hz, the file holds 2000 bytes
        {8, 1, 0.100075, 900, 801, 0x44, 0},      // 800.6 frames: 801, where truncation would give 800
        {8, 10, 0.01, 600, 800, 0x10, 0x80},      // 800 frames, 600 stored
    };
    for (const Case& c : cases) {
        setSong(8000, c.bits, c.blocks, c.blockSeconds);
        storeSamples(std::vector<uint8_t>(c.stored, c.fill));
        ASSERT_EQ(unmaskWaveWorkingFile(), 1);
        EXPECT_EQ(finaliseWaveWorkingFile(), WAVE_FINALISED);
        std::vector<uint8_t> bytes = readFileBytes(workingPath());
        uint32_t dataBytes = c.frames * c.bits / 8;
        ASSERT_EQ(bytes.size(), 56u + dataBytes);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 56), waveHeader(8000, c.bits, c.frames, dataBytes));
        size_t kept = std::min<size_t>(c.stored, dataBytes);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 56, bytes.begin() + 56 + long(kept)), std::vector<uint8_t>(kept, c.fill));
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 56 + long(kept), bytes.end()), std::vector<uint8_t>(dataBytes - kept, c.silence));
    }
    fileDelete(workingPath());
    EXPECT_EQ(finaliseWaveWorkingFile(), WAVE_NOT_OPENED);
    EXPECT_EQ(messageCount(), 0) << "without a working file nothing is shown";
}

class WaveSegment : public WaveWorkingFile {
protected:
    // A 16-bit song of 0.5 s at 8000 Hz whose frame n holds the value n.
    void makeRampSong() {
        setSong(8000, 16, 50, 0.01, 2);
        for (int n = 0; n < 4000; n++) putU16(ramp, uint16_t(n));
        storeSamples(ramp);
    }
    static std::vector<uint8_t> segmentHeader(uint32_t rate, uint16_t bits, uint32_t dataBytes) {
        return waveHeader(rate, bits, 0, dataBytes, false);
    }
    void expectWorkingFileAtRest() {
        EXPECT_EQ(readFileBytes(workingPath()), maskedBefore);
        EXPECT_TRUE(workingFileMutexFree());
    }
    void SetUp() override {
        WaveWorkingFile::SetUp();
        makeRampSong();
        maskedBefore = readFileBytes(workingPath());
    }
    std::vector<uint8_t> ramp;
    std::vector<uint8_t> maskedBefore;
    std::string out = folder.file("segment.wav");
};

// Both bounds -1 write the whole song; a range starts and ends at truncated frames (0.0101 s is
// frame 80.8 -> 80, 0.05 s frame 400); a start beyond the end or an end before the start
// writes a header with no data.
TEST_F(WaveSegment, TheRangeWrittenRunsFromItsTruncatedStartFrameToItsEnd) {
    struct Case {
        double start, end;
        uint32_t first, last;   // frames written
    } cases[] = {{-1.0, -1.0, 0, 4000}, {0.0101, 0.05, 80, 400}, {5.0, -1.0, 0, 0}, {0.3, 0.1, 0, 0}};
    for (const Case& c : cases) {
        ASSERT_EQ(writeWaveSegment(out, c.start, c.end), 1);
        std::vector<uint8_t> expected = segmentHeader(8000, 16, 2 * (c.last - c.first));
        expected.insert(expected.end(), ramp.begin() + 2 * c.first, ramp.begin() + 2 * c.last);
        EXPECT_EQ(readFileBytes(out), expected) << c.start << " " << c.end;
        expectWorkingFileAtRest();
    }
    EXPECT_EQ(messageCount(), 0);
}

TEST_F(WaveSegment, SongLongerThanItsStoredAudioEndsInSilence) {
    fileDelete(workingPath());
    setSong(8000, 8, 10, 0.01);   // 800 frames, 500 stored
    storeSamples(std::vector<uint8_t>(500, 0x20));
    ASSERT_EQ(writeWaveSegment(out, 0.05, -1.0), 1);
    std::vector<uint8_t> expected = segmentHeader(8000, 8, 400);
    expected.insert(expected.end(), 100, 0x20);
    expected.insert(expected.end(), 300, 0x80);
    EXPECT_EQ(readFileBytes(out), expected);
}

// An output that cannot be created, a failed copy, a running recording or opening: nothing
// (or nothing whole) is written and CS.fw is at rest again.
TEST_F(WaveSegment, AFailedOrRefusedWriteLeavesTheWorkingFileAtRest) {
    std::string nowhere = folder.file("no such folder/out.wav");
    struct Case {
        std::string path;
        int failingWrite;   // unmasking, header, the samples
        AudioActivity activity;
        std::string text;
    } cases[] = {
        {nowhere, 0, {}, "Cannot " + nowhere},
        {out, 0, {false, true, 0.0}, ""},
        {out, 0, {true, false, 0.0}, ""},
        {out, 3, {}, "Bytes were not stored properly"},
    };
    for (const Case& c : cases) {
        clearUiCalls();
        failFileCall(FILE_OP_WRITE, c.failingWrite);
        audioActivity = c.activity;
        EXPECT_EQ(writeWaveSegment(c.path, -1.0, -1.0), 0);
        EXPECT_EQ(std::tuple(messageCount(), lastMessageText()), std::tuple(c.text.empty() ? 0 : 1, c.text));
        expectWorkingFileAtRest();
        EXPECT_FALSE(fileExists(c.path));
    }
    audioActivity = AudioActivity{};
    fileDelete(workingPath());
    EXPECT_EQ(writeWaveSegment(out, -1.0, -1.0), 0) << "without a working file";
    EXPECT_TRUE(workingFileMutexFree());
}

// The names in a folder, to see that a failed write leaves nothing behind.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A disk that fills while the samples go out (a write) or as the last buffered bytes go out
// (the close): the existing file keeps its bytes and no partial or temporary file is left.
TEST_F(WaveSegment, AWriteThatFailsHalfWayLeavesAnExistingFileAsItWasAndNoPartialFile) {
    writeFileText(out, "the user's earlier take");
    std::vector<std::string> before = namesIn(folder.path());
    for (int op : {FILE_OP_WRITE, FILE_OP_CLOSE}) {
        clearUiCalls();
        failFileCall(op, 3);   // the samples; the output's close, after the two of unmasking CS.fw
        EXPECT_EQ(writeWaveSegment(out, -1.0, -1.0), 0) << op;
        clearFileFailures();
        EXPECT_EQ(std::tuple(readFileText(out), namesIn(folder.path()), messageCount()), std::tuple("the user's earlier take", before, 1))
            << op;
        expectWorkingFileAtRest();
    }
    ASSERT_EQ(writeWaveSegment(out, -1.0, -1.0), 1);
    EXPECT_EQ(readFileBytes(out).size(), WAVE_SEGMENT_HEADER_BYTES + ramp.size());
    EXPECT_EQ(namesIn(folder.path()), before);
}

// The song's own source, its working file, a folder and a FIFO are refused before anything is
// written, and each is left exactly as it was.
TEST_F(WaveSegment, TargetsThatWouldDestroySomethingAreRefusedAndLeftAlone) {
    std::string source = folder.file("take.wav"), pipe = folder.file("pipe"), sub = folder.file("sub");
    writeFileText(source, "the recording");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(makeFolder(sub), 0);
    resetSongNames();
    addSongSource(source);
    struct Case {
        std::string path, reason;
    } cases[] = {
        {source, "The song was opened from this file. Please save it under another name."},
        {folder.path() + "./take.wav", "The song was opened from this file. Please save it under another name."},
        {workingPath(), "It is one of the program's working files."},
        {sub, "It is a folder."},
        {pipe, "It is a FIFO (named pipe)."},
        {"/dev/null", "It is a device."},
    };
    std::vector<std::string> before = namesIn(folder.path());
    for (const Case& c : cases) {
        clearUiCalls();
        EXPECT_EQ(writeWaveSegment(c.path, -1.0, -1.0), 0) << c.path;
        EXPECT_EQ(lastMessageText(), "Cannot " + c.path + "\n\n" + c.reason);
        expectWorkingFileAtRest();
    }
    struct stat info;
    bool stillAFifo = stat(pipe.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
    EXPECT_EQ(std::tuple(readFileText(source), folderExists(sub), stillAFifo, namesIn(folder.path())),
              std::tuple("the recording", true, true, before));
    resetSongNames();
}

}  // namespace
