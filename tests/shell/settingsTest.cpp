// The settings sections: the defaults a first start writes, booleans that must be exactly
// "True", values kept within their limits, round trips through the file, damaged files,
// sections that cannot be opened, and the recording format index.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <tuple>

#include "platform/registry.h"
#include "platform/ui.h"
#include "shell/quitFlag.h"
#include "shell/settings.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;

// The helpers write the machine-root file behind its header line. Each load returns 1 on success,
// so loadAll gives 4 only when all four sections load.
class SettingsTest : public ConfigFolderTest {
protected:
    void writeMachineFile(const std::string& body) {
        fs::create_directories(config);
        writeFileText(machineFile(), "Melodrift Settings Version 1\n" + body);
    }
    // A fresh registry over a file holding only the global settings' section with these lines.
    void writeGlobalSection(const std::string& lines) {
        writeMachineFile("[SOFTWARE\\Torvellan\\Melodrift\\1.0\\Global settings]\n" + lines);
        resetRegistry();
    }
    static int loadAll() {
        return loadGeneralSettings() + loadAudioGeneralSettings() + loadGlobalSettings() + loadAudioGlobalSettings();
    }
    std::string machineText() const { return readFileText(machineFile()); }
    // Matches whole lines only: the leading newline lets the first line match, and the trailing
    // one rules out a match on a prefix.
    bool hasLine(const std::string& line) const { return ("\n" + machineText()).find("\n" + line + "\n") != std::string::npos; }
};

// ---- the first start ----

using SettingsFirstStart = SettingsTest;

// Settings changed in memory beforehand are replaced by the defaults on load, and every parent key
// gets its own empty section ahead of the values.
TEST_F(SettingsFirstStart, WritesEveryDefaultWithItsNameAndTypeInTheListedOrderAndASecondStartChangesNothing) {
    generalSettings.pitchRange = 7;
    generalSettings.splashScreen = false;
    globalSettings.defaultInstrument = "Flute";
    globalSettings.meterAnchor = 9;
    globalSettings.inputWaveQuality = 0;
    globalSettings.recentFileCount = 3;
    EXPECT_EQ(loadAll(), 4);
    // The dwords are hex: 190 is 400, 100 is 256, c8 is 200, and ffffffb2 is -78 in 32-bit two's
    // complement.
    EXPECT_EQ(readFileText(machineFile()),
              "Melodrift Settings Version 1\n"
              "; The installation's settings of Torvellan Melodrift.\n"
              "; The program rewrites this file whenever a setting changes.\n"
              "\n[SOFTWARE]\n"
              "\n[SOFTWARE\\Torvellan]\n"
              "\n[SOFTWARE\\Torvellan\\Melodrift]\n"
              "\n[SOFTWARE\\Torvellan\\Melodrift\\1.0]\n"
              "\n[SOFTWARE\\Torvellan\\Melodrift\\1.0\\General settings]\n"
              "\"Splash screen\"=\"True\"\n"
              "\"Quick Prefs\"=\"True\"\n"
              "\"CS Pitch range\"=dword:00000001\n"
              "\"CS Enhanced pitch accuracy\"=\"False\"\n"
              "\"CS Detect syllables\"=\"True\"\n"
              "\"CS Disable wave editing\"=\"False\"\n"
              "\"CS Draw smooth lines\"=\"True\"\n"
              "\"CS Draw transparencies\"=\"True\"\n"
              "\"CS Draw gradients\"=\"True\"\n"
              "\n[SOFTWARE\\Torvellan\\Melodrift\\1.0\\Global settings]\n"
              "\"Translucent Windows\"=\"True\"\n"
              "\"Open Filter\"=dword:00000000\n"
              "\"Save Filter\"=dword:00000000\n"
              "\"Open Directory\"=\"\"\n"
              "\"Save Directory\"=\"\"\n"
              "\"Number of recent files\"=dword:00000000\n"
              "\"CS Playback Mode\"=dword:00000002\n"
              "\"CS Note Mode\"=dword:00000008\n"
              "\"CS Scale Mode\"=dword:00000020\n"
              "\"CS Meter width\"=dword:00000190\n"
              "\"CS Meter height\"=dword:00000100\n"
              "\"CS Meter x-offset\"=dword:000000c8\n"
              "\"CS Meter y-offset\"=dword:ffffffb2\n"
              "\"CS Meter anchor\"=dword:00000002\n"
              "\"CS Default Instrument\"=\"Voice\"\n"
              "\"Show CSSpeedWarning dialog\"=\"True\"\n"
              "\"CS Boost speed\"=\"False\"\n"
              "\"CS Input wave quality\"=dword:00000005\n");
    EXPECT_FALSE(fs::exists(userFile()));
    EXPECT_EQ(messageCount(), 0);
    EXPECT_EQ(quitFlag, 0u);
    // The loaded values equal default-constructed structs, so the defaults written to the file are
    // the structs' own.
    EXPECT_TRUE(generalSettings == GeneralSettings{});
    EXPECT_TRUE(globalSettings == GlobalSettings{});

    // A second start changes nothing.
    std::string first = machineText();
    // The hard link keeps the first file's identity. If a later start replaced the file,
    // fs::equivalent would fail even with equal text.
    fs::create_hard_link(machineFile(), folder.file("first.reg"));
    resetRegistry();
    resetSettings();
    ASSERT_EQ(loadAll(), 4);
    EXPECT_EQ(machineText(), first);
    EXPECT_TRUE(fs::equivalent(machineFile(), folder.file("first.reg")));   // not even rewritten
    // Saving unchanged settings at shut-down leaves the file alone as well.
    ASSERT_EQ(saveGlobalSettings() + saveAudioGlobalSettings(), 2);           // shut-down with nothing changed
    EXPECT_TRUE(fs::equivalent(machineFile(), folder.file("first.reg")));
}

// ---- reading values ----

using SettingsValues = SettingsTest;

// true, TRUE, True followed by a space, and 1 all read as false.
TEST_F(SettingsValues, OnlyTrueSpelledExactlyIsTrue) {
    writeMachineFile("[SOFTWARE\\Torvellan\\Melodrift\\1.0\\General settings]\n"
                     "\"CS Detect syllables\"=\"true\"\n"
                     "\"CS Enhanced pitch accuracy\"=\"True\"\n"
                     "\"Splash screen\"=\"TRUE\"\n"
                     "\"Quick Prefs\"=\"True \"\n"
                     "\"CS Draw gradients\"=\"1\"\n");
    ASSERT_EQ(loadGeneralSettings() + loadAudioGeneralSettings(), 2);
    const GeneralSettings& g = generalSettings;
    EXPECT_EQ(std::tuple(g.detectSyllables, g.enhancedPitchAccuracy, g.splashScreen, g.quickPrefs, g.drawGradients),
              std::tuple(false, true, false, false, false));
    // The values were read, not replaced.
    EXPECT_TRUE(hasLine("\"CS Detect syllables\"=\"true\""));
    EXPECT_TRUE(hasLine("\"Quick Prefs\"=\"True \""));
}

// Playback mode and instrument keep their stored values, and missing ones such as Note Mode and
// Input wave quality get their defaults written. A pitch range stored as text, or a splash flag
// stored as a dword, is overwritten with the default of the right type, all without a message.
TEST_F(SettingsValues, AMissingValueOrOneOfTheWrongTypeGetsItsDefaultWrittenAndTheOthersAreKept) {
    writeMachineFile("[SOFTWARE\\Torvellan\\Melodrift\\1.0\\Global settings]\n"
                     "\"CS Playback Mode\"=dword:00000001\n"
                     "\"CS Default Instrument\"=\"Flute\"\n"
                     "[SOFTWARE\\Torvellan\\Melodrift\\1.0\\General settings]\n"
                     "\"CS Pitch range\"=\"2\"\n"
                     "\"Splash screen\"=dword:00000001\n");
    ASSERT_EQ(loadAll(), 4);
    EXPECT_EQ(std::tuple(globalSettings.playbackMode, globalSettings.defaultInstrument, globalSettings.noteMode,
                         generalSettings.pitchRange, generalSettings.splashScreen),
              std::tuple(1, "Flute", 8, 1, true));
    for (const char* line : {"\"CS Playback Mode\"=dword:00000001", "\"CS Default Instrument\"=\"Flute\"",
                             "\"CS Note Mode\"=dword:00000008", "\"CS Input wave quality\"=dword:00000005",
                             "\"CS Pitch range\"=dword:00000001", "\"Splash screen\"=\"True\""})
        EXPECT_TRUE(hasLine(line)) << line;
    EXPECT_EQ(messageCount(), 0);
}

// The anchor dword 0x103 keeps only its low byte, 3, and is saved back as 3. The instrument limit
// counts characters, not bytes: 40 two-byte characters are cut to 32, which is 64 bytes.
TEST_F(SettingsValues, TheMeterAnchorIsKeptInOneByteAndTheInstrumentInThirtyTwoCharacters) {
    std::string accents;
    for (int i = 0; i < 40; i++) accents += "\xc3\xa9";   // e acute, two bytes each
    writeGlobalSection("\"CS Meter anchor\"=dword:00000103\n"
                       "\"CS Default Instrument\"=\"" + accents + "\"\n");
    ASSERT_EQ(loadAudioGlobalSettings(), 1);
    EXPECT_EQ(globalSettings.meterAnchor, 3);
    EXPECT_EQ(globalSettings.defaultInstrument, accents.substr(0, 64));

    // On save, a 36-character name is cut to its first 32.
    globalSettings.defaultInstrument = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    ASSERT_EQ(saveAudioGlobalSettings(), 1);
    EXPECT_TRUE(hasLine("\"CS Default Instrument\"=\"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\""));
    EXPECT_TRUE(hasLine("\"CS Meter anchor\"=dword:00000003"));
}

// With a count of 2, Recent file 2 is not read and recentFiles[2] stays empty.
TEST_F(SettingsValues, RecentFilesAreReadUpToTheirLimit) {
    writeGlobalSection("\"Number of recent files\"=dword:00000002\n"
                       "\"Recent file 0\"=\"/songs/one.wav\"\n"
                       "\"Recent file 1\"=\"/songs/two.mid\"\n"
                       "\"Recent file 2\"=\"/songs/not counted.wav\"\n");
    ASSERT_EQ(loadGlobalSettings(), 1);
    const GlobalSettings& g = globalSettings;
    EXPECT_EQ(std::tuple(g.recentFileCount, g.recentFiles[0], g.recentFiles[1], g.recentFiles[2]),
              std::tuple(2, "/songs/one.wav", "/songs/two.mid", ""));

    // A damaged count neither hangs start-up nor fills the file with millions of values.
    for (auto [count, limited] : {std::pair("7fffffff", MAX_RECENT_FILES), std::pair("ffffffff", 0)}) {
        // 0x7fffffff is clamped to MAX_RECENT_FILES and writes empty entries up to Recent file 15
        // only; 0xffffffff gives 0 and no entries.
        writeGlobalSection("\"Number of recent files\"=dword:" + std::string(count) + "\n");
        ASSERT_EQ(loadGlobalSettings(), 1);
        EXPECT_EQ(globalSettings.recentFileCount, limited) << count;
        EXPECT_EQ(hasLine("\"Recent file 15\"=\"\""), limited == MAX_RECENT_FILES) << count;
        EXPECT_FALSE(hasLine("\"Recent file 16\"=\"\""));
    }
}

// With no placement read, saving writes no Main window position value at all.
TEST_F(SettingsValues, TheWindowPlacementIsWrittenOnlyWhenThereIsOne) {
    ASSERT_EQ(loadGlobalSettings(), 1);
    EXPECT_FALSE(globalSettings.hasMainWindowPosition);
    ASSERT_EQ(saveGlobalSettings(), 1);
    EXPECT_EQ(machineText().find("Main window position"), std::string::npos);

    globalSettings.hasMainWindowPosition = true;
    // 250 + i wraps past 255 as a byte, so the 44 listed bytes run from fa to ff and then from 00
    // upward.
    for (int i = 0; i < WINDOW_PLACEMENT_SIZE; i++) globalSettings.mainWindowPosition[i] = uint8_t(250 + i);
    ASSERT_EQ(saveGlobalSettings(), 1);
    EXPECT_TRUE(hasLine("\"Main window position\"=hex:fa,fb,fc,fd,fe,ff,00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,"
                        "0e,0f,10,11,12,13,14,15,16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25"));

    // A placement of the wrong size counts as none.
    writeGlobalSection("\"Main window position\"=hex:2c,00,00\n");
    // A 3-byte placement is treated as none, yet it is left in the file as it was.
    ASSERT_EQ(loadGlobalSettings(), 1);
    EXPECT_FALSE(globalSettings.hasMainWindowPosition);
    EXPECT_TRUE(hasLine("\"Main window position\"=hex:2c,00,00"));
}

// Strings with quotes, backslashes and a newline, a negative offset and an anchor of 255 all
// survive a save and reload.
TEST_F(SettingsValues, EverySavedValueComesBackOnTheNextStart) {
    // Every value differs from its default.
    const GeneralSettings general{.pitchRange = 2, .enhancedPitchAccuracy = true, .detectSyllables = false,
                                  .disableWaveEditing = true, .drawSmoothLines = false, .drawTransparencies = false,
                                  .drawGradients = false, .splashScreen = false, .quickPrefs = false};
    GlobalSettings global{.playbackMode = 1, .noteMode = 4, .scaleMode = 16, .meterWidth = 321, .meterHeight = 123,
                          .meterXOffset = -5, .meterYOffset = 77, .meterAnchor = 255,
                          .defaultInstrument = "Alto \"sax\" \\ 2", .showSpeedWarning = false, .boostSpeed = true,
                          .inputWaveQuality = 9, .translucentWindows = false, .openFilter = 2, .saveFilter = 1,
                          .openDirectory = "/home/singer/My \"Takes\"\\2024\n", .saveDirectory = "/home/singer/out/",
                          .hasMainWindowPosition = true, .recentFileCount = 2,
                          .recentFiles = {"/a/b.wav", "/c/d \"e\".mid"}};
    for (int i = 0; i < WINDOW_PLACEMENT_SIZE; i++) global.mainWindowPosition[i] = uint8_t(7 * i);
    generalSettings = general;
    globalSettings = global;
    ASSERT_EQ(saveGeneralSettings() + saveAudioGeneralSettings() + saveGlobalSettings() + saveAudioGlobalSettings(), 4);

    resetRegistry();
    resetSettings();
    ASSERT_EQ(loadAll(), 4);
    EXPECT_TRUE(generalSettings == general);
    EXPECT_TRUE(globalSettings == global);
    // -5 is stored as fffffffb.
    EXPECT_TRUE(hasLine("\"CS Meter x-offset\"=dword:fffffffb"));
    // In the file a quote is written as backslash-quote, a backslash as two backslashes, and a
    // newline as backslash-n.
    EXPECT_TRUE(hasLine("\"Open Directory\"=\"/home/singer/My \\\"Takes\\\"\\\\2024\\n\""));
}

// ---- files and sections that cannot be used ----

using SettingsFailures = SettingsTest;

TEST_F(SettingsFailures, AConfigFolderThatCannotBeCreatedStopsStartUp) {
    // A file where the folder should be: creating it fails even for root.
    writeFileText(folder.file("config"), "in the way");
    // loadGeneralSettings fails with 0 and shows an error titled with the program name. It also
    // sets quitFlag to 1, keeps the default splash setting and does not touch the blocking file.
    EXPECT_EQ(loadGeneralSettings(), 0);
    EXPECT_EQ(std::tuple(lastMessageText(), uiCalls().back().kind, uiCalls().back().title, quitFlag),
              std::tuple("Can't access registry properly", MESSAGE_ERROR, "Message from Torvellan Melodrift", 1u));
    EXPECT_TRUE(generalSettings.splashScreen);
    EXPECT_EQ(readFileText(folder.file("config")), "in the way");

    // A save that cannot open its section is reported but does not quit.
    quitFlag = 0;
    clearUiCalls();
    // After quitFlag and the UI log are cleared, each failing save returns 0 and reports once, so
    // two saves give two messages and no quit.
    EXPECT_EQ(saveGeneralSettings(), 0);
    EXPECT_EQ(lastMessageText(), "Can't access registry properly");
    EXPECT_EQ(saveAudioGlobalSettings(), 0);
    EXPECT_EQ(std::tuple(messageCount(), quitFlag), std::tuple(2, 0u));
}

TEST_F(SettingsFailures, ASettingsFileThatCannotBeReadStopsStartUpWithItsErrorNumber) {
    // A folder where the machine file should be makes reading fail. The message carries an error
    // number, start-up is stopped through quitFlag, and playbackMode keeps its default of 2.
    fs::create_directories(machineFile());   // a folder where the file should be
    EXPECT_EQ(loadAudioGlobalSettings(), 0);
    EXPECT_EQ(std::tuple(lastMessageText(), messageCount(), quitFlag, globalSettings.playbackMode),
              std::tuple("Can't open registry - Err 29", 1, 1u, 2));
}

TEST_F(SettingsFailures, ADamagedFileIsReportedKeptAsideAndTheDefaultsAreUsed) {
    const std::string damaged = "Melodrift Settings Version 1\n[SOFTWARE\\Torvellan\\Melodrift\\1.0\\General settings]\n"
                                "\"CS Pitch range\"=dword:00000002\n\"Splash screen\"=\"Tr";
    fs::create_directories(config);
    writeFileText(machineFile(), damaged);
    // The damaged text is kept whole beside the file, and a new file with defaults replaces it.
    // Nothing is salvaged (pitch range is 1, not the stored 2), and start-up goes on.
    ASSERT_EQ(loadAll(), 4);
    EXPECT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessageText(), "The settings file " + machineFile() +
                                     " is damaged (a missing closing quote in line 4). It has been kept as " +
                                     machineFile() + ".damaged and the default settings are used.");
    EXPECT_EQ(readFileText(machineFile() + ".damaged"), damaged);
    EXPECT_EQ(generalSettings.pitchRange, 1);
    EXPECT_TRUE(hasLine("\"CS Pitch range\"=dword:00000001"));
    EXPECT_EQ(quitFlag, 0u);
}

// Through a key opened for reading, missing values return their defaults without being written,
// and a write returns 0 and leaves the file unchanged.
TEST_F(SettingsFailures, AReadOnlySectionStillGivesTheDefaults) {
    writeMachineFile("[SOFTWARE\\Torvellan\\Melodrift\\1.0\\General settings]\n");
    RegistryKey key = 0;
    ASSERT_EQ(regOpenKey(REG_ROOT_MACHINE, "SOFTWARE\\Torvellan\\Melodrift\\1.0\\General settings", REG_ACCESS_READ,
                         &key),
              REG_OK);
    std::string before = machineText();
    EXPECT_EQ(readIntSetting(key, "CS Pitch range", 1), 1);
    EXPECT_EQ(readTextSetting(key, "CS Default Instrument", "Voice"), "Voice");
    EXPECT_TRUE(readBoolSetting(key, "Splash screen", true));
    EXPECT_EQ(writeIntSetting(key, "CS Pitch range", 2), 0);
    EXPECT_EQ(machineText(), before);
    regCloseKey(key);
}

// ---- the recording format index ----

TEST(SettingsRecordingFormat, TheIndexSelectsRateByQuarterAndLayoutByRemainderAndOutOfRangeGivesTheDefault) {
    struct Case {
        int index;
        uint32_t rate;
        int bits;
        int channels;
        int valid;
    };
    // The rate is chosen by index / 4, where 0 to 4 give 48000, 44100, 22050, 11025 and 8000. The
    // layout is chosen by index % 4, where 0 is 8-bit mono, 1 is 16-bit mono, 2 is 8-bit stereo
    // and 3 is 16-bit stereo, so 14 is 11025 Hz, 8-bit stereo. Indices outside 0 to 19 return 0
    // and still fill in 44100 Hz, 16-bit mono.
    const Case cases[] = {{8, 22050, 8, 1, 1},   {9, 22050, 16, 1, 1},  {5, 44100, 16, 1, 1}, {0, 48000, 8, 1, 1},
                          {2, 48000, 8, 2, 1},   {3, 48000, 16, 2, 1},  {14, 11025, 8, 2, 1}, {19, 8000, 16, 2, 1},
                          {20, 44100, 16, 1, 0}, {-1, 44100, 16, 1, 0}, {1000000, 44100, 16, 1, 0}};
    for (const Case& c : cases) {
        RecordingFormat format{};
        EXPECT_EQ(decodeRecordingFormat(c.index, &format), c.valid) << c.index;
        EXPECT_EQ(std::tuple(format.samplesPerSecond, format.bitsPerSample, format.channels), std::tuple(c.rate, c.bits, c.channels))
            << c.index;
    }
}
