// The preferences dialog and the recorder's windows on screen: the pages each request shows,
// confirming and cancelling through the widgets, the recording page over the fake mixer, the
// real-time information box's buttons, and the Record label of the menu.
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include "app/mainFrame.h"
#include "app/preferencesDialog.h"
#include "app/speedWarningDialog.h"
#include "appTestSupport.h"
#include "audio/recording.h"
#include "audio/recordingSource.h"
#include "platform/mixer.h"
#include "platform/registry.h"
#include "shell/commandTable.h"

// Runs action on the preferences dialog once it is up.
static void onDialog(std::function<void(PreferencesDialog*)> action) {
    // The timer lives on the heap and outlives this call, because the dialog appears only once the
    // caller's blocking run starts; polling from inside that run's event loop every 10 ms is how
    // action reaches the dialog.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        PreferencesDialog* dialog = currentPreferencesDialog();
        // Ticks before the dialog exists or is shown do nothing, so the timer keeps waiting.
        if (!dialog || !dialog->isVisible()) return;
        // The timer stops first so that action runs once, and uses deleteLater because it cannot
        // be deleted inside its own timeout.
        poll->stop();
        poll->deleteLater();
        // Each action in these tests ends by closing the dialog, which lets the call that opened
        // it return.
        action(dialog);
    });
    poll->start(10);
}

// The tab texts come back in order with their spaces kept, as the cases compare them.
static QStringList tabTitles(PreferencesDialog* dialog) {
    QStringList titles;
    for (int i = 0; i < dialog->tabs()->count(); i++) titles << dialog->tabs()->tabText(i);
    return titles;
}

class PreferencesDialogTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        resetFrameTestState();
        resetPreferences();
        resetRecordingState();
        // A fresh fake mixer replaces the one the last test changed: Line In at level 0 and
        // selected, Microphone at 30000, and both on.
        fakeMixer = FakeMixer{};
        fakeMixer.sources = {{"Line In", false}, {"Microphone", true}};
        fakeMixer.levels = {0, 30000};
        fakeMixer.on = {true, true};
        fakeMixer.selected = 0;
        installFakeMixer();
        // The frame is shown and exposed before any command runs on it.
        frame = new MainFrame;
        frame->showFrame();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
    }
    void cleanup() {
        // Undoes init, with the frame going before the fake mixer backend is removed.
        delete frame;
        frame = nullptr;
        setMixerBackend(nullptr);
        resetPreferences();
        resetFrameTestState();
    }

    void eachRequestShowsItsPagesAndButton() {
        struct Case {
            int pageSet;
            QStringList tabs;
            QString button;
        };
        const Case cases[] = {
            {PAGE_SET_ALL, {" Recording ", " Accuracy / Speed ", " Editing ", " General "}, "&OK"},
            {PAGE_SET_OPENING, {" Accuracy / Speed "}, "&Open"},
            {PAGE_SET_RECORDING, {" Accuracy / Speed "}, "Rec&ord"},
            {PAGE_SET_SOURCE, {" Recording "}, "&OK"},
        };
        for (const Case& c : cases) {
            QStringList tabs;
            QString button;
            // tabs and button are captured by reference and read only after runPreferencesDialog
            // returns, by which time the action has run and rejected.
            onDialog([&](PreferencesDialog* dialog) {
                tabs = tabTitles(dialog);
                button = dialog->confirmButton()->text();
                dialog->reject();
            });
            // A cancelled dialog returns 0.
            QCOMPARE(runPreferencesDialog(c.pageSet), 0);
            QCOMPARE(tabs, c.tabs);
            QCOMPARE(button, c.button);
        }
    }

    void okKeepsWhatThePagesSayAndCancelPutsTheSourceBack() {
        onDialog([](PreferencesDialog* dialog) {
            // OK turns the third radio button into pitchRange 2.
            dialog->findChildren<QRadioButton*>()[2]->setChecked(true);   // Very Low
            // Row 1 is Microphone, which OK makes the selected source.
            dialog->findChild<QListWidget*>("sourceList")->setCurrentRow(1);
            dialog->confirmButton()->click();
        });
        frame->runCommand(CMD_PREFERENCES);
        QCOMPARE(generalSettings.pitchRange, 2);
        QCOMPARE(fakeMixer.selected, 1);

        onDialog([](PreferencesDialog* dialog) {
            dialog->findChild<QListWidget*>("sourceList")->setCurrentRow(0);
            // The level reaches the mixer at once, while the dialog is still open.
            dialog->findChild<QSlider*>("levelSlider")->setValue(0);   // the top: loudest
            QCOMPARE(fakeMixer.levels[0], 65535);
            dialog->reject();
        });
        // Cancel puts back both the source chosen before (1) and row 0's level (0).
        frame->runCommand(CMD_RECORDING_SOURCE);
        QCOMPARE(fakeMixer.selected, 1);
        QCOMPARE(fakeMixer.levels[0], 0);
    }

    void theInformationBoxCanMaximizeSpeed() {
        showSpeedWarningDialog();
        // showSpeedWarningDialog returns without blocking, so the box can be driven directly.
        QDialog* box = speedWarningDialog();
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QString("Information for Recording in Real-Time"));
        // Unticking the box clears the setting at once.
        box->findChild<QCheckBox*>()->setChecked(false);
        QVERIFY(!globalSettings.showSpeedWarning);
        box->findChild<QPushButton*>("maximizeSpeed")->click();
        QCOMPARE(QString::fromStdString(lastMessageText()),
                 QString("These preference changes will come into effect after the current song is closed."));
        QVERIFY(globalSettings.boostSpeed);
        QCOMPARE(globalSettings.inputWaveQuality, 8);
        // The box closes through the event loop, so the check is retried.
        QTRY_VERIFY(!speedWarningDialog());
    }

    void theRecordItemNamesWhatPressingItDoes() {
        QCOMPARE(frame->commandAction(CMD_RECORD)->text(), QString("&Record Audio...\tSpace"));
        recordingState.labelState = RECORD_LABEL_RECORDING;
        // refreshFrame re-reads labelState into the menu text.
        frame->refreshFrame();
        QCOMPARE(frame->commandAction(CMD_RECORD)->text(), QString("&Stop Recording\tSpace"));
        recordingState.labelState = RECORD_LABEL_FINISHING;
        frame->refreshFrame();
        QCOMPARE(frame->commandAction(CMD_RECORD)->text(), QString("Finishing...\tSpace"));
        // Puts the state back to idle for whatever runs next.
        recordingState.labelState = RECORD_LABEL_IDLE;
    }

private:
    // Made in init and deleted in cleanup, so each test gets its own frame.
    MainFrame* frame = nullptr;
};

// Runs every slot of the class and returns qExec's result, which is 0 when all of them pass.
int runPreferencesDialogTests(int argc, char** argv) {
    PreferencesDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "preferencesDialogTest.moc"
