// The buffered streams of fileOpen against a plain model of the file's bytes, the modes,
// held flushes and a disk that fills.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "support/testSupport.h"

namespace {

const size_t PAGE = 65536;   // the buffer's page: cases cross its edges and use more pages than it keeps

std::vector<uint8_t> pattern(size_t count, uint32_t seed) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; i++) bytes[i] = uint8_t((seed * 2654435761u + i * 40503u) >> 7);
    return bytes;
}

// Writes bytes at offset into the model as the system would: a gap before them reads as zeros.
void modelWrite(std::vector<uint8_t>& model, size_t offset, const std::vector<uint8_t>& bytes) {
    if (model.size() < offset + bytes.size()) model.resize(offset + bytes.size(), 0);
    std::memcpy(model.data() + offset, bytes.data(), bytes.size());
}

class BufferedFile : public ::testing::Test {
protected:
    void TearDown() override { clearFileFailures(); }
    TempFolder folder;
    std::string path = folder.file("data");
};

TEST_F(BufferedFile, ScatteredWritesAndReadsAgreeWithAPlainModelBeforeAndAfterTheClose) {
    std::vector<uint8_t> model = pattern(3 * PAGE + 100, 1);
    writeFileBytes(path, model);
    // A count at the front, entries at the end, and stretches across page edges and far past
    // the end, so that pages are given up and brought back while bytes wait in them.
    struct Write {
        size_t offset, count;
    } writes[] = {{0, 4},           {3 * PAGE + 100, 8}, {PAGE - 3, 10},    {9 * PAGE + 5, 300},
                  {0, 4},           {2 * PAGE, PAGE},    {5 * PAGE - 1, 2}, {3 * PAGE + 108, 2 * PAGE + 7},
                  {PAGE / 2, 1000}, {12 * PAGE, 1}};
    FILE* f = fileOpen(path, "r+b");
    ASSERT_NE(f, nullptr);
    uint32_t seed = 10;
    for (const Write& w : writes) {
        std::vector<uint8_t> bytes = pattern(w.count, seed++);
        ASSERT_EQ(fileSeek(f, int64_t(w.offset), SEEK_SET), 0);
        ASSERT_EQ(fileWrite(bytes.data(), bytes.size(), f), bytes.size());
        EXPECT_EQ(fileTell(f), int64_t(w.offset + w.count));
        modelWrite(model, w.offset, bytes);
        // Read back at a place written before: the stream sees its own bytes at once.
        size_t at = writes[0].offset + (seed * 7919) % (model.size() - 64);
        std::vector<uint8_t> back(64);
        ASSERT_EQ(fileSeek(f, int64_t(at), SEEK_SET), 0);
        ASSERT_EQ(fileRead(back.data(), back.size(), f), back.size());
        EXPECT_TRUE(std::equal(back.begin(), back.end(), model.begin() + ptrdiff_t(at))) << "at " << at;
    }
    ASSERT_EQ(fileSeek(f, 0, SEEK_END), 0);
    EXPECT_EQ(fileTell(f), int64_t(model.size())) << "the end counts the bytes still in the buffer";
    std::vector<uint8_t> whole(model.size() + 10);
    ASSERT_EQ(fileSeek(f, 0, SEEK_SET), 0);
    EXPECT_EQ(fileRead(whole.data(), whole.size(), f), model.size()) << "a read stops at the end";
    whole.resize(model.size());
    EXPECT_EQ(whole, model);
    ASSERT_EQ(fileClose(f), 0);
    EXPECT_EQ(readFileBytes(path), model);
}

TEST_F(BufferedFile, EachModeReadsWritesCreatesAndTruncatesAsStdioDoes) {
    struct Case {
        const char* mode;
        bool reads, writes;
        const char* afterWritingXY;   // the file, "abc" before
    } cases[] = {
        {"rb", true, false, "abc"},  {"r+b", true, true, "XYc"}, {"rb+", true, true, "XYc"},
        {"wb", false, true, "XY"},   {"w+", true, true, "XY"},   {"ab", false, true, "abcXY"},
    };
    for (const Case& c : cases) {
        writeFileText(path, "abc");
        FILE* f = fileOpen(path, c.mode);
        ASSERT_NE(f, nullptr) << c.mode;
        char byte = 0;
        EXPECT_EQ(fileRead(&byte, 1, f), c.reads && c.mode[0] == 'r' ? 1u : 0u) << c.mode;
        fileSeek(f, 0, SEEK_SET);
        EXPECT_EQ(fileWrite("XY", 2, f), c.writes ? 2u : 0u) << c.mode;
        EXPECT_EQ(fileClose(f), 0) << c.mode;
        EXPECT_EQ(readFileText(path), c.afterWritingXY) << c.mode;
    }
    EXPECT_EQ(fileOpen(folder.file("absent"), "rb"), nullptr);
    FILE* created = fileOpen(folder.file("new"), "wb");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(fileClose(created), 0);
    EXPECT_TRUE(fileExists(folder.file("new")));
}

TEST_F(BufferedFile, HeldFlushesReachTheFileOnlyWhenTheOutermostHoldIsReleased) {
    FILE* f = fileOpen(path, "wb");
    ASSERT_NE(f, nullptr);
    fileHoldFlushes(f);
    fileHoldFlushes(f);
    ASSERT_EQ(fileWrite("block", 5, f), 5u);
    EXPECT_EQ(fileFlush(f), 0);
    EXPECT_EQ(readFileText(path), "") << "a held flush keeps the bytes";
    EXPECT_EQ(fileReleaseFlushes(f), 0);
    EXPECT_EQ(readFileText(path), "") << "an inner release keeps them too";
    EXPECT_EQ(fileReleaseFlushes(f), 0);
    EXPECT_EQ(readFileText(path), "block");
    ASSERT_EQ(fileWrite("s", 1, f), 1u);
    EXPECT_EQ(fileFlush(f), 0);
    EXPECT_EQ(readFileText(path), "blocks") << "without a hold a flush writes";
    EXPECT_EQ(fileClose(f), 0);
}

TEST_F(BufferedFile, AFullDiskShowsAtTheFlushOnceAndKeepsWhatWentOut) {
    FILE* f = fileOpen(path, "wb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> bytes = pattern(100, 3);
    ASSERT_EQ(fileWrite(bytes.data(), bytes.size(), f), 100u) << "the write itself only fills the buffer";
    setDiskFullAfter(40);
    errno = 0;
    EXPECT_EQ(fileFlush(f), EOF);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(readFileBytes(path), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40));
    EXPECT_EQ(fileSeek(f, 0, SEEK_END), 0);
    EXPECT_EQ(fileTell(f), 40) << "the file ends where the disk took no more";
    EXPECT_EQ(fileClose(f), 0) << "the lost bytes were reported at the flush, not again";

    // A write that needs the room of a page that cannot go out is short.
    setDiskFullAfter(0);
    f = fileOpen(path, "wb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> big = pattern(6 * PAGE, 4);
    EXPECT_LT(fileWrite(big.data(), big.size(), f), big.size());
    setDiskFullAfter(-1);
    EXPECT_EQ(fileClose(f), 0);
}

}  // namespace
