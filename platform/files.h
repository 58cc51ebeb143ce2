#pragma once
// Files as the engine sees them: thin wrappers over stdio that tests can make fail on the
// Nth call, the free space available to the user on a folder, folders, and the
// single-instance lock "!InUse".

#include <cstdint>
#include <cstdio>
#include <string>

// ---- stdio wrappers; each returns what its stdio counterpart returns ----
// fileOpen's streams keep a buffer of their own per open file: a seek only moves the
// position, the length is known without asking the system, and written bytes reach the
// system when the buffer needs the room, at fileFlush and at fileClose (so a full disk can
// show at either, and a close that fails may have lost bytes).
FILE* fileOpen(const std::string& path, const char* mode);   // nullptr on failure
int fileClose(FILE* f);                                       // 0 on success
int fileSeek(FILE* f, int64_t offset, int whence);            // 0 on success
int64_t fileTell(FILE* f);                                    // -1 on failure
size_t fileRead(void* buffer, size_t bytes, FILE* f);         // bytes read
size_t fileWrite(const void* buffer, size_t bytes, FILE* f);  // bytes written
int fileFlush(FILE* f);                                       // 0 on success
// A job that writes many small records flushes once, at its end: between fileHoldFlushes(f)
// and fileReleaseFlushes(f), fileFlush(f) keeps the bytes in f's buffer (f still reads them
// back), and the release hands them to the system: 0, or EOF when they could not be written,
// so that a full disk shows at the job's end. Holds nest; only the outermost release writes.
void fileHoldFlushes(FILE* f);
int fileReleaseFlushes(FILE* f);
int fileDelete(const std::string& path);                      // 0 on success
int fileTruncate(const std::string& path, int64_t length);    // 0 on success
int64_t fileSize(const std::string& path);                    // -1 when it cannot be read
bool fileExists(const std::string& path);
bool folderExists(const std::string& path);
int makeFolder(const std::string& path);                      // 0 when it exists afterwards
int renameFile(const std::string& from, const std::string& to);  // 0 on success

// A new, empty file beside target (in its folder, under a hidden name of its own) open for
// writing, so that an output replaces target only once it is complete: write it, close it,
// then renameFile it over target (or fileDelete it). The name never meets an existing file,
// and the file gets the permissions a newly created target would get. nullptr when it cannot
// be made (errno tells why; an injected FILE_OP_OPEN failure counts); *temporaryPath then "".
// A target that is not a plain file (a folder, a device, a FIFO, a socket) is refused before
// anything is made: renaming over it would replace or destroy something the user owns.
FILE* createFileBeside(const std::string& target, std::string* temporaryPath);

// Why path cannot take an output: "" when it is a plain file or does not exist yet, else
// "It is a folder.", "It is a device.", "It is a FIFO (named pipe)." or "It is not a plain file.".
std::string outputTargetProblem(const std::string& path);
// Why path cannot be read as a file, in the system's words: "" when it is a plain file that
// opens for reading, else e.g. "No such file or directory", "Is a directory", "Permission
// denied" or "Not a plain file".
std::string fileReadProblem(const std::string& path);
// True when a and b name the same file: the same file system object when both exist, else
// the same absolute path once the folders are resolved.
bool sameFile(const std::string& a, const std::string& b);

// Failure injection for tests: the nth call of op from now fails (1 = the next call);
// 0 switches it off. Every injection is cleared by clearFileFailures().
enum FileOp { FILE_OP_OPEN, FILE_OP_CLOSE, FILE_OP_SEEK, FILE_OP_READ, FILE_OP_WRITE, FILE_OP_DELETE, FILE_OP_COUNT };
void failFileCall(int op, int n);
// From the nth fileOpen of path on (1 = the next), every fileOpen of that path fails; 0 or
// clearFileFailures() switches it off. Lets a test fail one file's opens whatever other
// threads open meanwhile.
void failOpensOf(const std::string& path, int n);
// A full disk for tests: once bytes more have gone to the system, writing to it fails with
// ENOSPC (where buffered bytes are handed over: at a flush, a close, or a write that needs the
// room). A negative count switches it off; clearFileFailures() does too.
void setDiskFullAfter(int64_t bytes);
void clearFileFailures();

// ---- free disk space ----
// Bytes available to the user on the file system holding folder; -1 when unknown.
int64_t freeDiskSpace(const std::string& folder);
// The figure the disk checks use when the free space is unknown (or, at start-up, beyond 32 bits).
constexpr int64_t DISK_SPACE_UNKNOWN = 2147483648;
// Tests set the figure freeDiskSpace reports; a negative value other than -1 removes it.
void setFreeDiskSpaceOverride(int64_t bytes);
constexpr int64_t NO_FREE_SPACE_OVERRIDE = -2;

// ---- the single-instance lock ----
// A running copy keeps "!InUse" open with an exclusive flock. A copy that finds the lock
// held refuses to start; a file left by a crash is not held and is simply taken over.
enum InstanceLockResult {
    INSTANCE_LOCK_TAKEN = 0,     // this process now holds the lock
    INSTANCE_LOCK_HELD = 1,      // another running copy holds it
    INSTANCE_LOCK_FAILED = 2     // the file cannot be created (folder missing, no permission)
};
int takeInstanceLock(const std::string& path);
// Deletes the lock file and closes it; does nothing when the lock is not held.
void releaseInstanceLock();
bool instanceLockHeld();
