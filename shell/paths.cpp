// The program's folders: the initial directory, the resource path and the shared base path,
// resolved at start-up from the "DataPath" keys of the user's and the machine's roots, else
// from the user's cache folder and the program's installed or source resources.
// Start-up, the preferences, the song store and the instrument loader use them.
#include "shell/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

#include "platform/registry.h"
#include "platform/ui.h"
#include "shell/quitFlag.h"
#include "shell/settings.h"

Paths paths;

static std::string withSlash(const std::string& path) {
    if (path.empty() || path.back() == '/') return path;
    return path + "/";
}

void setInitialDirectory(const std::string& dir) {
    paths.initialDirectory = withSlash(dir);
    paths.resourcePath = paths.initialDirectory;
    setSharedBasePath(paths.initialDirectory);
}

void setSharedBasePath(const std::string& base) {
    paths.sharedBasePath = withSlash(base);
    paths.sharedFolder = paths.sharedBasePath + "Torvellan Shared/";
}

// The default shared base path: the user's cache folder ($XDG_CACHE_HOME, which the XDG rules
// ignore when it is relative, else ~/.cache) with the program's own folder below it: the
// working files are made anew for every song, which is what the cache is for.
std::string defaultSharedBasePath() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/') return withSlash(cache) + SHARED_CACHE_FOLDER;
    std::string home;
    const char* homeVariable = std::getenv("HOME");
    if (homeVariable && homeVariable[0] == '/') {
        home = homeVariable;
    } else {
        // No usable HOME (a service account, a stripped environment): the account's own entry.
        struct passwd entry;
        struct passwd* found = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
            home = found->pw_dir;
    }
    if (home.empty()) home = "/tmp";
    return withSlash(home) + ".cache/" + SHARED_CACHE_FOLDER;
}

// Reads a path value of an existing machine "DataPath" key into *path. A value that is
// missing or empty leaves *path as it is and writes nothing: the defaults are found anew at
// every start, so that no folder the program happened to be started in is remembered. One
// that cannot be read is reported.
static void readPathValue(RegistryKey key, const char* name, std::string* path) {
    std::string value;
    int result = regQueryString(key, name, &value);
    if (result == REG_OK && !value.empty()) *path = withSlash(value);
    else if (result != REG_OK && result != REG_NOT_FOUND) showMessage(MESSAGE_ERROR, "Can't read registry");
}

int loadDataPaths() {
    // Only a configured resource folder is kept here; without one, the resources are found
    // at run time beside the installed program or in the source tree (resourceFilePath).
    paths.resourcePath.clear();
    setSharedBasePath(defaultSharedBasePath());
    paths.sharedBaseConfigured = false;
    std::string dataPath = std::string(SETTINGS_KEY_PATH) + "\\" + DATA_PATH_SECTION;

    // The user's own choice of shared folder comes first. Only an existing key is read: a
    // user without one has nothing to say, and nothing is created for them. An empty value
    // would put the shared folder in whatever the current directory is, so it counts as none.
    bool sharedFound = false;
    RegistryKey userKey = 0;
    if (regOpenKey(REG_ROOT_USER, dataPath, REG_ACCESS_READ, &userKey) == REG_OK) {
        std::string value;
        if (regQueryString(userKey, "TorvellanSharedPath", &value) == REG_OK && !value.empty()) {
            setSharedBasePath(value);
            sharedFound = true;
        }
        regCloseKey(userKey);
    }

    bool existed = false;
    RegistryKey machineKey = openSettingsSection(DATA_PATH_SECTION, REG_ROOT_MACHINE, &existed);
    if (!machineKey) {
        quitFlag = 1;
        return 0;
    }
    if (existed) {
        readPathValue(machineKey, "ResourcePath", &paths.resourcePath);
        if (!sharedFound) {
            std::string shared = paths.sharedBasePath;
            readPathValue(machineKey, "TorvellanSharedPath", &shared);
            setSharedBasePath(shared);
            sharedFound = shared != defaultSharedBasePath();
        }
    }
    paths.sharedBaseConfigured = sharedFound;
    openSettingsSection(nullptr, REG_ROOT_MACHINE);
    return 1;
}

// Creates the shared folder (and its parents) and checks that a file can be made in it.
// Empty when it can be used, else the reason.
static std::string sharedFolderProblem(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error)) return error ? error.message() : "it is not a folder";
    std::string probe = folder + ".write-test";
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return "";   // another copy is probing right now: it can be written
        return std::strerror(errno);
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return "";
}

int prepareSharedFolder() {
    std::string problem = sharedFolderProblem(paths.sharedFolder);
    if (problem.empty()) return 1;
    std::string fallback = defaultSharedBasePath();
    if (paths.sharedBasePath == fallback) {
        showMessage(MESSAGE_ERROR, "The folder for working files " + paths.sharedFolder +
                                       " cannot be created or written (" + problem + ").");
        return 0;
    }
    std::string configured = paths.sharedFolder;
    setSharedBasePath(fallback);
    paths.sharedBaseConfigured = false;
    std::string fallbackProblem = sharedFolderProblem(paths.sharedFolder);
    showMessage(MESSAGE_WARNING, "The shared folder " + configured + " cannot be created or written (" + problem +
                                     "). The working files are kept in " + paths.sharedFolder +
                                     " instead; choose another shared folder in the preferences.");
    if (fallbackProblem.empty()) return 1;
    showMessage(MESSAGE_ERROR, "The folder for working files " + paths.sharedFolder +
                                   " cannot be created or written (" + fallbackProblem + ").");
    return 0;
}

int saveSharedPath(const std::string& path) {
    // An empty path would become the root folder "/" or the current directory; keep the old one.
    if (path.empty()) return 0;
    RegistryKey key = openSettingsSection(DATA_PATH_SECTION, REG_ROOT_USER);
    if (!key) return 0;
    int written = writeTextSetting(key, "TorvellanSharedPath", withSlash(path));
    openSettingsSection(nullptr, REG_ROOT_USER);
    return written;
}

std::string sharedFilePath(const std::string& name) {
    return paths.sharedFolder + name;
}

static bool holdsResources(const std::string& folder) {
    std::error_code error;
    return !folder.empty() && std::filesystem::is_directory(folder + "Resources", error);
}

// The folder that holds "Resources/": the configured resource path when it has one;
// otherwise the installed layout beside the running program (bin/../share/melodrift/),
// then the source tree the program was built from, so that neither an installed copy nor
// one run from its build folder needs any set-up.
static std::string effectiveResourcePath() {
    if (holdsResources(paths.resourcePath)) return paths.resourcePath;
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        std::string installed =
            (program.parent_path().parent_path() / "share" / "melodrift").lexically_normal().string() + "/";
        if (holdsResources(installed)) return installed;
    }
#ifdef MELODRIFT_SOURCE_RESOURCES
    if (holdsResources(MELODRIFT_SOURCE_RESOURCES)) return MELODRIFT_SOURCE_RESOURCES;
#endif
    return paths.resourcePath;
}

std::string resourceFilePath(const std::string& name) {
    return effectiveResourcePath() + "Resources/" + name;
}
