// The time ruler above the song view: its marks stand where the view's mapping puts their
// times, follow the wheel's scrolling and zooming, keep their labels apart at both ends of the
// zoom range, and show the barlines, aligned with the view's, when the song has them.
#include <QImage>
#include <QTest>
#include <QWheelEvent>

#include "app/songView.h"
#include "app/songViewPainter.h"
#include "app/songWindow.h"
#include "app/timeRuler.h"
#include "appTestSupport.h"
#include "notes/noteList.h"
#include "playback/songViewGeometry.h"

class TimeRulerTest : public QObject {
    Q_OBJECT
private:
    // Every mark at the view's x of its time, labelled with its time, its label clear of the
    // next mark; the labelled marks one step apart.
    static void checkMarks(const TimeRuler& ruler, const RulerLayout& layout) {
        double step = layout.step.seconds;
        for (size_t i = 0; i < layout.seconds.size(); i++) {
            const RulerMark& mark = layout.seconds[i];
            QCOMPARE(mark.x, ruler.viewOffset() + timeToX(mark.time));
            QCOMPARE(mark.text, QString::fromStdString(rulerTimeText(mark.time, step)));
            QVERIFY(mark.textRect.left() > mark.x);
            if (i == 0) continue;
            const RulerMark& before = layout.seconds[i - 1];
            QVERIFY(std::abs(mark.time - before.time - step) < 1e-9);
            QVERIFY2(before.textRect.right() + RULER_LABEL_GAP <= mark.x,
                     qPrintable(before.text + " runs into " + mark.text));
        }
    }
    static void wheel(SongView* view, int notches, Qt::KeyboardModifiers modifiers) {
        QPoint at(400, 100);
        QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &event);
    }
    // The ruler repaints after the view: wait until its last paint shows the present layout.
    static bool caughtUp(const TimeRuler& ruler) {
        RulerLayout now = ruler.layoutRuler();
        const RulerLayout& painted = ruler.painted();
        return !now.seconds.empty() && painted.seconds.size() == now.seconds.size() &&
               painted.step.seconds == now.step.seconds && painted.seconds.front().x == now.seconds.front().x;
    }

private slots:
    void init() {
        resetFrameTestState();
        resetSongViewGeometry();
        // Plain lines, so that a barline's pixel shows its own colour.
        generalSettings = GeneralSettings{};
        generalSettings.drawSmoothLines = false;
    }
    void cleanup() { resetFrameTestState(); }

    void theMarksFollowTheViewsMappingThroughScrollAndZoom() {
        makeSong(128 * 60, 3);   // a minute at 100 %: 128 pixels a second
        SongWindow window;
        QVERIFY(showExposed(window, 1000, 600));
        QApplication::processEvents();
        TimeRuler* ruler = window.timeRuler();
        SongView* view = window.songView();
        // Above the view, across its width.
        QCOMPARE(ruler->geometry().bottom() + 1, view->geometry().top());
        QCOMPARE(ruler->mapTo(&window, QPoint(ruler->viewOffset(), 0)).x(), view->viewport()->mapTo(&window, QPoint()).x());

        RulerLayout layout = ruler->layoutRuler();
        QVERIFY(layout.seconds.size() >= 4);
        QCOMPARE(layout.seconds.front().time, 0.0);
        QCOMPARE(layout.seconds.front().text, QString(layout.step.seconds < 1 ? "0:00.0" : "0:00"));
        checkMarks(*ruler, layout);
        QTRY_VERIFY(caughtUp(*ruler));

        // A wheel notch scrolls the view, and the ruler repaints with it: each time moves left.
        int before = ruler->painted().seconds[2].x;
        double time = ruler->painted().seconds[2].time;
        wheel(view, -1, Qt::NoModifier);
        QCOMPARE(songViewGeometry.scrollX, 3 * SCROLL_STEP);
        QTRY_VERIFY(caughtUp(*ruler));
        const RulerLayout& scrolled = ruler->painted();
        QVERIFY(scrolled.seconds.front().time > 0);
        checkMarks(*ruler, scrolled);
        auto moved = std::find_if(scrolled.seconds.begin(), scrolled.seconds.end(),
                                  [time](const RulerMark& m) { return m.time == time; });
        QVERIFY(moved != scrolled.seconds.end());
        QCOMPARE(moved->x, before - 3 * SCROLL_STEP);

        // Ctrl+wheel zooms in: the marks spread and the step gets no coarser.
        double step = scrolled.step.seconds, pps = pixelsPerSecond();
        wheel(view, 2, Qt::ControlModifier);
        QVERIFY(pixelsPerSecond() > pps);
        QTRY_VERIFY(caughtUp(*ruler));
        const RulerLayout& zoomed = ruler->painted();
        checkMarks(*ruler, zoomed);
        QVERIFY(zoomed.step.seconds <= step);
    }

    // A ten-minute song at the tightest and the widest zoom: labels in view, none overlapping.
    void labelsStayApartAtBothEndsOfTheZoom() {
        makeSong(128 * 600, 0);
        SongWindow window;
        QVERIFY(showExposed(window, 1280, 600));
        struct Case {
            double zoom;
            int scrolledTo;   // pixels
        } cases[] = {{ZOOM_MINIMUM, 0}, {ZOOM_MINIMUM, 1 << 30}, {ZOOM_MAXIMUM, 0}, {ZOOM_MAXIMUM, 1 << 30}};
        for (const Case& c : cases) {
            zoomState.zoomFactor = c.zoom;
            window.songView()->songChanged();
            setSongViewScroll(c.scrolledTo, 0);
            RulerLayout layout = window.timeRuler()->layoutRuler();
            QVERIFY(layout.seconds.size() >= 2);
            checkMarks(*window.timeRuler(), layout);
            // Scrolled to the end, the last mark is the last step before the song's end.
            if (c.scrolledTo > 0) QVERIFY(layout.seconds.back().time + layout.step.seconds >= songDuration() - 1e-9);
        }
    }

    // Barlines add a row with their marks, numbered, at the x of the view's barlines.
    void barlinesAreMarkedAndNumberedAboveTheViewsBarlines() {
        makeSong(128 * 8, 3);
        SongWindow window;
        QVERIFY(showExposed(window, 1000, 600));
        TimeRuler* ruler = window.timeRuler();
        int plainHeight = ruler->height();
        QVERIFY(ruler->layoutRuler().barlines.empty());

        for (float t : {1.0f, 3.0f, 5.0f}) appendBarline(t);
        window.refresh();
        QTRY_VERIFY(ruler->height() > plainHeight);
        SongView* songView = window.songView();
        QTRY_COMPARE(songView->picture().size(), songView->viewport()->size());
        RulerLayout layout = ruler->layoutRuler();
        QCOMPARE(int(layout.barlines.size()), 3);
        QImage view = songView->picture();
        QImage strip = ruler->grab().toImage();
        const QColor barline = songViewColours().barline;
        for (int i = 0; i < 3; i++) {
            const RulerMark& mark = layout.barlines[i];
            QCOMPARE(mark.index, i);
            QCOMPARE(mark.text, QString::number(i + 1));
            QCOMPARE(mark.x, ruler->viewOffset() + timeToX(barlineList.times[i]));
            // The same window x is a barline in the ruler's row and in the view below.
            QCOMPARE(QColor(strip.pixel(mark.x, strip.height() - 3)), barline);
            QCOMPARE(QColor(view.pixel(mark.x - ruler->viewOffset(), 100)), barline);
        }
    }
};

int runTimeRulerTests(int argc, char** argv) {
    TimeRulerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "timeRulerTest.moc"
