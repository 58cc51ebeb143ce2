// The first stage of resynthesis: the edit is carried into the stored Hires FT blocks of the
// region before they are read back for synthesis. Only each block's head changes (its
// frequency shift and its amplitude scale), so every block keeps its size and is rewritten
// in place, and repeated edits accumulate on the stored blocks.
#include "playback/resynthesisStages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "notes/editBackup.h"
#include "platform/allocation.h"
#include "platform/files.h"
#include "store/fileRoutines.h"
#include "store/ftBlockStore.h"
#include "store/hiresFTBlockStore.h"

// The pitch of block in a window of detected buffers starting at firstBlock, or 0 when the
// block lies outside it or has no usable pitch.
static double pitchOf(const std::vector<FTDetectedBuffer>& buffers, uint32_t firstBlock, uint32_t endBlock,
                      uint32_t block) {
    if (block < firstBlock || block >= endBlock || block - firstBlock >= buffers.size()) return 0.0;
    const FTDetectedBuffer& detected = buffers[block - firstBlock];
    if (detected.nEntries == 0) return 0.0;
    double f = detected.entries[0].frequency;
    return std::isfinite(f) && f > 0.0 ? f : 0.0;
}

// Multiplies the block's magnitudes by factor. The new scale alone, ln(1 + (e^scale - 1) x
// factor), scales the loudest bin (quantised 65535) by exactly factor; the quieter bins, stored
// as logarithms against the scale, would follow by a smaller power of it (a 10 dB cut came out
// near 9.5 dB on a harmonic tone), so each of them is quantised again against the new scale.
static void scaleMagnitudes(CompressedHiresBuffer* block, double factor) {
    double scale = block->scale;
    double newScale = float(std::log1p(std::expm1(scale) * factor));
    block->scale = float(newScale);
    if (!(newScale > 0.0)) return;
    double steps = HIRES_QUANTISATION_STEPS;
    for (uint32_t j = 0; j < block->count; j++) {
        double m = std::expm1(double(block->magnitudes[j]) * scale / steps);
        double q = std::log1p(m * factor) / double(block->scale) * steps;
        block->magnitudes[j] = uint16_t(std::clamp(std::round(q), 0.0, steps));
    }
}

int adjustHiresBlocks(uint32_t first, uint32_t end, int pitchChanged, double factor,
                      std::vector<StoredHiresHead>* changed) {
    if (first >= end) return 1;
    FILE* file = hiresFiles.hiresFile;
    int ok = 0;
    seekToFTBlock(file, hiresFiles.hiresIndexFile, first, 0, 0, &ok);
    if (!ok) return 0;
    std::unique_ptr<CompressedHiresBuffer, void (*)(CompressedHiresBuffer*)> block(allocCompressedHiresBuffer(0),
                                                                                    freeCompressedHiresBuffer);
    if (!block) return 0;
    for (uint32_t b = first; b < end; b++) {
        int64_t position = fileTell(file);
        if (position < 0 || readCompressedHiresBlock(file, block.get()) == 0) return 0;
        if (block->count == 0) continue;
        double backupPitch = pitchOf(editBackup.detectedFrequenciesBuffers, editBackup.firstBlock,
                                     editBackup.endBlock, b);
        // A block without a pitch before the edit has nothing to follow.
        if (pitchChanged && backupPitch == 0.0) continue;
        double currentPitch = pitchOf(ftBlockWindow.detectedFrequenciesBuffers, ftBlockWindow.firstBlock,
                                      ftBlockWindow.endBlock, b);
        if (currentPitch == 0.0) continue;
        StoredHiresHead original{position, block->scale, block->offset};
        if (pitchChanged) block->offset = float(double(block->offset) + std::log(currentPitch) - std::log(backupPitch));
        if (factor > 0.0 && std::isfinite(factor)) scaleMagnitudes(block.get(), factor);
        // Kept before the block is written, so that every written block can be taken back.
        if (changed) {
            if (changed->size() == changed->capacity() && !tryAllocate([&] { changed->reserve(2 * changed->size() + 1); }))
                return 0;
            changed->push_back(original);
        }
        if (!seekReportedFile(file, position) || writeCompressedHiresBlock(file, block.get()) == 0) return 0;
    }
    return 1;
}

int restoreHiresHeads(const std::vector<StoredHiresHead>& heads) {
    FILE* file = hiresFiles.hiresFile;
    for (const StoredHiresHead& head : heads) {
        // scale and offset follow the 16-bit count at the start of the block, little-endian.
        uint8_t bytes[8];
        std::memcpy(bytes, &head.scale, 4);
        std::memcpy(bytes + 4, &head.offset, 4);
        if (!seekReportedFile(file, head.position + 2) || !writeReportedBytes(file, bytes, sizeof bytes)) return 0;
    }
    return fileFlush(file) == 0;
}
