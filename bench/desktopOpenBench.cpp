// The desktop program opening a long file, as a user runs it: `melodrift FILE` on the offscreen
// platform (or the display there is), with its main frame, song view, level meter and status bar,
// through the same start-up, open queue and worker as from a terminal. A generated melody (10
// minutes by default) is opened; the program is left once the opening has ended. The dialog
// a first opening asks (the quick preferences) is answered with OK, as a user answers it; the
// opening is timed from when it starts, after the answer.
// Reported:
//   - wall time from the start of the opening (the open command the command line posts) to
//     its end, and from the program's start (splash screen included);
//   - processor time over the same stretch: the whole process, and the user-interface thread's
//     share (painting the song view and the status bar while the worker analyses);
//   - the peak memory of the process.
//
//   desktopOpenBench [SECONDS]
#include <sys/resource.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/desktopStartup.h"
#include "audio/audioActivity.h"
#include "benchFolder.h"
#include "benchProgram.h"
#include "notes/noteList.h"
#include "platform/mainloop.h"
#include "store/song.h"

static double cpuSeconds(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Times {
    double wall, process, mainThread;
};

static Times now() {
    return Times{wallSeconds(), cpuSeconds(CLOCK_PROCESS_CPUTIME_ID), cpuSeconds(CLOCK_THREAD_CPUTIME_ID)};
}

int main(int argc, char** argv) {
    double seconds = argc > 1 ? positiveArgument("desktopOpenBench", argv[1]) : 600.0;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string folder = makeBenchFolder("desktopOpenBench");
    std::string wave = folder + "/melody.wav";
    if (!writeMelodyWave(wave, seconds)) return 1;
    std::string config = folder + "/config";

    Times launched = now();
    int qtArgc = 1;
    QApplication application(qtArgc, argv);   // the program's start uses this one
    // Watches the opening from the user-interface thread, as the status bar does: it starts when
    // the command line's open command runs and ends when the worker's end has been served.
    Times opened{}, ended{};
    uint32_t blocks = 0;
    int notes = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            std::printf("  answered \"%s\" with OK\n", dialog->windowTitle().toLocal8Bit().constData());
            dialog->accept();
            return;
        }
        if (opened.wall == 0 && audioActivity.opening) opened = now();
        if (opened.wall > 0 && ended.wall == 0 && !audioActivity.opening) {
            ended = now();
            blocks = song.blockCount;
            notes = noteList.count;
            postQuit(0);
        }
    });
    watch.start(5);

    std::vector<std::string> words = {argv[0], "--shared", folder, "--config", config, wave};
    std::vector<char*> arguments;
    for (std::string& word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    int exitCode = runDesktopProgram(int(words.size()), arguments.data());
    watch.stop();
    if (exitCode != 0 || ended.wall == 0) {
        std::printf("the opening did not run to its end\n");
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    double wall = ended.wall - opened.wall;
    double process = ended.process - opened.process;
    double mainThread = ended.mainThread - opened.mainThread;
    std::printf("desktop program, %.0f s melody: %u blocks, %d notes\n", seconds, blocks, notes);
    std::printf("  opening: %.2f s wall (%.1fx real time); %.2f s from the program's start\n", wall, seconds / wall,
                ended.wall - launched.wall);
    std::printf("  processor: %.2f s, of which the user-interface thread %.2f s (painting, status); the worker %.2f s\n",
                process, mainThread, process - mainThread);
    std::printf("  peak memory: %ld MB\n", usage.ru_maxrss / 1024);
    return 0;
}
