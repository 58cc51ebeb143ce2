// The wave side of resynthesis: the stored wave's content above the synthesis cut-off is added
// to the rebuilt region, the splice points are faded so that they do not click, and the
// region is written into CS.fw, moving the rest of the wave when a timing edit changed the
// region's length. Each stage uses CS.fw plain under CSAccessWaveFileMutex and masks it again
// before the mutex is released, on every path.
#include "playback/resynthesisStages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "analysis/vector/fft.h"
#include "audio/waveFile.h"
#include "audio/waveWorkingFile.h"
#include "notes/editBackup.h"
#include "platform/allocation.h"
#include "platform/files.h"
#include "platform/sync.h"
#include "platform/ui.h"
#include "playback/pitchShift.h"
#include "shell/paths.h"
#include "store/fileRoutines.h"
#include "store/song.h"

static const char* const HIGH_BAND_MEMORY_TEXT = "Memory could not be allocated to store real wave data - mixInHighP (1)";
static const char* const FADE_MEMORY_TEXT = "Memory could not be allocated to store sample data - preventCl (1)";
static const char* const EIGHT_BIT_MEMORY_TEXT =
    "Memory could not be allocated to store 8-bit wave data - updateWaveFile (1)";
static const char* const WAVE_SHIFT_MEMORY_TEXT =
    "Memory could not be allocated to store wave data - shiftStoredPitch (1)";
static const char* const TEMPORARY_FILE = "CS.tw";
static const double FADE_SECONDS = 0.002;

// CS.fw plain for one stage, under CSAccessWaveFileMutex, with the offsets of its header.
struct ResynthesisWaveAccess {
    std::lock_guard<std::mutex> access{CSAccessWaveFileMutex};
    WaveReadInfo layout{};
    bool readable = false;
    ResynthesisWaveAccess() {
        unmaskWaveWorkingFile();
        readable = wioFileOpen(&layout, path(), 0) == WIO_OPENED;
        if (readable) wioFileClose(&layout);
    }
    ~ResynthesisWaveAccess() { maskWaveWorkingFile(); }
    static std::string path() { return sharedFilePath("CS.fw"); }
    static uint32_t bytesPerSample() { return song.waveFormat.bitsPerSample == 8 ? 1u : 2u; }
    uint32_t samplesHeld() const { return layout.dataBytes / bytesPerSample(); }
    int64_t byteOfSample(uint32_t sample) const { return int64_t(layout.dataOffset) + int64_t(sample) * bytesPerSample(); }
};

struct WaveStreamCloser {
    void operator()(FILE* f) const {
        if (f) fileClose(f);
    }
};
using WaveStream = std::unique_ptr<FILE, WaveStreamCloser>;

// Stored samples as signed 16-bit values (8-bit ones about 128, scaled up by 256 when asked).
static void decodeSamples(const uint8_t* bytes, uint32_t count, int32_t* values, bool scaleEightBit) {
    if (song.waveFormat.bitsPerSample == 8) {
        for (uint32_t i = 0; i < count; i++) values[i] = (int32_t(bytes[i]) - 128) * (scaleEightBit ? 256 : 1);
    } else {
        for (uint32_t i = 0; i < count; i++) values[i] = int16_t(uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8));
    }
}

static void encodeSamples(const int32_t* values, uint32_t count, uint8_t* bytes) {
    if (song.waveFormat.bitsPerSample == 8) {
        for (uint32_t i = 0; i < count; i++) bytes[i] = uint8_t(std::clamp(values[i] + 128, 0, 255));
    } else {
        for (uint32_t i = 0; i < count; i++) {
            uint16_t v = uint16_t(int16_t(std::clamp(values[i], -32768, 32767)));
            bytes[2 * i] = uint8_t(v);
            bytes[2 * i + 1] = uint8_t(v >> 8);
        }
    }
}

// ---- the high band ----

// The stored sample index each output sample of the region takes its high band from, through
// the timing change: the output sample's end time becomes a fractional block position on the
// current durations, and that position a time on the durations before the edit.
static std::vector<uint32_t> preEditSampleMap(uint32_t s0, uint32_t length, uint32_t first, uint32_t m) {
    std::vector<uint32_t> map;
    if (!tryResize(map, length)) return map;
    const std::vector<double>& saved = durationBackup.durations;
    double rate = song.waveFormat.samplesPerSec;
    double regionStart = double(s0) / rate;
    uint32_t j = 0;
    double before = 0.0;        // current durations of the region's blocks before j
    double savedBefore = 0.0;   // saved durations of the blocks before j
    for (uint32_t i = 0; i < length; i++) {
        double t = double(s0 + i + 1) / rate - regionStart;
        while (j + 1 < saved.size() && t >= before + blockDuration(first + j)) {
            before += blockDuration(first + j);
            savedBefore += saved[j];
            j++;
        }
        double d = blockDuration(first + j);
        double fraction = d > 0.0 ? (t - before) / d : 0.0;
        fraction = std::clamp(fraction, 0.0, 1.0);
        double preEdit = savedBefore + fraction * saved[j];
        double q = preEdit * rate + 0.5;
        map[i] = q > 0.0 ? uint32_t(std::min(q, double(m > 0 ? m - 1 : 0))) : 0;
    }
    return map;
}

// The high-passed stored samples [s0, s0 + m): frames of Z samples, with the bins up to the
// cut-off cleared (the DC bin stays). Empty when the memory cannot be had.
static int highBand(FILE* file, const ResynthesisWaveAccess& wave, uint32_t s0, uint32_t m, std::vector<double>& band) {
    uint32_t rate = song.waveFormat.samplesPerSec;
    uint32_t z = 1;
    while (z < rate / 2) z *= 2;
    double k = double(resynthesisState.synthesisCutOff) / ((double(rate) * 0.5) / z) * 0.5;
    uint32_t cut = uint32_t(std::clamp(k, 0.0, double(z / 2)));
    uint32_t bps = wave.bytesPerSample();
    std::vector<uint8_t> frame;
    std::vector<int32_t> values;
    std::vector<dComplex> spectrum;
    if (!tryResize(frame, size_t(z) * bps) || !tryResize(values, z) || !tryResize(spectrum, z) ||
        !tryResize(band, m)) {
        showMessage(MESSAGE_ERROR, HIGH_BAND_MEMORY_TEXT);
        return 0;
    }
    uint32_t held = wave.samplesHeld();
    if (!seekReportedFile(file, wave.byteOfSample(std::min(s0, held)))) return 0;
    for (uint32_t start = 0; start < m; start += z) {
        uint32_t want = std::min(z, m - start);
        uint32_t stored = s0 + start < held ? std::min(want, held - (s0 + start)) : 0;
        if (stored > 0 && fileRead(frame.data(), size_t(stored) * bps, file) != size_t(stored) * bps) return 0;
        decodeSamples(frame.data(), stored, values.data(), true);
        for (uint32_t i = 0; i < z; i++) spectrum[i] = dComplex{i < stored ? double(values[i]) : 0.0, 0.0};
        VCD_FFT(spectrum.data(), spectrum.data(), z, 1);
        for (uint32_t i = 1; i <= cut && i < z; i++) spectrum[i] = dComplex{0.0, 0.0};
        for (uint32_t i = z - cut; i < z; i++) spectrum[i] = dComplex{0.0, 0.0};
        VCD_FFT(spectrum.data(), spectrum.data(), z, -1);
        for (uint32_t i = 0; i < want; i++) band[start + i] = spectrum[i].Re;
    }
    return 1;
}

int mixInHighP(std::vector<int16_t>& output, uint32_t s0, uint32_t s1, uint32_t first, uint32_t m) {
    ResynthesisWaveAccess wave;
    if (!wave.readable) return 0;
    WaveStream file(fileOpen(ResynthesisWaveAccess::path(), "rb"));
    if (!file) return 0;
    std::vector<double> band;
    if (!highBand(file.get(), wave, s0, m, band)) return 0;
    uint32_t length = s1 - s0;
    if (length == 0 || m == 0) return 1;

    if (durationBackup.durations.empty()) {
        for (uint32_t i = 0; i < std::min(length, m); i++)
            output[i] = int16_t(std::clamp(int(output[i]) + int(band[i]), -32768, 32767));
        return 1;
    }
    std::vector<uint32_t> map = preEditSampleMap(s0, length, first, m);
    std::vector<double> mapped;
    if (map.empty() || !tryResize(mapped, length)) {
        showMessage(MESSAGE_ERROR, HIGH_BAND_MEMORY_TEXT);
        return 0;
    }
    // Where several stored samples fall on one output sample they are averaged; where one
    // stored sample spans several output samples, those between are interpolated from the
    // previous value to the next.
    std::vector<char> anchored(length, 0);
    int64_t previous = -1;
    for (uint32_t i = 0; i < length; i++) {
        int64_t q = map[i];
        if (q <= previous) continue;
        double sum = 0.0;
        for (int64_t s = previous + 1; s <= q; s++) sum += band[size_t(s)];
        mapped[i] = sum / double(q - previous);
        anchored[i] = 1;
        previous = q;
    }
    int64_t lastAnchor = -1;
    for (uint32_t i = 0; i <= length; i++) {
        if (i < length && !anchored[i]) continue;
        double from = lastAnchor >= 0 ? mapped[size_t(lastAnchor)] : 0.0;
        double to = i < length ? mapped[i] : from;
        for (int64_t g = lastAnchor + 1; g < int64_t(i); g++)
            mapped[size_t(g)] = from + (to - from) * double(g - lastAnchor) / double(int64_t(i) - lastAnchor);
        lastAnchor = i;
    }
    for (uint32_t i = 0; i < length; i++)
        output[i] = int16_t(std::clamp(int(output[i]) + int(mapped[i]), -32768, 32767));
    return 1;
}

// ---- a pitch edit of unchanged length ----

int readStoredSamples(uint32_t from, uint32_t to, std::vector<double>& samples) {
    ResynthesisWaveAccess wave;   // CS.fw is held only while it is read
    if (!wave.readable) return 0;
    to = std::min(to, wave.samplesHeld());
    if (to <= from) return 0;
    uint32_t count = to - from, bps = wave.bytesPerSample();
    std::vector<uint8_t> bytes;
    std::vector<int32_t> values;
    if (!tryResize(bytes, size_t(count) * bps) || !tryResize(values, count) || !tryResize(samples, count)) {
        showMessage(MESSAGE_ERROR, WAVE_SHIFT_MEMORY_TEXT);
        return 0;
    }
    WaveStream file(fileOpen(ResynthesisWaveAccess::path(), "rb"));
    if (!file || !seekReportedFile(file.get(), wave.byteOfSample(from)) ||
        fileRead(bytes.data(), bytes.size(), file.get()) != bytes.size())
        return 0;
    decodeSamples(bytes.data(), count, values.data(), true);
    for (uint32_t i = 0; i < count; i++) samples[i] = values[i];
    return 1;
}

int shiftStoredPitch(std::vector<int16_t>& output, uint32_t s0, uint32_t s1, const std::vector<double>& ratio) {
    uint32_t length = s1 - s0;
    if (length == 0) return 1;
    double rate = song.waveFormat.samplesPerSec;
    size_t hop = std::max<size_t>(1, size_t(std::lround(rate * PITCH_SHIFT_HOP_SECONDS)));
    size_t search = size_t(std::lround(rate * PITCH_SHIFT_SEARCH_SECONDS));
    uint32_t margin = uint32_t(pitchShiftMargin(hop, search));
    uint32_t from = s0 - std::min(s0, margin);
    std::vector<double> input;
    if (!readStoredSamples(from, uint32_t(std::min<uint64_t>(UINT32_MAX, uint64_t(s1) + margin)), input) ||
        input.size() <= s0 - from)
        return 0;
    std::vector<double> shifted;
    if (!tryAllocate([&] { shifted = shiftPitchKeepingTiming(input, s0 - from, length, ratio, hop, search); })) {
        showMessage(MESSAGE_ERROR, WAVE_SHIFT_MEMORY_TEXT);
        return 0;
    }
    for (uint32_t i = 0; i < length; i++) output[i] = int16_t(std::clamp(std::lround(shifted[i]), -32768L, 32767L));
    return 1;
}

// ---- the splice points ----

// Reads count stored samples from sample at, applies fade to them and writes them back, when
// the sample at edge (0 or count - 1) is not silent.
static int fadeStored(FILE* file, const ResynthesisWaveAccess& wave, uint32_t at, uint32_t count, bool fadeOut,
                      std::vector<uint8_t>& bytes, std::vector<int32_t>& values) {
    if (count == 0) return 1;
    uint32_t bps = wave.bytesPerSample();
    if (!seekReportedFile(file, wave.byteOfSample(at))) return 0;
    if (fileRead(bytes.data(), size_t(count) * bps, file) != size_t(count) * bps) return 0;
    decodeSamples(bytes.data(), count, values.data(), false);
    if (values[fadeOut ? count - 1 : 0] == 0) return 1;
    for (uint32_t i = 0; i < count; i++) {
        int64_t weight = fadeOut ? int64_t(count) - 1 - i : int64_t(i);
        values[i] = int32_t(int64_t(values[i]) * weight / int64_t(count));
    }
    encodeSamples(values.data(), count, bytes.data());
    if (!seekReportedFile(file, wave.byteOfSample(at))) return 0;
    return writeReportedBytes(file, bytes.data(), size_t(count) * bps);
}

int preventCl(std::vector<int16_t>& output, uint32_t s0, uint32_t s1, uint32_t m) {
    uint32_t fade = uint32_t(song.waveFormat.samplesPerSec * FADE_SECONDS);
    std::vector<uint8_t> bytes;
    std::vector<int32_t> values;
    if (!tryResize(bytes, size_t(fade) * 2) || !tryResize(values, fade)) {
        showMessage(MESSAGE_ERROR, FADE_MEMORY_TEXT);
        return 0;
    }
    {
        ResynthesisWaveAccess wave;
        if (!wave.readable) return 0;
        WaveStream file(fileOpen(ResynthesisWaveAccess::path(), "r+b"));
        if (!file) return 0;
        uint32_t held = wave.samplesHeld();
        uint32_t before = std::min(std::min(s0, fade), s0 <= held ? s0 : 0u);
        if (!fadeStored(file.get(), wave, s0 - before, before, true, bytes, values)) return 0;
        uint32_t next = s0 + m;
        uint32_t after = next < held ? std::min(fade, held - next) : 0;
        if (!fadeStored(file.get(), wave, next, after, false, bytes, values)) return 0;
        if (!closeReportedFile(file.release())) return 0;
    }
    uint32_t length = s1 - s0;
    uint32_t n = std::min(fade, length / 2);
    if (n > 0 && output[0] != 0)
        for (uint32_t i = 0; i < n; i++) output[i] = int16_t(int32_t(output[i]) * int32_t(i) / int32_t(n));
    if (n > 0 && output[length - 1] != 0)
        for (uint32_t i = 0; i < n; i++)
            output[length - 1 - i] = int16_t(int32_t(output[length - 1 - i]) * int32_t(i) / int32_t(n));
    return 1;
}

// ---- writing the region ----

// 8-bit samples are rounded to even halves of the 16-bit value, then offset to unsigned.
static uint8_t eightBitSample(int16_t sample) {
    int q = sample / 128;
    if (q % 2 != 0) q += 1;
    return uint8_t(std::clamp(q / 2 + 128, 0, 255));
}

// Copies count bytes from in's position to out's position, a second of samples at a time.
static int copyWaveBytes(FILE* in, FILE* out, uint64_t count) {
    std::vector<uint8_t> piece;
    size_t pieceBytes = size_t(std::max(1u, song.waveFormat.samplesPerSec)) * ResynthesisWaveAccess::bytesPerSample();
    if (!tryResize(piece, size_t(std::min<uint64_t>(count, pieceBytes)))) return 0;
    while (count > 0) {
        size_t n = size_t(std::min<uint64_t>(count, piece.size()));
        if (fileRead(piece.data(), n, in) != n) return 0;
        if (!writeReportedBytes(out, piece.data(), n)) return 0;
        count -= n;
    }
    return 1;
}

// "CS.tw" while a rewrite keeps the old samples in it: deleted on every return.
struct ResynthesisTemporary {
    std::string path = sharedFilePath(TEMPORARY_FILE);
    WaveStream file;
    bool made = false;
    ~ResynthesisTemporary() {
        file.reset();
        if (made) fileDelete(path);
    }
};

int updateWaveFile(const std::vector<int16_t>& output, uint32_t s0, uint32_t s1, uint32_t m) {
    uint32_t length = s1 - s0;
    bool eightBit = song.waveFormat.bitsPerSample == 8;
    std::vector<uint8_t> converted;
    if (eightBit) {
        if (!tryResize(converted, length)) {
            showMessage(MESSAGE_ERROR, EIGHT_BIT_MEMORY_TEXT);
            return 0;
        }
        for (uint32_t i = 0; i < length; i++) converted[i] = eightBitSample(output[i]);
    }
    const void* region = eightBit ? static_cast<const void*>(converted.data()) : static_cast<const void*>(output.data());

    ResynthesisWaveAccess wave;
    if (!wave.readable) return 0;
    uint32_t bps = wave.bytesPerSample();
    uint32_t held = wave.samplesHeld();
    if (s0 > held) return 0;
    uint32_t storedEnd = m > held - s0 ? held : s0 + m;
    uint64_t newSamples = uint64_t(s0) + length + (held - storedEnd);
    if (uint64_t(wave.layout.dataOffset) + newSamples * bps > 0xFFFFFFFFu) return 0;
    bool resized = newSamples != held;

    // The samples the rewrite replaces are kept until CS.fw is whole again, so that a write
    // that fails half-way can put them back: in memory when the rest of the wave stays where
    // it is, else in "CS.tw" together with the rest of the wave that moves.
    WaveStream file(openReportedFile(ResynthesisWaveAccess::path(), "r+b"));
    if (!file) return 0;
    std::vector<uint8_t> old;
    ResynthesisTemporary temporary;
    if (resized) {
        temporary.file.reset(openReportedFile(temporary.path, "wb"));
        if (!temporary.file) return 0;
        temporary.made = true;
        if (!seekReportedFile(file.get(), wave.byteOfSample(s0)) ||
            !copyWaveBytes(file.get(), temporary.file.get(), uint64_t(held - s0) * bps) ||
            !closeReportedFile(temporary.file.release()))
            return 0;
        temporary.file.reset(openReportedFile(temporary.path, "rb"));
        if (!temporary.file) return 0;
    } else if (tryResize(old, size_t(length) * bps)) {
        if (!seekReportedFile(file.get(), wave.byteOfSample(s0)) || fileRead(old.data(), old.size(), file.get()) != old.size())
            return 0;
    }

    auto write = [&]() -> int {
        if (!seekReportedFile(file.get(), wave.byteOfSample(s0)) ||
            (length > 0 && !writeReportedBytes(file.get(), region, size_t(length) * bps)))
            return 0;
        if (!resized) return fileFlush(file.get()) == 0;
        return seekReportedFile(temporary.file.get(), int64_t(storedEnd - s0) * bps) &&
               copyWaveBytes(temporary.file.get(), file.get(), uint64_t(held - storedEnd) * bps) &&
               patchWaveHeader(file.get(), wave.layout, uint32_t(newSamples * bps), song.waveFormat.bitsPerSample) &&
               fileFlush(file.get()) == 0;
    };
    if (!write()) {
        // Put the old samples (and sizes) back as far as the file lets us.
        if (resized) {
            if (seekReportedFile(file.get(), wave.byteOfSample(s0)) && seekReportedFile(temporary.file.get(), 0) &&
                copyWaveBytes(temporary.file.get(), file.get(), uint64_t(held - s0) * bps) &&
                patchWaveHeader(file.get(), wave.layout, wave.layout.dataBytes, song.waveFormat.bitsPerSample)) {
                file.reset();
                fileTruncate(ResynthesisWaveAccess::path(), int64_t(wave.layout.dataOffset) + wave.layout.dataBytes);
            }
        } else if (!old.empty() && seekReportedFile(file.get(), wave.byteOfSample(s0))) {
            writeReportedBytes(file.get(), old.data(), old.size());
        }
        return 0;
    }
    if (!closeReportedFile(file.release())) return 0;
    if (resized) {
        uint32_t dataBytes = uint32_t(newSamples * bps);
        if (fileTruncate(ResynthesisWaveAccess::path(), int64_t(wave.layout.dataOffset) + dataBytes) != 0) {
            showMessage(MESSAGE_ERROR, "Cannot " + ResynthesisWaveAccess::path());
            return 0;
        }
        song.workingWaveBytes = dataBytes;
    }
    return 1;
}
