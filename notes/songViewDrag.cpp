// The song view's drags. Every pointer move starts again from the note as it was at the
// press and applies the whole movement since then, so that a drag never accumulates rounding
// and a pointer brought back puts everything back. What the drag may change beyond its own
// note (the neighbours it pushes, the later notes and block durations a stretch moves, the
// time selection) is copied at the press, so that Escape and a failed rebuild restore it even
// when the undo ring is off for want of disk space.
#include "notes/songViewDrag.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/noteBuilding.h"
#include "analysis/pitchScale.h"
#include "audio/audioActivity.h"
#include "notes/displayModes.h"
#include "notes/editBackup.h"
#include "notes/noteEditFrame.h"
#include "notes/pitchCommands.h"
#include "notes/selection.h"
#include "notes/songViewState.h"
#include "notes/songViewKeys.h"
#include "notes/timingCommands.h"
#include "playback/playback.h"
#include "playback/songViewGeometry.h"
#include "store/song.h"
#include "store/songWindowHooks.h"
#include "store/undo.h"

SongViewDrag songViewDrag;

static int pointedEdge = EDGE_NONE;   // the edge of selection.pointerNote under the pointer

// The state before the press, for Escape and for a rebuild that fails.
static std::vector<Note> notesBefore;
static std::vector<double> durationsBefore;
static float timeSelectionBefore[2];

static const char* const ALT_TIP = "Tip: Hold Alt while dragging a note vertically for fine pitch adjustment";

void resetSongViewDrag() {
    songViewDrag = SongViewDrag{};
    songViewInput.dragKind = DRAG_NONE;
    notesBefore.clear();
    durationsBefore.clear();
    pointedEdge = EDGE_NONE;
}

static void repaint() {
    if (songWindowHooks.redrawSongView) songWindowHooks.redrawSongView();
}

static bool waveMode() { return displayModes.playbackMode == PLAYBACK_MODE_WAVE; }
static bool detailDrawing() { return displayModes.noteMode == NOTE_MODE_DETAIL && !song.notesOnly; }

// ---- pointer tracking ----

void noteDrawnSpan(const Note& n, double* start, double* end) {
    *start = waveMode() ? n.waveStart : n.midiStart;
    *end = waveMode() ? n.waveEnd : n.midiEnd;
}

int trackSongViewPointer(int x, int y) {
    Selection& s = selection;
    s.pointerNote = -1;
    s.pointerBarline = -1;
    pointedEdge = EDGE_NONE;
    const SongViewGeometry& g = songViewGeometry;
    if (x < g.plotLeft || (g.clientHeight > 0 && y >= g.clientHeight - PLOT_BOTTOM_MARGIN)) return EDGE_NONE;
    double half = noteBarHeight() / 2 + 2;
    for (int i = 0; i < noteList.count; i++) {
        const Note& n = noteList.notes[i];
        double start, end;
        noteDrawnSpan(n, &start, &end);
        int x0 = timeToX(start), x1 = timeToX(end);
        if (x < x0 - 1 || x > x1 + 1) continue;
        double centre = pitchToY(pitchToFrequency(n.midiNote));
        if (std::abs(y - centre) > half) continue;
        s.pointerNote = i;
        int tolerance = std::min(EDGE_TOLERANCE, (x1 - x0) / 3);
        if (x <= x0 + tolerance) pointedEdge = EDGE_START;
        else if (x >= x1 - tolerance) pointedEdge = EDGE_END;
        break;
    }
    for (int i = 0; i < barlineList.count; i++)
        if (std::abs(x - timeToX(barlineList.times[i])) <= BARLINE_TOLERANCE) s.pointerBarline = i;
    return pointedEdge;
}

int pointerEdge() { return pointedEdge; }

int songViewPointerShape(int modifiers) {
    if (songViewInput.pasteArmed) return POINTER_PASTE;
    switch (songViewInput.dragKind) {
    case DRAG_NOTE_BODY: return songViewDrag.axis == 2 ? POINTER_PITCH : POINTER_MOVE;
    case DRAG_START_EDGE:
    case DRAG_END_EDGE:
    case DRAG_BARLINE: return POINTER_STRETCH;
    case DRAG_DRAW_PITCH: return POINTER_DRAW;
    default: break;
    }
    if (selection.pointerNote >= 0) {
        if (modifiers & KEY_MODIFIER_CTRL) return POINTER_ARROW;   // Ctrl-click toggles the note
        if (pointedEdge != EDGE_NONE) return POINTER_STRETCH;
        if (detailDrawing()) return POINTER_DRAW;
        return waveMode() && !songViewInput.nudgeInWave ? POINTER_PITCH : POINTER_MOVE;
    }
    if (modifiers & KEY_MODIFIER_CTRL) return POINTER_DRAW;
    if (selection.pointerBarline >= 0 && !detailDrawing()) return POINTER_STRETCH;
    return POINTER_ARROW;
}

// ---- starting ----

// The pointer's frequency limited to the view's frequency range.
static double frequencyAtY(int y) {
    const SongViewGeometry& g = songViewGeometry;
    return std::clamp(yToPitch(y), g.lowFrequency, g.highFrequency);
}

static void keepStateBefore() {
    notesBefore.assign(noteList.notes, noteList.notes + noteList.count);
    timeSelectionBefore[0] = selection.timeSelectionStart;
    timeSelectionBefore[1] = selection.timeSelectionEnd;
}

static void restoreStateBefore() {
    if (notesBefore.size() <= size_t(MAX_CS_NOTES)) {
        std::copy(notesBefore.begin(), notesBefore.end(), noteList.notes);
        noteList.count = int(notesBefore.size());
    }
    if (!durationsBefore.empty())
        std::copy(durationsBefore.begin(), durationsBefore.end(), song.sampleBlockDurations.begin());
    selection.timeSelectionStart = timeSelectionBefore[0];
    selection.timeSelectionEnd = timeSelectionBefore[1];
}

// The average level of the notes around index at, for a note drawn there (so that it sounds in
// MIDI mode like its neighbours); a mid level without neighbours.
static double levelNear(int at) {
    for (int i : {at - 1, at}) {
        if (i < 0 || i >= noteList.count) continue;
        const Note& n = noteList.notes[i];
        uint32_t blocks = blockAtTime(n.midiEnd) - blockAtTime(n.midiStart);
        if (blocks > 0 && n.volumeSum > 0) return std::min(255.0, double(n.volumeSum) / blocks);
    }
    return 128.0;
}

// Ctrl-press off the notes: a new note of two blocks at the pointed semitone, provided it
// fits between its neighbours. Its index; -1 when there is no room.
static int createNote(int x, int y, int modifiers) {
    double t = xToTime(x);
    if (t < 0 || song.blockCount < 2) return -1;
    uint32_t first = blockAtTime(t);
    if (songTimeOfBlock(first) > t && first > 0) first--;
    if (first + 2 > song.blockCount) first = song.blockCount - 2;
    double start = songTimeOfBlock(first), end = songTimeOfBlock(first + 2);
    int at = 0;
    while (at < noteList.count && noteList.notes[at].midiStart < start) at++;
    if (at > 0 && (noteList.notes[at - 1].midiEnd > start || noteList.notes[at - 1].waveEnd > start)) return -1;
    if (at < noteList.count && (noteList.notes[at].midiStart < end || noteList.notes[at].waveStart < end)) return -1;
    double f = frequencyAtY(y);
    Note n{};
    n.midiNote = uint8_t(frequencyToSemitone(f));
    n.pitch = float((modifiers & KEY_MODIFIER_ALT) ? f : pitchToFrequency(n.midiNote));
    n.midiStart = n.waveStart = float(start);
    n.midiEnd = n.waveEnd = float(end);
    n.instrument = at > 0 ? noteList.notes[at - 1].instrument : at < noteList.count ? noteList.notes[at].instrument : 0;
    n.volumeSum = uint32_t(2 * levelNear(at));
    takeUndoSnapshot();
    if (!insertNote(at, n)) return -1;
    noteInserted(at);
    selection.selectedNoteCount = 0;
    selectNote(at);
    selection.anchorNote = at;
    selection.pointerNote = at;
    pointedEdge = EDGE_END;
    return at;
}

// The drag kind the press starts over what lies under the pointer; DRAG_NONE for none.
static int dragKindAt(int x, int y) {
    int note = selection.pointerNote;
    if (detailDrawing()) {
        const SongViewGeometry& g = songViewGeometry;
        double f = yToPitch(y), t = xToTime(x);
        if (note < 0 || f < g.lowFrequency || f > g.highFrequency || t < 0 || t > songDuration()) return DRAG_NONE;
        return pointedEdge == EDGE_START ? DRAG_START_EDGE : pointedEdge == EDGE_END ? DRAG_END_EDGE : DRAG_DRAW_PITCH;
    }
    if (note >= 0) return pointedEdge == EDGE_START ? DRAG_START_EDGE : pointedEdge == EDGE_END ? DRAG_END_EDGE : DRAG_NOTE_BODY;
    if (selection.pointerBarline >= 0) return DRAG_BARLINE;
    return DRAG_NONE;
}

int startSongViewDrag(int x, int y, int modifiers) {
    if (songViewInput.dragKind != DRAG_NONE || songViewInput.pasteArmed || recordingOrOpeningActive()) return DRAG_NONE;
    if (x < songViewGeometry.plotLeft) return DRAG_NONE;
    SongViewDrag d;
    keepStateBefore();
    durationsBefore.clear();
    if (modifiers & KEY_MODIFIER_CTRL) {
        if (selection.pointerNote >= 0) return DRAG_NONE;   // Ctrl-click toggled that note
        if (createNote(x, y, modifiers) < 0) return DRAG_NONE;
        d.created = d.snapshotTaken = d.changed = true;
        repaint();
    }
    int kind = dragKindAt(x, y);
    if (kind == DRAG_NONE) return DRAG_NONE;
    d.pressX = x + songViewGeometry.scrollX;
    d.pressY = y;
    // A drawn note's end follows the pointer itself, not the pointer's movement from the press.
    if (d.created) d.pressX = timeToX(noteList.notes[selection.pointerNote].midiEnd) + songViewGeometry.scrollX;
    d.pushing = (modifiers & KEY_MODIFIER_SHIFT) != 0;
    if (kind == DRAG_BARLINE) {
        d.barline = selection.pointerBarline;
        d.barlineTime = barlineList.times[d.barline];
    } else {
        d.note = selection.pointerNote;
        Note& n = noteList.notes[d.note];
        noteBeforeEdit = n;
        d.accepted = n;
        beginNoteEdit(n.waveStart, n.waveEnd);
        d.stretching = kind == DRAG_END_EDGE && waveMode() && !d.pushing && !d.created;
        if (d.stretching) {
            // The durations the note's blocks had: resynthesis maps the stretched audio by them.
            durationsBefore = song.sampleBlockDurations;
            uint32_t a = blockAtTime(n.waveStart), b = std::min(blockAtTime(n.waveEnd), song.blockCount);
            durationBackup.firstBlock = a;
            durationBackup.durations.assign(durationsBefore.begin() + a, durationsBefore.begin() + std::max(a, b));
        }
        if (kind == DRAG_NOTE_BODY && !(modifiers & KEY_MODIFIER_ALT) && songWindowHooks.showTip)
            songWindowHooks.showTip(ALT_TIP);
    }
    songViewDrag = d;
    songViewInput.dragKind = kind;
    return kind;
}

// ---- moving ----

// Before the first change of a drag: playback stops (a preview of the note as it was) and
// the undo snapshot is taken, so that a click without movement leaves no undo step.
static void beginChange() {
    SongViewDrag& d = songViewDrag;
    if (d.changed) return;
    d.changed = true;
    stopPlayback();
    if (!d.snapshotTaken) {
        takeUndoSnapshot();
        d.snapshotTaken = true;
    }
}

static void shiftNote(Note& n, double dt) {
    n.midiStart = float(snapTimeToBlock(noteBeforeEdit.midiStart + dt));
    n.midiEnd = float(snapTimeToBlock(noteBeforeEdit.midiEnd + dt));
    n.waveStart = float(snapTimeToBlock(noteBeforeEdit.waveStart + dt));
    n.waveEnd = float(snapTimeToBlock(noteBeforeEdit.waveEnd + dt));
}

// Body drag sideways: the note keeps its length and stops at its neighbours and the song's ends.
static void moveNoteInTime(int i, double dt) {
    const Note& before = noteBeforeEdit;
    double lowest = -std::min(before.midiStart, before.waveStart);
    double highest = songDuration() - std::max(before.midiEnd, before.waveEnd);
    if (i > 0) {
        const Note& p = noteList.notes[i - 1];
        lowest = std::max({lowest, double(p.midiEnd) - before.midiStart, double(p.waveEnd) - before.waveStart});
    }
    if (i + 1 < noteList.count) {
        const Note& q = noteList.notes[i + 1];
        highest = std::min({highest, double(q.midiStart) - before.midiEnd, double(q.waveStart) - before.waveEnd});
    }
    Note& n = noteList.notes[i];
    shiftNote(n, std::clamp(dt, std::min(0.0, lowest), std::max(0.0, highest)));
    if (!validateNoteTimes(i, false)) n = songViewDrag.accepted;
}

// Body drag up or down: the note to the pointed semitone (the pointed frequency with Alt),
// its blocks' detected pitch by the same ratio from their backup.
static void moveNotePitch(int i, int y, int modifiers) {
    Note& n = noteList.notes[i];
    double lowest, highest;
    frequencyLimits(&lowest, &highest);
    double f = std::clamp(yToPitch(y), lowest, highest);
    n.midiNote = uint8_t(frequencyToSemitone(f));
    n.pitch = float((modifiers & KEY_MODIFIER_ALT) ? f : pitchToFrequency(n.midiNote));
    double ratio = noteBeforeEdit.pitch > 0 ? double(n.pitch) / noteBeforeEdit.pitch : 1.0;
    uint32_t first, end;
    noteEditBlocks(n, &first, &end);
    for (uint32_t b = first; b < end; b++) {
        FTDetectedBuffer& detected = ftBlockWindow.detectedFrequenciesBuffers[b - ftBlockWindow.firstBlock];
        const FTDetectedBuffer& saved = editBackup.detectedFrequenciesBuffers[b - editBackup.firstBlock];
        if (detected.nEntries == 0 || saved.nEntries == 0) continue;
        detected.entries[0].frequency = float(std::clamp(saved.entries[0].frequency * ratio, lowest, highest));
    }
    if (waveMode()) rescaleOrigEntries(first, end, ratio, false);
}

static void moveBody(int dx, int dy, int y, int modifiers) {
    SongViewDrag& d = songViewDrag;
    if (d.axis == 0) {
        bool sideways = !waveMode() || songViewInput.nudgeInWave;
        if (sideways && std::abs(dx) > DRAG_AXIS_THRESHOLD) d.axis = 1;
        else if (std::abs(dy) > DRAG_AXIS_THRESHOLD || (modifiers & KEY_MODIFIER_ALT)) d.axis = 2;
        else return;
    }
    beginChange();
    Note& n = noteList.notes[d.note];
    n = noteBeforeEdit;
    if (d.axis == 1) moveNoteInTime(d.note, dx / pixelsPerSecond());
    else moveNotePitch(d.note, y, modifiers);
    d.accepted = n;
}

// An edge's neighbour follows it when pushing: the neighbour's facing times become the
// note's, and it goes back as it was when that leaves it too short.
static void pushNeighbour(int neighbour, const Note& n, bool startEdge) {
    Note& other = noteList.notes[neighbour];
    if (startEdge) {
        other.midiEnd = n.midiStart;
        other.waveEnd = n.waveStart;
    } else {
        other.midiStart = n.midiEnd;
        other.waveStart = n.waveEnd;
    }
    if (!validateNoteTimes(neighbour, false) && size_t(neighbour) < notesBefore.size()) other = notesBefore[neighbour];
}

// The start or the end edge moves by dt, snapped to blocks. When pushing, it stays 1.5 blocks
// inside the neighbour on its side (checked first) and leaves the note 2 blocks long, and the
// neighbour follows it.
static void moveEdge(double dt, bool startEdge) {
    SongViewDrag& d = songViewDrag;
    double blockLength = song.sampleBlockDuration;
    Note& n = noteList.notes[d.note];
    n = noteBeforeEdit;
    float Note::*midiEdge = startEdge ? &Note::midiStart : &Note::midiEnd;
    float Note::*waveEdge = startEdge ? &Note::waveStart : &Note::waveEnd;
    float Note::*midiOther = startEdge ? &Note::midiEnd : &Note::midiStart;
    float Note::*waveOther = startEdge ? &Note::waveEnd : &Note::waveStart;
    n.*midiEdge = float(snapTimeToBlock(noteBeforeEdit.*midiEdge + dt));
    n.*waveEdge = float(snapTimeToBlock(noteBeforeEdit.*waveEdge + dt));
    int neighbour = startEdge ? d.note - 1 : d.note + 1;
    if (d.pushing && neighbour >= 0 && neighbour < noteList.count) {
        const Note& other = noteList.notes[neighbour];
        double inward = startEdge ? 1.0 : -1.0;   // from the neighbour into the note
        auto limit = [&](float& edge, double neighbourBound, double lengthBound) {
            if (inward * (edge - neighbourBound) < 0) edge = float(snapTimeToBlock(neighbourBound));
            if (inward * (lengthBound - edge) < 0) edge = float(snapTimeToBlock(lengthBound));
        };
        limit(n.*midiEdge, other.*midiEdge + inward * 1.5 * blockLength, n.*midiOther - inward * 2 * blockLength);
        limit(n.*waveEdge, other.*waveEdge + inward * 1.5 * blockLength, n.*waveOther - inward * 2 * blockLength);
        pushNeighbour(neighbour, n, startEdge);
    }
    if (!validateNoteTimes(d.note, false)) n = d.accepted;
    d.accepted = n;
}

// Wave mode without pushing: the note's blocks last longer or shorter by L'/L, so that its
// audio is rebuilt slower or faster, and everything after it moves by L' - L.
static void stretchEndEdge(double dt) {
    SongViewDrag& d = songViewDrag;
    Note& n = noteList.notes[d.note];
    n = d.accepted;
    double blockLength = song.sampleBlockDuration;
    double length = double(n.midiEnd) - n.midiStart;
    double wanted = double(noteBeforeEdit.midiEnd) - noteBeforeEdit.midiStart + dt;
    wanted = std::clamp(wanted, 2 * blockLength, MAX_NOTE_DURATION);
    uint32_t a = blockAtTime(n.midiStart), b = std::min(blockAtTime(n.midiEnd), song.blockCount);
    if (b <= a || !(length > 0)) return;
    double ratio = wanted / length;
    // No block may pass the longest duration a block may have.
    double longest = *std::max_element(song.sampleBlockDurations.begin() + a, song.sampleBlockDurations.begin() + b);
    ratio = std::min(ratio, MAX_BLOCK_SECONDS / longest);
    if (ratio == 1.0) return;
    for (uint32_t k = a; k < b; k++)
        song.sampleBlockDurations[k] = std::max(MIN_BLOCK_SECONDS, song.sampleBlockDurations[k] * ratio);
    double newLength = songTimeOfBlock(b, a);
    float delta = float(newLength - length);
    n.midiEnd = float(n.midiStart + newLength);
    n.waveEnd = n.waveEnd + delta;
    if (!validateNoteTimes(d.note, true)) {
        // Put the durations back: the note stays as last accepted.
        for (uint32_t k = a; k < b; k++) song.sampleBlockDurations[k] /= ratio;
        n = d.accepted;
        return;
    }
    moveNotesFrom(d.note + 1, delta);
    if (selection.timeSelectionEnd >= 0) selection.timeSelectionEnd += delta;
    d.accepted = n;
}

static void moveBarline(double dt) {
    SongViewDrag& d = songViewDrag;
    barlineList.times[d.barline] = float(snapTimeToBlock(std::max(0.0, d.barlineTime + dt)));
    validateBarlineTime(d.barline);
}

// The block under view x, within the dragged note's blocks; -1 when the note has none.
static int blockUnderX(int x) {
    uint32_t first, end;
    noteEditBlocks(noteBeforeEdit, &first, &end);
    if (end <= first) return -1;
    double t = std::max(0.0, xToTime(x));
    uint32_t b = blockAtTime(t);
    if (b > 0 && songTimeOfBlock(b) > t) b--;
    return int(std::clamp(b, first, end - 1));
}

// Block b's detected pitch becomes the frequency at view y.
static void drawBlock(uint32_t b, double y, float level) {
    FTDetectedBuffer& detected = ftBlockWindow.detectedFrequenciesBuffers[b - ftBlockWindow.firstBlock];
    FrequencyEntry& e = detected.entries[0];
    double f = frequencyAtY(int(std::lround(y)));
    if (detected.nEntries == 0) {
        e = FrequencyEntry{};
        e.amplitude = level;
        e.initialAmplitude = level;
    }
    e.frequency = float(f);
    e.frequencyWidth = float(resynthesisFactor() * f);
    detected.nEntries = 1;
}

static void drawPitch(int x, int y) {
    SongViewDrag& d = songViewDrag;
    int b = blockUnderX(x);
    if (b < 0) return;
    beginChange();
    Note& n = noteList.notes[d.note];
    uint32_t blocks = std::max(1u, blockAtTime(n.midiEnd) - blockAtTime(n.midiStart));
    float level = float(std::clamp(double(n.volumeSum) / blocks, 1.0, 255.0));
    drawBlock(uint32_t(b), y, level);
    if (d.lastDrawnBlock >= 0 && d.lastDrawnBlock != b) {
        // The blocks between the last drawn and this one lie on the straight line between them.
        int from = d.lastDrawnBlock, step = b > from ? 1 : -1;
        double y0 = pitchToY(ftBlockWindow.detectedFrequenciesBuffers[from - ftBlockWindow.firstBlock].entries[0].frequency);
        int span = std::abs(b - from);
        for (int k = from + step, j = 1; k != b; k += step, j++) drawBlock(uint32_t(k), y0 + (y - y0) * j / span, level);
    }
    d.lastDrawnBlock = b;
    uint32_t first, end;
    noteEditBlocks(noteBeforeEdit, &first, &end);
    double pitch = notePitch(first, end);
    if (pitch > 0) {
        n.pitch = float(pitch);
        n.midiNote = uint8_t(frequencyToSemitone(pitch));
    }
    if (waveMode()) rescaleOrigEntries(first, end, 1.0, true);
    d.accepted = n;
}

// Keeps the dragged point in view: left of the plot the view scrolls back, at the window's
// right edge it scrolls on, and the pointer stays on that edge.
static int autoScroll(int* x) {
    SongViewGeometry& g = songViewGeometry;
    int before = g.scrollX;
    if (*x < g.plotLeft) {
        setSongViewScroll(g.scrollX - DRAG_SCROLL_STEP, g.scrollY);
        *x = g.plotLeft;
    } else if (g.clientWidth > 0 && *x > g.clientWidth - 2) {
        setSongViewScroll(g.scrollX + DRAG_SCROLL_STEP, g.scrollY);
        *x = g.clientWidth - 2;
    }
    return g.scrollX != before ? 1 : 0;
}

int moveSongViewDrag(int* x, int y, int modifiers) {
    SongViewDrag& d = songViewDrag;
    int kind = songViewInput.dragKind;
    if (kind == DRAG_NONE) return 0;
    int scrolled = autoScroll(x);
    int dx = *x + songViewGeometry.scrollX - d.pressX, dy = y - d.pressY;
    double dt = dx / pixelsPerSecond();
    if (kind != DRAG_NOTE_BODY && kind != DRAG_DRAW_PITCH) {
        if (dx == 0 && !d.changed) return scrolled;
        beginChange();
    }
    switch (kind) {
    case DRAG_NOTE_BODY: moveBody(dx, dy, y, modifiers); break;
    case DRAG_START_EDGE: moveEdge(dt, true); break;
    case DRAG_END_EDGE:
        if (d.stretching) stretchEndEdge(dt);
        else moveEdge(dt, false);
        break;
    case DRAG_BARLINE: moveBarline(dt); break;
    case DRAG_DRAW_PITCH: drawPitch(*x, y); break;
    default: break;
    }
    if ((kind == DRAG_START_EDGE || kind == DRAG_END_EDGE) && waveMode()) extendTimeSelectionToNotes(true);
    repaint();
    return scrolled;
}

// ---- ending ----

static void resetSelectionOfNotes() {
    selection.selectedNoteCount = 0;
    selection.anchorNote = -1;
    selection.pointerNote = -1;
}

static void finishDrag() {
    durationBackup = DurationBackup{};
    notesBefore.clear();
    durationsBefore.clear();
    songViewInput.dragKind = DRAG_NONE;
    songViewDrag = SongViewDrag{};
    repaint();
}

void endSongViewDrag() {
    SongViewDrag& d = songViewDrag;
    int kind = songViewInput.dragKind;
    if (kind == DRAG_NONE) return;
    if (!d.changed) {
        finishDrag();
        return;
    }
    int i = d.note;
    int stale = 0;
    if (kind == DRAG_NOTE_BODY || kind == DRAG_DRAW_PITCH) {
        Note& n = noteList.notes[i];
        bool rebuild = waveMode() && (kind == DRAG_DRAW_PITCH || n.pitch != noteBeforeEdit.pitch);
        if (rebuild) {
            if (noteEditHooks.adjustFrequencies(n, 1, 0.0, -1.0)) stale |= UNDO_WAVE_CHANGED;
            else revertNoteEdit(i);
        }
        commitNoteEdit(n.waveStart, n.waveEnd);
        stale |= UNDO_FT_CHANGED;
    } else if (kind == DRAG_END_EDGE && waveMode() && !d.created) {
        if (noteEditHooks.adjustFrequencies(noteList.notes[i], 0, 0.0, -1.0)) {
            stale |= UNDO_WAVE_CHANGED;
        } else {
            // The note's times and durations, and the later notes a stretch moved, go back.
            revertNoteEdit(i);
            restoreStateBefore();
        }
    }
    if (d.created) {
        // A drawn note's level follows its length.
        Note& n = noteList.notes[i];
        n.volumeSum = uint32_t((blockAtTime(n.midiEnd) - blockAtTime(n.midiStart)) * levelNear(i + 1 < noteList.count ? i + 1 : i));
    }
    markUndoStale(stale);
    song.changed = true;
    if (songWindowHooks.updateFrameDisplay) songWindowHooks.updateFrameDisplay();
    finishDrag();
}

void cancelSongViewDrag() {
    SongViewDrag& d = songViewDrag;
    int kind = songViewInput.dragKind;
    if (kind == DRAG_NONE) return;
    if (kind == DRAG_NOTE_BODY || kind == DRAG_DRAW_PITCH) restoreBlocksFromBackup(-1.0, -1.0);
    if (kind == DRAG_BARLINE) barlineList.times[d.barline] = d.barlineTime;
    else if (d.changed) restoreStateBefore();
    // A drawn note is gone with the notes as they were; nothing of it stays selected.
    if (d.created) resetSelectionOfNotes();
    bool undoable = d.snapshotTaken && d.changed;
    finishDrag();
    if (undoable && canUndo()) {
        // The level the drag's snapshot wrote is the state before the press: undo goes back to
        // it and leaves the ring as it was before the drag.
        undoState.stateInRing = true;
        undo();
    }
}

void pointSongViewAt(int note, int barline, int edge) {
    selection.pointerNote = note;
    selection.pointerBarline = barline;
    pointedEdge = note >= 0 ? edge : EDGE_NONE;
}
