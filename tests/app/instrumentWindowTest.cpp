// The instrument window and the desktop pieces around MIDI import as the user meets them: the
// window's title, size, text line, drawing and buttons; the definition, learning, scale and
// recognition options dialogs; the help pages; the Open dialog's MIDI filter, and a MIDI file
// opened through the frame into a song window that draws its notes as bars.
#include <tuple>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include "analysis/instrumentDefinitions.h"
#include "analysis/instrumentModels.h"
#include "analysis/pitchScale.h"
#include "analysis/recognitionOptions.h"
#include "app/fileDialogs.h"
#include "app/helpWindow.h"
#include "app/instrumentDialogs.h"
#include "app/instrumentWindow.h"
#include "app/mainFrame.h"
#include "app/recognitionOptionsDialog.h"
#include "app/songWindow.h"
#include "app/songViewPainter.h"
#include "appTestSupport.h"
#include "platform/media.h"
#include "platform/qt/qtMainLoop.h"
#include "playback/instrumentView.h"
#include "playback/midiImport.h"
#include "playback/midiOutput.h"
#include "playback/songViewGeometry.h"
#include "shell/commandTable.h"

// The whole text line the window shows for the Flute that makeDefinitions creates; two tests
// compare against it exactly, so any change to the line's wording must be made here as well. Its
// semitone range, 60 to 71, is the one passed to createInstrumentDefinition.
static const char* const FLUTE_LINE =
    "Flute (Sine) - Generated. MIDI voice is 73. Max notes in chord is 1. Middle A is 440.00Hz. Semitone range is "
    "60 to 71. Score thresholds: 70.0%, 30.0%, 10.0%.";

// Each slot starts with no definitions in memory and none on disk: init points the definitions at
// a file in the temporary folder and removes it, and cleanup deletes the window and frees the
// definitions again.
class InstrumentWindowTest : public QObject {
    Q_OBJECT
private:
    // Lives as long as the test object, so every slot shares the one folder; files written by one
    // slot stay for the next unless removed, as init does for CSInst.dat.
    QTemporaryDir folder;

    QString file(const QString& name) { return QDir(folder.path()).filePath(name); }
    // Two definitions, Flute (C4 to B4) and Bass Guitar (E1 to E2), in a file of the test's own.
    void makeDefinitions() {
        // A failing QVERIFY here returns only from this helper, not from the calling slot, which
        // then goes on with fewer definitions. Bass Guitar is made last, and the tests rely on it
        // being the current definition at index 1.
        QVERIFY(createInstrumentDefinition("Flute", 60, 71, 1.0, 200));
        QVERIFY(createInstrumentDefinition("Bass Guitar", 28, 40, 2.0, 200));
    }

private slots:
    // Frees what is loaded before switching the file, then deletes any file a previous slot left,
    // so nothing can be loaded back from it.
    void init() {
        resetFrameTestState();
        freeInstrumentDefinitions();
        setInstrumentDefinitionsFile(file("CSInst.dat").toStdString());
        QFile::remove(file("CSInst.dat"));
        resetRecognitionOptions();
    }
    // Deleting a null pointer does nothing, so slots that never opened the instrument window pass
    // through here too.
    void cleanup() {
        delete instrumentWindow();
        freeInstrumentDefinitions();
        setInstrumentDefinitionsFile("");
        resetRecognitionOptions();
        resetMidiImport();
        resetFrameTestState();
    }

    // Buttons 0 and 1 step back and forward through the definitions: at the last definition (index
    // 1) button 1 is disabled, and after one step back to index 0 button 0 is disabled and button
    // 1 enabled.
    void theWindowShowsTheCurrentDefinitionAndStepsThroughThem() {
        makeDefinitions();
        InstrumentWindow* window = showInstrumentWindow(nullptr);
        QCOMPARE(window->objectName(), QString("CSInst"));
        QCOMPARE(window->windowTitle(), QString("Cantoscope Instrument Definitions Display"));
        // Compared exactly, so the window's opening size is fixed by its code and any change to it
        // must be made here as well.
        QCOMPARE(window->size(), QSize(1018, 742));
        // The new definition is the current one.
        QCOMPARE(instrumentDefinitions.current, 1);
        QVERIFY(window->textLine()->text().startsWith("Bass Guitar (Synthesised) - Generated. MIDI voice is 33."));
        QVERIFY(!window->button(1)->isEnabled());
        window->button(0)->click();
        QCOMPARE(instrumentDefinitions.current, 0);
        QCOMPARE(window->textLine()->text(), QString(FLUTE_LINE));
        QVERIFY(!window->button(0)->isEnabled());
        QVERIFY(window->button(1)->isEnabled());
        // A second call returns the same pointer rather than building another window.
        QCOMPARE(showInstrumentWindow(nullptr), window);   // brought up again, not made twice
    }

    // The expected positions come from the same layout and harmonic functions the window draws
    // with, so the check follows layout changes instead of holding fixed pixel coordinates.
    void theDrawingShowsEachHarmonicWhereTheGeometryPutsIt() {
        makeDefinitions();
        InstrumentWindow* window = showInstrumentWindow(nullptr);
        window->showDefinition(0);
        QImage image = window->drawing()->render();
        const InstrumentDefinition& flute = instrumentDefinitions.definitions[0];
        InstrumentViewLayout layout = layoutInstrumentView(flute, image.width(), image.height());
        std::vector<HarmonicMark> marks = harmonicMarks(flute, layout);
        // The mark count for the Flute definition is fixed at 24; drawing more or fewer harmonics
        // means changing this number.
        QCOMPARE(int(marks.size()), 24);
        QColor background(image.pixel(0, 0));
        for (const HarmonicMark& mark : marks) {
            // Samples the midpoint of each mark's horizontal span on its row; the pixel passes
            // only if its blue exceeds its red by more than 40.
            QColor c(image.pixel(int((mark.x0 + mark.x1) / 2), int(mark.y)));
            QVERIFY2(c.blue() > c.red() + 40, qPrintable(QString("semitone %1").arg(mark.semitone)));
        }
        // Above C4's harmonic in its column lies nothing.
        double middle = layout.left + layout.columnWidth / 4;
        QCOMPARE(QColor(image.pixel(int(middle), int(instrumentFrequencyY(layout, 600.0)))), background);
    }

    // With no definitions loaded, buttons 0, 1, 4 and 5 are disabled and buttons 2, 3 and 6 stay
    // enabled.
    void withoutDefinitionsTheWindowSaysSoAndOffersOnlyNewAndLearn() {
        InstrumentWindow* window = showInstrumentWindow(nullptr);
        QVERIFY(window->textLine()->text().startsWith("No instrument definitions are loaded."));
        for (int b : {0, 1, 4, 5}) QVERIFY(!window->button(b)->isEnabled());
        for (int b : {2, 3, 6}) QVERIFY(window->button(b)->isEnabled());
    }

    // presetAnswers queues the reply to the next confirmation. With ANSWER_NO both definitions are
    // kept; with ANSWER_YES the current one, Bass Guitar, goes and the window moves on to the
    // Flute.
    void deleteAsksFirstAndRewritesTheFile() {
        makeDefinitions();
        InstrumentWindow* window = showInstrumentWindow(nullptr);
        presetAnswers({ANSWER_NO});
        window->button(5)->click();
        QCOMPARE(lastMessageText(),
                 std::string("Delete the instrument definition \"Bass Guitar (Synthesised) - Generated\" with all its "
                             "learnt notes?"));
        QCOMPARE(int(instrumentDefinitions.definitions.size()), 2);
        presetAnswers({ANSWER_YES});
        window->button(5)->click();
        QCOMPARE(int(instrumentDefinitions.definitions.size()), 1);
        QCOMPARE(window->textLine()->text(), QString(FLUTE_LINE));
        // Reloading from disk and still finding one definition shows that the file was rewritten,
        // not only the list in memory.
        QVERIFY(loadInstrumentDefinitions());
        QCOMPARE(int(instrumentDefinitions.definitions.size()), 1);
    }

    // Each refusal names its fault and keeps the dialog open; the last, sound set is taken.
    void theDefinitionDialogChecksItsParameters() {
        // Duration and level are set once and shared by every case; only the name and the pitches
        // change from case to case.
        DefinitionDialog dialog(nullptr, "New Instrument Definition");
        dialog.durationBox()->setValue(1.5);
        dialog.levelBox()->setValue(120);
        struct Case {
            const char *name, *low, *high, *refusal;
        } cases[] = {
            {"  ", "C4", "B4", "Please name the instrument."},
            {"Flute", "H4", "B4", "Cannot interpret pitch in 'H4'"},
            {"Flute", "C5", "C4", "The lowest pitch (C5) is above the highest (C4)."},
            {"Oboe", "Bb3", "G6", nullptr},
        };
        // The cases run in order on the same dialog. A name of only spaces counts as no name, "H4"
        // is not a pitch, and a range whose low end is above its high end is refused; each refusal
        // leaves the result Rejected and shows its message.
        for (const Case& c : cases) {
            dialog.nameEdit()->setText(c.name);
            dialog.lowEdit()->setText(c.low);
            dialog.highEdit()->setText(c.high);
            dialog.accept();
            QCOMPARE(dialog.result(), int(c.refusal ? QDialog::Rejected : QDialog::Accepted));
            if (c.refusal) QCOMPARE(lastMessageText(), std::string(c.refusal));
        }
        const DefinitionParameters& p = dialog.parameters();
        // The accepted case is the last one: Bb3 is 58 and G6 is 91 on the numbering where C4 is
        // 60, the same numbering as the Flute's 60 to 71.
        QVERIFY(std::tuple(p.name, p.lowSemitone, p.highSemitone, p.noteDuration, p.level) ==
                std::tuple("Oboe", 58, 91, 1.5, 120));
    }

    // The suggested file name is built from the parameters as name, low, high, duration with one
    // decimal and level, joined by underscores: {"Flute", 60, 71, 1.0, 200} gives
    // Flute_60_71_1.0_200.mid in the save folder.
    void theScaleAndLearningDialogsOfferTheirFiles() {
        globalSettings.saveDirectory = folder.path().toStdString();
        QFileDialog* save = createScaleSaveDialog(nullptr, DefinitionParameters{"Flute", 60, 71, 1.0, 200});
        QCOMPARE(save->nameFilters(), QStringList({"MIDI files (*.mid)"}));
        QCOMPARE(save->selectedFiles().value(0), file("Flute_60_71_1.0_200.mid"));
        delete save;
        // The learn dialog accepts several existing files at once, of either recording type.
        QFileDialog* learn = createLearnDialog(nullptr, 0);
        QCOMPARE(learn->nameFilters(), QStringList({"Instrument recordings (*.wav *.ftb)"}));
        QCOMPARE(learn->fileMode(), QFileDialog::ExistingFiles);
        delete learn;
    }

    void theSavedScaleCanBeHeardAndEscapeStopsIt() {
        // playScaleFile blocks in a modal box, so the single-shot timer and the guard below fire
        // from inside that box's event loop.
        installQtMainLoop();   // the device's timer and its end notice run in the box's event loop
        std::string path = file("scale.mid").toStdString();
        // Writes three notes, semitones 60 to 62; a return of 1 means the file was written.
        QCOMPARE(writeScaleMidiFile(path, "Flute", 60, 62, 0.5, 100), 1);
        auto escape = [] {
            if (QWidget* box = QApplication::activeModalWidget()) QTest::keyClick(box, Qt::Key_Escape);
        };
        QTimer::singleShot(100, escape);
        // Escape closes the box before the end, and the call then returns 0.
        QCOMPARE(playScaleFile(nullptr, path), 0);
        // Left alone, the box closes itself when the device has played the three notes (the
        // guard stops a wait that never ends, failing the check).
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, escape);
        guard.start(10000);
        // A run left to finish returns 1 and shows no message; the missing file returns 0 and
        // shows the media layer's file error text.
        QCOMPARE(playScaleFile(nullptr, path), 1);
        QCOMPARE(messageCount(), 0);
        QCOMPARE(playScaleFile(nullptr, file("missing.mid").toStdString()), 0);
        QCOMPARE(lastMessageText(), mediaErrorString(MEDIA_ERROR_FILE));
    }

    void learningWithASongOpenSaysSoOnceBeforeAskingForRecordings() {
        // A song of 64 blocks and one note counts as an open song, and learning is refused with
        // exactly one message rather than one per request.
        makeSong(64, 1);
        QCOMPARE(learnDefinitionsFromDialog(nullptr, 0), 0);
        QCOMPARE(messageCount(), 1);
        QCOMPARE(lastMessageText(), std::string("Please close the song before learning instruments."));
        // With an opening under way as well, the message shown last is the whilst-opening text,
        // not the close-the-song one.
        audioActivity.opening = true;
        QCOMPARE(learnDefinitionsFromDialog(nullptr, 1), 0);
        QCOMPARE(lastMessageText(), std::string(WHILST_OPENING_TEXT));
    }

    void recognitionOptionsAreTakenOnOkOnly() {
        {
            // Kept in its own block so the rejected dialog is destroyed before the options are
            // checked; rejecting must leave removeBassHum unset.
            RecognitionOptionsDialog dialog(nullptr, true);
            QVERIFY(dialog.checkBox("Remove Low Amplitudes")->isChecked());
            QVERIFY(!dialog.checkBox("Remove Bass Hum (Alg 1.5)")->isChecked());
            dialog.checkBox("Remove Bass Hum (Alg 1.5)")->setChecked(true);
            dialog.reject();
        }
        QVERIFY(!recognitionOptions.removeBassHum);
        RecognitionOptionsDialog dialog(nullptr, true);
        dialog.checkBox("Remove Bass Hum (Alg 1.5)")->setChecked(true);
        dialog.checkBox("Find Syllables")->setChecked(false);
        // Picks the secondary cut-off by its position as the last spin box, so adding a spin box
        // after it in the dialog would break this line.
        dialog.findChildren<QSpinBox*>().last()->setValue(30);   // the secondary cut-off level
        dialog.accept();
        QVERIFY(recognitionOptions.removeBassHum);
        QVERIFY(!recognitionOptions.findSyllables);
        // While learning, the learning copy of the cut-off level is the one changed.
        QCOMPARE(int(recognitionOptions.learningSecondaryCutOffLevel), 30);
        // The non-learning copy keeps the 45 that resetRecognitionOptions in init left it at.
        QCOMPARE(int(recognitionOptions.secondaryCutOffLevel), 45);
    }

    void theHelpAndTheRecordingTipsAreTheProgramsOwnPages() {
        HelpWindow* help = showHelpWindow(nullptr, HELP_PAGE_HELP);
        QCOMPARE(help->windowTitle(), QString("Torvellan Melodrift Help"));
        QString text = help->browser()->toPlainText();
        for (const char* heading : {"Opening a song", "Editing notes", "Correcting a melody", "Saving", "Instruments"})
            QVERIFY2(text.contains(heading), heading);
        // showPage reuses the same window, changing both its title and its text.
        help->showPage(HELP_PAGE_RECORDING_TIPS);
        QCOMPARE(help->windowTitle(), QString("Recording Tips"));
        QVERIFY(help->browser()->toPlainText().contains("Recording Level"));
        delete help;
    }

    void theOpenDialogOffersMidiFilesAndRemembersTheFilter() {
        // With openFilter at 2, the dialog opens with the MIDI filter, the second of its two,
        // already selected.
        globalSettings.openFilter = 2;
        QFileDialog* open = createOpenDialog(nullptr);
        QCOMPARE(open->nameFilters(), QStringList({"Wave audio files (*.wav)", "MIDI files (*.mid *.midi)"}));
        QCOMPARE(open->selectedNameFilter(), QString("MIDI files (*.mid *.midi)"));
        QCOMPARE(open->fileMode(), QFileDialog::ExistingFiles);
        delete open;
    }

    void aMidiFileOpensIntoASongWindowOfBarsAndTheWindowMenuShowsTheInstruments() {
        // A format-0 file of 96 ticks per quarter: C4 for a quarter, then E4 for a half.
        const unsigned char bytes[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 21,
                                       0, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0, 0x90, 64, 100, 0x81, 0x40, 64, 0,
                                       0, 0xFF, 0x2F, 0};
        // The bytes are written as they stand into the temporary folder, and the frame then opens
        // that file by its path.
        QFile midi(file("tune.mid"));
        QVERIFY(midi.open(QIODevice::WriteOnly));
        midi.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
        midi.close();
        // Points the frame's MIDI reading at the real importer so the queued file goes through the
        // program's own import.
        commandOperations.readMidiFile = importMidiFile;
        // Smoothing, transparencies and gradients are turned off so a note bar's pixels carry
        // exactly the note colour compared below.
        generalSettings.drawSmoothLines = false;
        generalSettings.drawTransparencies = false;
        generalSettings.drawGradients = false;
        displayModes.noteMode = NOTE_MODE_DETAIL;
        MainFrame frame;
        frame.showFrame();
        // Queueing and then working off the queue opens the file within this call, so the song
        // window and the notes can be checked straight afterwards.
        queueFilesToOpen({file("tune.mid").toStdString()});
        workOffOpenQueue();
        QVERIFY(frame.songWindow());
        QCOMPARE(noteList.count, 2);
        // Opening a MIDI file switches playback to MIDI mode.
        QCOMPARE(displayModes.playbackMode, PLAYBACK_MODE_MIDI);
        // Detail mode has no sung pitch to draw: the notes are bars.
        QImage image(LABEL_COLUMN_WIDTH + 600, 500, QImage::Format_RGB32);
        QVERIFY(paintSongView(image));
        // Each sample point lies inside one of the two notes, on the row of that note's pitch.
        QCOMPARE(QColor(image.pixel(timeToX(0.3), pitchToY(pitchToFrequency(60)))), songViewColours().note);
        QCOMPARE(QColor(image.pixel(timeToX(1.2), pitchToY(pitchToFrequency(64)))), songViewColours().note);

        // No input level to show for a song of notes only: the meter's dock stays hidden once
        // the frame has laid its docks out.
        QVERIFY(frame.songWindow()->meterDock());
        // The frame lays its docks out only once events are processed, so visibility is checked
        // after that.
        QApplication::processEvents();
        QVERIFY(!frame.songWindow()->meterDock()->isVisible());

        // The window this opens is deleted again in cleanup.
        frame.runCommand(CMD_INSTRUMENTS);
        QVERIFY(instrumentWindow() && instrumentWindow()->isVisible());
    }
};

// Runs every slot of the suite with the given arguments; qExec's result is nonzero when any check
// failed.
int runInstrumentWindowTests(int argc, char** argv) {
    InstrumentWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "instrumentWindowTest.moc"
