// Scripted drags: the pointer positions come from the view's geometry, so that a drag of
// 20 pixels in a view of 20 pixels a semitone is a semitone, whatever the pitch range.
#include "notes/scriptedDrag.h"

#include <algorithm>
#include <cstdlib>

#include "analysis/pitchScale.h"
#include "notes/noteList.h"
#include "notes/selection.h"
#include "notes/songViewDrag.h"
#include "notes/songViewInput.h"
#include "playback/songViewGeometry.h"
#include "store/song.h"

// The press point comes from the note's or barline's drawn position, so dx and dy are pure pixel
// offsets from where the grab lands.
int dragByPixels(int kind, int index, int dx, int dy, int modifiers) {
    // Refused outright while songViewInput already holds a drag of any kind.
    if (kind < DRAG_NOTE_BODY || kind > DRAG_DRAW_PITCH || songViewInput.dragKind != DRAG_NONE) return 0;
    int x, y;
    if (kind == DRAG_BARLINE) {
        if (index < 0 || index >= barlineList.count) return 0;
        x = timeToX(barlineList.times[index]);
        y = (plotTop() + plotBottom()) / 2;
        pointSongViewAt(-1, index, EDGE_NONE);
    } else {
        if (index < 0 || index >= noteList.count) return 0;
        const Note& n = noteList.notes[index];
        double start, end;
        noteDrawnSpan(n, &start, &end);
        int x0 = timeToX(start), x1 = timeToX(end);
        // Start edge at x0, end edge at x1, pitch drawing one pixel inside the start, body at the
        // middle: x0 = 100, x1 = 160 gives 130.
        x = kind == DRAG_START_EDGE ? x0 : kind == DRAG_END_EDGE ? x1 : kind == DRAG_DRAW_PITCH ? x0 + 1 : (x0 + x1) / 2;
        // Only the pitch drawing grabs at the note's own pitch; the other kinds grab at its
        // midiNote's exact semitone.
        y = pitchToY(kind == DRAG_DRAW_PITCH ? double(n.pitch) : pitchToFrequency(n.midiNote));
        pointSongViewAt(index, -1, kind == DRAG_START_EDGE ? EDGE_START : kind == DRAG_END_EDGE ? EDGE_END : EDGE_NONE);
    }
    double time = xToTime(x);
    // The press is handled as a click first, at a block-snapped time, or -1 when the point lies
    // before the song's start.
    songViewClick(time < 0 ? -1.0 : snapTimeToBlock(time), modifiers);
    // A view that starts another kind, or none, is cancelled so no half-made drag stays open.
    if (startSongViewDrag(x, y, modifiers) != kind) {
        cancelSongViewDrag();
        return 0;
    }
    // One step per 4 pixels of the longer axis, rounded up: dx = 10, dy = -3 gives 3 steps,
    // reaching x + 3, x + 6, x + 10.
    int steps = std::max(1, (std::max(std::abs(dx), std::abs(dy)) + 3) / 4);
    for (int k = 1; k <= steps; k++) {
        int px = x + dx * k / steps, py = y + dy * k / steps;
        moveSongViewDrag(&px, py, modifiers);
    }
    endSongViewDrag();
    return 1;
}

// The first layout only learns the pitch range and plot width at the present zoom; the second
// sizes the view from them.
void layOutWholeSongView(int pixelsPerSemitone) {
    SongViewGeometry& g = songViewGeometry;
    // Zoom 1 makes the pitch range whole before it is read.
    g.pitchZoom = 1.0;
    layoutSongView(LABEL_COLUMN_WIDTH, PLOT_MINIMUM_HEIGHT);   // takes the present zoom and pitch range
    int height = (g.highSemitone - g.lowSemitone) * pixelsPerSemitone + PLOT_TOP_MARGIN + PLOT_BOTTOM_MARGIN;
    layoutSongView(LABEL_COLUMN_WIDTH + plotWidth() + 64, height);
    setSongViewScroll(0, 0);
}
