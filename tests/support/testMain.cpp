// The test runner: every suite runs with its settings and shared folder inside a temporary
// folder, so no test touches the user's own configuration or data.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui.h"
#include "support/testSupport.h"

// A death test's child is this program run again by the run that tests, and it ends without
// unwinding: it works in that run's folder (which that run removes) instead of leaving a
// folder of its own behind.
static const char* const RUN_FOLDER_VARIABLE = "MELODRIFT_TEST_RUN_FOLDER";

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setUiEcho(false);
    if (const char* parentFolder = std::getenv(RUN_FOLDER_VARIABLE)) {
        useTestFolders(parentFolder);
        return RUN_ALL_TESTS();
    }
    TempFolder runFolder;
    setenv(RUN_FOLDER_VARIABLE, runFolder.path().c_str(), 1);
    useTestFolders(runFolder.path());
    return RUN_ALL_TESTS();
}
