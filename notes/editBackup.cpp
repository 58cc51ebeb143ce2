// The note edit's backups: one of each, replaced for every note a command edits.
#include "notes/editBackup.h"

EditBackup editBackup;
DurationBackup durationBackup;
Note noteBeforeEdit;

void resetEditBackup() {
    editBackup = EditBackup{};
    durationBackup = DurationBackup{};
    noteBeforeEdit = Note{};
}
