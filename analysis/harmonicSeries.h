#pragma once
// The harmonic series a block's partials form. A sung or bowed note sounds its fundamental and
// the partials at its multiples; in a low voice the fundamental is often the weakest of them or
// missing from the tables altogether (the level bytes weigh low frequencies down), while an
// upper partial stands out. The series tells the note from its partials: a lower fundamental
// explains the partials of a higher candidate and, besides, the partials between them. The
// pitch decision weighs its pick with it, and every block's pitch is then measured over the
// whole series of the fundamental it decided.

#include <cstdint>

#include "analysis/recognitionBlocks.h"
#include "store/ftBlockStore.h"

// The largest amplitude of the non-hum entries of data within half a semitone of frequency.
int amplitudeNear(const FTDataBuffer& data, double frequency);

// The partials of the series of fundamental around block: partial j (j = 1 .. count) at
// j x fundamental, its largest amplitude (the analysis' entries) averaged over the blocks
// within +-halfWidthSeconds, clipped to the window and endBlock. Multiples above the analysed
// range are left out.
constexpr int MAX_SERIES_PARTIALS = 24;
struct SeriesPartials {
    double strength[MAX_SERIES_PARTIALS + 1];   // [j]; [0] unused
    int count;
};
SeriesPartials seriesPartials(uint32_t block, uint32_t endBlock, double fundamental, int count,
                              double halfWidthSeconds);

// The pitch of block measured over the harmonic series of fundamental: each partial (the
// analysis' entries within a tolerance of a multiple, up to the MEASURED_PARTIALS-th) counts
// its frequency divided by its multiple k, weighted by its amplitude, and with finest by k
// squared besides: the fine bins place every partial to about the same fraction of a hertz, so
// the k-th tells the fundamental k times more finely (its error falls as 1/k, its weight as the
// inverse of the error's square). The first round takes the partials within a semitone of the
// multiples of fundamental, the next ones within half a semitone of the multiples of the pitch
// found, so that a fundamental that lies a little off its partials (a weak first partial split
// over two bins) still finds them. fundamental itself when no partial sounds.
constexpr int MEASURED_PARTIALS = 10;
constexpr int SERIES_PITCH_ROUNDS = 3;
double seriesPitch(uint32_t block, double fundamental, bool finest = false);

// Every decided block of the pass takes the pitch its series measures; a block whose
// fundamental the decision found from the series without an entry at it (in
// pass.missingFundamentals) is given that pitch, at the amplitude the decision's merge gives a
// block, when that reaches half the cut-off level (what a weak run needs to stay).
void measureSeriesPitches(const RecognitionPass& pass);
