// Writes the benchmarks' audio as a wave file, so that the whole program can be measured on
// it as a user runs it: the generated melody (44,100 Hz, 16-bit, mono), or with --tone a
// steady harmonic tone of HZ (five harmonics, the same level as the melody).
//
//   writeBenchWave OUT.wav SECONDS [--tone HZ]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "tests/analysis/signalGenerator.h"

static bool writeToneWave(const std::string& path, double seconds, double frequency) {
    std::vector<double> x = toneSignal(frequency, 12000.0, seconds, 44100, {1.0, 0.6, 0.4, 0.25, 0.15});
    std::vector<uint8_t> data = toSampleBytes(x, 16);
    uint32_t bytes = uint32_t(data.size());
    std::vector<uint8_t> file = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                 16, 0, 0, 0, 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 0x01, 0,
                                 2, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
    for (int i = 0; i < 4; i++) {
        file[4 + i] = uint8_t((36 + bytes) >> (8 * i));
        file[40 + i] = uint8_t(bytes >> (8 * i));
    }
    file.insert(file.end(), data.begin(), data.end());
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written;
}

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--tone") == 0)) {
        std::fprintf(stderr, "usage: writeBenchWave OUT.wav SECONDS [--tone HZ]\n");
        return 2;
    }
    double seconds = positiveArgument("writeBenchWave", argv[2]);
    bool written = argc == 5 ? writeToneWave(argv[1], seconds, positiveArgument("writeBenchWave", argv[4])) : writeMelodyWave(argv[1], seconds);
    if (!written) std::fprintf(stderr, "writeBenchWave: cannot write %s\n", argv[1]);
    return written ? 0 : 1;
}
