// The time ruler above the song view.
#include "app/timeRuler.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include "app/songView.h"
#include "app/songViewPainter.h"
#include "notes/noteList.h"
#include "notes/selection.h"
#include "playback/songViewGeometry.h"
#include "store/song.h"

static const int LABEL_INSET = 3;         // pixels between a mark and its label
static const int MINOR_TICK_SPACING = 5;  // minor ticks are drawn when at least this far apart
static const int MINOR_TICK_HEIGHT = 4;
static const int BAR_NUMBER_GAP = 6;      // pixels at least between two bar numbers

static QFont rulerFont() {
    QFont f("Arial");
    f.setPixelSize(11);
    return f;
}

static int secondsRowHeight() { return QFontMetrics(rulerFont()).height() + 8; }
static int barlineRowHeight() { return QFontMetrics(rulerFont()).height() + 4; }

TimeRuler::TimeRuler(SongView* view, QWidget* parent) : QWidget(parent), view(view) {
    setObjectName("timeRuler");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(rulerFont());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    fitHeight();
    // Whatever moves or zooms the view repaints it; the ruler follows each of its paints.
    view->viewport()->installEventFilter(this);
}

int TimeRuler::viewOffset() const {
    return view->viewport()->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
}

// A row for the bar numbers only while the song has barlines.
void TimeRuler::fitHeight() {
    int height = secondsRowHeight() + (barlineList.count > 0 ? barlineRowHeight() : 0);
    if (this->height() != height || minimumHeight() != height) setFixedHeight(height);
}

bool TimeRuler::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view->viewport() && (event->type() == QEvent::Paint || event->type() == QEvent::Resize)) {
        fitHeight();
        update();
    }
    return QWidget::eventFilter(watched, event);
}

RulerLayout TimeRuler::layoutRuler() const {
    RulerLayout layout;
    QFontMetrics metrics(rulerFont());
    int offset = viewOffset();
    int left = songViewGeometry.plotLeft, right = view->viewport()->width();
    double duration = songDuration();
    double pps = pixelsPerSecond();
    if (pps <= 0 || right <= left) return layout;
    layout.step = chooseRulerStep(pps, duration, [&](const std::string& text) {
        return metrics.horizontalAdvance(QString::fromStdString(text));
    });

    // The labelled marks from the first in view to the song's end or the view's right edge;
    // each time is a whole multiple of the step, so no error adds up along a long song.
    double step = layout.step.seconds;
    long first = std::max(0L, long(std::floor(xToTime(left) / step)));
    for (long k = first;; k++) {
        double t = k * step;
        if (t > duration + 1e-9) break;
        int x = timeToX(t);
        if (x >= right) break;
        if (x < left) continue;
        QString text = QString::fromStdString(rulerTimeText(t, step));
        QRect rect(offset + x + LABEL_INSET, 1, metrics.horizontalAdvance(text), metrics.height());
        layout.seconds.push_back({t, offset + x, text, rect, -1});
    }

    // Bar numbers are given from the first barline on, each where it keeps clear of the one
    // before, so the numbers shown do not change as the view scrolls.
    int numberedEnd = INT_MIN;
    for (int i = 0; i < barlineList.count; i++) {
        double t = barlineList.times[i];
        int x = timeToX(t);
        QString text = QString::number(i + 1);
        QRect rect(offset + x + LABEL_INSET, secondsRowHeight() + 1, metrics.horizontalAdvance(text), metrics.height());
        bool numbered = rect.left() >= numberedEnd + BAR_NUMBER_GAP;
        if (numbered) numberedEnd = rect.right();
        if (x < left || x >= right) continue;
        layout.barlines.push_back({t, offset + x, numbered ? text : QString(), numbered ? rect : QRect(), i});
    }
    return layout;
}

void TimeRuler::paintEvent(QPaintEvent*) {
    const SongViewColours& c = songViewColours();
    lastPainted = layoutRuler();
    const RulerLayout& layout = lastPainted;
    QPainter g(this);
    int offset = viewOffset();
    int left = offset + songViewGeometry.plotLeft, right = offset + view->viewport()->width();
    int secondsBottom = secondsRowHeight();
    g.fillRect(rect(), c.labelColumn);
    g.setClipRect(QRect(left, 0, std::max(0, right - left), height()));
    g.fillRect(left, 0, right - left, height(), c.plot);
    int endX = offset + timeToX(songDuration());
    if (endX < right) g.fillRect(std::max(endX, left), 0, right - std::max(endX, left), height(), c.afterSong);

    // The time selection, as in the view below.
    const Selection& s = selection;
    if (s.timeSelectionStart >= 0 && s.timeSelectionEnd > s.timeSelectionStart) {
        int from = offset + timeToX(s.timeSelectionStart), to = offset + timeToX(s.timeSelectionEnd);
        g.fillRect(from, 0, to - from, secondsBottom, c.timeSelectionOpaque);
    }

    // Minor ticks between the labelled marks, where they stand apart enough to read.
    double step = layout.step.seconds, minor = step / layout.step.minorDivisions;
    double pps = pixelsPerSecond();
    g.setPen(c.gridLine.darker(115));
    if (minor * pps >= MINOR_TICK_SPACING) {
        double duration = songDuration();
        long first = std::max(0L, long(std::floor(xToTime(songViewGeometry.plotLeft) / minor)));
        for (long k = first;; k++) {
            double t = k * minor;
            int x = offset + timeToX(t);
            if (t > duration + 1e-9 || x >= right) break;
            if (k % layout.step.minorDivisions != 0) g.drawLine(x, secondsBottom - MINOR_TICK_HEIGHT, x, secondsBottom - 1);
        }
    }
    for (const RulerMark& mark : layout.seconds) {
        g.setPen(c.octaveLine);
        g.drawLine(mark.x, 0, mark.x, secondsBottom - 1);
        g.setPen(c.labelText);
        g.drawText(mark.textRect, Qt::AlignLeft | Qt::AlignVCenter, mark.text);
    }
    g.setClipping(false);
    g.setPen(c.octaveLine);
    g.drawLine(0, secondsBottom - 1, width(), secondsBottom - 1);
    g.drawLine(left - 1, 0, left - 1, height());   // the label column's edge, as in the view

    if (barlineList.count > 0) {
        g.setPen(c.labelText);
        g.drawText(QRect(4, secondsBottom, std::max(0, left - 12), barlineRowHeight()), Qt::AlignRight | Qt::AlignVCenter,
                   "Bar");
        g.setClipRect(QRect(left, 0, std::max(0, right - left), height()));
        for (const RulerMark& mark : layout.barlines) {
            bool selected = isBarlineSelected(mark.index) == 1;
            g.setPen(QPen(selected ? c.selectedBarline : c.barline, selected ? 3 : 1.5));
            g.drawLine(QPointF(mark.x + 0.5, secondsBottom), QPointF(mark.x + 0.5, height()));
            if (!mark.text.isEmpty()) {
                g.setPen(c.labelText);
                g.drawText(mark.textRect, Qt::AlignLeft | Qt::AlignVCenter, mark.text);
            }
        }
        g.setClipping(false);
        g.setPen(c.octaveLine);
        g.drawLine(0, height() - 1, width(), height() - 1);
    }
}
