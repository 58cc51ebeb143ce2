#pragma once
// The stages of resynthesis and the records they hand one another: the region being rebuilt,
// its spectrum read from the Hires FT store, the sinusoid tracks extracted from it, and the
// synthesis cut-off that decides which part of the rebuilt audio comes from the tracks and
// which from the stored wave. CSPhaseVocoder_AdjustFrequencies calls them in the order below.

#include <cstdint>
#include <vector>

// At most this many partials are extracted from one region.
constexpr int RESYNTHESIS_TRACK_LIMIT = 128;
// Rebuilds of at least this many blocks, or longer than this, are confirmed by the user first.
constexpr uint32_t RESYNTHESIS_CONFIRM_BLOCKS = 512;
constexpr double RESYNTHESIS_CONFIRM_SECONDS = 5.0;
// Partials at or above this frequency are never seeds nor ridge cells.
constexpr double RESYNTHESIS_CEILING = 5000.0;   // Hz
// The cut-off starts here and rises to the highest centre frequency of any extracted track.
constexpr float RESYNTHESIS_INITIAL_CUT_OFF = 3000.0f;   // Hz

// The half-open block range [first, end) one call rebuilds, on the current timeline.
struct ResynthesisRegion {
    uint32_t first;   // first block
    uint32_t end;     // one past the last block
    uint32_t s0;      // first sample of block first
    uint32_t s1;      // first sample of block end
    uint32_t m;       // samples the region covered before the edit (s1 - s0 when its length is unchanged)
};

// The region's expanded Hires FT blocks. Only the bins below the ceiling are kept: nothing
// above it is stored, so the bins left out would all be 0.
struct RegionSpectrum {
    std::vector<double> cells;       // block k (from the region's first), bin i at 2 (k rowBins + i):
                                     // magnitude, then phase (0 as read)
    std::vector<float> deviations;   // the same cells' deviation from their bin centre, Hz
    uint32_t count;                  // blocks held
    uint32_t rowBins;                // bins kept per block
};

// One partial extracted from the region. The arrays cover every region block (index k for
// block first + k) and are 0 outside the track's own blocks.
struct SinusoidTrack {
    std::vector<double> amplitude;         // summed spectral magnitude of the partial (energy-like)
    std::vector<double> phase;             // phase of its strongest bin
    std::vector<double> frequency;         // magnitude-weighted geometric mean of true frequencies, Hz
    std::vector<double> centreFrequency;   // the same over the bins' centre frequencies, Hz
    uint32_t firstBlock;                   // first block of the track (absolute)
    uint32_t endBlock;                     // one past its last block (absolute)
};

// What the first track of a call fixes for every later one.
struct TrackReferences {
    double fund;    // width reference, Hz: the first seed's frequency / 17.317...; 0 until known
    double f1;      // the first track's frequency at its first block, Hz; 0 until known
    double r;       // the first track's mean amplitude; 0 until known
};

struct ResynthesisState {
    float synthesisCutOff;   // Hz: partials are rendered below it, the stored wave supplies what is
                             // above; set by each synthesizeRegion and kept until the next
};
extern ResynthesisState resynthesisState;

// Back to the state of a program that has rebuilt nothing (the cut-off at 3000 Hz).
void resetResynthesisState();

// Samples of the song's blocks [first, first + count] relative to the first: starts[k] is
// the first sample of block first + k minus that of block first (count + 1 entries), the
// timeline CS.fw is laid out on. Empty when the memory cannot be had.
std::vector<uint32_t> regionBlockStarts(uint32_t first, uint32_t count);
// Whole blocks of the nominal duration in seconds (0 for a song without a block duration).
uint32_t blocksInSeconds(double seconds);

// The head of a stored Hires FT block as it was before adjustHiresBlocks changed it.
struct StoredHiresHead {
    int64_t position;   // of the block in "CS.ft+"
    float scale;        // its amplitude scale
    float offset;       // its frequency shift
};

// Edits the stored blocks [first, end) of the open Hires FT file in place: with pitchChanged,
// every pitched block's frequencies follow the ratio of its pitch in the FTBlockWindow to its
// pitch in editBackup; with factor non-zero, its amplitude scale is multiplied by factor.
// Blocks that are not pitched in the window are left as stored. The heads of the blocks it
// changes go into changed (when given), so that the edit can be taken back. 1; 0 after a
// message (a block that could not be read or written; the blocks before it keep their edit).
int adjustHiresBlocks(uint32_t first, uint32_t end, int pitchChanged, double factor,
                      std::vector<StoredHiresHead>* changed = nullptr);
// Writes the heads back into the open Hires FT file. 1; 0 after a file routine's message.
int restoreHiresHeads(const std::vector<StoredHiresHead>& heads);

// Extracts the region's partials from spectrum (consuming it) and renders them additively
// into output (s1 - s0 samples, zeroed first), each with the start phase the phase search
// chooses. Sets the synthesis cut-off. Always 1.
int synthesizeRegion(RegionSpectrum& spectrum, std::vector<int16_t>& output, uint32_t first, uint32_t end);
// Renders track from start phase into output, whose sample 0 is the first sample of block
// first; starts are regionBlockStarts(first, end - first). Final mode (trial 0) adds it in,
// clamped to 16 bits, and returns 0. Trial mode leaves output alone and returns
// |sum of (output + track)| over the track's first stretch.
uint64_t synthesizeTrack(std::vector<int16_t>& output, const SinusoidTrack& track, double phase, uint32_t first,
                         uint32_t end, int trial, const std::vector<uint32_t>& starts);

// The stored samples [from, to) of CS.fw (to limited to the samples it holds) as numbers, read
// under CSAccessWaveFileMutex. 1; 0 when none could be read or the memory could not be had
// (after a message).
int readStoredSamples(uint32_t from, uint32_t to, std::vector<double>& samples);
// A pitch edit that leaves the region's length alone: output (s1 - s0 samples) becomes the
// stored samples [s0, s1) shifted in pitch by ratio (one factor per output sample, 1 where the
// pitch stays), read with the stored samples either side for context. Replaces
// synthesizeRegion and mixInHighP for such edits. 1; 0 when CS.fw could not be read or the
// memory could not be had (after a message).
int shiftStoredPitch(std::vector<int16_t>& output, uint32_t s0, uint32_t s1, const std::vector<double>& ratio);
// Adds the stored wave's content above the cut-off to output: the m samples the region held
// before the edit, high-passed and mapped through the timing change (durationBackup) onto
// output's samples. 1; 0 when CS.fw could not be read or the memory could not be had (the
// region then goes without its high band).
int mixInHighP(std::vector<int16_t>& output, uint32_t s0, uint32_t s1, uint32_t first, uint32_t m);
// Fades out the stored samples just before s0, fades in the stored samples that will follow
// the region (from s0 + m), and fades output's two ends, each over 2 ms, wherever the sample
// at the splice is not silent. 1; 0 when CS.fw could not be read or written.
int preventCl(std::vector<int16_t>& output, uint32_t s0, uint32_t s1, uint32_t m);
// Writes output (s1 - s0 samples) over the m stored samples from s0, moving the rest of the
// wave when the length changed, and patches the header. 1; 0 after a message with CS.fw
// as it was.
int updateWaveFile(const std::vector<int16_t>& output, uint32_t s0, uint32_t s1, uint32_t m);
