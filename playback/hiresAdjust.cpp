// The first stage of resynthesis: the edit is carried into the stored Hires FT blocks of the
// region before they are read back for synthesis. Only each block's head changes (its
// frequency shift and its amplitude scale), so every block keeps its size and is rewritten
// in place, and repeated edits accumulate on the stored blocks.
#include "playback/resynthesisStages.h"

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
        // The loudest bin (quantised 65535) scales by exactly factor; the quieter ones, being
        // stored as logarithms against the scale, by a little less.
        if (factor > 0.0 && std::isfinite(factor))
            block->scale = float(std::log1p(std::expm1(double(block->scale)) * factor));
        if (!seekReportedFile(file, position) || writeCompressedHiresBlock(file, block.get()) == 0) return 0;
        if (changed && !tryAllocate([&] { changed->push_back(original); })) return 0;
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
