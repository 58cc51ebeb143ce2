#pragma once
// The time ruler above the song view: the song's time in minutes and seconds, labelled at a
// step that keeps the labels apart at every zoom, and, when the song has barlines, a row of
// barline marks with their bar numbers. It places everything through the song view's
// time-to-x mapping and repaints whenever the view does, so it scrolls and zooms with it.

#include <vector>

#include <QRect>
#include <QString>
#include <QWidget>

#include "playback/timeRuler.h"

class SongView;

// One mark of the ruler, in the ruler's pixels.
struct RulerMark {
    double time;      // seconds
    int x;            // where the mark stands
    QString text;     // its label, "" for a mark drawn without one
    QRect textRect;   // where the label is drawn; empty without a label
    int index;        // the barline's index; -1 for a second mark
};

// What the ruler shows at the present zoom and scroll.
struct RulerLayout {
    RulerStep step{1, 5};               // between labelled second marks
    std::vector<RulerMark> seconds;     // the labelled second marks in view
    std::vector<RulerMark> barlines;    // the barline marks in view, numbered where there is room
};

class TimeRuler : public QWidget {
    Q_OBJECT
public:
    explicit TimeRuler(SongView* view, QWidget* parent = nullptr);
    // The marks as they would be drawn now.
    RulerLayout layoutRuler() const;
    // The marks of the last paint (tests compare them with the view's mapping).
    const RulerLayout& painted() const { return lastPainted; }
    // The view's drawing window's x in the ruler's pixels: the ruler's x of a view x.
    int viewOffset() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitHeight();

    SongView* view;
    RulerLayout lastPainted;
};
