// The desktop program's start-up and shut-down: the frame comes up maximized without a stored
// placement and with a stored normal one where it was left, the loop's quit code is the exit
// code, the modes come back, and a fresh account's start folder is left alone.
#include <QDir>
#include <QMdiArea>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/desktopStartup.h"
#include "app/mainFrame.h"
#include "appTestSupport.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "shell/commandTable.h"
#include "shell/paths.h"
#include "shell/startup.h"

class DesktopStartupTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir folder;
    int argc = 1;
    char programName[10] = "melodrift";
    char* argv[2] = {programName, nullptr};

    StartupOptions options() {
        StartupOptions o{};
        o.sharedBasePath = folder.path().toStdString();
        o.hooks = desktopStartupHooks(&argc, argv);
        return o;
    }
    QString shared(const QString& name) const { return folder.path() + "/Torvellan Shared/" + name; }

    Paths savedPaths;
    QByteArray savedConfigFolder;

private slots:
    void initTestCase() {
        savedPaths = paths;
        savedConfigFolder = qgetenv("MELODRIFT_CONFIG_DIR");
    }
    // The suites after this one work in the run's folders again: this suite's folder goes with
    // it, and what they wrote into it would be left behind.
    void cleanupTestCase() {
        paths = savedPaths;
        qputenv("MELODRIFT_CONFIG_DIR", savedConfigFolder);
        resetRegistry();
    }
    void init() {
        resetFrameTestState();
        qputenv("MELODRIFT_CONFIG_DIR", QDir(folder.path()).filePath("config").toUtf8());
        resetRegistry();
    }
    void cleanup() {
        if (appState.started) shutDown(0);
        resetRegistry();
        resetFrameTestState();
    }

    void theFrameOpensMaximizedAndReopensWhereItWasLeft() {
        QVERIFY(folder.isValid());
        QCOMPARE(startUp(options()), 1);
        QVERIFY(mainFrame() && mainFrame()->isVisible() && mainFrame()->isMaximized());
        QCOMPARE(mainFrame()->windowTitle(), QString("Torvellan Melodrift"));
        QVERIFY(QFile::exists(shared("!InUse")));
        QTimer::singleShot(0, [] {
            mainFrame()->showNormal();
            mainFrame()->setGeometry(120, 90, 900, 640);
            mainFrame()->close();
        });
        int exitCode = runMessageLoop();
        QCOMPARE(exitCode, 0);
        QCOMPARE(shutDown(exitCode), 0);
        QVERIFY(!mainFrame());
        QVERIFY(!QFile::exists(shared("!InUse")));

        resetFrameTestState();
        resetRegistry();
        QCOMPARE(startUp(options()), 1);
        QVERIFY(!mainFrame()->isMaximized());
        QCOMPARE(mainFrame()->geometry(), QRect(120, 90, 900, 640));
        QTimer::singleShot(0, [] { postQuit(0); });
        shutDown(runMessageLoop());
    }

    void theModesOfTheLastRunComeBack() {
        QCOMPARE(startUp(options()), 1);
        mainFrame()->runCommand(CMD_MIDI_MODE);
        mainFrame()->runCommand(CMD_NOTE_MODE);
        QTimer::singleShot(0, [] { mainFrame()->close(); });
        shutDown(runMessageLoop());
        resetFrameTestState();
        resetRegistry();
        QCOMPARE(startUp(options()), 1);
        QCOMPARE(displayModes.playbackMode, PLAYBACK_MODE_MIDI);
        QCOMPARE(displayModes.noteMode, NOTE_MODE_NOTE);
        QCOMPARE(mainFrame()->toolbarButton(1)->text(), QString("MIDI"));
        QTimer::singleShot(0, [] { postQuit(5); });
        QCOMPARE(shutDown(runMessageLoop()), 5);   // the loop's quit code is the exit code
    }

    // A fresh account (an empty home, no settings, no XDG variables) started from a folder of
    // its own: the folder stays empty, the settings and working files go to the user's folders
    // and name no path of the start folder.
    void aFreshAccountLeavesTheStartFolderAlone() {
        QTemporaryDir account;
        const QString home = account.path() + "/home", start = account.path() + "/start";
        QVERIFY(QDir().mkpath(home) && QDir().mkpath(start));
        const char* variables[] = {"HOME", "MELODRIFT_CONFIG_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};
        QByteArray saved[4];
        for (int i = 0; i < 4; i++) saved[i] = qgetenv(variables[i]);
        Paths savedPaths = paths;
        QString savedFolder = QDir::currentPath();
        for (const char* name : variables) qunsetenv(name);
        qputenv("HOME", home.toUtf8());
        QDir::setCurrent(start);
        resetRegistry();

        StartupOptions o{};
        o.hooks = desktopStartupHooks(&argc, argv);
        int started = startUp(o);
        if (started) {
            QTimer::singleShot(0, [] { mainFrame()->close(); });
            shutDown(runMessageLoop());
        }
        QDir::setCurrent(savedFolder);
        for (int i = 0; i < 4; i++)
            if (!saved[i].isNull()) qputenv(variables[i], saved[i]);
        paths = savedPaths;
        resetRegistry();

        QCOMPARE(started, 1);
        QCOMPARE(QDir(start).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        const QString config = home + "/.config/torvellan-melodrift/";
        QFile machine(config + "machine.reg");
        QVERIFY(machine.open(QIODevice::ReadOnly));
        const QByteArray settings = machine.readAll();
        QVERIFY2(!settings.contains(start.toUtf8()), settings.constData());
        QVERIFY2(!settings.contains("Path\"="), settings.constData());
        QVERIFY(!QFile::exists(config + "user.reg"));
        QVERIFY(QFileInfo(home + "/.cache/torvellan-melodrift/Torvellan Shared").isDir());
    }
};

int runDesktopStartupTests(int argc, char** argv) {
    DesktopStartupTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "desktopStartupTest.moc"
