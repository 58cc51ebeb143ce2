// The rebuild of an edited note's audio: the region under the note is found on the block
// timeline, the edit is carried into its stored Hires FT blocks, the blocks are read back and
// synthesised, and the result is spliced into CS.fw. Runs on the user interface thread under
// the wait cursor, with a status text saying what is being adjusted.
#include "playback/resynthesis.h"

#include <algorithm>
#include <cmath>

#include "notes/editBackup.h"
#include "platform/allocation.h"
#include "platform/ui.h"
#include "playback/resynthesisStages.h"
#include "store/ftBlockStore.h"
#include "store/hiresFTBlockStore.h"
#include "store/song.h"
#include "store/undoWriter.h"

static const char* const CONFIRM_TEXT = "This may take a long time to process. Do you wish to continue?";
static const char* const HIRES_MEMORY_TEXT =
    "Memory could not be allocated to store hires data - CSPhaseVocoder_AdjustFrequencies (1)";
static const char* const WAVE_MEMORY_TEXT =
    "Memory could not be allocated to store wave data - CSPhaseVocoder_AdjustFrequencies (3)";

// The status text while the region is rebuilt.
static const char* statusTextFor(int pitchChanged, double volumeFactor) {
    if (pitchChanged) return volumeFactor != 0.0 ? "Adjusting frequency and volume..." : "Adjusting pitch...";
    return volumeFactor != 0.0 ? "Adjusting volume..." : "Adjusting timing...";
}

// The wait cursor and the status text for the length of one call; both go on every return.
struct BusyDisplay {
    explicit BusyDisplay(const char* text) {
        setWaitCursor(true);
        setStatusText(text);
    }
    ~BusyDisplay() {
        setWaitCursor(false);
        setStatusText("");
    }
};

// The Hires FT files open for one call, closed on every return.
struct OpenHires {
    bool open = false;
    ~OpenHires() {
        if (open) closeHiresFTFile(0);
    }
};

// The samples the region covered before the edit. The region's blocks before it are unchanged,
// so its end before the edit lies at the start time of the region plus the durations its blocks
// had (the saved durations of a timing edit, else the current ones), rounded on the same grid
// as every block start: a region whose durations did not change keeps exactly its length.
static uint32_t preEditSamples(uint32_t first, uint32_t end, uint32_t s0) {
    uint32_t count = end - first;
    const std::vector<double>& saved = durationBackup.durations;
    double time = songTimeOfBlock(first);
    for (uint32_t k = 0; k < count; k++) {
        if (!saved.empty()) {
            if (k >= saved.size()) break;
            time += saved[k];
        } else {
            if (first + k >= song.blockCount) break;
            time += blockDuration(first + k);
        }
    }
    double samples = time * song.waveFormat.samplesPerSec + 0.5;
    uint32_t end1 = !(samples > 0.0) ? 0 : samples >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(samples);
    return end1 > s0 ? end1 - s0 : 0;
}

// Reads count stored blocks from first into spectrum (the bins below the ceiling).
static int readRegionSpectrum(uint32_t first, uint32_t count, RegionSpectrum& spectrum) {
    if (count == 0) return 1;
    int ok = 0;
    seekToFTBlock(hiresFiles.hiresFile, hiresFiles.hiresIndexFile, first, 0, 0, &ok);
    if (!ok) return 0;
    std::vector<double> block;
    std::vector<float> deviations;
    if (!tryResize(block, size_t(hiresGeometry.bins) * 2) || !tryResize(deviations, hiresGeometry.bins)) {
        showMessage(MESSAGE_ERROR, HIRES_MEMORY_TEXT);
        return 0;
    }
    for (uint32_t k = 0; k < count; k++) {
        if (readHiresFTBlock(hiresFiles.hiresFile, first, first + k, block.data(), deviations.data()) == 0) return 0;
        std::copy_n(block.begin(), size_t(spectrum.rowBins) * 2, spectrum.cells.begin() + 2 * size_t(k) * spectrum.rowBins);
        std::copy_n(deviations.begin(), spectrum.rowBins, spectrum.deviations.begin() + size_t(k) * spectrum.rowBins);
    }
    return 1;
}

// Bins of a block below the ceiling: nothing above it is ever stored.
static uint32_t binsBelowCeiling() {
    double f = hiresGeometry.lowestFrequency, m = hiresGeometry.binsPerStep;
    if (!(f > 0.0) || !(m > 0.0)) return 0;
    double bins = m * (RESYNTHESIS_CEILING - f) / f + 1.0;
    return bins <= 0.0 ? 0 : uint32_t(std::min(bins, double(hiresGeometry.bins)));
}

// 1 when some block of [first, end) has another pitch in the FTBlockWindow than in editBackup.
static bool pitchMoved(uint32_t first, uint32_t end) {
    const FTBlockWindow& w = ftBlockWindow;
    for (uint32_t b = first; b < end; b++) {
        if (b < w.firstBlock || b >= w.endBlock || b < editBackup.firstBlock || b >= editBackup.endBlock) continue;
        const FTDetectedBuffer& now = w.detectedFrequenciesBuffers[b - w.firstBlock];
        const FTDetectedBuffer& before = editBackup.detectedFrequenciesBuffers[b - editBackup.firstBlock];
        if (now.nEntries > 0 && before.nEntries > 0 && now.entries[0].frequency != before.entries[0].frequency)
            return true;
    }
    return false;
}

// The ratio of each region sample's pitch now to its pitch before the edit (one per sample of
// [s0, s1)): its block's detected frequency in the FTBlockWindow over that in editBackup. A
// block without a pitch on either side takes the ratio of the nearest pitched block before it
// (else after it), so that a dropout inside a note moves with the note. Empty when the memory
// cannot be had.
static std::vector<double> regionPitchRatios(uint32_t first, uint32_t end) {
    uint32_t count = end - first;
    std::vector<double> blockRatio(count, 0.0), ratio;
    std::vector<uint32_t> starts = regionBlockStarts(first, count);
    if (starts.empty() || !tryResize(ratio, starts[count], 1.0)) return {};
    const FTBlockWindow& w = ftBlockWindow;
    for (uint32_t b = first; b < end; b++) {
        if (b < w.firstBlock || b >= w.endBlock || b < editBackup.firstBlock || b >= editBackup.endBlock) continue;
        const FTDetectedBuffer& now = w.detectedFrequenciesBuffers[b - w.firstBlock];
        const FTDetectedBuffer& before = editBackup.detectedFrequenciesBuffers[b - editBackup.firstBlock];
        if (now.nEntries == 0 || before.nEntries == 0) continue;
        double r = double(now.entries[0].frequency) / double(before.entries[0].frequency);
        if (std::isfinite(r) && r > 0.0) blockRatio[b - first] = r;
    }
    double carried = 0.0;
    for (uint32_t k = 0; k < count; k++) carried = blockRatio[k] = blockRatio[k] > 0.0 ? blockRatio[k] : carried;
    for (uint32_t k = count; k-- > 0;) carried = blockRatio[k] = blockRatio[k] > 0.0 ? blockRatio[k] : carried;
    for (uint32_t k = 0; k < count; k++)
        std::fill(ratio.begin() + starts[k], ratio.begin() + starts[k + 1], blockRatio[k] > 0.0 ? blockRatio[k] : 1.0);
    return ratio;
}

int CSPhaseVocoder_AdjustFrequencies(Note note, int pitchChanged, double volumeFactor, double endTime) {
    waitForUndoSnapshotCopy();
    double endSeconds = endTime >= 0.0 ? endTime : double(note.waveEnd);
    uint32_t first = blockAtTime(note.waveStart);
    uint32_t end = blockAtTime(endSeconds);
    first = std::clamp(first, ftBlockWindow.firstBlock, ftBlockWindow.endBlock);
    end = std::clamp(end, ftBlockWindow.firstBlock, ftBlockWindow.endBlock);
    if (pitchChanged) {
        first = std::clamp(first, editBackup.firstBlock, editBackup.endBlock);
        end = std::clamp(end, editBackup.firstBlock, editBackup.endBlock);
    }
    end = std::max(end, first);
    uint32_t count = end - first;

    if (count >= RESYNTHESIS_CONFIRM_BLOCKS || endSeconds - double(note.waveStart) > RESYNTHESIS_CONFIRM_SECONDS) {
        if (!askYesNo(CONFIRM_TEXT)) return 0;
    }
    // The Hires FT files are used by one operation at a time; rather than wait, give up.
    if (hiresFilesOpen()) return 0;
    // An empty region has nothing to rebuild; its splice points are left alone. Nor has a pitch
    // edit that left every block at its pitch (a note already on its semitone): a rebuild would
    // only trade the recorded sound for its resynthesis.
    if (count == 0 || (pitchChanged && volumeFactor == 0.0 && !pitchMoved(first, end))) return 1;

    BusyDisplay busy(statusTextFor(pitchChanged, volumeFactor));
    bool adjust = pitchChanged || volumeFactor != 0.0;
    OpenHires hires;
    if (!openHiresFTFile(adjust ? FT_UPDATE : FT_READ)) return 0;
    hires.open = true;

    // A pitch edit that leaves the region's length alone shifts the recorded samples themselves;
    // every other edit rebuilds the region from the stored spectra.
    uint32_t s0 = sampleOfBlock(first), s1 = sampleOfBlock(end);
    uint32_t m = preEditSamples(first, end, s0);
    bool shift = pitchChanged && volumeFactor == 0.0 && m == s1 - s0;

    // The buffers are had before the stored blocks are edited, so that a shortage leaves the
    // blocks as they were, in step with the notes the caller then puts back.
    RegionSpectrum spectrum{{}, {}, count, shift ? 0 : binsBelowCeiling()};
    std::vector<StoredHiresHead> changed;
    std::vector<double> ratio;
    if (!tryAllocate([&] {
            spectrum.cells.resize(size_t(count) * spectrum.rowBins * 2);
            spectrum.deviations.resize(size_t(count) * spectrum.rowBins);
            if (adjust) changed.reserve(count);
        }) ||
        (shift && (ratio = regionPitchRatios(first, end)).size() != s1 - s0)) {
        showMessage(MESSAGE_ERROR, HIRES_MEMORY_TEXT);
        return 0;
    }
    std::vector<int16_t> output;
    if (!tryResize(output, size_t(s1 - s0))) {
        showMessage(MESSAGE_ERROR, WAVE_MEMORY_TEXT);
        return 0;
    }

    // A call that fails before CS.fw holds the new region takes its edit of the stored blocks
    // back, so that the blocks stay in step with the audio and the notes the caller restores.
    auto takeBack = [&] {
        if (!changed.empty() && openHiresFTFile(FT_UPDATE)) {
            restoreHiresHeads(changed);
            closeHiresFTFile(0);
        }
    };
    if (adjust && !adjustHiresBlocks(first, end, pitchChanged, volumeFactor, &changed)) {
        restoreHiresHeads(changed);
        return 0;
    }
    if (!shift && !readRegionSpectrum(first, count, spectrum)) {
        restoreHiresHeads(changed);
        return 0;
    }
    hires.open = false;
    closeHiresFTFile(0);
    if (shift) {
        if (!shiftStoredPitch(output, s0, s1, ratio)) {
            takeBack();
            return 0;
        }
    } else {
        synthesizeRegion(spectrum, output, first, end);
        spectrum = RegionSpectrum{};
        mixInHighP(output, s0, s1, first, m);
    }
    preventCl(output, s0, s1, m);
    if (!updateWaveFile(output, s0, s1, m)) {
        takeBack();
        return 0;
    }
    return 1;
}
