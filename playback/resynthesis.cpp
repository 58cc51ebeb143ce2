#include "playback/resynthesis.h"

// Placeholder while the synthesis stages are being written: nothing is rebuilt, so callers
// take their revert path.
int CSPhaseVocoder_AdjustFrequencies(Note, int, double, double) {
    return 0;
}
