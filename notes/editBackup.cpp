#include "notes/editBackup.h"

EditBackup editBackup;
DurationBackup durationBackup;
Note noteBeforeEdit;
