// The song view's drawing window.
#include "app/songView.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include "app/mainFrame.h"
#include "app/songViewPainter.h"
#include "analysis/pitchScale.h"
#include "audio/audioActivity.h"
#include "notes/displayModes.h"
#include "notes/noteList.h"
#include "notes/selection.h"
#include "notes/songViewDrag.h"
#include "notes/songViewInput.h"
#include "notes/songViewKeys.h"
#include "platform/sync.h"
#include "playback/playback.h"
#include "playback/playbackState.h"
#include "playback/pointerInfo.h"
#include "playback/songViewGeometry.h"
#include "store/ftBlockStore.h"
#include "shell/commandDispatch.h"
#include "shell/commandTable.h"
#include "shell/mainFrame.h"
#include "shell/zoom.h"
#include "store/song.h"

SongView::SongView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName("Waveview");
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(SCROLL_STEP);
    verticalScrollBar()->setSingleStep(SCROLL_STEP);
    resetSongViewGeometry();
    dragScrollTimer = new QTimer(this);
    dragScrollTimer->setInterval(60);
    connect(dragScrollTimer, &QTimer::timeout, this, [this] {
        if (songViewInput.dragKind == DRAG_NONE) dragScrollTimer->stop();
        else dragTo(lastDragPoint, QGuiApplication::queryKeyboardModifiers());
    });
}

SongView::~SongView() {
    resetSongViewGeometry();
    resetPointerInfo();
}

void SongView::songChanged() {
    layoutSongView(viewport()->width(), viewport()->height());
    if (audioActivity.opening) scrollToSongEnd();
    updateScrollBars();
    refreshPointerInfo();
    viewport()->update();
}

void SongView::refreshAfterInput() {
    if (MainFrame* frame = mainFrame()) {
        frame->refreshSongWindow();
        frame->refreshFrame();
    } else {
        songChanged();
    }
}

void SongView::showSongStart() {
    // The pitch axis can only be fitted to a window of its real size: until the view is on
    // screen, the request waits.
    if (!isVisible() || viewport()->height() <= PLOT_BOTTOM_MARGIN) {
        startPending = true;
        return;
    }
    startPending = false;
    layoutSongView(viewport()->width(), viewport()->height());
    setSongViewScroll(0, songViewGeometry.scrollY);
    fitPitchAxis();
    updateScrollBars();
    refreshPointerInfo();
    viewport()->update();
}

int SongView::fitPitchAxis() {
    pitchFitted = true;
    return fitPitchToNotes();
}

// The wheel scrolls time; with Shift it scrolls the pitch axis; with Ctrl it zooms time about
// the pointer, with Ctrl+Shift the pitch axis. One notch (120 eighths of a degree) scrolls
// three steps or zooms by half as much again.
void SongView::wheelEvent(QWheelEvent* event) {
    QPoint delta = event->angleDelta();
    int eighths = delta.y() != 0 ? delta.y() : delta.x();
    if (eighths == 0) {
        event->ignore();
        return;
    }
    double notches = eighths / 120.0;
    Qt::KeyboardModifiers held = event->modifiers();
    bool control = held & Qt::ControlModifier, shift = held & Qt::ShiftModifier;
    QPoint at = event->position().toPoint();
    SongViewGeometry& g = songViewGeometry;
    // The user's own pitch view is kept from now on.
    if (shift) pitchFitted = false;
    if (control && shift) {
        setPitchZoom(g.pitchZoom * std::pow(1.5, notches), at.y());
    } else if (control) {
        double z = std::clamp(zoomState.zoomFactor * std::pow(1.5, notches), ZOOM_MINIMUM, ZOOM_MAXIMUM);
        setZoom(z, std::max(at.x(), g.plotLeft));
        updateFrameDisplay();
    } else {
        int step = int(std::lround(-notches * 3 * SCROLL_STEP));
        if (shift) setSongViewScroll(g.scrollX, g.scrollY + step);
        else setSongViewScroll(g.scrollX + step, g.scrollY);
    }
    updateScrollBars();
    refreshPointerInfo();
    viewport()->update();
    event->accept();
}

void SongView::updateScrollBars() {
    updatingScrollBars = true;
    horizontalScrollBar()->setRange(0, maxScrollX());
    horizontalScrollBar()->setPageStep(std::max(1, visiblePlotWidth()));
    horizontalScrollBar()->setValue(songViewGeometry.scrollX);
    verticalScrollBar()->setRange(0, maxScrollY());
    verticalScrollBar()->setPageStep(std::max(1, visiblePlotHeight()));
    verticalScrollBar()->setValue(songViewGeometry.scrollY);
    updatingScrollBars = false;
}

void SongView::scrollContentsBy(int, int) {
    if (updatingScrollBars) return;
    if (verticalScrollBar()->value() != songViewGeometry.scrollY) pitchFitted = false;
    setSongViewScroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    viewport()->update();
}

void SongView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    layoutSongView(viewport()->width(), viewport()->height());
    if (pitchFitted) fitPitchToNotes();
    updateScrollBars();
    if (startPending) showSongStart();
}

void SongView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    if (startPending) showSongStart();
}

// Detail mode draws the blocks the FT block window holds; when the visible stretch lies
// outside it, the window is moved there. Never while the worker fills it.
void SongView::loadVisibleBlocks() {
    if (displayModes.noteMode != NOTE_MODE_DETAIL || recordingOrOpeningActive() || song.blockCount == 0 ||
        song.notesOnly)
        return;
    uint32_t from = blockAtTime(std::max(0.0, xToTime(songViewGeometry.plotLeft)));
    uint32_t to = std::min(song.blockCount, blockAtTime(std::max(0.0, xToTime(viewport()->width()))) + 1);
    if (from >= ftBlockWindow.firstBlock && to <= ftBlockWindow.endBlock) return;
    if (from == failedWindowStart || ftBlockWindow.capacity == 0) return;
    if (!loadFTBlockWindow(from, to) && !(from >= ftBlockWindow.firstBlock && to <= ftBlockWindow.endBlock))
        failedWindowStart = from;
}

void SongView::paintEvent(QPaintEvent*) {
    QPainter screen(viewport());
    QSize size = viewport()->size();
    if (image.size() != size) image = QImage(size, QImage::Format_RGB32);
    // While the worker analyses, its chunk must not change the song under the painter; a
    // picture that cannot have the song now keeps the last one and tries again shortly.
    std::unique_lock<std::mutex> processing(CSWaveProcessingMutex, std::defer_lock);
    if (recordingOrOpeningActive() && !processing.try_lock()) {
        screen.drawImage(0, 0, image);
        QTimer::singleShot(30, viewport(), [this] { viewport()->update(); });
        return;
    }
    loadVisibleBlocks();
    if (!paintSongView(image)) {
        screen.fillRect(viewport()->rect(), Qt::white);
        screen.setPen(Qt::black);
        screen.drawText(8, 20, DISPLAY_PROBLEM_TEXT);
        return;
    }
    if (processing.owns_lock()) processing.unlock();
    screen.drawImage(0, 0, image);
    if (horizontalScrollBar()->maximum() != maxScrollX() || verticalScrollBar()->maximum() != maxScrollY())
        updateScrollBars();
    // Playback paused for a change of mode starts again once the new picture is on screen;
    // after this paint, so that a message it may show never opens inside one.
    if (playbackState.resumePosition != -1) QTimer::singleShot(0, this, [] { resumePlayback(); });
}

static void runFrameCommand(int id) {
    if (MainFrame* frame = mainFrame()) frame->runCommand(id);
    else dispatchCommand(id);
}

static int modifierBits(Qt::KeyboardModifiers held) {
    return (held & Qt::ControlModifier ? KEY_MODIFIER_CTRL : 0) | (held & Qt::ShiftModifier ? KEY_MODIFIER_SHIFT : 0) |
           (held & Qt::AltModifier ? KEY_MODIFIER_ALT : 0);
}

void SongView::updatePointerShape(Qt::KeyboardModifiers held) {
    static const Qt::CursorShape shapes[] = {Qt::ArrowCursor, Qt::SizeAllCursor, Qt::SizeVerCursor,
                                             Qt::SizeHorCursor, Qt::CrossCursor, Qt::DragCopyCursor};
    int shape = songViewPointerShape(modifierBits(held));
    viewport()->setCursor(shapes[std::clamp(shape, 0, int(std::size(shapes)) - 1)]);
}

// A drag shows its result at once: the picture, the info strip's times and, when the drag
// reached an edge of the view, the scroll bars. Past an edge the timer keeps it scrolling.
void SongView::dragTo(QPoint at, Qt::KeyboardModifiers held) {
    lastDragPoint = at;
    int x = at.x();
    bool scrolled = moveSongViewDrag(&x, at.y(), modifierBits(held));
    if (scrolled) updateScrollBars();
    bool pastEdge = at.x() < songViewGeometry.plotLeft || at.x() > viewport()->width() - 2;
    if (pastEdge && !dragScrollTimer->isActive()) dragScrollTimer->start();
    if (!pastEdge) dragScrollTimer->stop();
    updatePointerInfo(x, at.y());
    updatePointerShape(held);
    viewport()->update();
}

void SongView::mouseMoveEvent(QMouseEvent* event) {
    QPoint at = event->position().toPoint();
    if (songViewInput.dragKind != DRAG_NONE) {
        dragTo(at, event->modifiers());
        event->accept();
        return;
    }
    trackSongViewPointer(at.x(), at.y());
    updatePointerInfo(at.x(), at.y());
    updatePointerShape(event->modifiers());
    viewport()->update(QRect(0, viewport()->height() - PLOT_BOTTOM_MARGIN, viewport()->width(), PLOT_BOTTOM_MARGIN));
    QAbstractScrollArea::mouseMoveEvent(event);
}

// The virtual key of a Qt key: letters and digits are their upper-case characters.
static int virtualKeyOf(int key) {
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VKEY_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VKEY_BACKSPACE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VKEY_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VKEY_ENTER;
    case Qt::Key_Escape: return VKEY_ESCAPE;
    case Qt::Key_Space: return VKEY_SPACE;
    case Qt::Key_PageUp: return VKEY_PAGE_UP;
    case Qt::Key_PageDown: return VKEY_PAGE_DOWN;
    case Qt::Key_End: return VKEY_END;
    case Qt::Key_Home: return VKEY_HOME;
    case Qt::Key_Left: return VKEY_LEFT;
    case Qt::Key_Up: return VKEY_UP;
    case Qt::Key_Right: return VKEY_RIGHT;
    case Qt::Key_Down: return VKEY_DOWN;
    case Qt::Key_Insert: return VKEY_INSERT;
    case Qt::Key_Delete: return VKEY_DELETE;
    default: return 0;
    }
}

int songViewCodeOfKey(const QKeyEvent* event) {
    Qt::KeyboardModifiers held = event->modifiers();
    int modifiers = (held & Qt::ControlModifier ? KEY_MODIFIER_CTRL : 0) |
                    (held & Qt::ShiftModifier || event->key() == Qt::Key_Backtab ? KEY_MODIFIER_SHIFT : 0) |
                    (held & Qt::AltModifier ? KEY_MODIFIER_ALT : 0);
    return songViewKeyCode(virtualKeyOf(event->key()), modifiers);
}

bool SongView::event(QEvent* event) {
    // Tab and Shift+Tab select notes here instead of moving the focus.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// A left press selects notes and barlines, or places an armed paste (notes/songViewInput.h);
// playback stops first, and a note clicked alone is played. Then the press starts the drag
// that the pointer's place calls for (notes/songViewDrag.h); with Ctrl off the notes it draws
// a new note.
void SongView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || recordingOrOpeningActive() || songViewInput.dragKind != DRAG_NONE) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus();
    stopPlayback();
    QPoint at = event->position().toPoint();
    trackSongViewPointer(at.x(), at.y());
    updatePointerInfo(at.x(), at.y());
    bool pasting = songViewInput.pasteArmed != 0;
    double time = xToTime(at.x());
    time = time < 0 ? -1.0 : snapTimeToBlock(time);
    int modifiers = modifierBits(event->modifiers());
    songViewClick(time, modifiers);
    if (!pasting && modifiers == 0 && selection.pointerNote >= 0) previewNote(selection.pointerNote);
    if (!pasting) {
        startSongViewDrag(at.x(), at.y(), modifiers);
        lastDragPoint = at;
    }
    updatePointerShape(event->modifiers());
    refreshAfterInput();
    event->accept();
}

void SongView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || songViewInput.dragKind == DRAG_NONE) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    dragScrollTimer->stop();
    endSongViewDrag();
    QPoint at = event->position().toPoint();
    trackSongViewPointer(at.x(), at.y());
    updatePointerShape(event->modifiers());
    refreshAfterInput();
    event->accept();
}

// The right button offers the Notes menu for the note under the pointer (selected alone
// unless it is selected already) or for the selection.
void SongView::contextMenuEvent(QContextMenuEvent* event) {
    MainFrame* frame = mainFrame();
    QMenu* notes = frame ? frame->popupMenu(POPUP_NOTES) : nullptr;
    if (!notes || songViewInput.dragKind != DRAG_NONE) return;
    trackSongViewPointer(event->pos().x(), event->pos().y());
    if (selection.pointerNote >= 0 && !isNoteSelected(selection.pointerNote)) {
        double time = xToTime(event->pos().x());
        songViewClick(time < 0 ? -1.0 : snapTimeToBlock(time), 0);
        refreshAfterInput();
    }
    notes->exec(event->globalPos());
    event->accept();
}

void SongView::keyPressEvent(QKeyEvent* event) {
    // P is the frame's Play command, so that the toolbar follows.
    bool plain = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    if (event->key() == Qt::Key_P && plain) {
        runFrameCommand(CMD_PLAY_STOP);
        event->accept();
        return;
    }
    // Alt and Ctrl change what a press would do: the pointer says so at once.
    if (event->key() == Qt::Key_Alt || event->key() == Qt::Key_Control || event->key() == Qt::Key_Shift) {
        updatePointerShape(event->modifiers());
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    int code = songViewCodeOfKey(event);
    if (code == 0 || code == CODE_SPACE) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    bool dragging = songViewInput.dragKind != DRAG_NONE;
    handleSongViewCode(code);
    if (dragging && songViewInput.dragKind == DRAG_NONE) dragScrollTimer->stop();   // Escape cancelled it
    updatePointerShape(event->modifiers());
    refreshAfterInput();
    event->accept();
}
