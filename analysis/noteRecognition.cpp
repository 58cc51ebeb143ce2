// The recognition pass over a run of blocks, in its fixed order: hum, the pitch decision,
// sibilants, octave jumps, the detected frequencies, vibrato and glissando, the cleaning
// passes, syllables and the cleaning passes again.
#include "analysis/noteRecognition.h"

#include <algorithm>

#include "analysis/blockRows.h"
#include "analysis/harmonicSeries.h"
#include "analysis/mainsHum.h"
#include "analysis/noteBuilding.h"
#include "analysis/pitchDecision.h"
#include "analysis/pitchFlattening.h"
#include "analysis/pitchTrackCleaning.h"
#include "analysis/recognitionOptions.h"
#include "analysis/syllables.h"
#include "store/song.h"

// The pass's block ranges, shared by every step below: blocks [firstBlock, finalBlock) were
// decided before and only serve as context, while [finalBlock, endBlock) are decided afresh.
RecognitionPass recognitionPass;

void resetNoteRecognition() {
    recognitionPass.firstBlock = recognitionPass.finalBlock = recognitionPass.endBlock = 0;
    // Swapping with an empty vector gives the memory back, which clear() alone would keep.
    std::vector<FrequencyEntry>().swap(recognitionPass.keptPitches);
    std::vector<float>().swap(recognitionPass.missingFundamentals);
    clearMainsHum();
    releaseSyllables();
    forgetRowsOfBlocks();
    resetSongInstruments();
}

// The blocks the pass decides afresh start again from the entries the analysis made; their
// syllable starts stay until the syllable pass decides them again, because it can do so only
// where the spectrogram still holds rows.
static void restoreBlocks(const RecognitionPass& pass) {
    for (uint32_t b = pass.finalBlock; b < pass.endBlock; b++) {
        FTDataBuffer& data = blockData(b);
        const FTDataBuffer& orig = blockOrigData(b);
        std::copy(orig.entries, orig.entries + orig.nEntries, data.entries);
        data.nEntries = orig.nEntries;
        data.blockFlags = orig.blockFlags & (BLOCK_SYLLABLE_START | BLOCK_COLOUR_CHANGE);
    }
}

// Saves each block's decided pitch entry, indexed from finalBlock, and leaves a zero entry where
// the block has no amplitude.
static void keepPitches(RecognitionPass& pass) {
    pass.keptPitches.assign(pass.endBlock - pass.finalBlock, FrequencyEntry{});
    for (uint32_t b = pass.finalBlock; b < pass.endBlock; b++) {
        const FTDataBuffer& data = blockData(b);
        if (data.nEntries && data.entries[0].amplitude) pass.keptPitches[b - pass.finalBlock] = data.entries[0];
    }
}

static void restoreKeptPitches(const RecognitionPass& pass) {
    for (uint32_t b = pass.finalBlock; b < pass.endBlock; b++) {
        FTDataBuffer& data = blockData(b);
        const FrequencyEntry& kept = pass.keptPitches[b - pass.finalBlock];
        // A block saved with a zero entry had no pitch, so it is left empty again.
        data.nEntries = kept.frequency > 0.0f ? 1 : 0;
        if (data.nEntries) data.entries[0] = kept;
    }
}

static void cleanPitchTrack(const RecognitionPass& pass) {
    const RecognitionOptions& o = recognitionOptions;
    if (o.removeLowAmplitudeNotes) removeLowAmplitudeNotes(pass.finalBlock, pass.endBlock);
    if (o.fitPhrasesToSemitones) fitPhrasesToSemitones(pass.finalBlock, pass.endBlock);
    // Boundary refinement runs its four passes in this fixed order, each working on the track the
    // one before left.
    if (o.refineNoteBoundaries) {
        removeReleaseTails(pass.finalBlock, pass.endBlock);
        sharpenTransitions(pass.finalBlock, pass.endBlock);
        bridgeShortDropouts(pass.finalBlock, pass.endBlock);
        removeStrayRuns(pass.finalBlock, pass.endBlock);
    }
}

// Decides the blocks from toSample's block to the end of the loaded window, and looks back to
// fromSample's block for context. It does nothing when monophonic recognition is off.
void recognisePitchTrack(uint32_t fromSample, uint32_t toSample) {
    const RecognitionOptions& o = recognitionOptions;
    if (!o.monophonicRecognition) return;
    const FTBlockWindow& w = ftBlockWindow;
    uint32_t end = std::min(w.endBlock, song.blockCount);
    // This step stops when the window holds no block of the song, or fewer dataBuffers than the
    // blocks it spans.
    if (end <= w.firstBlock || w.dataBuffers.size() < end - w.firstBlock) return;
    RecognitionPass& pass = recognitionPass;
    // Both starts are clamped, so firstBlock never lies before the window and finalBlock never
    // lies before firstBlock.
    pass.firstBlock = std::max(w.firstBlock, blockOfSample(fromSample));
    pass.finalBlock = std::max(pass.firstBlock, blockOfSample(toSample));
    pass.endBlock = end;
    if (pass.finalBlock >= end) return;

    // Restoring first makes a rerun over the same blocks start from the analysis's entries instead
    // of the single entry a previous pass left.
    restoreBlocks(pass);
    // The rows stay held only for the length of this pass; forgetRowsOfBlocks releases them at its
    // end.
    keepRowsOfBlocks(pass.finalBlock, pass.endBlock);
    if (o.mainsHumRemoval) scanMainsHum(end);
    else clearMainsHum();
    decideBlockPitches(pass);
    measureSeriesPitches(pass);
    if (o.appendSibilants) appendSibilants(pass.finalBlock, pass.endBlock);
    if (o.octaveJumpCorrection) correctOctaveJumps(pass.firstBlock, pass.finalBlock, pass.endBlock);
    writeDetectedFrequencies(pass.finalBlock, pass.endBlock);
    if (o.flattenVibrato) flattenVibrato(pass.finalBlock, pass.endBlock);
    if (o.flattenGlissando) flattenGlissando(pass.finalBlock, pass.endBlock);
    // The flattened track is saved before cleaning, so that after syllables are found the cleaning
    // can run again from the uncleaned track instead of from its own result.
    keepPitches(pass);
    cleanPitchTrack(pass);
    if (o.findSyllables) {
        findSyllables(pass.finalBlock, pass.endBlock);
        restoreKeptPitches(pass);
        cleanPitchTrack(pass);
    } else {
        // With syllable finding off, the syllables left by an earlier pass are released.
        releaseSyllables();
    }
    forgetRowsOfBlocks();
}
