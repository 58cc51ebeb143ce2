// The settings store's files: the exact text written, round trips of every value type,
// atomic rewrites, damaged files set aside with their report, folders that cannot be used,
// concurrent writers, and mutated files fed to the parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <tuple>

#include "platform/registry.h"
#include "platform/ui.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;

// The helpers wrap key calls in expectations that name the path, so a failing call is reported
// with it while the test goes on with a key of 0.
class RegistryTest : public ConfigFolderTest {
protected:
    // Creates the key, or opens it if present, for writing; existed is set by the call and not
    // used here.
    RegistryKey create(int root, const std::string& path) {
        RegistryKey key = 0;
        bool existed = true;
        EXPECT_EQ(regCreateKey(root, path, REG_ACCESS_WRITE, &key, &existed), REG_OK) << path;
        return key;
    }
    // A read-only key under the machine root.
    RegistryKey openRead(const std::string& path) {
        RegistryKey key = 0;
        EXPECT_EQ(regOpenKey(REG_ROOT_MACHINE, path, REG_ACCESS_READ, &key), REG_OK) << path;
        return key;
    }
    // The config folder holding text as the machine's file.
    void writeMachine(const std::string& text) {
        // The folder may not exist yet when a test writes the file by hand.
        fs::create_directories(config);
        writeFileText(machineFile(), text);
    }
    // A DWORD read back after the registry forgot what it held; 0xdeadbeef when it cannot be read.
    uint32_t dwordAfterReload(const std::string& path, const std::string& name) {
        // Forgetting the registry's state makes the value come from the file on disk; 0xdeadbeef
        // stays when the query writes nothing.
        resetRegistry();
        uint32_t value = 0xdeadbeef;
        EXPECT_EQ(regQueryDword(openRead(path), name, &value), REG_OK) << path << " " << name;
        return value;
    }
    std::vector<std::string> configEntries() const {
        std::vector<std::string> names;
        // Every name in the config folder, sorted, so a test can show that no temporary or extra
        // file is left.
        for (const auto& entry : fs::directory_iterator(config)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The lines a written file begins with; the hand-made files below carry only the first line, which
// is all that reading requires.
const char* const HEADER = "Melodrift Settings Version 1\n"
                           "; The installation's settings of Torvellan Melodrift.\n"
                           "; The program rewrites this file whenever a setting changes.\n";

// ---- the file's text ----

using RegistryFile = RegistryTest;

TEST_F(RegistryFile, HoldsEveryKeyAndValueInTheDocumentedText) {
    // Creating a three-level key also writes a section for each key above it, in the order the
    // expected text shows.
    RegistryKey key = create(REG_ROOT_MACHINE, "SOFTWARE\\Torvellan\\Test");
    // Written as eight lowercase hex digits.
    ASSERT_EQ(regSetDword(key, "Count", 0xffffffb2u), REG_OK);
    // A quote, a backslash, a newline, a tab and byte 1, which the file holds as \", \\, \n, \t
    // and \x01.
    ASSERT_EQ(regSetString(key, "Name", "a\"b\\c\nd\te\x01"), REG_OK);
    ASSERT_EQ(regSetBinary(key, "Blob", {0x2c, 0x00, 0xff}), REG_OK);
    // An empty binary value is written as hex: with no bytes after it.
    ASSERT_EQ(regSetBinary(key, "Nothing", {}), REG_OK);
    create(REG_ROOT_MACHINE, "SOFTWARE\\Empty");

    EXPECT_EQ(readFileText(machineFile()), std::string(HEADER) +
                                               "\n[SOFTWARE]\n"
                                               "\n[SOFTWARE\\Torvellan]\n"
                                               "\n[SOFTWARE\\Torvellan\\Test]\n"
                                               "\"Count\"=dword:ffffffb2\n"
                                               "\"Name\"=\"a\\\"b\\\\c\\nd\\te\\x01\"\n"
                                               "\"Blob\"=hex:2c,00,ff\n"
                                               "\"Nothing\"=hex:\n"
                                               "\n[SOFTWARE\\Empty]\n");
    // Nothing was set under the user root, so its file is not made.
    EXPECT_FALSE(fs::exists(userFile()));

    // The user's root is its own file.
    std::string machine = readFileText(machineFile());
    key = create(REG_ROOT_USER, "SOFTWARE\\Mine");
    ASSERT_EQ(regSetDword(key, "One", 1), REG_OK);
    // Writing under the user root leaves the machine file as it was.
    EXPECT_EQ(readFileText(machineFile()), machine);
    EXPECT_NE(readFileText(userFile()).find("\"One\"=dword:00000001"), std::string::npos);
    RegistryKey machineKey = 0;
    // A key under one root cannot be seen from the other, and the failed open leaves its key at 0.
    EXPECT_EQ(regOpenKey(REG_ROOT_MACHINE, "SOFTWARE\\Mine", REG_ACCESS_READ, &machineKey), REG_NOT_FOUND);
    EXPECT_EQ(machineKey, 0);
}

TEST_F(RegistryFile, EveryChangeReplacesTheFileAndLeavesNoTemporaryFile) {
    RegistryKey key = create(REG_ROOT_MACHINE, "SOFTWARE\\Torvellan");
    std::string before = readFileText(machineFile());
    // A second name for the old file: were the file written over in place, it would change too.
    fs::create_hard_link(machineFile(), folder.file("old.reg"));
    // Each of the twenty writes replaces the file; the hard link still names the text from before
    // the first.
    for (int i = 0; i < 20; i++) ASSERT_EQ(regSetDword(key, "Value " + std::to_string(i), uint32_t(i)), REG_OK);
    EXPECT_EQ(readFileText(folder.file("old.reg")), before);
    // 19 is written as 00000013.
    EXPECT_NE(readFileText(machineFile()).find("\"Value 19\"=dword:00000013"), std::string::npos);
    // Only machine.reg is left: no rewrite left its temporary file behind.
    EXPECT_EQ(configEntries(), std::vector<std::string>{"machine.reg"});

    // Setting an unchanged value does not rewrite the file.
    fs::remove(folder.file("old.reg"));
    // The first set of "same" is a change and rewrites the file; the link is then made to the file
    // as it stands.
    ASSERT_EQ(regSetString(key, "Name", "same"), REG_OK);
    fs::create_hard_link(machineFile(), folder.file("old.reg"));
    ASSERT_EQ(regSetString(key, "Name", "same"), REG_OK);
    // Both names still refer to one file, so the second set of the same value did not rewrite it.
    EXPECT_TRUE(fs::equivalent(machineFile(), folder.file("old.reg")));
    ASSERT_EQ(regSetDword(key, "Name", 0), REG_OK);   // same name, other type: a change
    // The change of type did rewrite the file, so the two names now differ.
    EXPECT_FALSE(fs::equivalent(machineFile(), folder.file("old.reg")));
}

// ---- values ----

using RegistryValues = RegistryTest;

// Text with quotes, backslashes, newlines and control bytes, in values and in names; bytes
// with 0x00 and values above 0x7f; DWORDs at both ends.
TEST_F(RegistryValues, TextBinaryAndDwordValuesRoundTrip) {
    // Every control byte from 1 to 31, then 0x7f.
    std::string controls;
    for (int c = 1; c < 32; c++) controls += char(c);
    controls += '\x7f';
    // Besides real escapes, the texts hold a literal backslash followed by x41, a zero byte inside
    // a string built with its length of 11, and UTF-8 text.
    const std::vector<std::string> texts = {"",
                                            "plain",
                                            "say \"hello\"",
                                            "C:\\Program Files\\\\x41",
                                            "line one\nline two\r\n",
                                            "  spaces at both ends  ",
                                            "\xc3\xa9t\xc3\xa9 \xe2\x99\xaa",
                                            std::string("zero\0inside", 11),
                                            controls,
                                            "\\x41 \\n \\\""};
    std::vector<uint8_t> placement;
    // 44 bytes of i * 37 taken modulo 256, including 0 at i = 0 and many above 0x7f, then 0xff.
    for (int i = 0; i < 44; i++) placement.push_back(uint8_t(i * 37));
    placement.push_back(0xff);
    RegistryKey key = create(REG_ROOT_MACHINE, "SOFTWARE\\Values");
    for (size_t i = 0; i < texts.size(); i++) {
        ASSERT_EQ(regSetString(key, "v" + std::to_string(i), texts[i]), REG_OK);
        // Each text also appears inside a value name between quotes, so names are escaped as
        // values are.
        ASSERT_EQ(regSetString(key, "name \"" + texts[i] + "\"", "x"), REG_OK);
    }
    ASSERT_EQ(regSetBinary(key, "Placement", placement), REG_OK);
    ASSERT_EQ(regSetBinary(key, "Empty", {}), REG_OK);
    ASSERT_EQ(regSetDword(key, "Max", 0xffffffffu), REG_OK);
    ASSERT_EQ(regSetDword(key, "Zero", 0), REG_OK);
    // Reading back after the reload checks what the file holds, not the registry's memory.
    resetRegistry();
    RegistryKey again = openRead("SOFTWARE\\Values");
    for (size_t i = 0; i < texts.size(); i++) {
        std::string value;
        ASSERT_EQ(regQueryString(again, "v" + std::to_string(i), &value), REG_OK) << i;
        EXPECT_EQ(value, texts[i]) << i;
        // A name built from each text is found again after the reload.
        EXPECT_EQ(regQueryString(again, "name \"" + texts[i] + "\"", &value), REG_OK) << i;
    }
    // The vector starts with a byte, so the equality check shows that the query replaces its
    // contents.
    std::vector<uint8_t> bytes = {1};
    ASSERT_EQ(regQueryBinary(again, "Placement", &bytes), REG_OK);
    EXPECT_EQ(bytes, placement);
    ASSERT_EQ(regQueryBinary(again, "Empty", &bytes), REG_OK);
    EXPECT_TRUE(bytes.empty());
    // Both start at 7 so a query that writes nothing would show.
    uint32_t max = 7, zero = 7;
    EXPECT_EQ(std::tuple(regQueryDword(again, "Max", &max), regQueryDword(again, "Zero", &zero)), std::tuple(REG_OK, REG_OK));
    EXPECT_EQ(std::pair(max, zero), std::pair(0xffffffffu, 0u));
    // No message: the reload found nothing damaged in the written file.
    EXPECT_EQ(messageCount(), 0);

    // A key without values still exists after reloading.
    create(REG_ROOT_MACHINE, "SOFTWARE\\Torvellan\\Melodrift\\1.0\\DataPath");
    resetRegistry();
    bool existed = false;
    ASSERT_EQ(regCreateKey(REG_ROOT_MACHINE, "SOFTWARE\\Torvellan\\Melodrift\\1.0\\DataPath", REG_ACCESS_WRITE, &key,
                           &existed),
              REG_OK);
    // existed is true after the reload, so the valueless key was kept in the file.
    EXPECT_TRUE(existed);
    EXPECT_EQ(regOpenKey(REG_ROOT_MACHINE, "SOFTWARE\\Torvellan\\Melodrift", REG_ACCESS_READ, &key), REG_OK);
}

TEST_F(RegistryValues, NamesAreFoundWithoutRegardToCaseAndKeepTheirFirstSpelling) {
    RegistryKey key = create(REG_ROOT_MACHINE, "SOFTWARE\\Torvellan");
    ASSERT_EQ(regSetDword(key, "CS Pitch range", 1), REG_OK);
    // Differently cased key names find the existing keys, whose first spelling stays in the file;
    // only Sub is new.
    create(REG_ROOT_MACHINE, "software\\TORVELLAN\\Sub");
    // A differently cased value name overwrites the value; the file keeps the name's first
    // spelling with the new number.
    ASSERT_EQ(regSetDword(key, "cs pitch RANGE", 2), REG_OK);
    uint32_t value = 0;
    ASSERT_EQ(regQueryDword(openRead("Software\\torvellan"), "CS PITCH RANGE", &value), REG_OK);
    EXPECT_EQ(value, 2u);
    std::string text = readFileText(machineFile());
    EXPECT_NE(text.find("[SOFTWARE\\Torvellan\\Sub]"), std::string::npos);
    EXPECT_NE(text.find("\"CS Pitch range\"=dword:00000002"), std::string::npos);
}

TEST_F(RegistryValues, MissingWrongTypeReadOnlyAndStaleKeysAreRefused) {
    RegistryKey key = create(REG_ROOT_MACHINE, "SOFTWARE\\Torvellan");
    ASSERT_EQ(regSetString(key, "Text", "True"), REG_OK);
    uint32_t number = 0;
    std::string text;
    std::vector<uint8_t> bytes;
    // A string value read as a DWORD or as bytes is REG_WRONG_TYPE; an absent name is
    // REG_NOT_FOUND for a query and for a delete.
    EXPECT_EQ((std::vector<int>{regQueryDword(key, "Text", &number), regQueryBinary(key, "Text", &bytes),
                                regQueryString(key, "Absent", &text), regDeleteValue(key, "Absent")}),
              (std::vector<int>{REG_WRONG_TYPE, REG_WRONG_TYPE, REG_NOT_FOUND, REG_NOT_FOUND}));
    ASSERT_EQ(regSetDword(key, "Drop", 2), REG_OK);
    // Deleting with the name in lower case removes "Drop".
    ASSERT_EQ(regDeleteValue(key, "drop"), REG_OK);
    EXPECT_EQ(readFileText(machineFile()).find("Drop"), std::string::npos) << "a deleted value is gone from the file";

    std::string before = readFileText(machineFile());
    RegistryKey readOnly = openRead("SOFTWARE\\Torvellan");
    // Changes through a key opened for reading are REG_ACCESS_DENIED, and the file stays as it
    // was.
    EXPECT_EQ(std::tuple(regSetString(readOnly, "Text", "False"), regDeleteValue(readOnly, "Text")),
              std::tuple(REG_ACCESS_DENIED, REG_ACCESS_DENIED));
    EXPECT_EQ(readFileText(machineFile()), before);

    regCloseKey(readOnly);
    // After regCloseKey the handle is refused.
    EXPECT_EQ(regQueryString(readOnly, "Text", &text), REG_INVALID_HANDLE);
    resetRegistry();
    // resetRegistry makes every key opened before it unusable, including the write key, and
    // nothing is written.
    EXPECT_EQ(regSetString(key, "Text", "False"), REG_INVALID_HANDLE);
    EXPECT_EQ(readFileText(machineFile()), before);
}

TEST_F(RegistryValues, ConcurrentWritersLoseNothing) {
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; t++)
        writers.emplace_back([t] {
            RegistryKey key = 0;
            bool existed = false;
            // A thread whose create fails returns at once; the checks below then report its values
            // as missing.
            if (regCreateKey(REG_ROOT_MACHINE, "SOFTWARE\\Thread " + std::to_string(t), REG_ACCESS_WRITE, &key,
                             &existed) != REG_OK)
                return;
            // Each value is t * 100 + i, so thread 2's Value 7 is 207 and no two threads write the
            // same number.
            for (int i = 0; i < 25; i++) regSetDword(key, "Value " + std::to_string(i), uint32_t(t * 100 + i));
            regCloseKey(key);
        });
    for (std::thread& writer : writers) writer.join();
    for (int t = 0; t < 4; t++)
        for (int i = 0; i < 25; i++)
            EXPECT_EQ(dwordAfterReload("SOFTWARE\\Thread " + std::to_string(t), "Value " + std::to_string(i)),
                      uint32_t(t * 100 + i));
    // The four threads' rewrites left no temporary file.
    EXPECT_EQ(configEntries(), std::vector<std::string>{"machine.reg"});
}

// ---- damaged files ----

struct DamagedCase {
    // what names the case in the trace, text is the whole file, and reason is what the report must
    // hold between its parentheses.
    const char* what;
    std::string text;
    std::string reason;
};

static std::vector<DamagedCase> damagedCases() {
    const std::string sig = "Melodrift Settings Version 1\n[SOFTWARE\\Torvellan]\n";
    // The trailing comma gives an empty byte after it, which counts as a bad hex byte; nine dword
    // digits are too many; the last text is over 1 MiB by its signature, semicolon and newline.
    return {
        {"unreadable line", sig + "Count=5\n", "an unreadable line in line 3"},
        {"bad hex", sig + "\"Blob\"=hex:2c,0g\n", "a bad hex byte in line 3"},
        {"hex with a trailing comma", sig + "\"Blob\"=hex:2c,\n", "a bad hex byte in line 3"},
        {"bad escape", sig + "\"Name\"=\"a\\qb\"\n", "an unknown escape in line 3"},
        {"bad \\x escape", sig + "\"Name\"=\"a\\x4\"\n", "a bad \\x escape in line 3"},
        {"zero byte", sig + std::string("\"Name\"=\"a\0b\"\n", 13), "it contains a zero byte"},
        {"unterminated text", sig + "\"Name\"=\"abc\n", "a missing closing quote in line 3"},
        {"dword too long", sig + "\"Count\"=dword:123456789\n", "a bad dword in line 3"},
        {"unknown type", sig + "\"Count\"=qword:1\n", "an unknown value type in line 3"},
        {"value before a key", "Melodrift Settings Version 1\n\"Count\"=dword:1\n", "a value before any key in line 2"},
        {"bad key name", "Melodrift Settings Version 1\n[SOFTWARE\\\\Torvellan]\n", "a bad key name in line 2"},
        {"no signature", "[SOFTWARE]\n", "it does not begin with \"Melodrift Settings Version 1\" in line 1"},
        {"larger than 1 MiB", "Melodrift Settings Version 1\n;" + std::string(1024 * 1024, 'x') + "\n",
         "it is larger than 1 MiB"},
    };
}

using RegistryDamage = RegistryTest;

TEST_F(RegistryDamage, ADamagedFileIsReportedOnceKeptAsideAndTheRootStartsEmpty) {
    // For each case the file is written, the registry's state forgotten and the UI calls cleared,
    // so the one report expected belongs to this case.
    for (const DamagedCase& c : damagedCases()) {
        SCOPED_TRACE(c.what);
        writeMachine(c.text);
        resetRegistry();
        clearUiCalls();

        RegistryKey key = 0;
        // The damaged file is read as an empty root, so the key it named is not found.
        EXPECT_EQ(regOpenKey(REG_ROOT_MACHINE, "SOFTWARE\\Torvellan", REG_ACCESS_READ, &key), REG_NOT_FOUND);
        ASSERT_EQ(messageCount(), 1);
        EXPECT_EQ(uiCalls().back().kind, MESSAGE_ERROR);
        EXPECT_EQ(lastMessageText(), "The settings file " + machineFile() + " is damaged (" + c.reason +
                                         "). It has been kept as " + machineFile() +
                                         ".damaged and the default settings are used.");
        // The kept copy holds the damaged bytes unchanged, and nothing is left at the original
        // path.
        EXPECT_EQ(readFileText(machineFile() + ".damaged"), c.text);
        EXPECT_FALSE(fs::exists(machineFile()));

        // The empty root is usable and is not reported again.
        key = create(REG_ROOT_MACHINE, "SOFTWARE\\Torvellan");
        EXPECT_EQ(regSetDword(key, "Fresh", 1), REG_OK);
        EXPECT_EQ(messageCount(), 1);
        // The reload reads the fresh file, which is sound, so no second report follows.
        EXPECT_EQ(dwordAfterReload("SOFTWARE\\Torvellan", "Fresh"), 1u);
        EXPECT_EQ(messageCount(), 1);
        // The copy is removed so that the next case's copy is again named .damaged.
        fs::remove(machineFile() + ".damaged");
    }
}

// A second damaged file goes beside the first copy; when every name up to .damaged.999 is
// taken the damaged file stays where it is and is never rewritten.
TEST_F(RegistryDamage, AnEarlierDamagedCopyIsNeverOverwrittenAndWithoutANameLeftTheFileStays) {
    // Text without the signature is damaged.
    writeMachine("second");
    writeFileText(machineFile() + ".damaged", "first");
    RegistryKey key = 0;
    // SOFTWARE is found even in the root left empty after the damage.
    EXPECT_EQ(regOpenKey(REG_ROOT_MACHINE, "SOFTWARE", REG_ACCESS_READ, &key), REG_OK);
    EXPECT_EQ(readFileText(machineFile() + ".damaged"), "first");
    // With .damaged taken, the copy goes to .damaged.2; there is no .damaged.1.
    EXPECT_EQ(readFileText(machineFile() + ".damaged.2"), "second");
    EXPECT_NE(lastMessageText().find("kept as " + machineFile() + ".damaged.2 "), std::string::npos);

    // Taking .damaged.3 through .damaged.999 leaves no name for the next damaged file.
    for (int n = 3; n <= 999; n++)
        writeFileText(machineFile() + ".damaged." + std::to_string(n), "copy " + std::to_string(n));
    writeFileText(machineFile(), "damaged");
    resetRegistry();
    EXPECT_EQ(regOpenKey(REG_ROOT_MACHINE, "SOFTWARE", REG_ACCESS_READ, &key), REG_OK);
    EXPECT_EQ(lastMessageText(), "The settings file " + machineFile() +
                                     " is damaged (it does not begin with \"Melodrift Settings Version 1\" in "
                                     "line 1) and could not be kept aside as " + machineFile() +
                                     ".damaged.999. The default settings are used and changes will not be saved.");
    // The earlier copy at .damaged.999 keeps its text.
    EXPECT_EQ(readFileText(machineFile() + ".damaged.999"), "copy 999");
    bool existed = false;
    // With the damaged file left in place, changes are refused with REG_ACCESS_DENIED, so that
    // file is never rewritten.
    EXPECT_EQ(regCreateKey(REG_ROOT_MACHINE, "SOFTWARE\\New", REG_ACCESS_WRITE, &key, &existed), REG_ACCESS_DENIED);
    EXPECT_EQ(readFileText(machineFile()), "damaged");
}

TEST_F(RegistryDamage, HandWrittenFilesWithAByteOrderMarkCommentsAndWindowsLineEndsAreRead) {
    // Blank lines may hold blanks before their carriage return, before the first line too.
    writeMachine("\xEF\xBB\xBF\r\n \t\r\nMelodrift Settings Version 1\r\n; note\r\n\r\n  \r\n"
                                 "  [SOFTWARE\\Torvellan]  \r\n"
                                 "\"A\"=dword:1f\r\n\"A\"=dword:20\r\n\"B\"=\"x y\"\t\r\n\"C\"=hex:AB,cd\r\n");
    RegistryKey key = openRead("SOFTWARE\\Torvellan");
    uint32_t a = 0;
    std::string b;
    std::vector<uint8_t> c;
    // A repeated value: the later line wins.
    EXPECT_EQ((std::vector<int>{regQueryDword(key, "A", &a), regQueryString(key, "B", &b), regQueryBinary(key, "C", &c)}),
              std::vector<int>(3, REG_OK));
    // "x y" keeps its inner blank; the tab after the closing quote is not part of the value.
    EXPECT_EQ(std::tuple(a, b, c), std::tuple(0x20u, "x y", std::vector<uint8_t>{0xab, 0xcd}));
    // A file of exactly one mebibyte is accepted.
    std::string text = "Melodrift Settings Version 1\n[SOFTWARE\\Big]\n;";
    // Filled with x so that, with the final newline, the text is exactly 1024 * 1024 bytes.
    text += std::string(1024 * 1024 - text.size() - 1, 'x') + "\n";
    ASSERT_EQ(text.size(), 1024u * 1024u);
    writeFileText(machineFile(), text);
    resetRegistry();
    EXPECT_EQ(regOpenKey(REG_ROOT_MACHINE, "SOFTWARE\\Big", REG_ACCESS_READ, &key), REG_OK);
    EXPECT_EQ(messageCount(), 0);
}

// ---- folders and files that cannot be used ----

using RegistryFailures = RegistryTest;

TEST_F(RegistryFailures, AConfigFolderThatIsAFileRefusesWritesButReadsAsEmpty) {
    // A file stands where the config folder should be.
    writeFileText(folder.file("config"), "not a folder");
    RegistryKey key = 0;
    bool existed = true;
    // Reading finds an empty root, in which SOFTWARE is present.
    EXPECT_EQ(regOpenKey(REG_ROOT_MACHINE, "SOFTWARE", REG_ACCESS_READ, &key), REG_OK);
    // Anything that would need to write is REG_IO_ERROR: an open for writing, and a create even
    // when it asks only for read access.
    EXPECT_EQ(std::tuple(regOpenKey(REG_ROOT_MACHINE, "SOFTWARE", REG_ACCESS_WRITE, &key),
                        regCreateKey(REG_ROOT_MACHINE, "SOFTWARE\\Torvellan", REG_ACCESS_READ, &key, &existed)),
              std::tuple(REG_IO_ERROR, REG_IO_ERROR));
    // The failed calls leave the key at 0.
    EXPECT_EQ(key, 0);
    EXPECT_EQ(regOpenKey(REG_ROOT_MACHINE, "SOFTWARE\\Torvellan", REG_ACCESS_READ, &key), REG_NOT_FOUND);
    // The file in the way is left as it is, and no report is shown.
    EXPECT_EQ(std::pair(readFileText(folder.file("config")), messageCount()), std::pair(std::string("not a folder"), 0));

    // A root file that cannot be read is neither replaced nor set aside.
    fs::remove(folder.file("config"));
    // A folder at the machine file's path cannot be read: the calls are REG_IO_ERROR, nothing is
    // set aside and no report is shown.
    fs::create_directories(machineFile());   // a folder where the file should be
    resetRegistry();
    EXPECT_EQ(std::tuple(regOpenKey(REG_ROOT_MACHINE, "SOFTWARE", REG_ACCESS_READ, &key),
                        regCreateKey(REG_ROOT_MACHINE, "SOFTWARE\\Torvellan", REG_ACCESS_WRITE, &key, &existed)),
              std::tuple(REG_IO_ERROR, REG_IO_ERROR));
    EXPECT_EQ(std::tuple(fs::is_directory(machineFile()), fs::exists(machineFile() + ".damaged"), messageCount()),
              std::tuple(true, false, 0));
}

TEST_F(RegistryFailures, AFailedWriteLeavesTheOldValue) {
    RegistryKey key = create(REG_ROOT_MACHINE, "SOFTWARE\\Torvellan");
    ASSERT_EQ(regSetString(key, "Name", "old"), REG_OK);
    // A file replaces the config folder, so the next change cannot be saved.
    fs::remove_all(config);
    writeFileText(folder.file("config"), "in the way");
    // The failed write keeps "old" in the registry as well as on disk.
    EXPECT_EQ(regSetString(key, "Name", "new"), REG_IO_ERROR);
    std::string value;
    ASSERT_EQ(regQueryString(key, "Name", &value), REG_OK);
    EXPECT_EQ(value, "old");
}

TEST_F(RegistryFailures, TheFolderFollowsTheEnvironment) {
    // By default the folder is the fixture's config folder.
    EXPECT_EQ(registryFolder(), config);
    std::vector<std::pair<const char*, std::string>> saved;
    // The two variables are saved so they can be restored at the end; an unset one is saved as
    // empty and unset again.
    for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) saved.emplace_back(name, std::getenv(name) ? std::getenv(name) : "");
    // An empty MELODRIFT_CONFIG_DIR is passed over for XDG_CONFIG_HOME.
    setenv("MELODRIFT_CONFIG_DIR", "", 1);
    setenv("XDG_CONFIG_HOME", "/somewhere/cfg", 1);
    // The program's folder name is added below XDG_CONFIG_HOME, ending in a slash.
    EXPECT_EQ(registryFolder(), "/somewhere/cfg/torvellan-melodrift/");
    setenv("XDG_CONFIG_HOME", "relative/cfg", 1);   // ignored: only absolute paths count
    setenv("HOME", "/home/someone", 1);
    // With XDG_CONFIG_HOME not absolute, the folder is .config under HOME.
    EXPECT_EQ(registryFolder(), "/home/someone/.config/torvellan-melodrift/");
    for (const auto& [name, value] : saved) value.empty() ? unsetenv(name) : setenv(name, value.c_str(), 1);
}

// ---- mutated files ----

// Deterministic mutations of a sound file: every result is either read as it stands or set
// aside with one report; the parser never crashes, and what the writer makes of an accepted
// file reads back without a report.
TEST_F(RegistryFailures, MutatedFilesAreEitherReadOrSetAsideWithOneReport) {
    // A sound file with comments, blank lines, every value type, escapes in a string and a
    // valueless key.
    const std::string sound = std::string("Melodrift Settings Version 1\n; comment\n\n[SOFTWARE]\n\n") +
                              "[SOFTWARE\\Torvellan\\Melodrift\\1.0\\General settings]\n"
                              "\"CS Pitch range\"=dword:00000001\n"
                              "\"Splash screen\"=\"True\"\n"
                              "\"Open Directory\"=\"/home/a \\\"b\\\"\\\\c\\nd\\x01\"\n"
                              "\"Main window position\"=hex:2c,00,00,00,02,00\n"
                              "\n[SOFTWARE\\Empty]\n";
    // A fixed seed gives the same 300 rounds on every run.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        // A linear congruential step; shifting out the low 8 bits drops the bits with the shortest
        // periods before taking the remainder.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    // The format's special characters with control and high bytes, so inserted bytes reach the
    // parser's edge cases.
    const char* alphabet = "\"\\[]=:,;x0fg\n\r\t \x01\x7f\xff";
    int accepted = 0, setAside = 0;
    fs::create_directories(config);
    for (int round = 0; round < 300; round++) {
        std::string text = sound;
        // Kinds 0 to 4: overwrite a byte, insert a character from the alphabet, erase up to 8
        // bytes, cut the text at a position, or replace it with up to 199 random bytes.
        int kind = int(next(5));
        int edits = 1 + int(next(4));
        // Edits stop once the text is empty, since next with a range of 0 would divide by zero.
        for (int e = 0; e < edits && !text.empty(); e++) {
            size_t at = next(uint32_t(text.size()));
            if (kind == 0) text[at] = char(next(256));
            else if (kind == 1) text.insert(at, 1, alphabet[next(uint32_t(std::strlen(alphabet)))]);
            else if (kind == 2) text.erase(at, 1 + next(8));
            else if (kind == 3) text.resize(at);
            else {
                text.clear();
                for (uint32_t n = next(200); n > 0; n--) text += char(next(256));
            }
        }
        SCOPED_TRACE("round " + std::to_string(round));
        // The config folder, made once before the loop, is reused by every round.
        writeFileText(machineFile(), text);
        resetRegistry();
        clearUiCalls();
        RegistryKey key = 0;
        // Whatever the text, SOFTWARE opens: a damaged file leaves the empty root, in which
        // SOFTWARE is found.
        ASSERT_EQ(regOpenKey(REG_ROOT_MACHINE, "SOFTWARE", REG_ACCESS_READ, &key), REG_OK);
        // One report means the file was set aside as .damaged with its exact text; the copy is
        // removed for the next round.
        if (messageCount() == 1) {
            setAside++;
            EXPECT_EQ(lastMessageText().rfind("The settings file " + machineFile() + " is damaged (", 0), 0u);
            EXPECT_EQ(readFileText(machineFile() + ".damaged"), text);
            EXPECT_FALSE(fs::exists(machineFile()));
            fs::remove(machineFile() + ".damaged");
            continue;
        }
        ASSERT_EQ(messageCount(), 0);
        accepted++;
        // An accepted file is left byte for byte as written until a change is made.
        EXPECT_EQ(readFileText(machineFile()), text);
        // A change rewrites the accepted file, and the rewritten file must read back with the
        // value and no report.
        RegistryKey fuzz = create(REG_ROOT_MACHINE, "SOFTWARE\\Fuzz");
        ASSERT_EQ(regSetDword(fuzz, "Round", uint32_t(round)), REG_OK);
        EXPECT_EQ(dwordAfterReload("SOFTWARE\\Fuzz", "Round"), uint32_t(round));
        EXPECT_EQ(messageCount(), 0);
    }
    // Both outcomes must occur often, so the mutations exercise the reading and the setting aside.
    EXPECT_GT(accepted, 20);
    EXPECT_GT(setAside, 20);
}
