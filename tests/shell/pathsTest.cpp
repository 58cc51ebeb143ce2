// The program's folders: resolving the shared base path and the resource path from both
// roots' "DataPath" keys, saving the user's shared folder, and finding the resources
// without any set-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/registry.h"
#include "platform/ui.h"
#include "shell/paths.h"
#include "shell/quitFlag.h"
#include "shell/settings.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;

// Each test starts with XDG_CACHE_HOME pointing at the cache folder inside the fixture's folder
// and with start/ as the initial directory. The two environment variables the tests touch are
// recorded first and put back afterwards, so a test that sets HOME or XDG_CACHE_HOME cannot change
// the default path that the next test sees.
class PathsTest : public ConfigFolderTest {
protected:
    void SetUp() override {
        ConfigFolderTest::SetUp();
        // Records each value before any change. An unset variable is kept as nullopt, so TearDown
        // can unset it again instead of setting it to an empty string.
        for (const char* name : {"XDG_CACHE_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        // The 1 overwrites any existing value. From here on, the default shared base is
        // folder.file("cache") followed by torvellan-melodrift/, which is the path the first-start
        // test expects.
        setenv("XDG_CACHE_HOME", folder.file("cache").c_str(), 1);
        // start/ is not created here and holds no Resources folder. The resource test relies on
        // this, so that the lookup falls through to the source tree before the test makes that
        // folder.
        setInitialDirectory(start);
    }
    void TearDown() override {
        // Restores every recorded variable before the base class tears down: those that had a
        // value are set again, and those that had none are unset.
        for (const auto& [name, value] : saved) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
        ConfigFolderTest::TearDown();
    }
    // Replaces the whole file with the header line, the DataPath section and the given value
    // lines, each of which must end with its own newline. The config folder is made first because
    // a first write may find it missing.
    void writeRoot(const std::string& file, const std::string& dataPathValues) {
        fs::create_directories(config);
        writeFileText(file, "Melodrift Settings Version 1\n[SOFTWARE\\Torvellan\\Melodrift\\1.0\\DataPath]\n" +
                                dataPathValues);
    }
    // The added leading newline lets the first line match, and the required trailing newline means
    // only a whole line matches: "A"="x" is not found in a line "A"="xy". A last line without a
    // newline is never found.
    static bool hasLine(const std::string& text, const std::string& line) {
        return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
    }

    // Ends with a slash so that start + "Resources/..." names entries inside it.
    std::string start = folder.file("start/");   // the initial directory of these tests
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;   // environment to restore
};

// ---- resolving the paths ----

using PathsDataPath = PathsTest;

// With no settings files at all, the resource path stays empty and the shared base comes from the
// cache folder. The machine file gets the DataPath section but no value in it, no user file
// appears, and the cache folder itself is not created.
TEST_F(PathsDataPath, TheFirstStartUsesTheCacheFolderAndWritesNoPath) {
    ASSERT_EQ(loadDataPaths(), 1);
    EXPECT_EQ(std::tuple(paths.resourcePath, paths.sharedBasePath, paths.sharedFolder, paths.sharedBaseConfigured),
              std::tuple("", folder.file("cache/torvellan-melodrift/"),
                         folder.file("cache/torvellan-melodrift/Torvellan Shared/"), false));
    std::string text = readFileText(machineFile());
    EXPECT_NE(text.find("[SOFTWARE\\Torvellan\\Melodrift\\1.0\\DataPath]"), std::string::npos);
    // The text Path"= ends both value names, so its absence means neither default was stored.
    EXPECT_EQ(text.find("Path\"="), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(userFile()));
    EXPECT_FALSE(fs::exists(folder.file("cache"))) << "the folder is made on demand, not when resolved";
    EXPECT_EQ(messageCount(), 0);
}

// An absolute XDG_CACHE_HOME is used with or without its trailing slash. A relative, empty or
// unset one falls back to HOME plus .cache/, and a HOME that ends in a slash does not give a
// doubled slash.
TEST_F(PathsDataPath, TheDefaultSharedBaseFollowsXdgCacheHomeThenHome) {
    struct Case {
        const char* cache;   // nullptr: unset
        const char* home;
        std::string expected;
    };
    for (const Case& c : {Case{"/var/cache/singer", "/home/singer", "/var/cache/singer/torvellan-melodrift/"},
                          Case{"/var/cache/singer/", "/home/singer", "/var/cache/singer/torvellan-melodrift/"},
                          Case{"relative/cache", "/home/singer", "/home/singer/.cache/torvellan-melodrift/"},
                          Case{nullptr, "/home/singer", "/home/singer/.cache/torvellan-melodrift/"},
                          Case{"", "/home/singer/", "/home/singer/.cache/torvellan-melodrift/"}}) {
        if (c.cache) setenv("XDG_CACHE_HOME", c.cache, 1);
        else unsetenv("XDG_CACHE_HOME");
        setenv("HOME", c.home, 1);
        EXPECT_EQ(defaultSharedBasePath(), c.expected) << (c.cache ? c.cache : "(unset)");
    }
}

// Stored paths gain a trailing slash, so /opt/melodrift becomes /opt/melodrift/. The shared folder
// is the base plus Torvellan Shared/, and sharedBaseConfigured is true because the base came from
// the file.
TEST_F(PathsDataPath, StoredPathsAreUsedWithATrailingSlashAndEmptyOrMissingOnesAreTheDefaults) {
    writeRoot(machineFile(), "\"ResourcePath\"=\"/opt/melodrift\"\n\"TorvellanSharedPath\"=\"/var/data\"\n");
    ASSERT_EQ(loadDataPaths(), 1);
    EXPECT_EQ(std::tuple(paths.resourcePath, paths.sharedBasePath, paths.sharedFolder, paths.sharedBaseConfigured),
              std::tuple("/opt/melodrift/", "/var/data/", "/var/data/Torvellan Shared/", true));

    // An empty ResourcePath and a missing TorvellanSharedPath both give the defaults, and the
    // unchanged file shows that those defaults are not written back.
    writeRoot(machineFile(), "\"ResourcePath\"=\"\"\n");
    std::string before = readFileText(machineFile());
    resetRegistry();
    ASSERT_EQ(loadDataPaths(), 1);
    EXPECT_EQ(std::tuple(paths.resourcePath, paths.sharedBasePath), std::tuple("", defaultSharedBasePath()));
    EXPECT_EQ(readFileText(machineFile()), before);
    EXPECT_EQ(messageCount(), 0);
}

// A ResourcePath of dword type cannot be read as a path. This gives one error message, the
// resource path stays empty, the shared path in the same section is still used, and the bad value
// is not replaced.
TEST_F(PathsDataPath, APathThatCannotBeReadIsReportedAndTheInitialDirectoryStays) {
    writeRoot(machineFile(), "\"ResourcePath\"=dword:00000001\n\"TorvellanSharedPath\"=\"/var/data/\"\n");
    std::string before = readFileText(machineFile());
    ASSERT_EQ(loadDataPaths(), 1);
    EXPECT_EQ(std::tuple(messageCount(), lastMessageText(), uiCalls().back().kind), std::tuple(1, "Can't read registry", MESSAGE_ERROR));
    EXPECT_EQ(std::tuple(paths.resourcePath, paths.sharedBasePath), std::tuple("", "/var/data/"));
    EXPECT_EQ(readFileText(machineFile()), before);
}

// A TorvellanSharedPath in the user root wins over the machine's value, while ResourcePath still
// comes from the machine root.
TEST_F(PathsDataPath, TheUsersSharedPathLeavesTheMachinesValueUnreadAndUnwritten) {
    writeRoot(userFile(), "\"TorvellanSharedPath\"=\"/home/singer/shared/\"\n");
    // Were the machine's value read, its wrong type would be reported; were it rewritten,
    // the file would change.
    writeRoot(machineFile(), "\"ResourcePath\"=\"/opt/melodrift/\"\n\"TorvellanSharedPath\"=dword:00000000\n");
    std::string machineBefore = readFileText(machineFile());
    std::string userBefore = readFileText(userFile());
    ASSERT_EQ(loadDataPaths(), 1);
    EXPECT_EQ(std::tuple(paths.sharedBasePath, paths.sharedFolder, paths.resourcePath),
              std::tuple("/home/singer/shared/", "/home/singer/shared/Torvellan Shared/", "/opt/melodrift/"));
    EXPECT_EQ(messageCount(), 0);
    EXPECT_EQ(readFileText(machineFile()), machineBefore);
    EXPECT_EQ(readFileText(userFile()), userBefore);
    // An empty user value counts as none.
    writeRoot(userFile(), "\"TorvellanSharedPath\"=\"\"\n");
    // The machine value is now a proper string, so the fallback to it can be seen once the empty
    // user value is ignored.
    writeRoot(machineFile(), "\"ResourcePath\"=\"/opt/melodrift/\"\n\"TorvellanSharedPath\"=\"/var/data/\"\n");
    resetRegistry();
    ASSERT_EQ(loadDataPaths(), 1);
    EXPECT_EQ(paths.sharedBasePath, "/var/data/");
}

// A regular file named config stands where the folder must be made, so the DataPath key cannot be
// created. loadDataPaths then returns 0, reports once, sets quitFlag to 1 and leaves both paths at
// their defaults.
TEST_F(PathsDataPath, AKeyThatCannotBeCreatedIsReportedAndStopsStartUp) {
    writeFileText(folder.file("config"), "in the way");
    EXPECT_EQ(loadDataPaths(), 0);
    EXPECT_EQ(std::tuple(lastMessageText(), messageCount(), quitFlag), std::tuple("Can't access registry properly", 1, 1u));
    EXPECT_EQ(std::tuple(paths.resourcePath, paths.sharedBasePath), std::tuple("", defaultSharedBasePath()));
    // Saving the user's shared folder then fails too: reported, but no quitting.
    quitFlag = 0;
    // quitFlag was cleared first, so the check below shows that a failed save reports the problem
    // without asking to quit.
    EXPECT_EQ(saveSharedPath("/home/singer/takes"), 0);
    EXPECT_EQ(lastMessageText(), "Can't access registry properly");
    EXPECT_EQ(quitFlag, 0u);
}

// ---- the user's shared folder ----

using PathsSharedFolder = PathsTest;

// saveSharedPath writes only the user root, adding a missing slash, and a second call replaces the
// value. After a reload, sharedFilePath joins the base, Torvellan Shared/ and the file name.
TEST_F(PathsSharedFolder, ASharedPathWithoutATrailingSlashIsStoredWithOne) {
    ASSERT_EQ(saveSharedPath("/home/singer/takes"), 1);
    std::string text = readFileText(userFile());
    EXPECT_TRUE(hasLine(text, "\"TorvellanSharedPath\"=\"/home/singer/takes/\""));
    EXPECT_FALSE(fs::exists(machineFile()));

    ASSERT_EQ(saveSharedPath("/home/singer/other/"), 1);
    EXPECT_TRUE(hasLine(readFileText(userFile()), "\"TorvellanSharedPath\"=\"/home/singer/other/\""));

    resetRegistry();
    ASSERT_EQ(loadDataPaths(), 1);
    EXPECT_EQ(paths.sharedBasePath, "/home/singer/other/");
    EXPECT_EQ(sharedFilePath("CS.fw"), "/home/singer/other/Torvellan Shared/CS.fw");

    std::string before = readFileText(userFile());
    EXPECT_EQ(saveSharedPath(""), 0) << "an empty shared path is not stored";
    EXPECT_EQ(readFileText(userFile()), before);
    // setSharedBasePath adds the missing slash to /srv/music, and sharedFilePath passes subfolder
    // names such as CSUndo/Undo3 through unchanged.
    setSharedBasePath("/srv/music");
    EXPECT_EQ(paths.sharedBasePath, "/srv/music/");
    EXPECT_EQ(sharedFilePath("CSUndo/Undo3"), "/srv/music/Torvellan Shared/CSUndo/Undo3");
}

// prepareSharedFolder creates every missing level of the shared folder and leaves no .write-test
// entry behind in it.
TEST_F(PathsSharedFolder, IsMadeOnDemandAndAnUnusableConfiguredOneFallsBackToTheCacheWithAMessage) {
    setSharedBasePath(folder.file("deep/new"));
    // Set by hand, as a value read from the registry would set it. The fallback to the cache is
    // exercised only for a configured base.
    paths.sharedBaseConfigured = true;
    ASSERT_EQ(prepareSharedFolder(), 1);
    EXPECT_TRUE(fs::is_directory(folder.file("deep/new/Torvellan Shared")));
    EXPECT_FALSE(fs::exists(folder.file("deep/new/Torvellan Shared/.write-test")));
    EXPECT_EQ(messageCount(), 0);

    // A file where the folder should be (a vanished or read-only place behaves alike).
    writeFileText(folder.file("blocked"), "in the way");
    // A regular file as base makes the shared folder impossible to create. The call still returns
    // 1 after switching to the cache folder, creating it, clearing sharedBaseConfigured and giving
    // one warning that names both paths; the blocking file stays untouched.
    setSharedBasePath(folder.file("blocked"));
    paths.sharedBaseConfigured = true;
    ASSERT_EQ(prepareSharedFolder(), 1);
    std::string fallback = folder.file("cache/torvellan-melodrift/Torvellan Shared/");
    EXPECT_EQ(std::tuple(paths.sharedFolder, paths.sharedBaseConfigured, fs::is_directory(fallback)),
              std::tuple(fallback, false, true));
    EXPECT_EQ(std::tuple(messageCount(), uiCalls().back().kind), std::tuple(1, MESSAGE_WARNING));
    EXPECT_NE(lastMessageText().find("The shared folder " + folder.file("blocked/Torvellan Shared/") +
                                     " cannot be created or written ("),
              std::string::npos) << lastMessageText();
    EXPECT_NE(lastMessageText().find("The working files are kept in " + fallback + " instead"), std::string::npos);
    EXPECT_EQ(readFileText(folder.file("blocked")), "in the way");

    // When the default cannot be made either, that is an error.
    writeFileText(folder.file("cache2"), "in the way");
    // A file named cache2 now blocks the default as well, so with the default itself as base there
    // is nothing to fall back to. The call returns 0, and the second message is an error naming
    // the default folder.
    setenv("XDG_CACHE_HOME", folder.file("cache2").c_str(), 1);
    setSharedBasePath(defaultSharedBasePath());
    EXPECT_EQ(prepareSharedFolder(), 0);
    EXPECT_EQ(std::tuple(messageCount(), uiCalls().back().kind), std::tuple(2, MESSAGE_ERROR));
    EXPECT_NE(lastMessageText().find(folder.file("cache2/torvellan-melodrift/Torvellan Shared/")), std::string::npos);
}

// ---- resources ----

using PathsResources = PathsTest;

// With no start/Resources, CSInst.dat is found in the source tree's Resources folder, compared
// with fs::equivalent so that differently spelled paths to it still match. Creating
// start/Resources, even empty, is enough for the lookup to return the path inside it.
TEST_F(PathsResources, TheConfiguredResourceFolderIsUsedWhenItHoldsResourcesElseTheSourceTrees) {
    std::string found = resourceFilePath("CSInst.dat");
    EXPECT_NE(found, start + "Resources/CSInst.dat");
    EXPECT_TRUE(fs::equivalent(fs::path(found).parent_path(), sourceRoot() + "Resources")) << found;
    fs::create_directories(start + "Resources");
    EXPECT_EQ(resourceFilePath("CSInst.dat"), start + "Resources/CSInst.dat");
}
