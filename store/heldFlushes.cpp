// Held flushes of a job's two files.
#include "store/heldFlushes.h"

#include "platform/files.h"
#include "platform/ui.h"
#include "resources/strings.h"

HeldFlushes::HeldFlushes(FILE* data, FILE* index) : files{data, index} {
    // Holds start at construction, so writes until release stay buffered.
    for (FILE* f : files) fileHoldFlushes(f);
}

HeldFlushes::~HeldFlushes() {
    // release() has already given the holds back.
    if (released) return;
    for (FILE* f : files)
        if (f) fileReleaseFlushes(f);
}

int HeldFlushes::release() {
    released = true;
    int written = 1;
    // Every file is released even after one fails; any failure turns the result to 0.
    for (FILE* f : files)
        if (f && fileReleaseFlushes(f) != 0) written = 0;
    if (!written) showMessage(MESSAGE_ERROR, resourceString(10232));
    return written;
}
