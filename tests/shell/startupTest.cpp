// Start-up and shut-down as a whole: the lock, the disk-space checks, the clean-up of an
// earlier run's working files, the quit flag and the exit code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "analysis/instrumentDefinitions.h"
#include "platform/files.h"
#include "platform/mainloop.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "shell/paths.h"
#include "shell/quitFlag.h"
#include "shell/startup.h"
#include "support/testSupport.h"

// Start-up resolves the paths anew; the fixture puts the run's back.
class StartUp : public ConfigFolderTest {
protected:
    // Points start-up's shared base path at the test's own folder, so the working files, the undo
    // folder and the lock file are created and removed there.
    void SetUp() override {
        ConfigFolderTest::SetUp();
        options.sharedBasePath = folder.path();
    }
    void TearDown() override {
        // A test that started without shutting down is shut down here. The lock and the free-space
        // override are then reset, so the next test can take the lock again and sees the real disk
        // space.
        if (appState.started) shutDown(0);
        releaseInstanceLock();
        setFreeDiskSpaceOverride(NO_FREE_SPACE_OVERRIDE);
        ConfigFolderTest::TearDown();
    }
    StartupOptions options{};
};

TEST_F(StartUp, RemovesWhatAnEarlierRunLeftInTheSharedFolder) {
    // Every listed name must be gone after start-up. This includes a file inside the CSUndo
    // subfolder, which is why that folder is made first.
    const char* const leftOver[] = {"CS.fw",  "CS.fp",   "CS.ft",   "CS.fi",        "CS.ft+",  "CS.fi+", "_CS.fw",
                                    "_CS.ft", "_CS.fi", "_CS.ft+", "_CS.fi+", "CSUndo/Undo3", "!Unsaved"};
    makeFolder(shared("CSUndo"));
    for (const char* name : leftOver) writeFileText(shared(name), "left over");
    // This file is not on the list, so it shows that start-up deletes only the named files.
    writeFileText(shared("keep.txt"), "the user's own file");

    ASSERT_EQ(startUp(options), 1);
    for (const char* name : leftOver) EXPECT_FALSE(fileExists(shared(name))) << name;
    EXPECT_TRUE(fileExists(shared("keep.txt")));
    // The successful start leaves its own lock file behind.
    EXPECT_TRUE(fileExists(shared("!InUse")));
    EXPECT_EQ(messageCount(), 0);
}

TEST_F(StartUp, ASecondCopyIsRefusedAndLeavesTheFirstCopysLockInPlace) {
    makeFolder(shared(""));
    // The child reports on one pipe whether it took the lock. It then blocks on the other pipe, so
    // the lock stays held for the whole of the parent's startUp call.
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    pid_t first = fork();
    if (first == 0) {
        char ready = takeInstanceLock(shared("!InUse")) == INSTANCE_LOCK_TAKEN ? 'y' : 'n';
        (void)!write(fromChild[1], &ready, 1);
        char done;
        (void)!read(toChild[0], &done, 1);
        // The child leaves with _exit, so it runs no exit handlers and none of the test
        // framework's clean-up.
        _exit(0);
    }
    char ready = 0;
    ASSERT_EQ(read(fromChild[0], &ready, 1), 1);
    ASSERT_EQ(ready, 'y');

    // A refused start returns 0 and gives one information message. It does not touch the first
    // copy's lock file.
    EXPECT_EQ(startUp(options), 0);
    EXPECT_EQ(lastMessageText(),
              "Sorry, it is not possible to run more than one copy of Torvellan Melodrift at a time. Torvellan Melodrift will now exit.");
    EXPECT_EQ(uiCalls().back().kind, MESSAGE_INFORMATION);
    EXPECT_TRUE(fileExists(shared("!InUse")));

    (void)!write(toChild[1], "x", 1);
    // Writing to the pipe lets the child finish. It is then reaped and all four pipe ends are
    // closed.
    waitpid(first, nullptr, 0);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
}


static const char* LOW_SPACE =
    "You have less than 4Mb of free disc space to store scanned pages and data. It is recommended that you have at "
    "least 32Mb to ensure save operation of this software. Please free some disc space.";
static const char* NO_SPACE =
    "There is less than 1Mb of free disc space to store scanned pages and data. Please free some disc space and try "
    "again. Torvellan Melodrift will now exit.";

// Below 1 MiB start-up is refused and the lock given back; below 4 MiB it warns once; from
// 4 MiB on, or with an unknown or huge figure, it starts silently.
TEST_F(StartUp, TheFreeSpaceDecidesWhetherStartUpWarnsOrStops) {
    // Each figure sits one byte either side of a threshold: 1048575 is 1 MiB minus one and 4194303
    // is 4 MiB minus one. The value -1 is an unknown figure, and 5000000000 does not fit in 32
    // bits.
    struct Case {
        int64_t space;
        int started;
        const char* text;
    } cases[] = {{1048575, 0, NO_SPACE}, {1048576, 1, LOW_SPACE},  {4194303, 1, LOW_SPACE},
                 {4194304, 1, nullptr},  {-1, 1, nullptr},         {5000000000, 1, nullptr}};
    for (const Case& c : cases) {
        // The calls are cleared for each case, so the message count covers only that case's
        // start-up.
        clearUiCalls();
        setFreeDiskSpaceOverride(c.space);
        EXPECT_EQ(startUp(options), c.started) << c.space;
        EXPECT_EQ(messageCount(), c.text ? 1 : 0) << c.space;
        if (c.text) { EXPECT_EQ(lastMessageText(), c.text); }
        // The lock must be held, and its file present, exactly when start-up succeeded.
        EXPECT_EQ(instanceLockHeld(), c.started == 1);
        EXPECT_EQ(fileExists(shared("!InUse")), c.started == 1);
        // Shutting down before the next case gives the lock back, so that case can take it again.
        if (c.started) shutDown(0);
    }
}

TEST_F(StartUp, AStaleLockFromACrashIsTakenOverAndTheLoopEndsWithTheQuitMessagesExitCode) {
    makeFolder(shared(""));
    // An empty lock file that no running copy holds is taken over silently.
    writeFileText(shared("!InUse"), "");
    ASSERT_EQ(startUp(options), 1);
    EXPECT_EQ(messageCount(), 0);
    bool served = false;
    // The posted task runs inside the loop. It posts a quit with code 3, and that code becomes the
    // loop's return value.
    postToMainLoop([&] {
        served = true;
        postQuit(3);
    });
    EXPECT_EQ(runMessageLoop(), 3);
    EXPECT_TRUE(served);
    // shutDown returns the code it is given and removes the lock file.
    EXPECT_EQ(shutDown(3), 3);
    EXPECT_FALSE(fileExists(shared("!InUse")));
}

TEST_F(StartUp, AFailureThatSetsTheQuitFlagSkipsTheLoopButStillShutsDown) {
    // A configuration "folder" that is a plain file cannot hold the settings.
    writeFileText(folder.file("config"), "not a folder");
    resetRegistry();
    // Start-up still reports success here, but it sets the quit flag to 1 and shows at least one
    // message.
    ASSERT_EQ(startUp(options), 1);
    EXPECT_EQ(quitFlag, 1u);
    EXPECT_GE(messageCount(), 1);
    bool served = false;
    postToMainLoop([&] { served = true; });
    // Because the quit flag is already set, the loop returns 0 at once without serving the posted
    // task.
    EXPECT_EQ(runMessageLoop(), 0);
    EXPECT_FALSE(served);
    EXPECT_EQ(shutDown(0), 0);
    EXPECT_FALSE(fileExists(shared("!InUse")));
}

TEST_F(StartUp, LoadsTheInstrumentDefinitionsAndFreesThemAtShutDown) {
    ASSERT_EQ(startUp(options), 1);
    ASSERT_FALSE(instrumentDefinitions.definitions.empty());
    EXPECT_EQ(instrumentDefinitions.definitions[0].name, "Voice");
    shutDown(0);
    // Shutting down empties the definitions that start-up loaded.
    EXPECT_TRUE(instrumentDefinitions.definitions.empty());
}
