// The main frame as the user meets it: the menus' texts, keys and enabled states for an empty
// song and for a song with notes in each mode, the wheel and keypad zoom, the close guards, the mode
// buttons and their tips, the accelerators, the song's window and the Save dialog's box.
#include <QCheckBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

#include "app/fileDialogs.h"
#include "app/mainFrame.h"
#include "app/songView.h"
#include "app/songWindow.h"
#include "appTestSupport.h"
#include "playback/songViewGeometry.h"
#include "shell/commandTable.h"
#include "shell/menuEnabling.h"
#include "shell/noteMenuCommands.h"
#include "store/undo.h"

namespace {
// Kept at namespace scope so the captureless lambda installed as the note operation can reach it;
// init clears it before each slot.
std::vector<int> noteCommandsRun;   // ids the stand-in note operation received
}

// Each slot gets a new frame, shown and exposed, with the shared program state reset before it is
// built and again after it is deleted.
class MainFrameTest : public QObject {
    Q_OBJECT
private:
    // Owned by the test: made in init, deleted and set back to null in cleanup.
    MainFrame* frame = nullptr;

    // Opens every menu as the user would, so each enables its items.
    void showAllMenus() {
        // Walks the popup ids from POPUP_FILE to POPUP_HELP, so the top-level menus' ids must stay
        // one contiguous range with File first and Help last.
        for (int id = POPUP_FILE; id <= POPUP_HELP; id++) emit frame->popupMenu(id)->aboutToShow();
    }
    // An action's state is refreshed when its menu opens, so showAllMenus or an aboutToShow must
    // come before this is read.
    bool enabled(int id) { return frame->commandAction(id)->isEnabled(); }
    // Every item, once its menu is opened, shows the enabled and checked state the enabling
    // rules give for the program's state now (the rules themselves are the engine's tests').
    void expectMenusFollowTheRules(const char* state) {
        showAllMenus();
        // The Pitch, Timing, Volume and Mode popups get their own aboutToShow too, so their items
        // are refreshed along with the rest.
        for (int id : {POPUP_PITCH, POPUP_TIMING, POPUP_VOLUME, POPUP_MODE}) emit frame->popupMenu(id)->aboutToShow();
        // The state is captured only after every menu has refreshed, and a command counts as
        // enabled or checked when the rule function returns exactly 1.
        MenuState s = currentMenuState();
        for (int i = 0; i < commandTableCount; i++) {
            QAction* action = frame->commandAction(commandTable[i].id);
            // The state's name travels with each check so that a failure tells which program state
            // broke the rule.
            QVERIFY2(action->isEnabled() == (commandEnabled(commandTable[i].id, s) == 1), state);
            if (action->isCheckable()) QVERIFY2(action->isChecked() == (commandChecked(commandTable[i].id, s) == 1), state);
        }
        // The submenus' own entries in the Notes menu follow the rule given for their popup id.
        for (int id : {POPUP_PITCH, POPUP_TIMING, POPUP_VOLUME}) QVERIFY2(popupEnabled(id) == (commandEnabled(id, s) == 1), state);
    }
    bool popupEnabled(int id) { return frame->popupMenu(id)->menuAction()->isEnabled(); }
    // Returns the names of those of the given ids that are enabled now, in the order given.
    QStringList enabledItems(std::initializer_list<int> ids) {
        QStringList result;
        for (int id : ids)
            if (enabled(id)) result << QString::fromStdString(commandName(id));
        return result;
    }
    // Key clicks reach the frame's shortcuts only once its window is active, so this runs before
    // any QTest::keyClick.
    void activate() {
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame));
    }

private slots:
    void init() {
        resetFrameTestState();
        noteCommandsRun.clear();
        frame = new MainFrame;
        frame->showFrame();
        // Waits until the frame is on screen so that sizes and geometry are real before a slot
        // measures them.
        QVERIFY(QTest::qWaitForWindowExposed(frame));
    }
    void cleanup() {
        delete frame;
        frame = nullptr;
        resetFrameTestState();
    }

    void theMenuBarHasTheProgramsMenusInOrder() {
        QStringList titles;
        for (QAction* action : frame->menuBar()->actions()) titles << action->text();
        QCOMPARE(titles, QStringList({"&File", "&Edit", "&View", "&Notes", "&Play", "&Window", "&Help"}));
        QStringList notes;
        for (QAction* action : frame->popupMenu(POPUP_NOTES)->actions())
            if (!action->isSeparator()) notes << action->text().section('\t', 0, 0);
        QCOMPARE(notes, QStringList({"&Split Note", "&Join Notes", "&Pitch", "&Timing", "&Volume", "Strip &Ends of Song"}));
    }

    void everyItemShowsItsTextAndKey() {
        for (int i = 0; i < commandTableCount; i++) {
            const CommandEntry& entry = commandTable[i];
            QAction* action = frame->commandAction(entry.id);
            QVERIFY2(action, entry.menuText);
            QString text = QString::fromUtf8(entry.menuText);
            QCOMPARE(action->text().section('\t', 0, 0), text.section('\t', 0, 0));
            // A tab shows only when the table's text has a key after its tab; a table text that
            // ends with a bare tab shows none.
            QCOMPARE(action->text().contains('\t'), text.contains('\t') && !text.endsWith('\t'));
            // Shown, not registered: the keys are the accelerators' and the song view's.
            QVERIFY(action->shortcut().isEmpty());
        }
        struct Shown {
            int id;
            const char* key;
        };
        // The text after the tab is the key shown for each of these commands.
        for (Shown shown : {Shown{CMD_OPEN, "Ctrl+O"}, Shown{CMD_RECORD, "Space"}, Shown{CMD_EXIT, "Alt+F4"},
                            Shown{CMD_DELETE, "Del"}, Shown{CMD_DESELECT_ALL, "Esc"}, Shown{CMD_PLAY_STOP, "P"},
                            Shown{CMD_HELP, "F1"}, Shown{CMD_ZOOM_IN, "Ctrl+Num++"}, Shown{CMD_ZOOM_OUT, "Ctrl+Num+-"}})
            QCOMPARE(frame->commandAction(shown.id)->text().section('\t', 1), QString(shown.key));
    }

    // Qt refuses a key registered twice in contexts that are active together ("Ambiguous
    // shortcut overload") and runs neither: every key of the frame is registered once.
    void everyShortcutIsRegisteredOnce() {
        // The song window is opened first so its actions are counted among the frame's children as
        // well.
        frame->showSongWindow();
        QMap<QString, QString> owners;
        for (QAction* action : frame->findChildren<QAction*>()) {
            for (const QKeySequence& key : action->shortcuts()) {
                QString name = key.toString();
                QVERIFY2(!owners.contains(name),
                         qPrintable(name + " belongs to " + owners.value(name) + " and " + action->objectName()));
                owners.insert(name, action->objectName());
            }
        }
        // Beyond being unique, these three keys must be registered somewhere.
        for (const char* key : {"Ctrl+O", "F1", "Ctrl+Num++"}) QVERIFY2(owners.contains(key), key);
    }

    // The states run in turn: no song, an empty song, each of the four pairings of playback and
    // note mode, and busy while opening.
    void theMenusFollowTheEnablingRulesInEveryState() {
        expectMenusFollowTheRules("no song");
        QVERIFY(!enabled(CMD_SAVE));
        QVERIFY(popupEnabled(POPUP_NOTES));
        frame->showSongWindow();
        expectMenusFollowTheRules("an empty song");
        QVERIFY(enabled(CMD_SAVE));
        QVERIFY(!popupEnabled(POPUP_PITCH));
        // A song of six notes with note 2 selected, so that the commands that need a selection
        // have one.
        makeSong(512, 6);
        selectNote(2);
        for (int playback : {CMD_MIDI_MODE, CMD_WAVE_MODE}) {
            for (int note : {CMD_NOTE_MODE, CMD_DETAIL_MODE}) {
                frame->runCommand(playback);
                frame->runCommand(note);
                expectMenusFollowTheRules(commandName(playback).c_str());
                // The Timing submenu is enabled in Wave mode only.
                QCOMPARE(popupEnabled(POPUP_TIMING), playback == CMD_WAVE_MODE);
                QVERIFY(frame->commandAction(note)->isChecked());
            }
        }
        QVERIFY(enabled(CMD_SPLIT_NOTE));
        // An opening under way counts as busy: Split Note, enabled a moment ago, turns disabled.
        audioActivity.opening = true;
        expectMenusFollowTheRules("busy");
        QVERIFY(!enabled(CMD_SPLIT_NOTE));
        audioActivity.opening = false;
    }

    void theSongWindowShowsTheSongView() {
        makeSong(512, 3);
        selectNote(1);
        frame->showSongWindow();
        QMdiSubWindow* sub = frame->mdiArea()->activeSubWindow();
        QVERIFY(sub);
        QCOMPARE(sub->objectName(), QString("WaveviewM"));
        QCOMPARE(sub->windowTitle(), QString("Waveview display"));
        QVERIFY(frame->songWindow()->songView());
        QCOMPARE(frame->songWindow()->songView()->objectName(), QString("Waveview"));
        // 512 blocks of 1/128 s make 4.0 s, shown with the note count in status part 3.
        QCOMPARE(frame->statusPart(3)->text(), QString("3 notes  ·  4.0 s"));
        // A second request brings the same window forward.
        frame->showSongWindow();
        QCOMPARE(frame->mdiArea()->subWindowList().size(), 1);
    }

    // Alone, the song window fills the client area; the meter sits in a dock beside it and
    // covers none of it, and once closed stays closed. Tiling still arranges the window. Every
    // button of the song window's toolbar is tall enough for its text, descenders too.
    void theSongWindowFillsTheFrameAndTheMeterCoversNothing() {
        makeSong(512, 3);
        frame->showSongWindow();
        // Lets the song window and its toolbar lay out before button sizes are measured.
        QApplication::processEvents();
        for (int i = 0; i < 5; i++) {
            QToolButton* button = frame->songWindow()->toolbarButton(i);
            QVERIFY2(button->height() >= button->sizeHint().height(), qPrintable(button->text()));
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
        }
        QCOMPARE(frame->songWindow()->toolbarButton(3)->text(), QString("Play"));
        QMdiSubWindow* sub = frame->mdiArea()->activeSubWindow();
        QVERIFY(sub->isMaximized());
        // Maximized, the sub-window fills exactly the MDI viewport's rectangle.
        QCOMPARE(sub->geometry(), frame->mdiArea()->viewport()->rect());
        QDockWidget* dock = frame->songWindow()->meterDock();
        QVERIFY(dock && dock->isVisible());
        QCOMPARE(dock->widget(), frame->songWindow()->meterWindow());
        // Both rectangles are mapped into the frame's coordinates so they can be compared.
        QRect meter(dock->mapTo(frame, QPoint(0, 0)), dock->size());
        QRect area(frame->mdiArea()->mapTo(frame, QPoint(0, 0)), frame->mdiArea()->size());
        QVERIFY2(!meter.intersects(area), qPrintable(QString("meter %1,%2 %3x%4").arg(meter.x()).arg(meter.y())
                                                        .arg(meter.width()).arg(meter.height())));
        QVERIFY(meter.right() <= frame->width() && meter.top() >= area.top());
        dock->close();
        // Refreshing the song window must not bring a dock the user closed back up.
        frame->refreshSongWindow();
        QVERIFY(!dock->isVisible());
        frame->runCommand(CMD_TILE_HORIZONTALLY);
        QVERIFY(!sub->isMaximized());
        // After tiling, the single window is no longer maximized but still has the viewport's
        // size.
        QCOMPARE(sub->geometry().size(), frame->mdiArea()->viewport()->size());
    }

    // After an opening the view shows the song's start (it followed the end while the file came
    // in).
    void afterOpeningTheViewShowsTheStartAndTheNotes() {
        // 128 * 100 blocks of 1/128 s make a 100 s song, long enough for the view to scroll.
        makeSong(128 * 100, 3);
        frame->showSongWindow();
        QApplication::processEvents();
        audioActivity.opening = true;
        frame->refreshSongWindow();
        // While the opening is under way the view sits at the far right end, scrollX at
        // maxScrollX.
        QVERIFY(songViewGeometry.scrollX > 0);
        QCOMPARE(songViewGeometry.scrollX, maxScrollX());
        audioActivity.opening = false;
        frame->refreshSongWindow();
        QCOMPARE(songViewGeometry.scrollX, 0);
    }

    // A fitted pitch axis stays fitted while the window changes size (a MIDI file that arrives
    // before the frame has its final size), until the user scrolls or zooms the pitch himself.
    void aFittedPitchAxisStaysFittedThroughResizes() {
        makeSong(128 * 100, 3);
        frame->showSongWindow();
        frame->refreshSongWindow();
        SongView* view = frame->songWindow()->songView();
        // With three notes, semitones 60 to 62, the axis counts as fitted when the plot shows no
        // more than the minimum span plus one semitone and rows 60 and 62 both lie inside the
        // plot.
        auto notesFitted = [view] {
            int visibleBottom = view->viewport()->height() - PLOT_BOTTOM_MARGIN;
            double semitonesShown = (visibleBottom - PLOT_TOP_MARGIN) / chromaticPixelsPerSemitone();
            return semitonesShown <= FIT_PITCH_MINIMUM_SPAN + 1 && semitoneLineY(60) < visibleBottom &&
                   semitoneLineY(62) > PLOT_TOP_MARGIN;
        };
        // The frame is taken out of any maximized or full-screen state so the resizes below change
        // its size.
        frame->showNormal();
        auto resizeFrame = [this, view](QSize size) {
            int before = view->viewport()->height();
            frame->resize(size);
            // A resize arrives later, so this waits until the viewport's height has changed; every
            // size in turn has a height different from the one before it.
            QTRY_VERIFY(view->viewport()->height() != before);
        };
        for (QSize size : {QSize(500, 260), QSize(1400, 1000), QSize(900, 700)}) {
            resizeFrame(size);
            QVERIFY2(notesFitted(), qPrintable(QString("%1x%2").arg(size.width()).arg(size.height())));
        }
        QPoint at(300, 100);
        // One notch of Ctrl+Shift+wheel is the user zooming the pitch himself, after which resizes
        // must leave the zoom alone.
        QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::ControlModifier | Qt::ShiftModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &event);
        double chosen = songViewGeometry.pitchZoom;
        resizeFrame(QSize(900, 720));
        QCOMPARE(songViewGeometry.pitchZoom, chosen);   // not fitted again
    }

    // Wheel: scrolls time; Shift+wheel the pitch; Ctrl+wheel zooms time about the pointer;
    // Ctrl+Shift+wheel zooms the pitch. Ctrl+Num+ and Ctrl+Num- zoom from the song view too.
    void theWheelAndTheKeypadScrollAndZoom() {
        makeSong(128 * 100, 3);
        frame->showSongWindow();
        QApplication::processEvents();
        SongView* view = frame->songWindow()->songView();
        // One notch is an angle delta of 120; a negative count turns the wheel toward the user.
        auto wheel = [view](int notches, Qt::KeyboardModifiers modifiers, QPoint at = QPoint(300, 100)) {
            QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                              modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view->viewport(), &event);
        };
        wheel(-1, Qt::NoModifier);
        // One notch scrolls three steps, and the horizontal scroll bar follows the geometry's
        // value.
        QCOMPARE(songViewGeometry.scrollX, 3 * SCROLL_STEP);
        QCOMPARE(view->horizontalScrollBar()->value(), 3 * SCROLL_STEP);
        wheel(1, Qt::NoModifier);
        QCOMPARE(songViewGeometry.scrollX, 0);

        wheel(-2, Qt::NoModifier);
        double under = xToTime(300);
        // Starting two notches into the song, one Ctrl notch up zooms time to a factor of 6.0 and
        // keeps the time that was under x = 300 within a pixel of it.
        wheel(1, Qt::ControlModifier);
        QCOMPARE(zoomState.zoomFactor, 6.0);
        QVERIFY(std::abs(timeToX(under) - 300) <= 1);
        QCOMPARE(frame->statusPart(4)->text(), QString("Zoom 150%"));

        double pitchZoom = songViewGeometry.pitchZoom;
        double pitch = yToPitch(100);
        wheel(1, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(songViewGeometry.pitchZoom > pitchZoom);
        QVERIFY(std::abs(pitchToY(pitch) - 100) <= 1);
        int scrollY = songViewGeometry.scrollY;
        wheel(-1, Qt::ShiftModifier);
        // One Shift notch down scrolls the pitch three steps unless maxScrollY stops it first;
        // either way it must move.
        QCOMPARE(songViewGeometry.scrollY, std::min(scrollY + 3 * SCROLL_STEP, maxScrollY()));
        QVERIFY(songViewGeometry.scrollY != scrollY);

        // The keypad keys go to the song view, which needs focus in an active window; + zooms from
        // 6.0 to 9.0 and - goes back to 6.0.
        view->setFocus();
        activate();
        QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
        QCOMPARE(zoomState.zoomFactor, 9.0);
        QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
        QCOMPARE(zoomState.zoomFactor, 6.0);
    }

    void theFrameDoesNotCloseWhileOpening() {
        audioActivity.opening = true;
        // While opening, close() is refused and a message is shown.
        QVERIFY(!frame->close());
        QVERIFY(frame->isVisible());
        QCOMPARE(QString::fromStdString(lastMessageText()), QString("Sorry - this cannot be done whilst opening audio."));
        frame->commandAction(CMD_EXIT)->trigger();
        QVERIFY(frame->isVisible());
        // Exit shows the message again, making two: one from the close and one from Exit.
        QCOMPARE(messageCount(), 2);
        audioActivity.opening = false;
        QVERIFY(frame->close());
    }

    void theSongWindowDoesNotCloseWhileRecording() {
        makeSong(512, 2);
        frame->showSongWindow();
        audioActivity.recording = true;
        // A close while recording is refused and the sub-window stays.
        frame->commandAction(CMD_CLOSE)->trigger();
        QCOMPARE(frame->mdiArea()->subWindowList().size(), 1);
        QCOMPARE(QString::fromStdString(lastMessageText()), QString("Sorry - this cannot be done whilst recording audio."));
        audioActivity.recording = false;
        frame->commandAction(CMD_CLOSE)->trigger();
        // Sub-window removal is waited for with QTRY_COMPARE; closing also empties the notes and
        // the song's blocks, and the status shows No song.
        QTRY_COMPARE(frame->mdiArea()->subWindowList().size(), 0);
        QVERIFY(!frameState.songWindowOpen);
        QCOMPARE(noteList.count, 0);
        QCOMPARE(song.blockCount, 0u);
        QCOMPARE(frame->statusPart(3)->text(), QString("No song"));
    }

    void theModeButtonsToggleAndShowTheirTips() {
        QToolButton* playback = frame->toolbarButton(1);
        QCOMPARE(playback->text(), QString("Wave"));
        // Button 1 switches the playback mode, renames itself to the new mode and puts its tip on
        // status part 1.
        playback->click();
        QCOMPARE(displayModes.playbackMode, PLAYBACK_MODE_MIDI);
        QCOMPARE(playback->text(), QString("MIDI"));
        QCOMPARE(frame->statusPart(1)->text(),
                 QString("Tip: Hold E to temporarily toggle between MIDI and Wave editing/playback"));
        frame->toolbarButton(2)->click();
        QCOMPARE(frame->toolbarButton(2)->text(), QString("Note"));
        frame->toolbarButton(3)->click();
        QCOMPARE(frame->toolbarButton(3)->text(), QString("Diatonic"));
        // Button 0 carries a menu of seven actions.
        QCOMPARE(frame->toolbarButton(0)->menu()->actions().size(), 7);
    }

    void theAcceleratorsReachTheDispatchAndRepeatTheGuards() {
        // The note operation is swapped for a recorder, so the checks see which commands the keys
        // reach without running them.
        commandOperations.runNoteCommand = [](int command) {
            noteCommandsRun.push_back(command);
            return 1;
        };
        makeSong(512, 4);
        frame->showSongWindow();
        activate();
        // Ctrl+Q with nothing selected is greyed out and runs nothing; after a selection the same
        // key sends CMD_QUANTIZE exactly once.
        QTest::keyClick(frame, Qt::Key_Q, Qt::ControlModifier);   // nothing selected: greyed, nothing
        QVERIFY(noteCommandsRun.empty());
        selectNote(0);
        QTest::keyClick(frame, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(noteCommandsRun, std::vector<int>({CMD_QUANTIZE}));
        // Space reaches Record, which answers with a not-available message.
        QTest::keyClick(frame, Qt::Key_Space);
        QCOMPARE(QString::fromStdString(lastMessageText()),
                 QString("Record Audio is not available in this version of Torvellan Melodrift."));
        // Every entry of the accelerator table has its own action.
        QCOMPARE(frame->acceleratorActions().size(), acceleratorTableCount);
    }

    void theNotesMenuAndItsKeysChangeTheSong() {
        // The real note operation runs here, so the song itself changes.
        commandOperations.runNoteCommand = runNoteCommand;
        makeSong(512, 4);
        song.notesOnly = true;   // no FT blocks: the notes alone are edited
        displayModes.playbackMode = PLAYBACK_MODE_MIDI;
        displayModes.noteMode = NOTE_MODE_NOTE;
        frame->showSongWindow();
        activate();
        selectNote(1);
        selectNote(2);
        emit frame->popupMenu(POPUP_PITCH)->aboutToShow();
        QVERIFY(enabled(CMD_QUANTIZE));
        frame->commandAction(CMD_QUANTIZE)->trigger();
        // Note 1 has midiNote 61, so quantizing sets it to C#4's frequency, and the window title
        // gains " *" for a modified song.
        QCOMPARE(noteList.notes[1].pitch, 277.18262f);   // C#4, its midiNote 61
        QCOMPARE(frame->mdiArea()->activeSubWindow()->windowTitle(), QString("Waveview display *"));
        // Ctrl+J joins the selected notes 1 and 2, so four notes become three and note 1 now ends
        // where note 2 ended: 0.25 * 2 + 0.25 = 0.75.
        QTest::keyClick(frame, Qt::Key_J, Qt::ControlModifier);
        QCOMPARE(noteList.count, 3);
        QCOMPARE(noteList.notes[1].waveEnd, 0.75f);
        clearUndo();   // the snapshots' writer thread ends with the test
    }

    void theSaveDialogCarriesTheSelectedRangeBox() {
        makeSong(512, 1);
        frame->showSongWindow();
        QFileDialog* dialog = createSaveDialog(frame);
        // The box is found by its object name.
        auto* check = dialog->findChild<QCheckBox*>("onlySaveSelectedRange");
        QVERIFY(check);
        QCOMPARE(check->text(), QString("&Only save selected range"));
        QVERIFY(!check->isChecked());
        QCOMPARE(dialog->nameFilters(), QStringList({"Wave audio files (*.wav)"}));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        check->setChecked(true);
        delete dialog;
        // Checking the box and then deleting the dialog leaves the choice in
        // frameState.onlySaveSelectedRange.
        QVERIFY(frameState.onlySaveSelectedRange);

        frame->runCommand(CMD_MIDI_MODE);
        dialog = createSaveDialog(frame);
        // In MIDI mode the next Save dialog starts with the box checked and offers only MIDI
        // files.
        QVERIFY(dialog->findChild<QCheckBox*>("onlySaveSelectedRange")->isChecked());
        QCOMPARE(dialog->nameFilters(), QStringList({"MIDI files (*.mid)"}));
        delete dialog;
    }
};

// Runs every slot of the suite with the given arguments; qExec's result is nonzero when any check
// failed.
int runMainFrameTests(int argc, char** argv) {
    MainFrameTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "mainFrameTest.moc"
