// The spectrogram rows under the blocks and their loudness.
#include "analysis/blockRows.h"

#include <cmath>
#include <vector>

#include "analysis/spectrogram.h"
#include "store/song.h"

// Walks the song's time axis from songTimeOfBlock(from), adding each block's duration, and
// truncates (block middle in samples minus firstRowPosition) / hop to a row. Example: t 1.0 s, d
// 0.02 s, rate 44100, first row position 0, hop 441 gives middle 44541, so row 101.
void spectrogramRowsOfBlocks(uint32_t from, uint32_t end, int* rows) {
    const MagnitudeSpectrogram& s = magnitudeSpectrogram;
    uint32_t rate = song.waveFormat.samplesPerSec;
    double t = songTimeOfBlock(from);
    for (uint32_t b = from; b < end; b++) {
        double d = blockDuration(b);
        rows[b - from] = -1;
        // A spectrogram without rows or hop, or a zero rate, leaves the block at -1, but t still
        // advances.
        if (s.rowCount && s.hop && rate) {
            double middle = (t + d / 2) * rate - double(s.firstRowPosition);
            if (middle >= 0.0) {
                double r = middle / s.hop;
                if (r < s.rowCount) rows[b - from] = int(r);
            }
        }
        t += d;
    }
}

struct KeptRows {
    uint32_t from;
    std::vector<int> rows;   // of the blocks from `from` on
};
static KeptRows keptRows;

void keepRowsOfBlocks(uint32_t from, uint32_t end) {
    keptRows.from = from;
    // An empty or reversed range keeps nothing, so rowOfBlock works every block out afresh.
    keptRows.rows.assign(end > from ? end - from : 0, -1);
    if (end > from) spectrogramRowsOfBlocks(from, end, keptRows.rows.data());
}

void forgetRowsOfBlocks() { std::vector<int>().swap(keptRows.rows); }

int rowOfBlock(uint32_t block) {
    // Testing block >= from first stops the unsigned difference from wrapping.
    if (block >= keptRows.from && block - keptRows.from < keptRows.rows.size()) return keptRows.rows[block - keptRows.from];
    int row = -1;
    spectrogramRowsOfBlocks(block, block + 1, &row);
    return row;
}

double rowLoudness(const uint32_t* magnitudes, uint32_t count, double binWidth) {
    double total = 0.0;
    // With binWidth 10.77 Hz, bins 3 to 463 count, since 464 x 10.77 is still under 5000.
    for (uint32_t i = 3; i < count && (i + 1) * binWidth <= ROW_LOUDNESS_LIMIT_HZ; i++) total += magnitudes[i];
    return total;
}

void blockLevels(uint32_t from, uint32_t end, double* levels) {
    if (end <= from) return;
    const MagnitudeSpectrogram& s = magnitudeSpectrogram;
    std::vector<int> rows(end - from);
    spectrogramRowsOfBlocks(from, end, rows.data());
    // Adding 1 makes a silent row 0 dB rather than log10 of 0.
    for (uint32_t b = from; b < end; b++)
        levels[b - from] = rows[b - from] < 0 ? NAN
                           : 20.0 * std::log10(rowLoudness(spectrogramRow(uint32_t(rows[b - from])), s.binsPerRow, s.binWidth) + 1.0);
}
