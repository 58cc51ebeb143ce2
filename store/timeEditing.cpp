// Removing, copying and pasting time: the order of the workers, the block durations, and how
// the notes and barlines follow a cut or a paste. d is the nominal block duration throughout;
// the margins of half and one and a half blocks decide what counts as lying in a range.
#include "store/timeEditing.h"

#include <algorithm>

#include "audio/audioActivity.h"
#include "notes/selection.h"
#include "platform/allocation.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "resources/strings.h"
#include "shell/paths.h"
#include "shell/settings.h"
#include "store/ftBlockStore.h"
#include "store/hiresFTBlockStore.h"
#include "store/song.h"
#include "store/songWindowHooks.h"
#include "store/undo.h"

TimeClipboard timeClipboard;

// Value-initialising leaves kind at 0, which pasteTimeFromClipboard treats as an empty clipboard
// and refuses.
void resetTimeClipboard() { timeClipboard = TimeClipboard{}; }

// The wait cursor and the operation's status text, restored on every path.
struct TimeEditDisplay {
    // Setting the display in the constructor and clearing it in the destructor means every early
    // error return below also restores the cursor and status text.
    explicit TimeEditDisplay(int textId) {
        setWaitCursor(true);
        setStatusText(resourceString(textId));
    }
    ~TimeEditDisplay() {
        setWaitCursor(false);
        setStatusText("");
    }
};

// Both ends go to their nearest block boundary. With 0.1 s blocks, start 0.26 becomes boundary 3
// (0.04 s away rather than 0.06 s), and length 0.5 ends at 0.76, boundary 8, so count is 5. Only a
// negative length can put to before from; *first and *count are then left unset.
int timeRangeToBlocks(double start, double length, uint32_t* first, uint32_t* count) {
    uint32_t from = blockAtTime(start);
    uint32_t to = blockAtTime(start + length);
    if (to < from) return 0;
    *first = from;
    *count = std::min(to, song.blockCount) - std::min(from, song.blockCount);
    return 1;
}

// A long song has many notes to move: they snap to a grid summed once per operation.
static float snap(const BlockGrid& grid, double t) { return float(grid.snap(t)); }

// Each edit that succeeds ends here, after the block files, durations and lists have changed. The
// view is redrawn only when the hook is set.
static void songChanged() {
    loadFTBlockWindow(0, 0);
    if (songWindowHooks.redrawSongView) songWindowHooks.redrawSongView();
}

// ---- removing ----

// Removes the barlines that lie in [t, t + L).
static void removeBarlinesWithin(double t, double L, double d) {
    // i advances only when nothing was removed, because a removal shifts the later barlines down
    // into slot i.
    for (int i = 0; i < barlineList.count;) {
        float b = barlineList.times[i];
        // The range is widened by half a block. With d 0.1, t 1.0 and L 0.5, barlines from 0.95 up
        // to but not including 1.55 go.
        if (b + 0.5 * d >= t && b - 0.5 * d < t + L) {
            removeBarline(i);
            barlineRemoved(i);
            continue;
        }
        i++;
    }
}

// Notes and barlines after a cut of [t, t + L): those in it go, later ones move back by L.
static void followRemoval(double t, double L) {
    double d = song.sampleBlockDuration;
    // The caller has already shortened the durations and blockCount, so the grid snaps to the
    // boundaries of the song after the cut.
    BlockGrid grid = makeBlockGrid();
    for (int i = 0; i < noteList.count;) {
        Note& n = noteList.notes[i];
        // A note goes when it lies within the cut widened by 1.5 blocks. With d 0.1, t 1, L 0.5, a
        // note at 0.9–1.6 goes, but one at 0.8–1.2 stays, because 0.8 + 0.15 < 1.
        if (n.waveStart + 1.5 * d >= t && n.waveEnd - 1.5 * d < t + L) {
            removeNote(i);
            noteRemoved(i);
            continue;
        }
        // A time at or after t - d/2 moves back by L but not before t. Start 1.7 becomes 1.2,
        // while a start of 1.2 inside the cut goes to max(1, 0.7) = 1.0.
        if (n.waveStart + 0.5 * d >= t) n.waveStart = snap(grid, std::max(t, n.waveStart - L));
        if (n.midiStart + 0.5 * d >= t) n.midiStart = snap(grid, std::max(t, n.midiStart - L));
        // waveStart already holds its moved value here. The end is kept at least two nominal
        // blocks after it, so a note spanning the cut keeps a length.
        if (n.waveEnd + 0.5 * d >= t) n.waveEnd = snap(grid, std::max({t, n.waveStart + 2 * d, n.waveEnd - L}));
        if (n.midiEnd + 0.5 * d >= t) n.midiEnd = snap(grid, std::max({t, n.midiStart + 2 * d, n.midiEnd - L}));
        i++;
    }
    // Barlines in the range are removed first, in the old times. Shifting first would carry later
    // barlines into [t, t + L), where they would then be removed.
    removeBarlinesWithin(t, L, d);
    for (int i = 0; i < barlineList.count; i++) {
        float& b = barlineList.times[i];
        if (b + 0.5 * d >= t) b = snap(grid, std::max(t, b - L));
    }
}

int removeTimeFromSong(double start, double length) {
    // Returns 0 with no message while recording or opening is active, for a reversed range, or
    // when nothing is left to remove.
    if (recordingOrOpeningActive()) return 0;
    uint32_t first, count;
    if (!timeRangeToBlocks(start, length, &first, &count)) return 0;
    // The song always keeps its first block.
    if (first == 0 && count == song.blockCount && count > 0) {
        first = 1;
        count--;
    }
    if (count == 0) return 0;
    // t and L are taken before the durations shift. They are the cut stretch in the old song's
    // seconds, which followRemoval needs.
    double t = songTimeOfBlock(first);
    double L = songTimeOfBlock(first + count) - t;

    // The undo snapshot writer copies the block files on its own thread, so the files are changed
    // only once that copy is done.
    waitForUndoSnapshotCopy();
    TimeEditDisplay display(DELETING_TEXT);
    // Waves go first, then FT blocks, then Hires blocks. A failure stops with its message; steps
    // already done keep their changes, while blockCount and the durations stay as they were.
    if (!removeWavesFromSong(first, count)) {
        showMessage(MESSAGE_ERROR, "There was a problem removing waves - removeTimeFromSong (1). Data may be corrupted.");
        return 0;
    }
    if (!removeFTBlocksFromSong(first, count)) {
        showMessage(MESSAGE_ERROR,
                    "There was a problem removing FT blocks - removeTimeFromSong (2). Data may be corrupted.");
        return 0;
    }
    // Hires blocks are skipped when wave editing is disabled.
    if (!generalSettings.disableWaveEditing && !removeHiresFTBlocksFromSong(first, count)) {
        showMessage(MESSAGE_ERROR,
                    "There was a problem removing Hires FT blocks - removeTimeFromSong (3). Data may be corrupted.");
        return 0;
    }
    std::vector<double>& D = song.sampleBlockDurations;
    uint32_t end = std::min<uint32_t>(song.blockCount, uint32_t(D.size()));
    // Moves the later durations down. With blockCount 10, first 3 and count 2, D[5..10) moves to
    // D[3..8).
    if (first + count < end) std::copy(D.begin() + first + count, D.begin() + end, D.begin() + first);
    // Entries past the last block stay 0.
    std::fill(D.begin() + std::max(first, end - std::min(end, count)), D.begin() + end, 0.0);
    // blockCount drops before followRemoval so that its grid matches the shortened durations.
    song.blockCount -= count;

    followRemoval(t, L);
    songChanged();
    return 1;
}

// ---- copying ----

// Keeps durations [first, first + count) as the clipboard's. 1; 0 after the message.
static int copyDurationsToClipboard(uint32_t first, uint32_t count) {
    TimeClipboard& c = timeClipboard;
    bool firstAllocation = c.durations.empty();
    // The durations vector only ever grows. durationCount marks how many of its entries belong to
    // the clipboard.
    if (c.durations.size() < count && !tryResize(c.durations, count, 0.0)) {
        showMessage(MESSAGE_ERROR, firstAllocation ? "There was a problem adding sampleBlock durations to the "
                                                     "clipboard - copyTimeToClipboard (3)."
                                                   : "There was a problem adding sampleBlock durations to the "
                                                     "clipboard - copyTimeToClipboard (4).");
        return 0;
    }
    // blockDuration gives 0 for blocks past the allocated array.
    for (uint32_t k = 0; k < count; k++) c.durations[k] = blockDuration(first + k);
    c.durationCount = count;
    return 1;
}

int copyNotesAndBarlinesToClipboard(double start, double length) {
    TimeClipboard& c = timeClipboard;
    double d = song.sampleBlockDuration;
    // Both lists are cleared first. On an allocation failure they are left partly filled and 0 is
    // returned.
    c.notes.clear();
    c.barlines.clear();
    BlockGrid grid = makeBlockGrid();
    float from = snap(grid, start), to = snap(grid, start + length);
    // In the order of the list, so that pasting meets them in time order.
    for (int i = 0; i < noteList.count && c.notes.size() < size_t(MAX_CS_NOTES); i++) {
        if (!isNoteSelected(i)) continue;
        Note n = noteList.notes[i];
        // Only selected notes are taken, and only when their MIDI times overlap the range by at
        // least half a block. The clipping below then applies to both the wave and the MIDI times.
        if (!(start <= n.midiEnd - 0.5 * d && start + length >= n.midiStart + 0.5 * d)) continue;
        n.waveStart = std::max(n.waveStart, from);
        n.midiStart = std::max(n.midiStart, from);
        n.waveEnd = std::min(n.waveEnd, to);
        n.midiEnd = std::min(n.midiEnd, to);
        // Times become offsets from start, snapped on the song's own grid. With start 2.0, a
        // waveStart of 2.3 is kept as about 0.3.
        for (float* time : {&n.waveStart, &n.waveEnd, &n.midiStart, &n.midiEnd}) *time = snap(grid, *time - start);
        if (!tryAllocate([&] { c.notes.push_back(n); })) return 0;
    }
    for (int i = 0; i < barlineList.count && c.barlines.size() < size_t(MAX_CS_BARLINES); i++) {
        float b = barlineList.times[i];
        // Barlines are taken whether selected or not, but only when they lie at least half a block
        // inside both ends.
        if (start <= b - 0.5 * d && start + length >= b + 0.5 * d)
            if (!tryAllocate([&] { c.barlines.push_back(snap(grid, b - start)); })) return 0;
    }
    return 1;
}

int copyTimeToClipboard(double start, double length) {
    if (recordingOrOpeningActive()) return 0;
    uint32_t first, count;
    if (!timeRangeToBlocks(start, length, &first, &count)) return 0;
    // Start and length are replaced by the snapped block boundaries, so the notes are cut where
    // the blocks are.
    start = songTimeOfBlock(first);
    length = songTimeOfBlock(first + count) - start;

    waitForUndoSnapshotCopy();
    TimeEditDisplay display(COPYING_TEXT);
    // kind is read here, not set. Waves and Hires blocks are copied only for a time range, while
    // durations, FT blocks, notes and barlines are copied for any kind.
    if (timeClipboard.kind == EDIT_RANGE_TIME) {
        if (!copyWavesToClipboard(first, count)) {
            showMessage(MESSAGE_ERROR, "There was a problem adding waves to the clipboard - copyTimeToClipboard (1).");
            return 0;
        }
        if (!generalSettings.disableWaveEditing && !copyHiresFTBlocksToClipboard(first, count)) {
            showMessage(MESSAGE_ERROR,
                        "There was a problem adding Hires FT blocks to the clipboard- copyTimeToClipboard (2).");
            return 0;
        }
    }
    // Notes copied in MIDI mode keep their durations too: the time selection a paste leaves
    // covers the pasted blocks.
    if (!copyDurationsToClipboard(first, count)) return 0;
    if (!copyFTBlocksToClipboard(first, count)) {
        showMessage(MESSAGE_ERROR, "There was a problem adding FT blocks to the clipboard - copyTimeToClipboard (5).");
        return 0;
    }
    if (!copyNotesAndBarlinesToClipboard(start, length)) {
        showMessage(MESSAGE_ERROR,
                    "There was a problem adding notes and barlines to the clipboard - copyTimeToClipboard (6).");
        return 0;
    }
    return 1;
}

// ---- pasting ----

// The song's notes and barlines around a paste of P seconds at t over [t, t + L).
static void followPaste(double t, double L, double P, bool inserting) {
    // t and L give the replaced range and P the pasted seconds. Notes in the widened range and
    // barlines in the range go in either mode, but only an insert moves later items by P - L.
    double d = song.sampleBlockDuration;
    BlockGrid grid = makeBlockGrid();
    for (int i = 0; i < noteList.count;) {
        Note& n = noteList.notes[i];
        // With L 0, which is a pure insert, only notes lying within 1.5 blocks of t on both sides
        // are removed.
        if (n.waveStart + 1.5 * d >= t && t + L > n.waveEnd - 1.5 * d) {
            removeNote(i);
            noteRemoved(i);
            continue;
        }
        if (!inserting) {
            i++;
            continue;
        }
        Note before = n;
        // Decided from the unmoved times: the note starts more than half a block before t and ends
        // more than half a block after t + L.
        bool straddles = n.waveStart < t - 0.5 * d && n.waveEnd > t + L + 0.5 * d;
        // With t 1, L 0 and P 0.4, a start at 1.3 moves to 1.7, and no moved start lands before t
        // + P.
        if (t <= n.waveStart + 0.5 * d) n.waveStart = snap(grid, std::max(t + P, n.waveStart + P - L));
        if (t <= n.midiStart + 0.5 * d) n.midiStart = snap(grid, std::max(t + P, n.midiStart + P - L));
        if (t < n.waveEnd - 0.5 * d) n.waveEnd = snap(grid, std::max({t + P, n.waveStart + 2 * d, n.waveEnd + P - L}));
        if (t < n.midiEnd - 0.5 * d) n.midiEnd = snap(grid, std::max({t + P, n.midiStart + 2 * d, n.midiEnd + P - L}));
        // When the list is full, a straddling note is not split; it is only stretched by its moved
        // end.
        if (straddles && noteList.count < MAX_CS_NOTES) {
            // The note is cut at the paste point; its second part follows the pasted stretch.
            Note second = n;
            second.waveStart = snap(grid, t + P);
            second.midiStart = std::max(second.midiStart, second.waveStart);
            n = before;
            // The first part is the note as it was, cut at t. The second part keeps the moved end
            // and starts at t + P, and i += 2 steps past it.
            n.waveEnd = snap(grid, t);
            n.midiEnd = std::min(n.midiEnd, n.waveEnd);
            insertNote(i + 1, second);
            noteInserted(i + 1);
            i += 2;
            continue;
        }
        i++;
    }
    removeBarlinesWithin(t, L, d);
    // Barlines in the range are already gone, and those from t - d/2 on move only when inserting.
    for (int i = 0; inserting && i < barlineList.count; i++) {
        float& b = barlineList.times[i];
        if (b >= t - 0.5 * d) b = snap(grid, std::max(t + P, b + P - L));
    }
}

int pasteNotesAndBarlines(double at) {
    double d = song.sampleBlockDuration;
    double T = songDuration();
    // The selection counts are zeroed before selectNote and selectBarline mark the pasted items.
    selection.selectedNoteCount = 0;
    selection.selectedBarlineCount = 0;
    for (const Note& copied : timeClipboard.notes) {
        if (noteList.count >= MAX_CS_NOTES) break;
        // Clipboard times are offsets, so at converts them to song times.
        double s = at + copied.waveStart;
        int place = 0;
        while (place < noteList.count && noteList.notes[place].waveStart <= s) place++;
        // A note is skipped when the previous note ends more than half a block after its start,
        // when the next note starts within 1.5 blocks after it, or when it falls in the song's
        // last 1.5 blocks. With d 0.1 and T 10, a start of 9.9 is skipped.
        if (place > 0 && noteList.notes[place - 1].waveEnd > s + 0.5 * d) continue;
        if (place < noteList.count && noteList.notes[place].waveStart - 1.5 * d <= s) continue;
        if (s > T - 1.5 * d) continue;
        Note n = copied;
        n.waveStart = float(n.waveStart + at);
        n.waveEnd = float(n.waveEnd + at);
        n.midiStart = float(n.midiStart + at);
        n.midiEnd = float(n.midiEnd + at);
        insertNote(place, n);
        noteInserted(place);
        validateNoteTimes(place, false);
        selectNote(place);
    }
    for (float copied : timeClipboard.barlines) {
        if (barlineList.count >= MAX_CS_BARLINES) break;
        double x = at + copied;
        int place = 0;
        while (place < barlineList.count && barlineList.times[place] <= x) place++;
        // A barlines is skipped when it lies less than a full block after the previous barline or
        // within 1.5 blocks before the next one.
        if (place > 0 && barlineList.times[place - 1] > x - d) continue;
        if (place < barlineList.count && barlineList.times[place] - 1.5 * d <= x) continue;
        if (x > T - 1.5 * d) continue;
        insertBarline(place, float(x));
        barlineInserted(place);
        selectBarline(place);
    }
    return 1;
}

// Inserts the clipboard's n durations at first in place of replaced ones. 1; 0 after the message.
static int pasteDurations(uint32_t first, uint32_t replaced, uint32_t n, uint32_t oldCount) {
    std::vector<double>& D = song.sampleBlockDurations;
    bool firstAllocation = D.empty();
    // With oldCount 10, first 3, replaced 2 and n 4: from is 5, to is 7, D[5..10) moves to
    // D[7..12), newCount is 12 and D[3..7) is filled from the clipboard.
    uint32_t newCount = oldCount - replaced + n;
    // The array must hold both the old tail and the new layout, whichever is longer.
    if (!growSampleBlockDurations(std::max(newCount, oldCount))) {
        showMessage(MESSAGE_ERROR, firstAllocation ? "There was a problem pasting sampleBlock durations from the "
                                                     "clipboard - pasteTimeFromClipboard (4)."
                                                   : "There was a problem pasting sampleBlock durations from the "
                                                     "clipboard - pasteTimeFromClipboard (5).");
        return 0;
    }
    uint32_t from = first + replaced, to = first + n;
    // A rightward move overlaps its source, so copy_backward runs from the end. A leftward move
    // uses copy from the front.
    if (to > from) std::copy_backward(D.begin() + from, D.begin() + oldCount, D.begin() + oldCount + (to - from));
    else std::copy(D.begin() + from, D.begin() + oldCount, D.begin() + to);
    // Entries past the clipboard's durationCount get 0.
    for (uint32_t k = 0; k < n; k++) D[first + k] = k < timeClipboard.durationCount ? timeClipboard.durations[k] : 0.0;
    // Zeroing everything past newCount keeps the entries past blockCount at 0, as the time axis
    // expects.
    std::fill(D.begin() + newCount, D.end(), 0.0);
    song.blockCount = newCount;
    return 1;
}

int pasteTimeFromClipboard(double at, double length) {
    TimeClipboard& c = timeClipboard;
    if (recordingOrOpeningActive() || c.kind == 0) return 0;
    // An unknown free space is replaced by DISK_SPACE_UNKNOWN. Below PASTE_SPACE_MINIMUM the paste
    // is refused; below PASTE_SPACE_LOW it only warns.
    int64_t freeBytes = freeDiskSpace(paths.sharedFolder);
    if (freeBytes < 0) freeBytes = DISK_SPACE_UNKNOWN;
    if (freeBytes < PASTE_SPACE_MINIMUM) {
        showMessage(MESSAGE_INFORMATION, resourceString(10352));
        return 0;
    }
    if (freeBytes < PASTE_SPACE_LOW) showMessage(MESSAGE_INFORMATION, resourceString(10351));

    uint32_t first, replaced;
    // The replaced range is snapped like a cut. A zero length inserts at a boundary and replaces
    // nothing.
    if (!timeRangeToBlocks(at, length, &first, &replaced)) return 0;
    at = songTimeOfBlock(first);
    length = songTimeOfBlock(first + replaced) - at;
    uint32_t n = 0;
    // n, the count of pasted blocks, is the first four bytes of "_CS.ft". A missing or short file
    // ends the paste without a message.
    FILE* clip = fileOpen(sharedFilePath("_CS.ft"), "rb");
    bool counted = clip && fileRead(&n, 4, clip) == 4;
    if (clip) fileClose(clip);
    if (!counted) return 0;
    double P = 0.0;
    // P sums at most n durations, bounded by what the clipboard holds; four blocks of 0.1 s give
    // 0.4.
    for (uint32_t k = 0; k < n && k < c.durationCount && k < c.durations.size(); k++) P += c.durations[k];
    // Any other kind pastes only FT blocks and then the notes and barlines, leaving the durations
    // and blockCount as they are.
    bool inserting = c.kind == EDIT_RANGE_TIME;

    waitForUndoSnapshotCopy();
    TimeEditDisplay display(PASTING_TEXT);
    uint32_t oldCount = song.blockCount;
    // The block files' indexes are read up to the song's block count, which must already take
    // in the blocks a paste adds.
    if (inserting) song.blockCount = std::max(oldCount, oldCount - replaced + n);
    if (!pasteFTBlocks(first, inserting ? replaced : n)) {
        song.blockCount = oldCount;
        showMessage(MESSAGE_ERROR, "There was a problem pasting FT blocks from the clipboard - pasteTimeFromClipboard (1).");
        return 0;
    }
    if (inserting) {
        if (!pasteWaves(first, replaced)) {
            song.blockCount = oldCount;
            showMessage(MESSAGE_ERROR, "There was a problem pasting waves from the clipboard - pasteTimeFromClipboard (2).");
            return 0;
        }
        if (!generalSettings.disableWaveEditing && !pasteHiresFTBlocks(first, replaced)) {
            song.blockCount = oldCount;
            showMessage(MESSAGE_ERROR,
                        "There was a problem pasting Hires FT blocks from the clipboard - pasteTimeFromClipboard (3).");
            return 0;
        }
        if (!pasteDurations(first, replaced, n, oldCount)) {
            song.blockCount = oldCount;
            return 0;
        }
    }
    // This runs after pasteDurations so that its grid is the new song's; at and length are the
    // snapped replaced range.
    followPaste(at, length, P, inserting);
    if (!pasteNotesAndBarlines(at)) {
        showMessage(MESSAGE_ERROR,
                    "There was a problem pasting notes and barlines from the clipboard - pasteTimeFromClipboard (6).");
        return 0;
    }
    // The time selection covers the pasted stretch, cut off at the song's end.
    selection.timeSelectionStart = float(at);
    selection.timeSelectionEnd = float(std::min(at + P, songDuration()));
    songChanged();
    return 1;
}
