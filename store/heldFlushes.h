#pragma once
// Jobs that write many blocks (the analysis storing a chunk, recognition writing its blocks
// back, note edits saving theirs) flush their files once, at the job's end, instead of after
// every block: the bytes wait in the files' buffers, and a full disk shows when the job
// releases them, so the job, and the step that runs it, still fails.

#include <cstdio>

struct HeldFlushes {
    FILE* files[2];        // the data file and its index; either may be nullptr
    bool released = false;
    HeldFlushes(FILE* data, FILE* index);
    // An early exit releases without a message: the job has reported its own failure.
    ~HeldFlushes();
    // Hands the bytes to the system, the data before its index: 1; 0 after "Bytes were not
    // stored properly".
    int release();
};
