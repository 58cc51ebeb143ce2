// The headless message loop and the suspendable worker.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/clock.h"
#include "platform/mainloop.h"
#include "platform/sync.h"

// Each test starts and ends with an empty loop; TearDown also removes the capture handler and
// returns to the real clock, which some tests change.
class MainLoop : public ::testing::Test {
protected:
    void SetUp() override { resetMainLoop(); }
    void TearDown() override {
        resetMainLoop();
        setCaptureEventHandler(nullptr);
        setManualClock(false);
    }
};

TEST_F(MainLoop, QuitEndsTheLoopEvenWithCallsWaitingBehindIt) {
    std::vector<int> served;
    postToMainLoop([&] { served.push_back(1); });
    // The quit is queued after call 1 and before call 2: the loop returns 7 after serving call 1,
    // and call 2 never runs.
    postQuit(7);
    postToMainLoop([&] { served.push_back(2); });
    volatile uint32_t quit = 0;
    // runMainLoop sets the flag to 1 when it quits and returns the code given to postQuit.
    EXPECT_EQ(runMainLoop(&quit), 7);
    EXPECT_EQ(quit, 1u);
    EXPECT_EQ(served, std::vector<int>{1});
    // A loop with the quit flag already set never runs.
    EXPECT_EQ(runMainLoop(&quit), 0);
    // Call 2, still queued, is not run by the second loop either.
    EXPECT_EQ(served, std::vector<int>{1});
}

// Atomic, since the test thread reads the count the handler updates.
static std::atomic<int> captureEvents{0};
static void countCaptureEvent() { captureEvents++; }

TEST_F(MainLoop, TheCaptureEventIsAutoResetAndServedOnTheLoopThread) {
    captureEvents = 0;
    setCaptureEventHandler(countCaptureEvent);
    std::thread worker([] {
        signalCaptureEvent();
        signalCaptureEvent();   // a second signal before the loop wakes is the same event
    });
    worker.join();
    // The first serve runs the handler once for both signals; the second finds no event left.
    serveMainLoopOnce();
    serveMainLoopOnce();
    EXPECT_EQ(captureEvents, 1);
    // Once served, the event is reset, so a new signal is served again.
    signalCaptureEvent();
    serveMainLoopOnce();
    EXPECT_EQ(captureEvents, 2);
}

TEST_F(MainLoop, CallsPostedFromAWorkerRunOnTheLoopThread) {
    // ranOn starts as an id of no thread and equals loopThread only if the posted call ran on the
    // thread running runMainLoop.
    std::thread::id loopThread = std::this_thread::get_id(), ranOn;
    std::thread worker([&] {
        postToMainLoop([&] { ranOn = std::this_thread::get_id(); });
        // Posted after the call, so the call is served before the loop ends.
        postQuit(0);
    });
    volatile uint32_t quit = 0;
    runMainLoop(&quit);
    worker.join();
    EXPECT_EQ(ranOn, loopThread);
}

TEST_F(MainLoop, TimersFireWhenDueAndStopWhenStopped) {
    // With the manual clock, the timer's due times move only with advanceManualClock.
    setManualClock(true);
    int ticks = 0;
    // Timer id 3 with a period of 10 ms.
    startTimer(3, 10, [&] { ticks++; });
    // Not due before 10 ms, then once every 10 ms, and never once stopped.
    std::vector<int> seen;
    for (int advance : {0, 10, 10, 50}) {
        // Stopped before the 50 ms advance, which would otherwise bring due times at 30 through 70
        // ms.
        if (advance == 50) stopTimer(3);
        advanceManualClock(uint32_t(advance));
        serveMainLoopOnce();
        seen.push_back(ticks);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 2}));
}

TEST(Clock, TheTimeCounterCountsHundredths) {
    setManualClock(true);
    // Aligns the clock on a multiple of 10 ms so whole hundredths count exactly: at 7 ms the
    // advance is 3, at 20 ms it is a full 10.
    advanceManualClock(10 - clockMilliseconds() % 10);   // start on a whole hundredth
    uint32_t start = timeCounter();
    advanceManualClock(1234);
    EXPECT_EQ(timeCounter() - start, 123u) << "12.34 s is 123 whole hundredths";
    advanceManualClock(6);
    // 6 ms more makes 1240 ms, 124 whole hundredths.
    EXPECT_EQ(timeCounter() - start, 124u);
    setManualClock(false);
}

TEST(Worker, AResumeBeforeTheSuspendIsNotLost) {
    SuspendableWorker worker;
    std::atomic<int> rounds{0};
    std::atomic<bool> resumed{false};
    startWorker(worker, [&] {
        while (!resumed) std::this_thread::yield();
        suspendWorker(worker);   // must return at once: the resume came first
        rounds++;
    });
    // The resume happens before the worker can reach suspendWorker, because the worker waits for
    // resumed, which is set only afterwards.
    resumeWorker(worker);
    resumed = true;
    joinWorker(worker);
    EXPECT_EQ(rounds, 1);
}

TEST(Worker, AStopRequestWakesASuspendedWorker) {
    SuspendableWorker worker;
    std::atomic<int> rounds{0};
    startWorker(worker, [&] {
        while (!workerStopRequested(worker)) {
            rounds++;
            suspendWorker(worker);
        }
    });
    while (rounds == 0) std::this_thread::yield();
    // The resume may let the worker run another round and suspend again; the stop request must
    // then wake it, or joinWorker would wait for ever.
    resumeWorker(worker);
    requestWorkerStop(worker);
    joinWorker(worker);
    EXPECT_GE(rounds, 1);
    EXPECT_FALSE(workerStopRequested(worker)) << "joining resets the worker for the next start";
}
