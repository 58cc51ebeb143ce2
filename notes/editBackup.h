#pragma once
// What a note edit keeps of the state before it: the note as it was, copies of the window
// blocks under it and, for timing edits, the durations its blocks had. A failed resynthesis
// puts them back; resynthesis itself reads the pitch each block had before the edit here.

#include <cstdint>
#include <vector>

#include "notes/noteList.h"
#include "store/ftBlockStore.h"

// Copies of the FTBlockWindow's three buffers for the blocks [firstBlock, endBlock) under the
// note being edited. Replaced for each note edited; empty (firstBlock == endBlock) when the
// copy could not be made, so that block loops limited to its range change nothing.
struct EditBackup {
    std::vector<FTDataBuffer> dataBuffers;                     // block b at [b - firstBlock]
    std::vector<FTDataBuffer> origDataBuffers;                 // the same blocks' orig buffers
    std::vector<FTDetectedBuffer> detectedFrequenciesBuffers;  // the same blocks' recognised pitch
    uint32_t firstBlock = 0;                                   // first block held
    uint32_t endBlock = 0;                                     // one past the last block held
};
extern EditBackup editBackup;

// The sampleBlockDurations entries a timing edit changes, index 0 being the note's first
// block. Empty while no timing edit is being applied; resynthesis then takes the current
// durations as the ones before the edit.
struct DurationBackup {
    std::vector<double> durations;
};
extern DurationBackup durationBackup;

// The note being edited as it was before the command touched it.
extern Note noteBeforeEdit;
