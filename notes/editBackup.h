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
    // The analysis parameters in force when the copy was taken: the blocks' geometry and the
    // pitch step that ties an entry's frequencyWidth to its frequency.
    double sampleBlockDuration = 0.0;                          // nominal block length, seconds
    uint32_t blockSamples = 0;                                 // samples of one block
    double pitchStep = 0.0;                                    // frequencyWidth / frequency of an entry
};
extern EditBackup editBackup;

// The sampleBlockDurations entries a timing edit changes, index 0 being the note's first
// block. Empty while no timing edit is being applied; resynthesis then takes the current
// durations as the ones before the edit.
struct DurationBackup {
    std::vector<double> durations;   // seconds; entry k is block firstBlock + k
    uint32_t firstBlock = 0;         // the note's first block while durations is not empty
};
extern DurationBackup durationBackup;

// The note being edited as it was before the command touched it.
extern Note noteBeforeEdit;

// Empties both backups (the window they copy is freed with the song).
void resetEditBackup();
