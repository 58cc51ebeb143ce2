// The benchmarks' temporary folder and their generated melody.
#include "benchFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "tests/analysis/signalGenerator.h"

// Holds every folder this process makes. The exit handler removes each one with everything in it.
static std::vector<std::string> benchFolders;   // removed at exit

static void removeBenchFolders() {
    for (const std::string& folder : benchFolders) {
        std::error_code ignored;
        // The error code stops a folder that cannot be removed from throwing, so the remaining
        // folders are still tried.
        std::filesystem::remove_all(folder, ignored);
    }
}

std::string makeBenchFolder(const char* benchmark) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(benchmark) + "-XXXXXX")).string();
    // mkdtemp overwrites the trailing XXXXXX in place and creates the folder, so it needs this
    // writable, zero-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        std::fprintf(stderr, "%s: cannot make a temporary folder\n", benchmark);
        std::exit(1);
    }
    // The handler is registered only when the first folder is made, so it runs once however many
    // folders there are.
    if (benchFolders.empty()) std::atexit(removeBenchFolders);
    benchFolders.push_back(name.data());
    return benchFolders.back();
}

double positiveArgument(const char* benchmark, const char* argument) {
    char* end = nullptr;
    double value = std::strtod(argument, &end);
    // Rejects an empty argument, where end stays at its start, and trailing characters such as
    // "60s". It also rejects zero, negatives and NaN, because !(NaN > 0) is true.
    if (end == argument || *end || !(value > 0.0)) {
        std::fprintf(stderr, "%s: \"%s\" is no number above 0\n", benchmark, argument);
        std::exit(2);
    }
    return value;
}

static void putLittle(std::vector<uint8_t>& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) b.push_back(uint8_t(v >> (8 * i)));
}

bool writeMelodyWave(const std::string& path, double seconds) {
    // The sample count is truncated: 2.5 s gives 110250 samples.
    uint32_t samples = uint32_t(seconds * 44100);
    std::vector<uint8_t> file;
    file.insert(file.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size is the 36 header bytes after it plus the data. For 60 s that is 2646000
    // samples, 5292000 data bytes and a size of 5292036.
    putLittle(file, 36 + samples * 2, 4);
    file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLittle(file, 16, 4);
    // The fmt fields are PCM format 1, one channel, 44100 Hz, 88200 bytes a second (44100 × 2),
    // block align 2 and 16 bits.
    putLittle(file, 1, 2);
    putLittle(file, 1, 2);
    putLittle(file, 44100, 4);
    putLittle(file, 88200, 4);
    putLittle(file, 2, 2);
    putLittle(file, 16, 2);
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    putLittle(file, samples * 2, 4);
    size_t header = file.size();
    file.resize(header + size_t(samples) * 2);
    MelodyGenerator generator;
    generator.fill16(file.data() + header, samples);
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose flushes the file, so its result counts toward success. The file is closed even when
    // fwrite fell short.
    return std::fclose(out) == 0 && written;
}
