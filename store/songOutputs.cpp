// The targets the song's outputs may not replace.
#include "store/songOutputs.h"

#include "platform/files.h"
#include "platform/ui.h"
#include "shell/paths.h"
#include "store/fileRoutines.h"
#include "store/song.h"

const char* const SONG_SOURCE_TARGET_TEXT =
    "The song was opened from this file. Please save it under another name.";
static const char* const WORKING_TARGET_TEXT = "It is one of the program's working files.";

// Refuses the target at the first of three checks that matches: a problem outputTargetProblem
// reports, any file the song was read from, then the working wave file CS.fw. Each refusal shows
// an error and returns 0, so callers only need to check the result.
int songOutputTargetAllowed(const std::string& path) {
    // A non-empty problem text means the path cannot take an output. The message shown is
    // cannotWriteText's, not the problem text itself.
    if (!outputTargetProblem(path).empty()) {
        showMessage(MESSAGE_ERROR, cannotWriteText(path));
        return 0;
    }
    for (const std::string& source : songNames.sources) {
        if (sameFile(path, source)) {
            showMessage(MESSAGE_ERROR, "Cannot " + path + "\n\n" + SONG_SOURCE_TARGET_TEXT);
            return 0;
        }
    }
    if (sameFile(path, sharedFilePath("CS.fw"))) {
        showMessage(MESSAGE_ERROR, "Cannot " + path + "\n\n" + WORKING_TARGET_TEXT);
        return 0;
    }
    return 1;
}
