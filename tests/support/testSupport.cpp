// Helpers shared by the suites.
#include "support/testSupport.h"

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

#include "platform/allocation.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "shell/quitFlag.h"
#include "shell/settings.h"
#include "store/song.h"

namespace fs = std::filesystem;

// mkdtemp rewrites the XXXXXX in place, so it needs a writable buffer that ends in a zero byte; a
// std::string's data cannot serve here. The trailing "/" lets file() and path() + name form file
// paths. If no folder can be made, the constructor throws and the test errors out.
TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "melodrift-test-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) throw std::runtime_error("cannot make a temporary folder");
    folder = std::string(name.data()) + "/";
}

// The error_code overload keeps the destructor from throwing. A folder that cannot be removed is
// left where it is.
TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

static void clearInjectedFailures() {
    clearUiCalls();
    clearFileFailures();
    failAllocation(0);
}

// The paths are saved before the shared base is moved into the temporary folder. Failures are
// cleared before clean(), so clean() never runs with a failure left over from an earlier test.
void SharedFolderTest::SetUp() {
    savedPaths = paths;
    setSharedBasePath(folder.path());
    makeFolder(paths.sharedFolder);
    clearInjectedFailures();
    clean();
}

// clean() runs while the paths still point into the temporary folder, so it only touches that
// folder. The folder member itself is removed after TearDown, when the fixture is destroyed.
void SharedFolderTest::TearDown() {
    clean();
    paths = savedPaths;
    clearInjectedFailures();
}

static void resetConfiguration() {
    resetRegistry();
    resetSettings();
    quitFlag = 0;
}

// The variable is set before resetConfiguration so that the registry, once its cache is dropped,
// looks for its roots in the fresh config folder.
void ConfigFolderTest::SetUp() {
    SharedFolderTest::SetUp();
    const char* old = std::getenv("MELODRIFT_CONFIG_DIR");
    savedConfig = old ? old : "";
    setenv("MELODRIFT_CONFIG_DIR", config.c_str(), 1);
    resetConfiguration();
}

// This undoes SetUp in reverse order, and the base TearDown runs last.
void ConfigFolderTest::TearDown() {
    setenv("MELODRIFT_CONFIG_DIR", savedConfig.c_str(), 1);
    resetConfiguration();
    SharedFolderTest::TearDown();
}

// The macro is a string literal, so it joins with "/" at compile time.
std::string sourceRoot() { return MELODRIFT_TEST_SOURCE_ROOT "/"; }

// A missing or unreadable file gives an empty vector, because the iterators start at end of
// stream.
std::vector<uint8_t> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void writeFileText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string readFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// For example, v = 0x1234 appends 0x34 and then 0x12.
void putU16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void putU32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i)));
}

// Exactly four characters are copied, so fourCC must have at least four.
void putTag(std::vector<uint8_t>& b, const char* fourCC) {
    for (int i = 0; i < 4; i++) b.push_back(uint8_t(fourCC[i]));
}

void setSongBlocks(uint32_t count, double seconds) {
    song.sampleBlockDuration = seconds;
    song.sampleBlockDurations.assign(count, seconds);
    song.blockCount = count;
}

// The float's bit pattern is stored: 1.0f is 0x3F800000, which appends 00 00 80 3F.
void putFloat(std::vector<uint8_t>& b, float v) { putU32(b, std::bit_cast<uint32_t>(v)); }

// at() throws std::out_of_range when the offset runs past the end.
uint16_t getU16(const std::vector<uint8_t>& b, size_t offset) {
    return uint16_t(b.at(offset) | (b.at(offset + 1) << 8));
}

uint32_t getU32(const std::vector<uint8_t>& b, size_t offset) {
    return uint32_t(b.at(offset)) | uint32_t(b.at(offset + 1)) << 8 | uint32_t(b.at(offset + 2)) << 16 |
           uint32_t(b.at(offset + 3)) << 24;
}

// A trailing odd byte is dropped: five bytes from offset 0 give two samples. The bytes FF FF
// become -1.
std::vector<int16_t> samples16Of(const std::vector<uint8_t>& bytes, size_t offset) {
    std::vector<int16_t> samples;
    for (size_t i = offset; i + 1 < bytes.size(); i += 2) samples.push_back(int16_t(getU16(bytes, i)));
    return samples;
}

// The config variable is set before resetRegistry, so the registry's next lookup finds its roots
// under folder + "config".
void useTestFolders(const std::string& folder) {
    setenv("MELODRIFT_CONFIG_DIR", (folder + "config").c_str(), 1);
    resetRegistry();
    setInitialDirectory(folder);
    setSharedBasePath(folder);
    makeFolder(paths.sharedFolder);
}
