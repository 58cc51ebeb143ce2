// The allocation failure switch.
#include "platform/allocation.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23   // Linux 5.14; older systems refuse it and nothing changes
#endif

static std::atomic<int> allocationFailsAt{0};   // allocations left until the injected failure; 0 = none

void failAllocation(int n) { allocationFailsAt = n > 0 ? n : 0; }

bool allocationAllowed() {
    int left = allocationFailsAt.load();
    // Each successful exchange takes one count, and a failed one reloads left, so racing callers
    // never share a count. With n = 3 the third call turns 1 into 0 and fails; later calls pass.
    while (left > 0) {
        if (allocationFailsAt.compare_exchange_weak(left, left - 1)) {
            if (left != 1) return true;
            errno = ENOMEM;
            return false;
        }
    }
    return true;
}

void prepareMemory(void* start, size_t bytes) {
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    // madvise needs a page-aligned start: with 4096-byte pages, start 0x1234 and 100 bytes give
    // 0x1000 to 0x1298.
    uintptr_t from = uintptr_t(start) & ~(page - 1);
    uintptr_t to = uintptr_t(start) + bytes;
    if (bytes == 0 || to <= from) return;
    // A refused madvise changes nothing, so errno is restored and the call leaves no trace.
    int saved = errno;
    madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    errno = saved;
}
