// Buffered streams for fileOpen: a stdio stream (fopencookie) without stdio's own buffer, over
// a few pages of the file kept per open file. stdio's buffer would be thrown away by every
// seek, and every seek would reach the system; here a seek only moves the position, reads and
// writes are served from the pages, and the system sees one read per page brought in and one
// write per page written out.
#include "platform/bufferedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

struct BufferedPage {
    int64_t start = -1;                   // file offset of the page's first byte; -1 while unused
    std::unique_ptr<uint8_t[]> bytes;     // BUFFERED_PAGE_BYTES, allocated on first use
    uint32_t dirtyFrom = 0;               // bytes [dirtyFrom, dirtyTo) were written since the
    uint32_t dirtyTo = 0;                 // page last went to the system
    uint64_t lastUse = 0;                 // for choosing the page to give up
};

struct BufferedFileState {
    FILE* stream = nullptr;         // the stdio stream over this state
    int descriptor = -1;
    bool readable = false;          // the mode allows reading
    bool writable = false;          // the mode allows writing
    bool appending = false;         // every write goes to the end
    int64_t position = 0;           // where the next read or write goes
    int64_t length = 0;             // bytes in the file, the buffered ones included
    int64_t systemLength = 0;       // bytes the system holds
    int heldFlushes = 0;            // flushes held back by a job; released at 0
    uint64_t uses = 0;              // page use counter
    BufferedPage pages[BUFFERED_PAGES];
};

static std::mutex registryMutex;
static std::unordered_map<FILE*, BufferedFileState*> registry;   // every open buffered stream
static std::atomic<int64_t> diskFullAfter{-1};                    // bytes the system still takes; -1: no limit

void setBufferedDiskFullAfter(int64_t bytes) { diskFullAfter = bytes < 0 ? -1 : bytes; }

// Bytes of a write of count that the (test's) full disk still takes.
static size_t diskRoomFor(size_t count) {
    int64_t left = diskFullAfter.load();
    while (left >= 0) {
        int64_t taken = std::min<int64_t>(left, int64_t(count));
        if (diskFullAfter.compare_exchange_weak(left, left - taken)) return size_t(taken);
    }
    return count;
}

// Writes the page's changed bytes to the system. The bytes are given up either way: a write
// that failed is reported once, to the call that caused it, and not tried again.
static bool pushPage(BufferedFileState& s, BufferedPage& page) {
    if (page.dirtyTo <= page.dirtyFrom) return true;
    const uint8_t* from = page.bytes.get() + page.dirtyFrom;
    size_t left = page.dirtyTo - page.dirtyFrom;
    int64_t at = page.start + page.dirtyFrom;
    page.dirtyFrom = page.dirtyTo = 0;
    while (left > 0) {
        size_t room = diskRoomFor(left);
        if (room == 0) {
            errno = ENOSPC;
            return false;
        }
        ssize_t done = pwrite(s.descriptor, from, room, off_t(at));
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (done == 0) {
            errno = ENOSPC;
            return false;
        }
        from += done;
        at += done;
        left -= size_t(done);
        s.systemLength = std::max(s.systemLength, at);
    }
    return true;
}

// After bytes were given up the file ends where the system's copy or the bytes still
// waiting end, whatever was written past that.
static void recountLength(BufferedFileState& s) {
    s.length = s.systemLength;
    for (const BufferedPage& page : s.pages)
        if (page.start >= 0 && page.dirtyTo > page.dirtyFrom) s.length = std::max(s.length, page.start + int64_t(page.dirtyTo));
}

// Every page's changed bytes, in file order, so that a file never has a hole the buffer would fill.
static bool pushAll(BufferedFileState& s) {
    BufferedPage* order[BUFFERED_PAGES];
    int n = 0;
    for (BufferedPage& page : s.pages)
        if (page.dirtyTo > page.dirtyFrom) order[n++] = &page;
    for (int i = 1; i < n; i++)
        for (int j = i; j > 0 && order[j - 1]->start > order[j]->start; j--) std::swap(order[j - 1], order[j]);
    bool pushed = true;
    int error = 0;
    for (int i = 0; i < n; i++) {
        if (!pushPage(s, *order[i]) && pushed) {
            pushed = false;
            error = errno;
        }
    }
    if (!pushed) {
        recountLength(s);
        errno = error;
    }
    return pushed;
}

// Reads the page's bytes the system holds; the rest of the page is zero, as the gap before
// bytes written past the end would read.
static bool loadPage(BufferedFileState& s, BufferedPage& page) {
    size_t want = page.start < s.systemLength
                      ? size_t(std::min<int64_t>(int64_t(BUFFERED_PAGE_BYTES), s.systemLength - page.start))
                      : 0;
    size_t got = 0;
    while (got < want) {
        ssize_t done = pread(s.descriptor, page.bytes.get() + got, want - got, off_t(page.start + int64_t(got)));
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (done == 0) break;   // shorter than it was: someone else cut it
        got += size_t(done);
    }
    std::memset(page.bytes.get() + got, 0, BUFFERED_PAGE_BYTES - got);
    return true;
}

// The page that holds offset, brought in when it is not held; the least recently used page
// makes room. wholePageWritten: the caller overwrites the entire page, so nothing is read.
// nullptr with errno set when a page cannot be written out, read or allocated.
static BufferedPage* pageAt(BufferedFileState& s, int64_t offset, bool wholePageWritten) {
    int64_t start = offset - offset % int64_t(BUFFERED_PAGE_BYTES);
    BufferedPage* chosen = nullptr;
    for (BufferedPage& page : s.pages) {
        if (page.start == start) {
            page.lastUse = ++s.uses;
            return &page;
        }
        if (!chosen || (chosen->start >= 0 && (page.start < 0 || page.lastUse < chosen->lastUse))) chosen = &page;
    }
    BufferedPage& page = *chosen;
    if (!pushPage(s, page)) {
        int error = errno;
        page.start = -1;
        recountLength(s);
        errno = error;
        return nullptr;
    }
    page.start = -1;
    if (!page.bytes) {
        page.bytes.reset(new (std::nothrow) uint8_t[BUFFERED_PAGE_BYTES]);
        if (!page.bytes) {
            errno = ENOMEM;
            return nullptr;
        }
    }
    page.start = start;
    if (!wholePageWritten && !loadPage(s, page)) {
        page.start = -1;
        return nullptr;
    }
    page.lastUse = ++s.uses;
    return &page;
}

static ssize_t readBuffered(void* cookie, char* to, size_t count) {
    BufferedFileState& s = *static_cast<BufferedFileState*>(cookie);
    if (!s.readable) {
        errno = EBADF;
        return -1;
    }
    size_t done = 0;
    while (done < count && s.position < s.length) {
        BufferedPage* page = pageAt(s, s.position, false);
        if (!page) return done > 0 ? ssize_t(done) : -1;
        size_t inPage = size_t(s.position - page->start);
        size_t n = std::min({count - done, BUFFERED_PAGE_BYTES - inPage, size_t(s.length - s.position)});
        std::memcpy(to + done, page->bytes.get() + inPage, n);
        done += n;
        s.position += int64_t(n);
    }
    return ssize_t(done);
}

static ssize_t writeBuffered(void* cookie, const char* from, size_t count) {
    BufferedFileState& s = *static_cast<BufferedFileState*>(cookie);
    if (!s.writable) {
        errno = EBADF;
        return -1;
    }
    if (s.appending) s.position = s.length;
    size_t done = 0;
    while (done < count) {
        size_t inPage = size_t(s.position % int64_t(BUFFERED_PAGE_BYTES));
        size_t n = std::min(count - done, BUFFERED_PAGE_BYTES - inPage);
        BufferedPage* page = pageAt(s, s.position, n == BUFFERED_PAGE_BYTES);
        if (!page) return ssize_t(done);   // short: stdio marks the stream as failed
        std::memcpy(page->bytes.get() + inPage, from + done, n);
        // The page holds the file's bytes between two changed stretches, so one stretch covers both.
        if (page->dirtyTo > page->dirtyFrom) {
            page->dirtyFrom = std::min(page->dirtyFrom, uint32_t(inPage));
            page->dirtyTo = std::max(page->dirtyTo, uint32_t(inPage + n));
        } else {
            page->dirtyFrom = uint32_t(inPage);
            page->dirtyTo = uint32_t(inPage + n);
        }
        done += n;
        s.position += int64_t(n);
        s.length = std::max(s.length, s.position);
    }
    return ssize_t(done);
}

static int seekBuffered(void* cookie, off64_t* offset, int whence) {
    BufferedFileState& s = *static_cast<BufferedFileState*>(cookie);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s.position : whence == SEEK_END ? s.length : -1;
    if (base < 0 || base + int64_t(*offset) < 0) {
        errno = EINVAL;
        return -1;
    }
    s.position = base + int64_t(*offset);
    *offset = off64_t(s.position);
    return 0;
}

static int closeBuffered(void* cookie) {
    BufferedFileState* s = static_cast<BufferedFileState*>(cookie);
    bool pushed = pushAll(*s);
    int error = errno;
    bool closed = close(s->descriptor) == 0;
    if (closed) errno = error;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        registry.erase(s->stream);
    }
    delete s;
    return pushed && closed ? 0 : -1;
}

// At exit the bytes still waiting go out, as stdio's own buffers do: a stream the program
// leaves open must not lose what was written to it.
static void flushAtExit() {
    std::lock_guard<std::mutex> lock(registryMutex);
    for (auto& [stream, state] : registry) pushAll(*state);
}

FILE* openBufferedFile(const std::string& path, const char* mode) {
    static const int registered = std::atexit(flushAtExit);
    (void)registered;
    bool plus = std::strchr(mode, '+') != nullptr;
    int flags;
    switch (mode[0]) {
    case 'r': flags = plus ? O_RDWR : O_RDONLY; break;
    case 'w': flags = O_RDWR | O_CREAT | O_TRUNC; break;   // readable, so a page can be brought back
    case 'a': flags = O_RDWR | O_CREAT; break;
    default: errno = EINVAL; return nullptr;
    }
    int fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
    // A file the user may write but not read, and anything that is not a plain file (a
    // device, a pipe), goes through stdio as it is.
    if (fd < 0) return errno == EACCES && mode[0] != 'r' ? std::fopen(path.c_str(), mode) : nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return std::fopen(path.c_str(), mode);
    }
    auto* s = new (std::nothrow) BufferedFileState;
    if (!s) {
        close(fd);
        errno = ENOMEM;
        return nullptr;
    }
    s->descriptor = fd;
    s->readable = mode[0] == 'r' || plus;
    s->writable = mode[0] != 'r' || plus;
    s->appending = mode[0] == 'a';
    s->length = s->systemLength = int64_t(info.st_size);
    FILE* f = fopencookie(s, mode, cookie_io_functions_t{readBuffered, writeBuffered, seekBuffered, closeBuffered});
    if (!f) {
        close(fd);
        delete s;
        return nullptr;
    }
    // The pages are the buffer; a second one in stdio would only copy the bytes again.
    setvbuf(f, nullptr, _IONBF, 0);
    s->stream = f;
    std::lock_guard<std::mutex> lock(registryMutex);
    registry[f] = s;
    return f;
}

static BufferedFileState* stateOf(FILE* f) {
    std::lock_guard<std::mutex> lock(registryMutex);
    auto found = registry.find(f);
    return found == registry.end() ? nullptr : found->second;
}

bool isBufferedFile(FILE* f) { return stateOf(f) != nullptr; }

// Holds f's stdio lock, as stdio's own calls do, while a call works on its state.
struct StreamLock {
    FILE* f;
    explicit StreamLock(FILE* stream) : f(stream) { flockfile(f); }
    ~StreamLock() { funlockfile(f); }
};

size_t readBufferedFile(FILE* f, void* to, size_t count, bool* handled) {
    BufferedFileState* s = stateOf(f);
    *handled = s != nullptr;
    if (!s) return 0;
    StreamLock lock(f);
    ssize_t done = readBuffered(s, static_cast<char*>(to), count);
    return done > 0 ? size_t(done) : 0;
}

size_t writeBufferedFile(FILE* f, const void* from, size_t count, bool* handled) {
    BufferedFileState* s = stateOf(f);
    *handled = s != nullptr;
    if (!s) return 0;
    StreamLock lock(f);
    ssize_t done = writeBuffered(s, static_cast<const char*>(from), count);
    return done > 0 ? size_t(done) : 0;
}

int seekBufferedFile(FILE* f, int64_t offset, int whence, bool* handled) {
    BufferedFileState* s = stateOf(f);
    *handled = s != nullptr;
    if (!s) return -1;
    StreamLock lock(f);
    off64_t at = off64_t(offset);
    return seekBuffered(s, &at, whence);
}

int64_t tellBufferedFile(FILE* f, bool* handled) {
    BufferedFileState* s = stateOf(f);
    *handled = s != nullptr;
    if (!s) return -1;
    StreamLock lock(f);
    return s->position;
}

int flushBufferedFile(FILE* f) {
    BufferedFileState* s = stateOf(f);
    if (!s) return EOF;
    StreamLock lock(f);
    return s->heldFlushes > 0 || pushAll(*s) ? 0 : EOF;
}

void holdBufferedFlushes(FILE* f) {
    BufferedFileState* s = stateOf(f);
    if (!s) return;
    StreamLock lock(f);
    s->heldFlushes++;
}

int releaseBufferedFlushes(FILE* f) {
    BufferedFileState* s = stateOf(f);
    if (!s) return EOF;
    StreamLock lock(f);
    if (s->heldFlushes > 0) s->heldFlushes--;
    return s->heldFlushes > 0 || pushAll(*s) ? 0 : EOF;
}

int64_t bufferedFileLength(FILE* f) {
    BufferedFileState* s = stateOf(f);
    if (!s) return -1;
    StreamLock lock(f);
    return s->length;
}
