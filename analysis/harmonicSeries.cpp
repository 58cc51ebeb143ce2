// The harmonic series of a block's partials, read from the entries as the analysis made them.
#include "analysis/harmonicSeries.h"

#include <algorithm>
#include <cmath>

#include "analysis/analysisGeometry.h"
#include "analysis/mainsHum.h"
#include "analysis/recognitionOptions.h"
#include "store/song.h"

// The search relies on the ascending order. It starts at the first entry not below frequency less
// frequency / HALF_SEMITONE_TOLERANCE, so entries far below are never visited.
int amplitudeNear(const FTDataBuffer& data, double frequency) {
    // The entries run in ascending frequency: start at the first within reach.
    double low = frequency - frequency / HALF_SEMITONE_TOLERANCE;
    const FrequencyEntry* first =
        std::lower_bound(data.entries, data.entries + data.nEntries, low,
                         [](const FrequencyEntry& e, double f) { return double(e.frequency) < f; });
    int largest = 0;
    for (const FrequencyEntry* e = first; e < data.entries + data.nEntries; e++) {
        // Because the frequencies ascend, the scan stops at the first entry nearFrequency rejects
        // instead of skipping it.
        if (!nearFrequency(e->frequency, frequency, HALF_SEMITONE_TOLERANCE)) break;
        // Hum entries are passed over without ending the scan. With no qualifying entry the result
        // stays 0.
        if (e->amplitude > largest && !isHumFrequency(e->frequency)) largest = e->amplitude;
    }
    return largest;
}

SeriesPartials seriesPartials(uint32_t block, uint32_t endBlock, double fundamental, int count,
                              double halfWidthSeconds) {
    SeriesPartials partials{};
    const FTBlockWindow& w = ftBlockWindow;
    uint32_t end = std::min({endBlock, w.endBlock, song.blockCount});
    // This returns the zeroed partials (count 0) when block lies outside the window or past end.
    // The negated test also rejects a NaN fundamental.
    if (block < w.firstBlock || block >= end || !(fundamental > 0.0)) return partials;
    uint32_t half = uint32_t(blocksForSeconds(halfWidthSeconds));
    // The window's start is compared first so the unsigned subtraction cannot wrap. Example:
    // firstBlock 100, block 103, half 5 gives from = 100 rather than 98.
    uint32_t from = block - w.firstBlock > half ? block - half : w.firstBlock;
    // The range is exclusive, so it spans up to 2 x half + 1 blocks. to > from always holds
    // because block < end.
    uint32_t to = std::min(end, block + half + 1);
    double highest = analysisGeometry.highestAnalysed;
    count = std::min(count, MAX_SERIES_PARTIALS);
    // This stops at count or at the first multiple above the analysed range. Example: fundamental
    // 200 Hz, highest 1000 Hz fills j = 1 .. 5, and count ends as 5.
    for (int j = 1; j <= count && j * fundamental <= highest; j++) {
        int sum = 0;
        for (uint32_t b = from; b < to; b++) sum += amplitudeNear(blockOrigData(b), j * fundamental);
        partials.strength[j] = double(sum) / double(to - from);
        partials.count = j;
    }
    return partials;
}

double seriesPitch(uint32_t block, double fundamental, bool finest) {
    const FTDataBuffer& data = blockOrigData(block);
    double highest = analysisGeometry.highestAnalysed;
    double pitch = fundamental;
    for (int round = 0; round < SERIES_PITCH_ROUNDS; round++) {
        double tolerance = round == 0 ? SEMITONE_TOLERANCE : HALF_SEMITONE_TOLERANCE;
        double sum = 0.0, sumLog = 0.0;
        for (uint32_t i = 0; i < data.nEntries; i++) {
            const FrequencyEntry& e = data.entries[i];
            if (!e.amplitude || isHumFrequency(e.frequency)) continue;
            // k is the multiple of the current estimate nearest the entry. It changes between
            // rounds as pitch moves.
            int k = int(std::lround(e.frequency / pitch));
            if (k < 1 || k > MEASURED_PARTIALS || k * pitch > highest || !nearFrequency(e.frequency, k * pitch, tolerance))
                continue;
            double weight = finest ? double(e.amplitude) * k * k : double(e.amplitude);
            sum += weight;
            // This is a weighted geometric mean of f / k. Example: 200 Hz at k = 1 and 402 Hz at k
            // = 2, equal weights, give exp((log 200 + log 201) / 2) ≈ 200.5 Hz.
            sumLog += weight * std::log(double(e.frequency) / k);
        }
        // A round that finds no partial keeps the estimate of the round before, which in the first
        // round is fundamental itself.
        if (sum <= 0.0) break;
        pitch = std::exp(sumLog / sum);
    }
    return pitch;
}

// The amplitude the decision's merge gives a block: its non-hum entries as the analysis made
// them and its loudness, halved, 1 .. 255.
static int mergedAmplitude(uint32_t block) {
    const FTDataBuffer& orig = blockOrigData(block);
    int initial = 0;
    for (uint32_t i = 0; i < orig.nEntries; i++)
        if (!isHumFrequency(orig.entries[i].frequency)) initial += orig.entries[i].initialAmplitude;
    // Example: initial amplitudes summing to 300 and loudness 100 give 200. A sum of 600 is
    // clipped to 255, and 0 is raised to 1.
    return std::max(1, std::min(255, (initial + blockData(block).blockLoudness) / 2));
}

void measureSeriesPitches(const RecognitionPass& pass) {
    const AnalysisGeometry& g = analysisGeometry;
    for (uint32_t b = pass.finalBlock; b < pass.endBlock; b++) {
        FTDataBuffer& data = blockData(b);
        double pitch = blockPitch(b);
        // A block that already has a pitch keeps its entries. Only the first entry's frequency
        // takes the series measure.
        if (pitch > 0.0) {
            data.entries[0].frequency = float(seriesPitch(b, pitch));
            continue;
        }
        // missingFundamentals is indexed from finalBlock. Blocks beyond its size get 0 and are
        // skipped.
        double fundamental = b - pass.finalBlock < pass.missingFundamentals.size() ? pass.missingFundamentals[b - pass.finalBlock] : 0.0;
        const FTDataBuffer& orig = blockOrigData(b);
        if (fundamental <= 0.0 || !orig.nEntries) continue;
        int amplitude = mergedAmplitude(b);
        uint8_t cutOff = orig.entries[0].cutOffLevel;
        // The amplitude must reach half the cut-off level. Example: cut-off 60 and amplitude 29
        // give 58 < 60, so the block stays without a pitch.
        if (2 * amplitude < cutOff) continue;
        pitch = seriesPitch(b, fundamental);
        uint8_t a = uint8_t(amplitude);
        // The block is rewritten as one entry whose width is pitch x pitchStep. Its amplitude and
        // initial amplitude are both the merged amplitude, the first original entry's cut-off is
        // kept, and the flags are 0.
        data.entries[0] = FrequencyEntry{float(pitch), float(pitch * g.pitchStep), a, a, cutOff, 0};
        data.nEntries = 1;
    }
}
