// The song view's coordinate system: time and pitch to screen and back, labels, zoom and
// scrolling.
#include "playback/songViewGeometry.h"

#include <algorithm>
#include <cmath>

#include "analysis/pitchScale.h"
#include "analysis/recognitionOptions.h"
#include "notes/noteList.h"
#include "playback/playbackState.h"
#include "shell/settings.h"
#include "shell/zoom.h"
#include "store/song.h"

// The one shared geometry: the layout, conversion, zoom and scroll functions below all read or
// update this instance, so drawing, pointer info and scrolling agree on the same numbers.
SongViewGeometry songViewGeometry;
std::mutex songViewDrawingMutex;

// Indexed by semitone within the octave, C = 0: a sharp shares its letter's staff step (C and C#
// both give 0) and a flat the step of the letter above (D#, index 3, is step 2 with accidental -1,
// so Eb).
static const int DIATONIC_STEPS[12] = {0, 0, 1, 2, 2, 3, 3, 4, 4, 5, 6, 6};
static const int DIATONIC_ACCIDENTALS[12] = {0, 1, 0, -1, 0, 0, 1, 0, 1, 0, -1, 0};
static const char* const DIATONIC_LETTERS = "CCDEEFFGGABB";
static const char* const CHROMATIC_NAMES[12] = {"C", "C#/Db", "D", "D#/Eb", "E", "F",
                                                "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "B"};
// 2500 Hz x 16 gives 40000 entries, one per sixteenth of a hertz below the limit.
static const int Y_CACHE_SIZE = int(Y_CACHE_FREQUENCY_LIMIT) * Y_CACHE_STEPS_PER_HZ;

void resetSongViewGeometry() {
    songViewGeometry = SongViewGeometry{};
    // Taking the present zoom here means the next layout sees no zoom change and does not
    // re-anchor the scroll position.
    songViewGeometry.layoutZoom = zoomState.zoomFactor;
    songViewGeometry.yCache.assign(Y_CACHE_SIZE, -1);
}

// The double modulo keeps negative semitones in 0..11, so -1 maps to index 11, B.
int diatonicStep(int semitone) { return DIATONIC_STEPS[((semitone % 12) + 12) % 12]; }
int diatonicAccidental(int semitone) { return DIATONIC_ACCIDENTALS[((semitone % 12) + 12) % 12]; }

// P(k): the staff position, seven steps to the octave.
static int staffPosition(int semitone) {
    // Floors the division for negative semitones: -1 gives octave -1 (position -1, the B below),
    // and -13 gives octave -2.
    int octave = semitone >= 0 ? semitone / 12 : -((11 - semitone) / 12);
    return 7 * octave + diatonicStep(semitone);
}

void layoutSongView(int clientWidth, int clientHeight) {
    SongViewGeometry& g = songViewGeometry;
    // Rebuilds the cache when no reset has sized it yet.
    if (g.yCache.size() != size_t(Y_CACHE_SIZE)) g.yCache.assign(Y_CACHE_SIZE, -1);
    g.clientWidth = std::max(0, clientWidth);
    g.clientHeight = std::max(0, clientHeight);
    g.plotLeft = LABEL_COLUMN_WIDTH;
    // A missing or non-positive view scale falls back to the default of 32 pixels per second.
    g.timeScale = songViewPitchLimits.viewScale > 0 ? songViewPitchLimits.viewScale : SONG_VIEW_TIME_SCALE;
    g.scaleMode = globalSettings.scaleMode;

    // The window's height less the margins. The vertical scroll position moves the plot, not
    // its height, so scrolling never changes the layout (and never clears the cache).
    int height = g.clientHeight - PLOT_BOTTOM_MARGIN - PLOT_TOP_MARGIN;
    height = std::clamp(height, PLOT_MINIMUM_HEIGHT, PLOT_MAXIMUM_HEIGHT);
    // The pitch zoom stretches the plot; the vertical scroll bar then reaches the rest.
    g.pitchZoom = std::clamp(g.pitchZoom, 1.0, PITCH_ZOOM_MAXIMUM);
    // For example, a window plot of 500 pixels at pitch zoom 2 becomes 1000, never more than
    // PLOT_MAXIMUM_HEIGHT.
    height = int(std::min<double>(height * g.pitchZoom, PLOT_MAXIMUM_HEIGHT));
    int low = frequencyToSemitone(songViewPitchLimits.lowestFrequency);
    int high = frequencyToSemitone(songViewPitchLimits.highestFrequency);
    // A damaged pair of limits must still leave a range to divide by.
    if (high <= low) high = low + 12;
    // Cached heights are measured from the bottom over H and kLow..kHigh, so any change to those
    // makes every entry stale; a scroll changes none of them.
    if (height != g.plotHeight || low != g.lowSemitone || high != g.highSemitone)
        std::fill(g.yCache.begin(), g.yCache.end(), -1);
    g.plotHeight = height;
    g.lowSemitone = low;
    g.highSemitone = high;
    g.lowFrequency = pitchToFrequency(low);
    g.highFrequency = pitchToFrequency(high);

    // Only a zoom factor set elsewhere since the last layout gets here; setZoom itself keeps
    // layoutZoom in step.
    if (zoomState.zoomFactor != g.layoutZoom) {
        int anchor = g.plotLeft + visiblePlotWidth() / 2;
        if (playbackRunning()) {
            // The cursor is divided by 100 to give the seconds timeToX takes.
            int cursorX = timeToX(playbackState.cursor / 100.0);
            if (cursorX >= g.plotLeft && cursorX < g.clientWidth) anchor = cursorX;
        }
        setZoom(zoomState.zoomFactor, anchor);
    }
    // A smaller window or a new zoom lowers the largest scroll positions, so both are clamped
    // again.
    setSongViewScroll(g.scrollX, g.scrollY);
}

int plotTop() { return PLOT_TOP_MARGIN - songViewGeometry.scrollY; }
int plotBottom() { return plotTop() + songViewGeometry.plotHeight; }
int visiblePlotWidth() { return std::max(0, songViewGeometry.clientWidth - songViewGeometry.plotLeft); }
int visiblePlotHeight() { return std::max(0, songViewGeometry.clientHeight - PLOT_BOTTOM_MARGIN); }
double pixelsPerSecond() { return songViewGeometry.timeScale * songViewGeometry.layoutZoom; }
int plotWidth() { return int(pixelsPerSecond() * songDuration()); }
int maxScrollX() { return std::max(0, plotWidth() - visiblePlotWidth()); }
int maxScrollY() {
    // The whole plot with both margins, less what the window shows.
    return std::max(0, songViewGeometry.plotHeight + PLOT_TOP_MARGIN + PLOT_BOTTOM_MARGIN - songViewGeometry.clientHeight);
}

void setSongViewScroll(int x, int y) {
    songViewGeometry.scrollX = std::clamp(x, 0, maxScrollX());
    songViewGeometry.scrollY = std::clamp(y, 0, maxScrollY());
}

int timeToX(double t) {
    // Truncates before subtracting the scroll: with L 64, 32 pixels per second, t 1.5 and scroll
    // 0, x is 112.
    return int(songViewGeometry.plotLeft + t * pixelsPerSecond()) - songViewGeometry.scrollX;
}

double xToTime(int x) {
    double pps = pixelsPerSecond();
    if (pps <= 0) return 0;
    // Not rounded, so timeToX(xToTime(x)) can differ from x by a pixel.
    return (x + songViewGeometry.scrollX - songViewGeometry.plotLeft) / pps;
}

int chromaticY(double frequency) {
    const SongViewGeometry& g = songViewGeometry;
    // Zero, negative or NaN frequencies land on the plot bottom.
    if (!(frequency > 0)) frequency = g.lowFrequency;
    double span = std::log(g.highFrequency) - std::log(g.lowFrequency);
    // Linear in the logarithm: fLow maps to the bottom, fHigh to H above it, and the frequency
    // whose logarithm lies halfway to H/2 above the bottom.
    return plotBottom() - int((std::log(frequency) - std::log(g.lowFrequency)) * g.plotHeight / span);
}

// Height above the plot bottom of a staff position Q (possibly between lines).
static int diatonicHeight(double q) {
    const SongViewGeometry& g = songViewGeometry;
    int lowP = staffPosition(g.lowSemitone);
    int span = staffPosition(g.highSemitone) - lowP;
    // Linear in staff position, so every staff step gets the same height whatever its semitone
    // width.
    return int((q - lowP) * g.plotHeight / span);
}

// A sharp sits half a step above its letter and a flat half below: C# (1) is at 0.5, Eb (3) at
// 1.5.
static double staffPlace(int semitone) { return staffPosition(semitone) + 0.5 * diatonicAccidental(semitone); }

int diatonicY(double frequency) {
    SongViewGeometry& g = songViewGeometry;
    if (!(frequency > 0)) frequency = g.lowFrequency;
    int key = -1;
    if (frequency < Y_CACHE_FREQUENCY_LIMIT && g.yCache.size() == size_t(Y_CACHE_SIZE)) {
        // All frequencies within the same sixteenth of a hertz share one entry and so one height.
        key = int(frequency * Y_CACHE_STEPS_PER_HZ);
        // The cache holds heights, not screen y, so vertical scrolling never invalidates it.
        if (g.yCache[key] != -1) return plotBottom() - g.yCache[key];
    }
    double pitch = frequencyToPitch(frequency);
    int k = frequencyToSemitone(frequency);
    double deviation = pitch - k;
    int neighbour = deviation > 0 ? k + 1 : k - 1;
    // Moves from k's staff place toward its neighbour's by the deviation: semitone 60 at place 35
    // with deviation +0.25 toward 61 at 35.5 gives q = 35.125.
    double q = staffPlace(k) + std::fabs(deviation) * (staffPlace(neighbour) - staffPlace(k));
    int height = diatonicHeight(q);
    // The cache holds heights above the bottom; a height below it (a frequency under the range)
    // would collide with the "unknown" mark, so only those at or above it are kept.
    if (key >= 0 && height >= 0) g.yCache[key] = height;
    return plotBottom() - height;
}

int pitchToY(double frequency) {
    int mode = songViewGeometry.scaleMode;
    bool chromatic = mode & SCALE_MODE_CHROMATIC, diatonic = mode & SCALE_MODE_DIATONIC;
    // Integer mean of the two layouts, truncated.
    if (chromatic && diatonic) return (chromaticY(frequency) + diatonicY(frequency)) / 2;
    if (chromatic) return chromaticY(frequency);
    if (diatonic) return diatonicY(frequency);
    return 0;
}

int semitoneLineY(int semitone) {
    int mode = songViewGeometry.scaleMode;
    bool chromatic = mode & SCALE_MODE_CHROMATIC, diatonic = mode & SCALE_MODE_DIATONIC;
    int yc = chromaticY(pitchToFrequency(semitone));
    // Uses staffPosition rather than staffPlace, so no half-step shift is added for accidentals.
    int yd = plotBottom() - diatonicHeight(staffPosition(semitone));
    if (chromatic && diatonic) return (yc + yd) / 2;
    if (chromatic) return yc;
    if (diatonic) return yd;
    return 0;
}

double yToPitch(int y) {
    const SongViewGeometry& g = songViewGeometry;
    int mode = g.scaleMode;
    if (!(mode & (SCALE_MODE_CHROMATIC | SCALE_MODE_DIATONIC))) return 0;
    // Chromatic alone has a closed-form inverse of chromaticY; every other mode is searched.
    if (mode == SCALE_MODE_CHROMATIC || !(mode & SCALE_MODE_DIATONIC)) {
        double pixelsPerLogUnit = g.plotHeight / (std::log(g.highFrequency) - std::log(g.lowFrequency));
        return std::exp(std::log(g.lowFrequency) + (plotBottom() - y) / pixelsPerLogUnit);
    }
    // y falls as the frequency rises; halve the interval until its ends meet on screen.
    double low = g.lowFrequency, high = g.highFrequency;
    // Bisection on the geometric mean, bounded at 64 rounds; it stops once the ends lie less than
    // two pixels apart.
    for (int i = 0; i < 64; i++) {
        int yLow = pitchToY(low), yHigh = pitchToY(high);
        if (yLow - yHigh < 2) break;
        double middle = std::sqrt(low * high);
        // y grows as frequency falls, so a middle drawn below y means the answer lies above the
        // middle.
        if (pitchToY(middle) > y) low = middle;
        else high = middle;
    }
    return std::sqrt(low * high);
}

double chromaticPixelsPerSemitone() {
    const SongViewGeometry& g = songViewGeometry;
    // H divided by the number of semitones in the range: 74 semitones over 380 pixels gives about
    // 5.1.
    return g.plotHeight / (12.0 * std::log2(g.highFrequency / g.lowFrequency));
}

double diatonicPixelsPerStep() {
    const SongViewGeometry& g = songViewGeometry;
    return double(g.plotHeight) / (staffPosition(g.highSemitone) - staffPosition(g.lowSemitone));
}

std::string pitchName(int semitone, bool withOctave, int spelling) {
    // Negative semitones get an empty label.
    if (semitone < 0) return "";
    int within = semitone % 12;
    std::string name;
    if (spelling == PITCH_NAMES_DIATONIC) {
        name = DIATONIC_LETTERS[within];
        if (DIATONIC_ACCIDENTALS[within] > 0) name += '#';
        if (DIATONIC_ACCIDENTALS[within] < 0) name += 'b';
    } else {
        name = CHROMATIC_NAMES[within];
    }
    // 60 / 12 - 1 gives octave 4, so C4.
    if (withOctave) name += std::to_string(semitone / 12 - 1);
    return name;
}

int pitchLabelTop(int lineY, int visibleHeight) {
    // A line at y 3 would put the box at -5; it is held at 0 so the label stays whole.
    return std::clamp(lineY - PITCH_LABEL_HEIGHT / 2, 0, std::max(0, visibleHeight - PITCH_LABEL_HEIGHT));
}

void setZoom(double z, int anchorX) {
    SongViewGeometry& g = songViewGeometry;
    if (!(z > 0)) return;
    double oldPps = pixelsPerSecond();
    // Read before the factor changes, since pixelsPerSecond uses layoutZoom.
    double anchorTime = oldPps > 0 ? (anchorX - g.plotLeft + g.scrollX) / oldPps : 0;
    zoomState.zoomFactor = z;
    g.layoutZoom = z;
    // Keeps the anchor's time at anchorX: anchor 200, L 64, scroll 0 and 32 pixels per second give
    // 4.25 s; at 64 pixels per second the scroll becomes 64 + 272 - 200 = 136.
    int scroll = int(g.plotLeft + anchorTime * pixelsPerSecond()) - anchorX;
    // maxScrollX already reflects the new factor here.
    g.scrollX = std::clamp(scroll, 0, maxScrollX());
}

int fitZoomToWindow() {
    double duration = songDuration();
    if (song.blockCount == 0 || !(duration > 0) || visiblePlotWidth() <= 0) return 0;
    // A 20 s song in 640 visible pixels at 32 pixels per second gives z = 1.
    double z = visiblePlotWidth() / (duration * songViewGeometry.timeScale);
    z = std::clamp(z, ZOOM_MINIMUM, ZOOM_MAXIMUM);
    // Reports no change when both the shared factor and the layout already hold it.
    if (z == zoomState.zoomFactor && z == songViewGeometry.layoutZoom) return 0;
    setZoom(z, songViewGeometry.plotLeft);
    return 1;
}

int autoScrollSongView(double cursorTime, double endTime) {
    SongViewGeometry& g = songViewGeometry;
    int x = timeToX(cursorTime);
    int left = g.plotLeft + AUTO_SCROLL_MARGIN;
    int right = g.plotLeft + visiblePlotWidth() * 7 / 8;
    if (x >= left && x <= right) return 0;
    double pps = pixelsPerSecond();
    // Puts x at L + AUTO_SCROLL_MARGIN, since x = L + t pps - scroll.
    int scroll = int(cursorTime * pps) - AUTO_SCROLL_MARGIN;
    scroll = std::min(scroll, int(endTime * pps) - visiblePlotWidth() * 7 / 8);
    scroll = std::min(scroll, maxScrollX());
    // Applied last, so a short song whose limits go negative scrolls to 0.
    scroll = std::max(scroll, 0);
    if (scroll == g.scrollX) return 0;
    g.scrollX = scroll;
    return 1;
}

// The plot height the window gives at pitch zoom 1.
static int unzoomedPlotHeight() {
    // The same height layoutSongView computes before the pitch zoom is applied.
    int height = songViewGeometry.clientHeight - PLOT_BOTTOM_MARGIN - PLOT_TOP_MARGIN;
    return std::clamp(height, PLOT_MINIMUM_HEIGHT, PLOT_MAXIMUM_HEIGHT);
}

int setPitchZoom(double zoom, int anchorY) {
    SongViewGeometry& g = songViewGeometry;
    if (!(zoom > 0)) return 0;
    zoom = std::clamp(zoom, 1.0, PITCH_ZOOM_MAXIMUM);
    if (zoom == g.pitchZoom) return 0;
    // The anchor's place as a share of the plot height from its top stays under the anchor.
    double share = g.plotHeight > 0 ? double(anchorY - plotTop()) / g.plotHeight : 0;
    g.pitchZoom = zoom;
    layoutSongView(g.clientWidth, g.clientHeight);
    // Solves PLOT_TOP_MARGIN - scrollY + share H = anchorY for scrollY with the new H.
    setSongViewScroll(g.scrollX, int(PLOT_TOP_MARGIN + share * g.plotHeight) - anchorY);
    return 1;
}

int showPitchRange(int lowSemitone, int highSemitone) {
    SongViewGeometry& g = songViewGeometry;
    int low = std::max(lowSemitone, g.lowSemitone);
    int high = std::min(highSemitone, g.highSemitone);
    if (high <= low) return 0;
    // At least 1, so the zoom below never comes out as 0.
    int visible = std::max(1, g.clientHeight - PLOT_BOTTOM_MARGIN - PLOT_TOP_MARGIN);
    // The share of the whole range the wanted one takes, in the layout's own measure: staff
    // steps in the Diatonic layout, semitones otherwise.
    double share = double(high - low) / (g.highSemitone - g.lowSemitone);
    if (g.scaleMode == SCALE_MODE_DIATONIC)
        share = double(staffPosition(high) - staffPosition(low)) /
                (staffPosition(g.highSemitone) - staffPosition(g.lowSemitone));
    // A range taking a quarter of the whole, with visible and unzoomed heights equal, gives zoom 4
    // before clamping.
    double zoom = visible / (share * unzoomedPlotHeight());
    int oldScroll = g.scrollY;
    double oldZoom = g.pitchZoom;
    g.pitchZoom = std::clamp(zoom, 1.0, PITCH_ZOOM_MAXIMUM);
    layoutSongView(g.clientWidth, g.clientHeight);
    // semitoneLineY depends on scrollY through plotTop, so the scroll is zeroed first; the line's
    // y is then its distance from the plot's unscrolled top.
    setSongViewScroll(g.scrollX, 0);
    setSongViewScroll(g.scrollX, semitoneLineY(high) - PLOT_TOP_MARGIN);
    return g.scrollY != oldScroll || g.pitchZoom != oldZoom;
}

int fitPitchToNotes() {
    // 0 marks "no note yet"; notes with no positive pitch are skipped.
    float lowest = 0, highest = 0;
    for (int i = 0; i < noteList.count; i++) {
        float pitch = noteList.notes[i].pitch;
        if (!(pitch > 0)) continue;
        if (lowest == 0 || pitch < lowest) lowest = pitch;
        highest = std::max(highest, pitch);
    }
    SongViewGeometry& g = songViewGeometry;
    if (lowest == 0) return showPitchRange(g.lowSemitone, g.highSemitone);
    int low = frequencyToSemitone(lowest) - FIT_PITCH_MARGIN;
    int high = frequencyToSemitone(highest) + FIT_PITCH_MARGIN;
    // Too narrow a range is widened about its middle, then kept within the layout's range.
    int missing = FIT_PITCH_MINIMUM_SPAN - (high - low);
    if (missing > 0) {
        low -= missing / 2;
        high += missing - missing / 2;
    }
    // Shifts the range up whole rather than cutting it, keeping its span.
    if (low < g.lowSemitone) {
        high += g.lowSemitone - low;
        low = g.lowSemitone;
    }
    if (high > g.highSemitone) {
        low -= high - g.highSemitone;
        high = g.highSemitone;
    }
    // Shifting down at the top can pass below kLow when the layout's range is narrower than the
    // span, hence the second limit.
    return showPitchRange(std::max(low, g.lowSemitone), high);
}

int scrollToSongEnd() {
    int target = maxScrollX();
    if (songViewGeometry.scrollX == target) return 0;
    songViewGeometry.scrollX = target;
    return 1;
}

int scrollToShowTimes(double start, double end) {
    SongViewGeometry& g = songViewGeometry;
    if (visiblePlotWidth() <= 0) return 0;
    int left = g.plotLeft, right = g.plotLeft + visiblePlotWidth();
    // Nothing moves while both ends are visible; otherwise the start is placed at the margin even
    // when the end still does not fit.
    if (timeToX(start) >= left && timeToX(end) <= right) return 0;
    int scroll = std::clamp(int(start * pixelsPerSecond()) - AUTO_SCROLL_MARGIN, 0, maxScrollX());
    if (scroll == g.scrollX) return 0;
    g.scrollX = scroll;
    return 1;
}

double noteBarHeight() {
    const SongViewGeometry& geo = songViewGeometry;
    // Diatonic uses half a staff step because an accidental sits half a step from its letter; one
    // pixel is left as a gap, so 5.1 pixels per semitone gives a bar about 4.1 high.
    double spacing = (geo.scaleMode & SCALE_MODE_DIATONIC) ? diatonicPixelsPerStep() / 2 : chromaticPixelsPerSemitone();
    return std::clamp(spacing - 1, 4.0, 14.0);
}
