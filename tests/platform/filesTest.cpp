// The single-instance lock, free space, and the failure injection of the file wrappers and
// of allocations.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/allocation.h"
#include "platform/files.h"
#include "support/testSupport.h"

class InstanceLock : public ::testing::Test {
protected:
    // Releasing here means a lock a test still holds when it ends, after a failed assertion for
    // instance, does not carry into the next test.
    void TearDown() override { releaseInstanceLock(); }
    TempFolder folder;
};

// Runs takeInstanceLock in a child process, as a second copy of the program would.
static int lockResultInChild(const std::string& path) {
    // The child exits with takeInstanceLock's result as its exit status, so the INSTANCE_LOCK_*
    // value reaches the parent through waitpid; _exit skips the child's copy of the test
    // framework's exit handlers.
    pid_t child = fork();
    if (child == 0) _exit(takeInstanceLock(path));
    int status = 0;
    waitpid(child, &status, 0);
    // -1 stands for a child that did not exit normally, such as one killed by a signal, and
    // matches no lock result.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(InstanceLock, ASecondCopyIsRefusedWhileTheFirstHoldsTheLockAndLetInOnceItIsReleased) {
    std::string path = folder.file("!InUse");
    // ASSERT, since every later check needs this process to hold the lock.
    ASSERT_EQ(takeInstanceLock(path), INSTANCE_LOCK_TAKEN);
    EXPECT_EQ(lockResultInChild(path), INSTANCE_LOCK_HELD);
    EXPECT_TRUE(fileExists(path)) << "the refused copy must leave the first copy's lock file in place";
    releaseInstanceLock();
    EXPECT_FALSE(fileExists(path));
    // With the first copy's lock released and its file gone, a new process takes the lock.
    EXPECT_EQ(lockResultInChild(path), INSTANCE_LOCK_TAKEN);
}

TEST_F(InstanceLock, AStaleFileLeftByACrashIsTakenOverAndAMissingFolderIsAFailureNotAnotherCopy) {
    // A lock path whose folder does not exist is INSTANCE_LOCK_FAILED, not INSTANCE_LOCK_HELD, and
    // leaves no lock held.
    EXPECT_EQ(takeInstanceLock(folder.file("absent/!InUse")), INSTANCE_LOCK_FAILED);
    EXPECT_FALSE(instanceLockHeld());
    std::string path = folder.file("!InUse");
    // An empty file already at the lock path, as a crashed copy would leave, does not stop this
    // process from taking the lock.
    writeFileText(path, "");
    EXPECT_EQ(takeInstanceLock(path), INSTANCE_LOCK_TAKEN);
    EXPECT_TRUE(instanceLockHeld());
}

TEST(FreeDiskSpace, ReportsTheSpaceOfARealFolderAndHonoursTheOverride) {
    TempFolder folder;
    // Clearing the override first makes the call report the real file system's figure.
    setFreeDiskSpaceOverride(NO_FREE_SPACE_OVERRIDE);
    EXPECT_GT(freeDiskSpace(folder.path()), 0);
    EXPECT_EQ(freeDiskSpace(folder.file("no/such/folder")), -1);
    setFreeDiskSpaceOverride(12345);
    EXPECT_EQ(freeDiskSpace(folder.path()), 12345);
    setFreeDiskSpaceOverride(NO_FREE_SPACE_OVERRIDE);
    // Once cleared, the override no longer applies; the real free space is taken not to be exactly
    // 12345 bytes.
    EXPECT_NE(freeDiskSpace(folder.path()), 12345);
}

TEST(Folders, MakeFolderCreatesMissingParents) {
    TempFolder folder;
    // The trailing slash is accepted, and the parents a and a/b are made on the way.
    EXPECT_EQ(makeFolder(folder.file("a/b/c/")), 0);
    EXPECT_TRUE(folderExists(folder.file("a/b/c")));
    EXPECT_EQ(makeFolder(folder.file("a/b/c")), 0) << "an existing folder is success";
    writeFileText(folder.file("plain"), "x");
    // A regular file in the middle of the path makes the call fail.
    EXPECT_NE(makeFolder(folder.file("plain/sub")), 0);
}

TEST(AllocationFailureInjection, FailsExactlyTheNthAllocationAndLeavesTheVectorAsItWas) {
    std::vector<int> v{1, 2};
    // The second allocation from here fails: the resize to 3 is the first and succeeds, the resize
    // to 10 is the second and returns false with errno ENOMEM and v still {1, 2, 0}.
    failAllocation(2);
    EXPECT_TRUE(tryResize(v, 3));
    errno = 0;
    EXPECT_FALSE(tryResize(v, 10, 7));
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(v, (std::vector<int>{1, 2, 0}));
    // After the injected failure has fired, allocations are allowed again.
    EXPECT_TRUE(allocationAllowed());
    // Beyond what a vector can hold is a failure too, not an exception.
    EXPECT_FALSE(tryResize(v, v.max_size() + 1));
    // tryAllocate turns a std::bad_alloc thrown by its callable into a false result.
    EXPECT_FALSE(tryAllocate([] { throw std::bad_alloc(); }));
    EXPECT_EQ(v.size(), 3u);
}

TEST(FilesBeside, ANewFileBesideTheTargetNeverMeetsAnExistingOneAndTakesTheUmask) {
    TempFolder folder;
    std::string target = folder.file("song.mid");
    writeFileText(target, "kept");
    // Under umask 027 the expected mode is 0640; the umask is restored at once so later tests are
    // unaffected.
    mode_t saved = umask(027);
    std::string first, second;
    FILE* a = createFileBeside(target, &first);
    FILE* b = createFileBeside(target, &second);
    umask(saved);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Two files made beside the same target get different names, so neither opens the other's
    // file.
    EXPECT_NE(first, second);
    // The new name lies in the target's folder and begins with a dot, the target's name and a dot.
    EXPECT_EQ(first.rfind(folder.file(".song.mid."), 0), 0u) << first;
    struct stat info;
    ASSERT_EQ(stat(first.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    std::fputs("new", a);
    std::fclose(a);
    std::fclose(b);
    // Writing the new file leaves the target untouched until the rename replaces it.
    EXPECT_EQ(readFileText(target), "kept");
    ASSERT_EQ(renameFile(first, target), 0);
    EXPECT_EQ(readFileText(target), "new");

    // The next open fails, and createFileBeside then returns null and empties the name it was
    // given.
    failFileCall(FILE_OP_OPEN, 1);
    std::string none = "x";
    EXPECT_EQ(createFileBeside(target, &none), nullptr);
    EXPECT_EQ(none, "");
    // Later tests must see real file calls again.
    clearFileFailures();
}
