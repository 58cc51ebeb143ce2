// The edit frame of the Notes commands. Every block loop of a note edit is limited to the
// blocks the window and the backup both hold, so that a backup that could not be taken leaves
// the blocks alone and a revert never copies from a block it has no copy of.
#include "notes/noteEditFrame.h"

#include <algorithm>

#include "analysis/analysisGeometry.h"
#include "audio/audioActivity.h"
#include "notes/displayModes.h"
#include "notes/editBackup.h"
#include "notes/selection.h"
#include "platform/allocation.h"
#include "platform/ui.h"
#include "playback/playback.h"
#include "playback/resynthesis.h"
#include "shell/settings.h"
#include "store/ftBlockStore.h"
#include "store/song.h"
#include "store/songWindowHooks.h"
#include "store/undo.h"

NoteEditHooks noteEditHooks = {CSPhaseVocoder_AdjustFrequencies};

static bool progressShown = false;   // the running command opened the progress window

int noteCommandsAllowed() { return !recordingOrOpeningActive() && song.blockCount > 0 ? 1 : 0; }

int beginCommand(const std::string& caption) {
    // Returns before any side effect, so a command with nothing to act on takes no undo snapshot
    // and leaves playback running.
    if (!noteCommandsAllowed() || noteList.count == 0 || selection.selectedNoteCount == 0) return 0;
    stopPlayback();
    takeUndoSnapshot();
    // showCommandProgress and endCommand read this flag, so a single selected note runs without a
    // progress window.
    progressShown = selection.selectedNoteCount >= 2;
    if (progressShown) {
        beginProgress(caption, 100);
        stepProgress(0);
    }
    return 1;
}

void showCommandProgress(int position, int count) {
    // Example: with count 4, position 0 shows 25 % and position 3 shows 100 %. The count > 0 check
    // keeps the division defined.
    if (progressShown && count > 0) stepProgress(100 * (position + 1) / count);
}

void endCommand() {
    if (progressShown) endProgress();
    // Cleared so that an endCommand or showCommandProgress that runs without a new beginCommand
    // touches no window.
    progressShown = false;
    // The wave copy is marked stale only when playback is in wave mode.
    markUndoStale(UNDO_FT_CHANGED | (displayModes.playbackMode == PLAYBACK_MODE_WAVE ? UNDO_WAVE_CHANGED : 0));
    song.changed = true;
    if (songWindowHooks.updateFrameDisplay) songWindowHooks.updateFrameDisplay();
    if (songWindowHooks.redrawSongView) songWindowHooks.redrawSongView();
}

// ---- the note's blocks ----

static uint32_t windowSlot(uint32_t block) { return block - ftBlockWindow.firstBlock; }
// Unsigned subtraction: callers must pass blocks at or after editBackup.firstBlock, which the
// range from noteEditBlocks guarantees.
static uint32_t backupSlot(uint32_t block) { return block - editBackup.firstBlock; }

void noteEditBlocks(const Note& note, uint32_t* first, uint32_t* end) {
    // lo and hi bound the blocks that both the window and the backup hold. Example: window
    // [10,40), backup [12,30), note over blocks 5..35 gives [12,30). When the backup is empty, or
    // the two ranges do not overlap, max(lo, hi) collapses the result to first == end.
    uint32_t lo = std::max(ftBlockWindow.firstBlock, editBackup.firstBlock);
    uint32_t hi = std::min(ftBlockWindow.endBlock, editBackup.endBlock);
    *first = std::clamp(blockAtTime(note.waveStart), lo, std::max(lo, hi));
    *end = std::clamp(blockAtTime(note.waveEnd), *first, std::max(*first, hi));
}

double resynthesisFactor() {
    // The backup's pitch step comes first, so resynthesis uses the step in force when the blocks
    // were copied.
    if (editBackup.pitchStep > 0) return editBackup.pitchStep;
    // A song whose analysis never ran here (its geometry unknown): one pitch bin a semitone.
    return analysisGeometry.pitchStep > 0 ? analysisGeometry.pitchStep : 0.025085832972;
}

void frequencyLimits(double* lowest, double* highest) {
    static const double limits[3][2] = {{65, 4186}, {32, 2093}, {27, 1046}};
    // A setting outside 0..2 uses row 0 or row 2.
    int range = std::clamp(generalSettings.pitchRange, 0, 2);
    *lowest = limits[range][0];
    *highest = limits[range][1];
}

// ---- backup, commit, restore, revert ----

int beginNoteEdit(double start, double end) {
    // Emptied before any check, so every 0 return leaves an empty range and block loops over it do
    // nothing.
    editBackup.firstBlock = editBackup.endBlock = 0;
    // A song read from a MIDI file has no FT blocks: its notes alone are edited.
    if (song.notesOnly || song.blockCount == 0) return 0;
    // A negative start counts as 0, and both ends are capped at the song's block count.
    uint32_t from = std::min(blockAtTime(std::max(0.0, start)), song.blockCount);
    uint32_t to = std::min(blockAtTime(end), song.blockCount);
    if (to <= from) return 0;
    loadFTBlockWindow(from, to);   // 0 also when the range is held already
    const FTBlockWindow& w = ftBlockWindow;
    // The window may hold less than was asked for, so only its overlap with the request is copied.
    uint32_t first = std::max(from, w.firstBlock), last = std::min(to, w.endBlock);
    if (last <= first) return 0;
    auto slice = [&](const auto& buffers, auto& copy) {
        copy.assign(buffers.begin() + windowSlot(first), buffers.begin() + windowSlot(last));
    };
    // If tryAllocate reports failure, the range set above stays empty, so the partly filled
    // vectors are never read through it.
    bool copied = tryAllocate([&] {
        slice(w.dataBuffers, editBackup.dataBuffers);
        slice(w.origDataBuffers, editBackup.origDataBuffers);
        slice(w.detectedFrequenciesBuffers, editBackup.detectedFrequenciesBuffers);
    });
    if (!copied) return 0;
    // The range and the analysis parameters are recorded only after all three copies succeeded.
    editBackup.firstBlock = first;
    editBackup.endBlock = last;
    editBackup.sampleBlockDuration = song.sampleBlockDuration;
    editBackup.blockSamples = analysisGeometry.blockSamples;
    editBackup.pitchStep = analysisGeometry.pitchStep;
    return 1;
}

int commitNoteEdit(double start, double end) {
    const FTBlockWindow& w = ftBlockWindow;
    // An empty window has nothing to write and counts as success.
    if (w.dataBuffers.empty() || w.endBlock <= w.firstBlock) return 1;
    uint32_t from = start < 0 ? w.firstBlock : blockAtTime(start);
    // Example: window [10,40) with start at block 20 and end -1 gives to 50, which the clamp below
    // lowers to 40.
    uint32_t to = end < 0 ? from + (w.endBlock - w.firstBlock) : blockAtTime(end);
    from = std::max(from, w.firstBlock);
    to = std::min(to, w.endBlock);
    if (to <= from) return 1;
    return saveFTBlocks(from, to);
}

int restoreBlocksFromBackup(double start, double end) {
    uint32_t from = start < 0 ? editBackup.firstBlock : blockAtTime(start);
    uint32_t to = end < 0 ? editBackup.endBlock : blockAtTime(end);
    from = std::max(from, editBackup.firstBlock);
    to = std::min(to, editBackup.endBlock);
    if (to <= from) return 0;
    // The reload may leave the window holding fewer blocks, so the loop runs only over the
    // overlap.
    loadFTBlockWindow(from, to);
    FTBlockWindow& w = ftBlockWindow;
    for (uint32_t b = std::max(from, w.firstBlock); b < std::min(to, w.endBlock); b++) {
        w.dataBuffers[windowSlot(b)] = editBackup.dataBuffers[backupSlot(b)];
        w.origDataBuffers[windowSlot(b)] = editBackup.origDataBuffers[backupSlot(b)];
        w.detectedFrequenciesBuffers[windowSlot(b)] = editBackup.detectedFrequenciesBuffers[backupSlot(b)];
    }
    return 1;
}

void revertNoteEdit(int i) {
    if (i < 0 || i >= noteList.count) return;
    uint32_t first, end;
    // The note's span before the edit is used, because its blocks are the ones the backup was
    // taken for.
    noteEditBlocks(noteBeforeEdit, &first, &end);
    FTBlockWindow& w = ftBlockWindow;
    for (uint32_t b = first; b < end; b++) {
        FTDataBuffer& orig = w.origDataBuffers[windowSlot(b)];
        const FTDataBuffer& savedOrig = editBackup.origDataBuffers[backupSlot(b)];
        // Only the entry count both buffers share is copied. Entries past it keep their edited
        // values.
        std::copy_n(savedOrig.entries, std::min(orig.nEntries, savedOrig.nEntries), orig.entries);
        FTDetectedBuffer& detected = w.detectedFrequenciesBuffers[windowSlot(b)];
        const FTDetectedBuffer& savedDetected = editBackup.detectedFrequenciesBuffers[backupSlot(b)];
        std::copy_n(savedDetected.entries, std::min(detected.nEntries, savedDetected.nEntries), detected.entries);
    }
    const std::vector<double>& saved = durationBackup.durations;
    // Stops at the end of sampleBlockDurations, so a saved run longer than the song writes nothing
    // past it.
    for (size_t k = 0; k < saved.size() && durationBackup.firstBlock + k < song.sampleBlockDurations.size(); k++)
        song.sampleBlockDurations[durationBackup.firstBlock + k] = saved[k];
    noteList.notes[i] = noteBeforeEdit;
}
