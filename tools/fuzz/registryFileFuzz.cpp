// Fuzz target for the settings store's root files: each input becomes "machine.reg" in a
// settings folder of the target's own and is read as at the first settings call. A file the
// reader refuses must be reported once, kept aside byte for byte and leave an empty root; a
// file it takes must be left as it was, and what the writer makes of it after a change must
// read back without a report and write the same bytes again. Built for libFuzzer with
// sanitizers, and with REGISTRY_FILE_FUZZ_REPLAY into the replay driver that the tests run.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzzSupport.h"
#include "platform/registry.h"
#include "platform/ui.h"

static void expect(bool holds, const char* what) { fuzzExpect(holds, "registryFileFuzz", what); }

// The settings folder, made on the first call and named to the store through the environment.
static const std::string& settingsFolder() {
    static const std::string folder = [] {
        setUiEcho(false);
        std::string made = fuzzFolder("registryFileFuzz");
        setenv("MELODRIFT_CONFIG_DIR", made.c_str(), 1);
        return made;
    }();
    return folder;
}

static const char* const PROBE_KEY = "SOFTWARE\\Fuzz probe";

static void checkRefused(const std::string& file, const uint8_t* data, size_t size) {
    expect(messageCount() == 1 && uiCalls().back().kind == MESSAGE_ERROR, "a refused file without one error");
    std::string text = lastMessageText();
    std::string opening = "The settings file " + file + " is damaged (";
    std::string ending = "). It has been kept as " + file + ".damaged and the default settings are used.";
    expect(text.size() > opening.size() + ending.size() && text.compare(0, opening.size(), opening) == 0 &&
               text.compare(text.size() - ending.size(), ending.size(), ending) == 0,
           "a refusal in other words");
    expect(fuzzReadFile(file + ".damaged") == std::vector<uint8_t>(data, data + size),
           "a refused file not kept as it was");
    expect(fuzzReadFile(file).empty() && !std::filesystem::exists(file), "a refused file left in place");
    RegistryKey key = 0;
    expect(regOpenKey(REG_ROOT_MACHINE, PROBE_KEY, REG_ACCESS_READ, &key) == REG_NOT_FOUND,
           "a refused file left keys behind");
}

static void checkTaken(const std::string& file, const uint8_t* data, size_t size) {
    expect(messageCount() == 0, "a message for a file that was read");
    expect(fuzzReadFile(file) == std::vector<uint8_t>(data, data + size), "reading changed the file");

    // A change rewrites the file in the writer's form (the file may hold the probe already, so
    // two values make sure that one of them is a change).
    RegistryKey key = 0;
    bool existed = false;
    expect(regCreateKey(REG_ROOT_MACHINE, PROBE_KEY, REG_ACCESS_WRITE, &key, &existed) == REG_OK,
           "a key cannot be added to a file that was read");
    expect(regSetDword(key, "Probe", uint32_t(size) + 1) == REG_OK &&
               regSetDword(key, "Probe", uint32_t(size)) == REG_OK,
           "a value cannot be set");
    std::vector<uint8_t> written = fuzzReadFile(file);

    // That form reads back without a report, and changed and changed back, gives the same bytes.
    resetRegistry();
    uint32_t value = 0;
    expect(regOpenKey(REG_ROOT_MACHINE, PROBE_KEY, REG_ACCESS_WRITE, &key) == REG_OK &&
               regQueryDword(key, "Probe", &value) == REG_OK && value == uint32_t(size),
           "a written file lost a value");
    expect(messageCount() == 0, "a written file read as damaged");
    expect(regSetDword(key, "Probe", uint32_t(size) + 1) == REG_OK &&
               regSetDword(key, "Probe", uint32_t(size)) == REG_OK,
           "a written file cannot be changed");
    expect(fuzzReadFile(file) == written, "a file written twice with other bytes");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = settingsFolder();
    // Whatever the last input left (a kept-aside copy) goes; the folder is the target's own.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    std::string file = folder + "machine.reg";
    if (!fuzzWriteFile(file, data, size)) return 0;

    resetRegistry();
    clearUiCalls();
    RegistryKey key = 0;
    // Every root holds "SOFTWARE", whether the file was read or refused.
    expect(regOpenKey(REG_ROOT_MACHINE, "SOFTWARE", REG_ACCESS_READ, &key) == REG_OK, "a root without SOFTWARE");
    regCloseKey(key);
    if (messageCount() != 0) checkRefused(file, data, size);
    else checkTaken(file, data, size);
    resetRegistry();
    return 0;
}

#ifdef REGISTRY_FILE_FUZZ_REPLAY
// The seeds for the shared replay driver: registryFileFuzzReplay [runs] | --write-seeds DIR | FILE...
#include "fuzzReplay.h"

static FuzzBytes text(const std::string& s) { return FuzzBytes(s.begin(), s.end()); }

static std::vector<FuzzBytes> seeds() {
    const std::string signature = "Melodrift Settings Version 1\n";
    return {
        // What the program writes: every value type, escapes, an empty binary value.
        text(signature + "; The user's settings of Torvellan Melodrift.\n\n[SOFTWARE]\n\n"
                         "[SOFTWARE\\Torvellan\\Melodrift\\1.0\\General settings]\n"
                         "\"CS Pitch range\"=dword:00000001\n\"Splash screen\"=\"True\"\n"
                         "\"Open Directory\"=\"/home/a \\\"b\\\"\\\\c\\nd\\te\\r\\x01\"\n"
                         "\"Main window position\"=hex:2c,00,00,00,02,00\n\"Nothing\"=hex:\n\n[SOFTWARE\\Empty]\n"),
        // Written by hand: a byte order mark, Windows line ends, blank lines holding blanks, short
        // and repeated values, names in other cases, an empty value name.
        text("\xEF\xBB\xBF\r\n \t\r\n" + signature + "; note\r\n  \r\n  [software\\Torvellan]  \r\n\"A\"=dword:1f\r\n"
                                              "\"a\"=dword:FFFFFFFF\r\n\"\"=\"\"\t\r\n\"C\"=hex:AB,cd\r\n"
                                              "[SOFTWARE\\TORVELLAN\\x]y]\n\"\xC3\xA9t\xC3\xA9\"=\"\xFF\"\n"),
        text(signature),
        text(""),
        // Refused: another signature, a value before any key, bad escapes, dwords, hex and key names.
        text("Melodrift Settings Version 2\n[SOFTWARE]\n"),
        text(signature + "\"A\"=dword:1\n"),
        text(signature + "[SOFTWARE]\n\"A\"=\"\\q\"\n\"B\"=\"\\x4\"\n"),
        text(signature + "[SOFTWARE]\n\"A\"=dword:123456789\n"),
        text(signature + "[SOFTWARE]\n\"A\"=hex:1,02\n"),
        text(signature + "[SOFTWARE\\\\Twice]\n"),
        text(signature + "[SOFTWARE]\n\"A\"=\"open\n"),
        text(signature + "[SOFTWARE]\n\"A\"=dword:1" + std::string(1, '\0') + "\n"),
    };
}

int main(int argc, char** argv) { return runFuzzReplay(argc, argv, seeds(), LLVMFuzzerTestOneInput, 3000, ".reg"); }
#endif
