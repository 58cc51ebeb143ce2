// The song window: toolbar, song view and level meter.
#include "app/songWindow.h"

#include <algorithm>

#include <QCloseEvent>
#include <QDockWidget>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/appStyle.h"
#include "app/levelMeter.h"
#include "app/mainFrame.h"
#include "app/songView.h"
#include "app/timeRuler.h"
#include "audio/audioActivity.h"
#include "audio/recordingSource.h"
#include "notes/displayModes.h"
#include "notes/noteList.h"
#include "playback/playback.h"
#include "playback/pointerInfo.h"
#include "playback/songViewGeometry.h"
#include "shell/commandDispatch.h"
#include "shell/commandTable.h"
#include "shell/mainFrame.h"
#include "shell/settings.h"
#include "store/song.h"

// The meter's dock: its width at first (the meter's stored width, at most this) and its least size.
static const int METER_DOCK_WIDTH = 240;
static const int METER_DOCK_MINIMUM_WIDTH = 120;
static const int METER_DOCK_MINIMUM_HEIGHT = 64;

SongWindow::SongWindow(QWidget* parent) : QWidget(parent) {
    setObjectName("songWindow");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    toolbar = new QToolBar(this);
    toolbar->setObjectName("OwnToolbar");
    // At least the toolbar's usual height, and taller where the font needs it: a fixed 26 pixels
    // cut the descenders off ("Play" read "Plav").
    toolbar->setMinimumHeight(SONG_VIEW_TOOLBAR_HEIGHT);
    toolbar->setIconSize(QSize(16, 16));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const char* names[5] = {"playbackModeButton", "noteModeButton", "layoutButton", "playButton", "fitButton"};
    for (int i = 0; i < 5; i++) {
        buttons[i] = new QToolButton(toolbar);
        buttons[i]->setObjectName(names[i]);
        buttons[i]->setAutoRaise(true);
        buttons[i]->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        if (i == 3) toolbar->addSeparator();
        toolbar->addWidget(buttons[i]);
    }
    buttons[4]->setText("Fit");
    buttons[4]->setToolTip("Zoom so that the whole song and its notes' pitches fit the window");
    connect(buttons[0], &QToolButton::clicked, this, [this] {
        runCommand(displayModes.playbackMode == PLAYBACK_MODE_WAVE ? CMD_MIDI_MODE : CMD_WAVE_MODE);
    });
    connect(buttons[1], &QToolButton::clicked, this, [this] {
        runCommand(displayModes.noteMode == NOTE_MODE_DETAIL ? CMD_NOTE_MODE : CMD_DETAIL_MODE);
    });
    connect(buttons[2], &QToolButton::clicked, this, [this] {
        runCommand(globalSettings.scaleMode & LAYOUT_CHROMATIC ? CMD_DIATONIC : CMD_CHROMATIC);
    });
    connect(buttons[3], &QToolButton::clicked, this, [this] { runCommand(CMD_PLAY_STOP); });
    connect(buttons[4], &QToolButton::clicked, this, [this] {
        int changed = fitZoomToWindow();
        changed |= view->fitPitchAxis();
        if (changed) {
            updateFrameDisplay();
            refresh();
        }
    });
    layout->addWidget(toolbar);

    view = new SongView(this);
    ruler = new TimeRuler(view, this);
    layout->addWidget(ruler);
    layout->addWidget(view, 1);
    setFocusProxy(view);
    refresh();
}

SongWindow::~SongWindow() {
    if (dock) delete dock.data();   // with the meter in it
    else if (meter) delete meter.data();
}

void SongWindow::runCommand(int id) {
    if (MainFrame* frame = mainFrame()) frame->runCommand(id);
    else dispatchCommand(id);
    refresh();
}

void SongWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The meter is a tool window of the frame, created with the view the first time it shows.
    if (!meter) {
        meter = new MeterWindow(window(), view);
        // In the frame the meter goes into a dock at the right: the song window, its pointer
        // strip and the opening progress keep all of their room.
        if (auto* frame = qobject_cast<QMainWindow*>(window())) {
            dock = new QDockWidget(meter->windowTitle(), frame);
            dock->setObjectName("meterDock");
            dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
            dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
            meter->setMinimumSize(METER_DOCK_MINIMUM_WIDTH, METER_DOCK_MINIMUM_HEIGHT);
            dock->setWidget(meter);
            dock->installEventFilter(this);
            frame->addDockWidget(Qt::RightDockWidgetArea, dock);
            frame->resizeDocks({dock.data()}, {std::clamp(globalSettings.meterWidth, METER_DOCK_MINIMUM_WIDTH, METER_DOCK_WIDTH)},
                               Qt::Horizontal);
        }
        showMeterForSong();
    }
}

bool SongWindow::eventFilter(QObject* watched, QEvent* event) {
    // Closed by the user, the meter stays closed for this song window.
    if (watched == dock && event->type() == QEvent::Close) meterClosed = true;
    return QWidget::eventFilter(watched, event);
}

// A song of notes read from a MIDI file has no input whose level the meter could show.
void SongWindow::showMeterForSong() {
    bool wanted = !song.notesOnly && !meterClosed;
    QWidget* holder = dock ? static_cast<QWidget*>(dock.data()) : meter.data();
    // A dock just added to the frame is not on screen yet, and the frame's layout shows it
    // later unless it was hidden explicitly.
    bool decided = holder && holder->testAttribute(Qt::WA_WState_ExplicitShowHide);
    if (holder && isVisible() && (!decided || holder->isHidden() == wanted)) holder->setVisible(wanted);
}

void SongWindow::refresh() {
    showModeButtons(buttons[0], buttons[1], buttons[2]);
    buttons[3]->setText(playButtonLabel());
    view->songChanged();
    // An opening that ended, or a song that arrived whole (a MIDI file), is shown from its
    // start with the pitch axis fitted to its notes.
    bool busy = audioActivity.opening || audioActivity.recording;
    bool filled = noteList.count > 0 || song.blockCount > 0;
    if (!busy && filled && (wasBusy || !wasFilled)) view->showSongStart();
    wasBusy = busy;
    wasFilled = filled;
    showMeterForSong();
    // A recording that starts names its source and level on the meter.
    if (audioActivity.recording && !wasRecording) refreshMeterCaption();
    wasRecording = audioActivity.recording;
    if (meter) meter->update();
}

void SongWindow::refreshMeter() {
    if (meter) meter->update();
}

void SongWindow::refreshMeterCaption() {
    if (meter && meter->isVisible()) meter->setWindowTitle(QString::fromStdString(meterLevelText()));
    if (dock && meter) dock->setWindowTitle(meter->windowTitle());
}

void SongWindow::closeEvent(QCloseEvent* event) {
    if (!songWindowMayClose()) {
        event->ignore();
        return;
    }
    event->accept();
    if (dock) dock->hide();
    else if (meter) meter->hide();
    songWindowClosed();
}
