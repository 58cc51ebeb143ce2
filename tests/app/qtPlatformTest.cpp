// The Qt backends of the platform layer: boxes titled as the program titles them with the
// icon of their kind, Yes/No answers, the status text, the progress window, and the main
// loop's posted calls, quit code, capture event and timers on Qt's event loop.
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QProgressDialog>
#include <QThread>
#include <QtTest>
#include <thread>
#include <vector>

#include "appTestSupport.h"
#include "platform/qt/qtMainLoop.h"
#include "platform/qt/qtUi.h"

namespace {
// Counts calls of the capture event handler; the capture test sets it to 0 before use.
int captureEventsServed = 0;
void countCaptureEvent() { captureEventsServed++; }
}  // namespace

class QtPlatformTest : public QObject {
    Q_OBJECT
private slots:
    void init() { resetFrameTestState(); }
    // Clears the backends and handler each test installed, so no test inherits them.
    void cleanup() {
        setUiBackend(nullptr);
        setMainLoopBackend(nullptr);
        setCaptureEventHandler(nullptr);
        resetFrameTestState();
    }

    void boxesCarryTheProgramsTitleAndTheIconOfTheirKind() {
        QWidget owner;
        owner.show();
        installQtUi();
        // owner becomes the boxes' parent, and no status label is given here.
        setQtUiWindow(&owner, nullptr);
        SeenBox error;
        // answerNextBox records the next box's title, text and icon in error and answers it with
        // Ok, so showMessage does not wait for a user.
        answerNextBox(&error, QMessageBox::Ok);
        showMessage(MESSAGE_ERROR, "Could not open FT file - openFTFile (2)");
        QVERIFY(error.seen);
        QCOMPARE(error.title, QString("Message from Torvellan Melodrift"));
        QCOMPARE(error.text, QString("Could not open FT file - openFTFile (2)"));
        QCOMPARE(error.icon, QMessageBox::Critical);

        SeenBox information;
        answerNextBox(&information, QMessageBox::Ok);
        showMessage(MESSAGE_INFORMATION, "Sorry - this cannot be done whilst opening audio.");
        QCOMPARE(information.icon, QMessageBox::Information);

        SeenBox question;
        answerNextBox(&question, QMessageBox::No);
        // askYesNo maps No to 0 and Yes to 1.
        QCOMPARE(askYesNo("Would you like to load the backup file?"), 0);
        QCOMPARE(question.icon, QMessageBox::Question);
        answerNextBox(&question, QMessageBox::Yes);
        QCOMPARE(askYesNo("Would you like to load the backup file?"), 1);
        // Detaches owner before it is destroyed at the end of the scope.
        setQtUiWindow(nullptr, nullptr);
    }

    void aWorkersBoxIsShownOnTheInterfaceThread() {
        installQtUi();
        SeenBox box;
        answerNextBox(&box, QMessageBox::Yes);
        int answer = -1;
        // askYesNo is called off the interface thread and waits there for the answer.
        std::thread worker([&answer] { answer = askYesNo("Load the rest of the file?"); });
        // QTRY_VERIFY runs the event loop, which lets the interface thread show the box; the join
        // comes only after that.
        QTRY_VERIFY(box.seen);
        worker.join();
        QCOMPARE(answer, 1);
        QCOMPARE(box.text, QString("Load the rest of the file?"));
    }

    void aCopiedWaveReachesTheSystemClipboardAsAudioWav() {
        installQtUi();
        // These are twelve bytes, and setClipboardWave returns 1 when it has placed them.
        const std::vector<uint8_t> wave = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
        QCOMPARE(setClipboardWave(wave), 1);
        const QClipboard* clipboard = QGuiApplication::clipboard();
        // The check is retried because the clipboard's contents may come through the event loop.
        QTRY_VERIFY(clipboard->mimeData() && clipboard->mimeData()->hasFormat("audio/wav"));
        QByteArray held = clipboard->mimeData()->data("audio/wav");
        // The clipboard must hold the bytes unchanged.
        QCOMPARE(held, QByteArray(reinterpret_cast<const char*>(wave.data()), qsizetype(wave.size())));
    }

    void statusTextGoesToTheSecondPartAndProgressToItsWindow() {
        QWidget owner;
        QLabel part2;
        owner.show();
        installQtUi();
        // part2 stands for the status bar's second part.
        setQtUiWindow(&owner, &part2);
        setStatusText("Adjusting pitch...");
        QCOMPARE(part2.text(), QString("Adjusting pitch..."));
        // From a worker thread the text arrives through the event loop, hence QTRY_COMPARE below;
        // from this thread it shows at once.
        std::thread worker([] { setStatusText("Generating MIDI..."); });
        worker.join();
        QTRY_COMPARE(part2.text(), QString("Generating MIDI..."));
        // An empty text leaves the label holding a null string.
        setStatusText("");
        QCOMPARE(part2.text(), QString());

        // The progress window is a child of owner named progressWindow, with 100 as its total.
        beginProgress("Adjusting volume", 100);
        auto* progress = owner.findChild<QProgressDialog*>("progressWindow");
        QVERIFY(progress);
        QCOMPARE(progress->labelText(), QString("Adjusting volume"));
        stepProgress(50);
        QCOMPARE(progress->value(), 50);
        // The window goes away through the event loop.
        endProgress();
        QTRY_VERIFY(!owner.findChild<QProgressDialog*>("progressWindow"));

        setWaitCursor(true);
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // A second true does not stack, so the single false after it removes the cursor.
        setWaitCursor(true);
        setWaitCursor(false);
        QVERIFY(!QApplication::overrideCursor());
        setQtUiWindow(nullptr, nullptr);
    }

    void postedCallsRunInOrderAndQuitEndsTheLoopWithItsCode() {
        installQtMainLoop();
        std::vector<int> order;
        // Posted before the loop runs: 1 from this thread, 2 from a worker, then quit with 7, then
        // 3.
        postToMainLoop([&order] { order.push_back(1); });
        std::thread worker([&order] { postToMainLoop([&order] { order.push_back(2); }); });
        worker.join();
        postQuit(7);
        postToMainLoop([&order] { order.push_back(3); });
        uint32_t flag = 0;
        // runMainLoop serves 1 and 2, stops at the quit and returns its code, setting flag to 1.
        QCOMPARE(runMainLoop(&flag), 7);
        QCOMPARE(flag, 1u);
        QCOMPARE(order, std::vector<int>({1, 2}));
        // Call 3 was posted after the quit and does not run even when events are processed.
        QCoreApplication::processEvents();
        QCOMPARE(order, std::vector<int>({1, 2}));
    }

    void signalsBeforeTheCaptureEventIsServedAreServedOnce() {
        installQtMainLoop();
        captureEventsServed = 0;
        setCaptureEventHandler(countCaptureEvent);
        std::thread worker([] {
            // Two signals arrive before the loop runs.
            signalCaptureEvent();
            signalCaptureEvent();
        });
        worker.join();
        postQuit(0);
        uint32_t flag = 0;
        // The loop serves both signals as one call.
        runMainLoop(&flag);
        QCOMPARE(captureEventsServed, 1);
        signalCaptureEvent();
        // Once the first is served, a new signal is served again.
        QTRY_COMPARE(captureEventsServed, 2);
    }

    void timersRunOnTheEventLoopUntilStopped() {
        installQtMainLoop();
        // The platform timer calls are written ::startTimer and ::stopTimer so that QObject's own
        // member of that name is not picked; 42 and 43 name the timers, as stopTimer(42) shows.
        int ticks = 0;
        ::startTimer(42, 10, [&ticks] { ticks++; });
        QTRY_VERIFY(ticks >= 3);
        ::stopTimer(42);
        int stoppedAt = ticks;
        // Any tick during this wait would show as a changed count.
        QTest::qWait(50);
        QCOMPARE(ticks, stoppedAt);
        ::startTimer(43, 10, [&ticks] { ticks++; });
        // stopAllTimers stops timer 43 without naming it.
        stopAllTimers();
        stoppedAt = ticks;
        QTest::qWait(50);
        QCOMPARE(ticks, stoppedAt);
    }
};

// Runs every slot of the class and returns qExec's result.
int runQtPlatformTests(int argc, char** argv) {
    QtPlatformTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "qtPlatformTest.moc"
