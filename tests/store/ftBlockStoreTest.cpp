// The FT files and their index, and single FT blocks: the exact bytes of stored blocks and
// index entries, the index's upkeep (appending, truncating, the count cut down to the song),
// opening and closing, and every message a corrupt or hostile file gives.
#include <gtest/gtest.h>

#include <tuple>

#include "store/ftBlockStoreFixtures.h"

namespace {

// These four fixtures only group the tests. Each one empties the store, the song and the working
// files through FTBlockStoreTest.
class FTBlockFormat : public FTBlockStoreTest {};
class FTBlockRead : public FTBlockStoreTest {};
class FTBlockIndex : public FTBlockStoreTest {};
class FTBlockFiles : public FTBlockStoreTest {};

// Each test compares the whole message text exactly against the last message shown.
const char* const INDEX_NOT_STORED = "Index for FT block is not stored - getFTBlockIndex (1).";
const char* const SEEK_PAST_END =
    "Attempting to seeking past end of file in seekToFTBlock (2). Data will probably be corrupted.";
const char* const CANNOT_WRITE =
    "Frequency data cannot be written to FT file in seekToFTBlock (1). Data will probably be corrupted.";
const char* const DATA_CORRUPT = "dataBuffer->nEntries is corrupt so cannot read FT block - readFTBlock (3)";
const char* const ORIG_CORRUPT = "origDataBuffer->nEntries is corrupt so cannot read FT block - readFTBlock (5)";
const char* const DETECTED_CORRUPT =
    "detectedFrequenciesBuffer->nEntries is corrupt so cannot read FT block - readFTBlock (7)";

// A stream on a scratch file in the shared folder, closed with the test.
struct ScratchFile {
    std::string path;
    FILE* f;
    // Every scratch file uses the same name in the shared folder. The bytes are written first and
    // then opened with the given mode.
    ScratchFile(const std::vector<uint8_t>& bytes, const char* mode = "rb") : path(sharedFilePath("ftScratch")) {
        writeFileBytes(path, bytes);
        f = fileOpen(path, mode);
    }
    ~ScratchFile() {
        // The stream is closed before the file is deleted.
        if (f) fileClose(f);
        fileDelete(path);
    }
    std::vector<uint8_t> bytes() {
        // The stream is flushed first, so bytes still in its buffer are part of what is read back.
        fileFlush(f);
        return readFileBytes(path);
    }
};

// Sentinel contents, so that a buffer left alone can be told from one that was read.
TestBlock sentinelBlock() {
    TestBlock b = makeBlock(77, 3, 3, 3);
    // The stored form does not carry blockLoudness or blockFlags. These odd values therefore show
    // whether a read leaves them untouched.
    b.data.blockLoudness = 201;
    b.data.blockFlags = 9;
    b.orig.blockLoudness = 202;
    return b;
}

// Where the FT file was positioned for block, and the success flag (-1 when left unset).
std::tuple<int, int> seek(uint32_t block, int forWrite, int truncate) {
    // The flag starts at -1, so a call that never sets it can be told apart from success (1) or
    // failure (0).
    int ok = -1;
    // The position is returned unsigned and compared as an int. In the tests below it equals the
    // stored size of the block, while the file itself is left at the block's offset.
    int at = int(seekToFTBlock(ftFiles.ftFile, ftFiles.ftIndexFile, block, forWrite, truncate, &ok));
    return {at, ok};
}

// The index's offset of block, and the success flag (-1 when left unset).
std::tuple<uint32_t, int> indexOf(uint32_t block) {
    int ok = -1;
    uint32_t at = getFTBlockIndex(ftFiles.ftIndexFile, block, &ok);
    return {at, ok};
}

// The one message of a seek or an index look-up that must be refused (position 0, flag 0).
template <typename Call>
std::string refusal(Call call) {
    // Calls are cleared first, so the result names only this call's messages. Any result other
    // than position 0 with flag 0 counts as not refused.
    clearUiCalls();
    auto [at, ok] = call();
    if (at != 0 || ok != 0) return "not refused";
    return messageCount() == 1 ? lastMessageText() : std::to_string(messageCount()) + " messages";
}
std::string refusedSeek(uint32_t block, int forWrite, int truncate) {
    return refusal([=] { return seek(block, forWrite, truncate); });
}
std::string refusedIndex(uint32_t block) { return refusal([=] { return indexOf(block); }); }

// CS.ft and CS.fi of count assorted blocks, the song as long; the model of the files.
ModelFiles storedModel(uint32_t count) {
    // makeBlocks is deterministic, so the model rebuilt from the same blocks matches the files
    // just written.
    std::vector<TestBlock> blocks = makeBlocks(count);
    storeModel(blocks);
    return modelFiles(blocks);
}

// ---- stored bytes ----

TEST_F(FTBlockFormat, ABlockWithNoEntriesIsStoredAsTwelveZeroBytes) {
    // The song needs a block for the index to take entry 0.
    song.blockCount = 1;
    ASSERT_EQ(openFTFile(FT_UPDATE), 1);
    TestBlock empty = makeBlock(0, 0, 0, 0);
    // With an empty store, block 0 is appended at offset 0 and gets a size of 0.
    EXPECT_EQ(seek(0, 1, 1), std::tuple(0, 1));
    // Twelve bytes are the three 4-byte counts, all zero. The index holds count 1, offset 0 and
    // size 12, each as a little-endian 32-bit value.
    EXPECT_EQ(writeFTBlock(ftFiles.ftFile, 0, &empty.data, &empty.orig, &empty.detected), 12u);
    EXPECT_EQ(setFTBlockSize(ftFiles.ftIndexFile, 0, 12), 1);
    ASSERT_EQ(closeFTFile(1), 1);
    EXPECT_EQ(readFileBytes(ftPath()), std::vector<uint8_t>(12, 0));
    EXPECT_EQ(readFileBytes(fiPath()), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0}));
    EXPECT_EQ(messageCount(), 0);
}

TEST_F(FTBlockFormat, EachBufferIsStoredAsItsCountThenItsEntries) {
    TestBlock b = makeBlock(0, 0, 0, 0);
    b.data.entries[0] = {440.0f, 11.0f, 200, 180, 45, 0};
    b.data.entries[1] = {880.0f, 22.0f, 100, 90, 45, 1};
    b.data.nEntries = 2;
    b.orig.entries[0] = {440.5f, 11.0f, 7, 8, 9, 10};
    b.orig.nEntries = 1;
    b.detected.entries[0] = {440.0f, 0.0f, 0, 0, 0, 0};
    b.detected.nEntries = 1;
    b.data.blockLoudness = 99;   // lives in memory only
    ScratchFile out({}, "wb");
    // 60 bytes = 3 counts × 4 + 4 entries × 12. Each entry is two little-endian floats followed by
    // four single bytes.
    ASSERT_EQ(writeFTBlock(out.f, 0, &b.data, &b.orig, &b.detected), 60u);
    const std::vector<uint8_t> expected = {
        2, 0, 0, 0,                                     // dataBuffer count
        0x00, 0x00, 0xDC, 0x43, 0x00, 0x00, 0x30, 0x41, 200, 180, 45, 0,   // 440 Hz, width 11
        0x00, 0x00, 0x5C, 0x44, 0x00, 0x00, 0xB0, 0x41, 100, 90, 45, 1,    // 880 Hz, width 22
        1, 0, 0, 0,                                     // origDataBuffer count
        0x00, 0x40, 0xDC, 0x43, 0x00, 0x00, 0x30, 0x41, 7, 8, 9, 10,       // 440.5 Hz
        1, 0, 0, 0,                                     // detectedFrequenciesBuffer count
        0x00, 0x00, 0xDC, 0x43, 0x00, 0x00, 0x00, 0x00, 0, 0, 0, 0};
    EXPECT_EQ(out.bytes(), expected);
}

TEST_F(FTBlockFormat, FullBlocksReadBackAsWrittenOneAfterAnotherAndLeaveTheMemoryOnlyBytesAlone) {
    std::vector<TestBlock> blocks = makeBlocks(6);
    // A full block has 255 data entries, 255 original entries and 15 detected entries. These are
    // one below the counts that writeFTBlock refuses (256, 256 and 16).
    blocks[2] = makeBlock(5, 255, 255, 15);
    ScratchFile out({}, "wb");
    for (TestBlock& b : blocks)
        ASSERT_EQ(writeFTBlock(out.f, 0, &b.data, &b.orig, &b.detected),
                  ftBlockBytes(b.data.nEntries, b.orig.nEntries, b.detected.nEntries));
    // 3 × 4 + (255 + 255 + 15) × 12 = 12 + 6300.
    EXPECT_EQ(ftBlockBytes(255, 255, 15), 6312u);
    std::vector<uint8_t> stored = out.bytes();
    EXPECT_EQ(stored, modelFiles(blocks).ft);
    ScratchFile in(stored);
    for (const TestBlock& expected : blocks) {
        // Each read starts from the sentinel and returns the number of bytes it consumed. Because
        // the blocks are read in turn, the stream must end each read exactly where the next block
        // begins.
        TestBlock back = sentinelBlock();
        EXPECT_EQ(readFTBlock(in.f, 0, &back.data, &back.orig, &back.detected), uint32_t(blockBytes(expected).size()));
        EXPECT_TRUE(sameBlock(back, expected));
        EXPECT_EQ(std::tuple(back.data.blockLoudness, back.data.blockFlags, back.orig.blockLoudness), std::tuple(201, 9, 202));
    }
    EXPECT_EQ(messageCount(), 0);
}

TEST_F(FTBlockFormat, AWriteRefusedForItsCountsOrItsMemoryWritesNothing) {
    std::string memory = "Could not allocate continuousDataBuffer so data could not be written - writeFTBlock (";
    struct Case {
        uint32_t nData, nOrig, nDetected;
        int failingAllocation;
        std::string text;
    } cases[] = {
        {256, 0, 0, 0, "dataBuffer->nEntries is corrupt so cannot write FT block - writeFTBlock (3)"},
        {3, 256, 0, 0, "origDataBuffer->nEntries is corrupt so cannot write FT block - writeFTBlock (5)"},
        {3, 3, 16, 0, "detectedFrequenciesBuffer->nEntries is corrupt so cannot write FT block - writeFTBlock (7)"},
        {2, 2, 2, 1, memory + "4)"},
        {2, 2, 2, 2, memory + "6)"},
        {2, 2, 2, 3, memory + "8)"},
    };
    for (const Case& c : cases) {
        TestBlock b = makeBlock(1, 3, 3, 3);
        b.data.nEntries = c.nData;
        b.orig.nEntries = c.nOrig;
        b.detected.nEntries = c.nDetected;
        ScratchFile out({}, "wb");
        failAllocation(c.failingAllocation);
        EXPECT_EQ(writeFTBlock(out.f, 0, &b.data, &b.orig, &b.detected), 0u);
        EXPECT_EQ(lastMessageText(), c.text);
        // A refused write leaves the file empty, even when the first buffers were valid.
        EXPECT_TRUE(out.bytes().empty()) << c.text;
    }
}

TEST_F(FTBlockFormat, ReadingAndWritingNeedAFileAndABlockInTheWindow) {
    TestBlock b = makeBlock(1, 1, 1, 1);
    // A null file handle gives message (1). A null buffer pointer gives message (2), and every one
    // of these messages is of the error kind.
    EXPECT_EQ(writeFTBlock(nullptr, 0, &b.data, &b.orig, &b.detected), 0u);
    EXPECT_EQ(lastMessageText(), "File handle not valid so cannot write data - writeFTBlock (1)");
    EXPECT_EQ(readFTBlock(nullptr, 0, &b.data, &b.orig, &b.detected), 0u);
    EXPECT_EQ(lastMessageText(), "File handle not valid so cannot read data - readFTBlock (1)");

    ScratchFile in(blockBytes(b));
    EXPECT_EQ(readFTBlock(in.f, 0, &b.data, nullptr, &b.detected), 0u);
    EXPECT_EQ(lastMessageText(), "Block to read not in memory so cannot read data - readFTBlock (2)");
    EXPECT_EQ(writeFTBlock(in.f, 0, nullptr, &b.orig, &b.detected), 0u);
    EXPECT_EQ(lastMessageText(), "Block to write not in memory so cannot write data - writeFTBlock (2)");
    for (const UiCall& call : uiCalls()) EXPECT_EQ(call.kind, MESSAGE_ERROR);
}

// ---- blocks that cannot be read ----

// A corrupt count, a block cut short or memory that cannot be had stops the read at that
// buffer: the buffers before it keep their new contents, the others are left as they were.
TEST_F(FTBlockRead, AFailedReadKeepsTheBuffersReadBeforeItAndLeavesTheRest) {
    // The good block takes 4 + 5 × 12 + 4 + 5 × 12 + 4 + 2 × 12 = 156 bytes.
    TestBlock good = makeBlock(4, 5, 5, 2);
    std::vector<uint8_t> whole = blockBytes(good);
    auto cut = [&](size_t keep) { return std::vector<uint8_t>(whole.begin(), whole.begin() + long(keep)); };
    // The block with the count of buffer n replaced by count, and room for what it claims.
    auto withCount = [&](int n, uint32_t count) {
        std::vector<uint8_t> b;
        if (n > 0) putEntries(b, good.data.entries, good.data.nEntries);
        if (n > 1) putEntries(b, good.orig.entries, good.orig.nEntries);
        putU32(b, count);
        // 4000 bytes of padding are more than 300 entries need (3600). This makes the refusal come
        // from the count check rather than from the file running out.
        b.resize(b.size() + 4000, 0);
        return b;
    };
    const char* memory = "Could not allocate continuousDataBuffer so data could not be read - readFTBlock (";
    struct Case {
        std::vector<uint8_t> bytes;
        int failingAllocation;
        std::string text;
        int buffersRead;   // buffers that take new contents before the failure
    } cases[] = {
        {withCount(0, 256), 0, DATA_CORRUPT, 0},
        {withCount(1, 300), 0, ORIG_CORRUPT, 1},
        {withCount(2, 16), 0, DETECTED_CORRUPT, 2},
        {cut(0), 0, DATA_CORRUPT, 0},
        {cut(2), 0, DATA_CORRUPT, 0},
        {cut(4 + 12 * 5 - 1), 0, DATA_CORRUPT, 0},
        {cut(4 + 12 * 5 + 4 + 30), 0, ORIG_CORRUPT, 1},
        {cut(whole.size() - 1), 0, DETECTED_CORRUPT, 2},
        {whole, 1, std::string(memory) + "4)", 0},
        {whole, 2, std::string(memory) + "6)", 1},
        {whole, 3, std::string(memory) + "8)", 2},
    };
    for (const Case& c : cases) {
        ScratchFile in(c.bytes);
        TestBlock back = sentinelBlock();
        failAllocation(c.failingAllocation);
        EXPECT_EQ(readFTBlock(in.f, 0, &back.data, &back.orig, &back.detected), 0u) << c.text;
        EXPECT_EQ(lastMessageText(), c.text);
        TestBlock expected = sentinelBlock();
        // A buffer read before the failure must hold the good block's contents. Any later buffer
        // must still hold the sentinel.
        if (c.buffersRead >= 1) expected.data = good.data;
        if (c.buffersRead >= 2) expected.orig = good.orig;
        EXPECT_TRUE(sameBlock(back, expected)) << c.text << " after " << c.bytes.size() << " bytes";
    }
}

// ---- the index ----

TEST_F(FTBlockIndex, AppendingWritesTheNewEntryWhereTheLastBlockEndsAndFlushesTheCount) {
    song.blockCount = 1;
    ASSERT_EQ(openFTFile(FT_UPDATE), 1);
    // Appending block 0 to the empty store writes count 1, offset 0 and size 0. The index file
    // shows this before the files are closed.
    EXPECT_EQ(seek(0, 1, 0), std::tuple(0, 1));
    EXPECT_EQ(readFileBytes(fiPath()), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))
        << "the index is flushed as soon as the entry is appended";
    closeFTFile(1);

    ModelFiles m = storedModel(3);
    song.blockCount = 10;
    ASSERT_EQ(openFTFile(FT_UPDATE), 1);
    // With three blocks stored, block 3 is the only allowed append; block 4 is two past the count.
    EXPECT_EQ(refusedSeek(4, 1, 1), CANNOT_WRITE) << "more than one past the count";
    EXPECT_EQ(seek(3, 1, 1), std::tuple(0, 1));
    EXPECT_EQ(fileTell(ftFiles.ftFile), int64_t(m.ft.size()));
    closeFTFile(1);
    std::vector<uint8_t> fi = readFileBytes(fiPath());
    // Each index entry is 8 bytes after the 4-byte count. Block i's offset is at 4 + 8i and its
    // size at 8 + 8i, so entry 3 is at 28 and 32.
    ASSERT_EQ(fi.size(), 4u + 8 * 4);
    EXPECT_EQ(std::tuple(getU32(fi, 0), getU32(fi, 4 + 8 * 3), getU32(fi, 8 + 8 * 3)),
              std::tuple(4u, uint32_t(m.ft.size()), 0u));
}

TEST_F(FTBlockIndex, RewritingWithTruncateDropsEveryLaterBlock) {
    ModelFiles m = storedModel(5);
    ASSERT_EQ(openFTFile(FT_UPDATE), 1);
    // 8 + 16 is block 2's size field. The seek returns that size, and the file is positioned at
    // block 2's offset (4 + 16).
    EXPECT_EQ(seek(2, 1, 0), std::tuple(int(getU32(m.fi, 8 + 16)), 1));
    EXPECT_EQ(readFileBytes(fiPath()), m.fi) << "without truncate the index stays as it is";
    EXPECT_EQ(seek(2, 1, 1), std::tuple(int(getU32(m.fi, 8 + 16)), 1));
    EXPECT_EQ(fileTell(ftFiles.ftFile), int64_t(getU32(m.fi, 4 + 16)));
    closeFTFile(1);
    std::vector<uint8_t> expected = m.fi;
    // Truncating at block 2 keeps blocks 0 to 2, so the count becomes 3. The later entries' bytes
    // remain in the file; only the count byte changes.
    expected[0] = 3;
    EXPECT_EQ(readFileBytes(fiPath()), expected);
    EXPECT_EQ(messageCount(), 0);
}

TEST_F(FTBlockIndex, TheBlockAfterTheLastIsWhereTheDataEndsAndTheOneAfterThatIsRefused) {
    ModelFiles m = storedModel(4);
    ASSERT_EQ(openFTFile(FT_READ), 1);
    EXPECT_EQ(indexOf(2), std::tuple(getU32(m.fi, 4 + 16), 1));
    // With four blocks, block 4 is the end of the data. Its offset is the size of CS.ft, but a
    // read seek to it is refused.
    EXPECT_EQ(indexOf(4), std::tuple(uint32_t(m.ft.size()), 1));
    EXPECT_EQ(messageCount(), 0);
    EXPECT_EQ(refusedIndex(5), INDEX_NOT_STORED);
    EXPECT_EQ(refusedSeek(4, 0, 0), SEEK_PAST_END) << "reading a block the index does not hold";
    closeFTFile(0);

    // Block 0 of an empty index is not stored either.
    song.blockCount = 5;
    writeFileBytes(fiPath(), {});
    ASSERT_EQ(openFTFile(FT_UPDATE), 1);
    EXPECT_EQ(refusedIndex(0), INDEX_NOT_STORED);
    closeFTFile(1);
}

TEST_F(FTBlockIndex, ACountAboveTheSongsIsCutDownOnOpenAndOnCloseButNotInAFileOpenForReading) {
    ModelFiles m = storedModel(5);
    song.blockCount = 3;
    ASSERT_EQ(openFTFile(FT_READ), 1);
    // The read open uses the song's 3 blocks as the count. Block 3's offset is block 3's stored
    // offset (4 + 24), which is where block 2 ends.
    EXPECT_EQ(indexOf(3), std::tuple(getU32(m.fi, 4 + 24), 1)) << "the end of block 2";
    EXPECT_EQ(refusedIndex(4), INDEX_NOT_STORED);
    clearUiCalls();
    EXPECT_EQ(closeFTFile(1), 1);
    // A close after a read open leaves the index's count at 5.
    EXPECT_EQ(readFileBytes(fiPath()), m.fi);

    ASSERT_EQ(openFTFile(FT_UPDATE), 1);
    EXPECT_EQ(getU32(readFileBytes(fiPath()), 0), 3u);
    song.blockCount = 2;   // a cut while the files are open
    ASSERT_EQ(closeFTFile(1), 1);
    std::vector<uint8_t> fi = readFileBytes(fiPath());
    EXPECT_EQ(getU32(fi, 0), 2u);
    // The index keeps all five entries: 4 + 8 × 5 = 44 bytes.
    EXPECT_EQ(fi.size(), 4u + 8 * 5) << "only the count changes";
    song.blockCount = 1;
    ASSERT_EQ(openFTFile(FT_UPDATE), 1);
    closeFTFile(0);
    EXPECT_EQ(getU32(readFileBytes(fiPath()), 0), 1u);
    EXPECT_EQ(messageCount(), 0);
}

TEST_F(FTBlockIndex, AHostileCountIsCappedByTheEntriesTheFileHolds) {
    ModelFiles m = modelFiles(makeBlocks(2));
    // The bytes E8 03 make a little-endian count of 1000. The file holds only two 8-byte entries,
    // so blocks 0 to 2 are the only ones that can be looked up.
    m.fi[0] = 0xE8;
    m.fi[1] = 0x03;   // claims 1000 blocks
    writeStoreFiles(m);
    song.blockCount = 1000;
    ASSERT_EQ(openFTFile(FT_READ), 1);
    EXPECT_EQ(indexOf(2), std::tuple(uint32_t(m.ft.size()), 1));
    EXPECT_EQ(refusedIndex(3), INDEX_NOT_STORED);
    EXPECT_EQ(refusedSeek(2, 0, 0), SEEK_PAST_END);
    closeFTFile(1);
}

TEST_F(FTBlockIndex, AnEntryReachingPastTheDataFileIsSeekingPastTheEnd) {
    ModelFiles m = storedModel(3);
    // The last block is now one byte short, so only block 2's extent runs past the end of CS.ft.
    writeFileBytes(ftPath(), std::vector<uint8_t>(m.ft.begin(), m.ft.end() - 1));   // last block one byte short
    ASSERT_EQ(openFTFile(FT_READ), 1);
    EXPECT_EQ(seek(1, 0, 0), std::tuple(int(getU32(m.fi, 8 + 8)), 1));
    EXPECT_EQ(messageCount(), 0);
    EXPECT_EQ(refusedSeek(2, 0, 0), SEEK_PAST_END);
    closeFTFile(0);

    // An offset far beyond the file, and a size that wraps 32 bits.
    std::vector<uint8_t> fi = m.fi;
    // This sets the top byte of block 1's offset to 0x7F, putting it at least 0x7F000000 bytes
    // out. The next loop sets block 2's size to 0xFFFFFFFF, so offset plus size wraps.
    fi[4 + 8 + 3] = 0x7F;
    for (int i = 0; i < 4; i++) fi[8 + 16 + i] = 0xFF;
    writeFileBytes(ftPath(), m.ft);
    writeFileBytes(fiPath(), fi);
    ASSERT_EQ(openFTFile(FT_UPDATE), 1);
    EXPECT_EQ(refusedSeek(1, 1, 0), SEEK_PAST_END);
    EXPECT_EQ(refusedSeek(2, 0, 0), SEEK_PAST_END);
    // Appending block 3 would start where block 2 ends. That position comes from the wrapping
    // size, and the write is refused.
    EXPECT_EQ(refusedSeek(3, 1, 0), CANNOT_WRITE) << "appending after block 2";
    closeFTFile(0);
}

TEST_F(FTBlockIndex, AnIndexTooShortForItsCountOrMissingIsRefusedByEveryReader) {
    writeFileBytes(ftPath(), std::vector<uint8_t>(12, 0));
    // Two bytes cannot even hold the 4-byte count, so even block 0's look-up and seeks are
    // refused.
    writeFileBytes(fiPath(), {1, 0});
    song.blockCount = 1;
    ASSERT_EQ(openFTFile(FT_UPDATE), 1);
    EXPECT_EQ(refusedIndex(0), INDEX_NOT_STORED);
    EXPECT_EQ(refusedSeek(0, 1, 1), CANNOT_WRITE);
    EXPECT_EQ(refusedSeek(0, 0, 0), SEEK_PAST_END);
    int ok = -1;
    EXPECT_EQ(std::tuple(seekToFTBlock(ftFiles.ftFile, nullptr, 0, 0, 0, &ok), ok), std::tuple(0u, 0));
    EXPECT_EQ(lastMessageText(), "File handle(s) not valid so cannot seek - seekToFTBlock (1)");
    closeFTFile(1);
    // Closing leaves the short index exactly as it was.
    EXPECT_EQ(readFileBytes(fiPath()), (std::vector<uint8_t>{1, 0}));
}

TEST_F(FTBlockIndex, ABlockSizeIsWrittenOnlyIntoAStoredEntry) {
    ModelFiles m = storedModel(3);
    ASSERT_EQ(openFTFile(FT_UPDATE), 1);
    // Block 1's size field is at 8 + 8 = 16 and is written little-endian as 04 03 02 01. Block 3
    // is past the count of 3, so nothing is written for it and the call returns 0.
    EXPECT_EQ(setFTBlockSize(ftFiles.ftIndexFile, 1, 0x01020304), 1);
    EXPECT_EQ(setFTBlockSize(ftFiles.ftIndexFile, 3, 99), 0);
    closeFTFile(1);
    std::vector<uint8_t> expected = m.fi;
    for (int i = 0; i < 4; i++) expected[16 + i] = uint8_t(4 - i);
    EXPECT_EQ(readFileBytes(fiPath()), expected);
}

// ---- opening and closing ----

TEST_F(FTBlockFiles, AnUpdateOpenCreatesBothFilesEmptyAndASecondOpenIsRefused) {
    ASSERT_EQ(openFTFile(FT_UPDATE), 1);
    EXPECT_EQ(ftFilesOpen(), 1);
    FILE* open = ftFiles.ftFile;
    // The second open is refused and leaves the handle of the first in place.
    EXPECT_EQ(openFTFile(FT_READ), 0);
    EXPECT_EQ(lastMessageText(), "FT File(s) already open - openFTFile (1)");
    EXPECT_EQ(ftFiles.ftFile, open);
    EXPECT_EQ(closeFTFile(1), 1);
    EXPECT_EQ(std::tuple(ftFilesOpen(), ftFiles.ftFile, ftFiles.ftIndexFile), std::tuple(0, nullptr, nullptr));
    // Nothing was written, so both files are left empty.
    EXPECT_EQ(std::tuple(fileSize(ftPath()), fileSize(fiPath())), std::tuple(0, 0));
    EXPECT_EQ(closeFTFile(1), 1) << "closing with nothing open does nothing";
}

TEST_F(FTBlockFiles, AFileThatCannotBeOpenedLeavesNothingOpen) {
    struct Case {
        bool stored;     // CS.ft and CS.fi exist
        // failingOpen picks which file open fails: the first is CS.ft and the second is CS.fi.
        int failingOpen;
        int mode;
        const char* text;
    } cases[] = {
        {false, 0, FT_READ, "Could not open FT file - openFTFile (2)"},
        {true, 1, FT_UPDATE, "Could not open FT file - openFTFile (2)"},
        {true, 2, FT_READ, "Could not open FT index file - openFTFile (3)"},
    };
    for (const Case& c : cases) {
        if (c.stored) storeModel(makeBlocks(2));
        clearUiCalls();
        failFileCall(FILE_OP_OPEN, c.failingOpen);
        EXPECT_EQ(openFTFile(c.mode), 0);
        EXPECT_EQ(lastMessageText(), c.text);
        EXPECT_EQ(messageCount(), 1);
        EXPECT_EQ(ftFilesOpen(), 0);
        // CS.ft exists afterwards only where it was stored beforehand; a failed read open creates
        // neither file.
        EXPECT_EQ(fileExists(ftPath()), c.stored) << "reading creates nothing";
    }
    EXPECT_EQ(openFTFile(FT_READ), 1) << "nothing is left open to refuse the next open";
    closeFTFile(0);
}

}  // namespace
