// The block helpers every recognition pass shares.
#include "analysis/recognitionBlocks.h"

#include "store/song.h"

// Each accessor indexes the window's buffers by the block's offset from the window's first block,
// so the block must lie in the window. The pitch helpers read those buffers, and the timing
// helpers turn seconds or sample positions into blocks using the song's block duration and sample
// rate.
FTDataBuffer& blockData(uint32_t block) { return ftBlockWindow.dataBuffers[block - ftBlockWindow.firstBlock]; }
FTDataBuffer& blockOrigData(uint32_t block) { return ftBlockWindow.origDataBuffers[block - ftBlockWindow.firstBlock]; }
FTDetectedBuffer& blockDetected(uint32_t block) {
    return ftBlockWindow.detectedFrequenciesBuffers[block - ftBlockWindow.firstBlock];
}

double blockPitch(uint32_t block) {
    const FTDataBuffer& data = blockData(block);
    if (data.nEntries == 0 || data.entries[0].amplitude == 0) return 0.0;
    return data.entries[0].frequency;
}

double measuredPitch(uint32_t block) {
    // The detected entry counts only where the dataBuffer still holds a pitch.
    if (blockPitch(block) <= 0.0) return 0.0;
    const FTDetectedBuffer& detected = blockDetected(block);
    return detected.nEntries ? detected.entries[0].frequency : 0.0;
}

int blocksForSeconds(double seconds) {
    double d = song.sampleBlockDuration;
    if (!(d > 0.0) || !(seconds > 0.0)) return 0;
    // Rounded: 0.026 s at 0.01 s blocks gives 3; a non-positive duration or length gives 0.
    return int(seconds / d + 0.5);
}

int wholeBlocksIn(double seconds) {
    double d = song.sampleBlockDuration;
    if (!(d > 0.0) || !(seconds > 0.0)) return 1;
    // Truncated: 0.026 s at 0.01 s blocks gives 2. The floor of 1 keeps a sampling step from being
    // zero.
    int n = int(seconds / d);
    return n < 1 ? 1 : n;
}

uint32_t blockOfSample(uint32_t sample) {
    uint32_t rate = song.waveFormat.samplesPerSec;
    // A zero sample rate gives block 0 rather than dividing by zero.
    if (rate == 0) return 0;
    return blockAtTime(double(sample) / rate);
}
