#pragma once
// The song view's drawing window (class Waveview): the piano roll with both scroll bars. It
// lays itself out and paints through the engine's geometry into an off-screen image, keeps
// the scroll bars on the geometry's scroll positions, tells the pointer info where the pointer
// is and follows a song that grows while it is being opened.

#include <QAbstractScrollArea>
#include <QImage>

class QKeyEvent;
class QTimer;

// The song view's code of a key press (notes/songViewKeys.h); 0 for a key it does not take.
int songViewCodeOfKey(const QKeyEvent* event);

class SongView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit SongView(QWidget* parent = nullptr);
    ~SongView() override;
    // The song or the view changed: new layout and scroll ranges, repaint. While a file is
    // being opened the view scrolls so that the newest notes are visible.
    void songChanged();
    // After an opening or a new song: the song's start, the pitch axis fitted to its notes.
    void showSongStart();
    // Fits the pitch axis to the song's notes and keeps it fitted through changes of the
    // window's size until the user scrolls or zooms the pitch. 1 when the view changed.
    int fitPitchAxis();
    // The last picture painted (tests look at it).
    const QImage& picture() const { return image; }

protected:
    // A click or a key may have changed the song under every window of the frame: they are all
    // refreshed (this view alone when it has no frame).
    void refreshAfterInput();
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    void updateScrollBars();
    void loadVisibleBlocks();
    // The pointer moved to at (or the auto-scroll timer fired) while a drag runs.
    void dragTo(QPoint at, Qt::KeyboardModifiers held);
    // The pointer's shape for what lies under it and the keys held.
    void updatePointerShape(Qt::KeyboardModifiers held);

    QImage image;
    bool updatingScrollBars = false;
    bool startPending = false;                 // showSongStart waits for the view to be on screen
    bool pitchFitted = false;                  // the pitch axis follows the window's size (fitPitchAxis)
    uint32_t failedWindowStart = UINT32_MAX;   // a block window that could not be loaded is not retried
    QTimer* dragScrollTimer = nullptr;         // keeps a drag scrolling while the pointer is held past an edge
    QPoint lastDragPoint;                      // where the pointer was at the last drag move
};
