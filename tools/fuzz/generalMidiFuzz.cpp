// Fuzz target for the General MIDI instrument list: each input becomes "General MIDI.txt" in a
// resource folder of the target's own and is read as at the first lookup. Any file of this
// size is read; its names must be sound (a program of the list, a name without quotes or
// control characters, a transposition of two digits at most), an unreadable line must be
// named in the one message with the first such line's number, the names written back one a
// line must read again to the same list without a message, and both lookups must agree with
// the list. Built for libFuzzer with sanitizers, and with GENERAL_MIDI_FUZZ_REPLAY into the
// replay driver that the tests run.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzzSupport.h"
#include "platform/ui.h"
#include "resources/generalMidi.h"
#include "shell/paths.h"

static void expect(bool holds, const char* what) { fuzzExpect(holds, "generalMidiFuzz", what); }

// Two resource folders: "read/" for the input, "written/" for the names written back.
static const std::string& baseFolder() {
    static const std::string folder = [] {
        setUiEcho(false);
        std::string made = fuzzFolder("generalMidiFuzz");
        std::filesystem::create_directories(made + "read/Resources");
        std::filesystem::create_directories(made + "written/Resources");
        return made;
    }();
    return folder;
}

static bool sameNames(const std::vector<GeneralMidiName>& a, const std::vector<GeneralMidiName>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const GeneralMidiName& x, const GeneralMidiName& y) {
        return x.program == y.program && x.name == y.name && x.transpose == y.transpose;
    });
}

static bool sameIgnoringCase(const std::string& a, const std::string& b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

static void checkNames(const std::vector<GeneralMidiName>& names) {
    for (const GeneralMidiName& n : names) {
        expect(n.program >= 1 && n.program <= GENERAL_MIDI_PROGRAMS, "a program outside the list");
        expect(!n.name.empty(), "an empty name");
        for (unsigned char c : n.name) expect(c >= 0x20 && c != 0x7F && c != '"', "a name with a quote or control");
        expect(n.transpose >= -99 && n.transpose <= 99, "a transposition of more than two digits");
    }
}

// The message for an unreadable line: its number, 1 .. the lines of the file.
static void checkMessage(const std::string& path, size_t lines) {
    if (messageCount() == 0) return;
    expect(messageCount() == 1, "more than one message for a list");
    std::string text = lastMessageText();
    std::string ending = " of the General MIDI instrument list '" + path +
                         "' cannot be read; it and any other unreadable lines have been ignored.";
    expect(text.rfind("Line ", 0) == 0 && text.size() > 5 + ending.size() &&
               text.compare(text.size() - ending.size(), ending.size(), ending) == 0,
           "an unreadable line reported in other words");
    std::string number = text.substr(5, text.size() - 5 - ending.size());
    expect(!number.empty() && number.size() <= 7 && number[0] != '0' &&
               number.find_first_not_of("0123456789") == std::string::npos,
           "an unreadable line without its number");
    expect(std::stoul(number) <= lines, "an unreadable line beyond the end");
}

// The names one a line, each with its program and transposition.
static std::string writtenList(const std::vector<GeneralMidiName>& names) {
    std::string text;
    for (const GeneralMidiName& n : names) {
        text += std::to_string(n.program) + " \"" + n.name + "\"";
        if (n.transpose) text += (n.transpose < 0 ? ":-" : ":+") + std::to_string(std::abs(n.transpose));
        text += "\n";
    }
    return text;
}

static void checkLookups(const std::vector<GeneralMidiName>& names, const std::string& input) {
    for (const GeneralMidiName& n : names) {
        // The first name equal to it, ignoring case, gives the program and transposition.
        const GeneralMidiName* first = &n;
        for (const GeneralMidiName& m : names)
            if (sameIgnoringCase(m.name, n.name)) {
                first = &m;
                break;
            }
        int transpose = 100;
        expect(generalMidiProgram(n.name, &transpose) == first->program && transpose == first->transpose,
               "a listed name that does not find its program");
        const GeneralMidiName* firstOfProgram = &n;
        for (const GeneralMidiName& m : names)
            if (m.program == n.program) {
                firstOfProgram = &m;
                break;
            }
        expect(generalMidiName(n.program) == firstOfProgram->name, "a program without its first name");
    }
    // Any text finds a program of the list, or 1.
    int transpose = 100;
    int program = generalMidiProgram(input.substr(0, 256), &transpose);
    expect(program >= 1 && program <= GENERAL_MIDI_PROGRAMS && transpose >= -99 && transpose <= 99,
           "a text that finds no program");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& base = baseFolder();
    std::string input(reinterpret_cast<const char*>(data), size);

    paths.resourcePath = base + "read/";
    std::string path = resourceFilePath(GENERAL_MIDI_FILE);
    if (!fuzzWriteFile(path, data, size)) return 0;
    resetGeneralMidiTable();
    clearUiCalls();
    expect(loadGeneralMidiTable() == 1, "a small list that cannot be read");
    std::vector<GeneralMidiName> names = generalMidiTable.names;
    checkNames(names);
    checkMessage(path, size_t(std::count(input.begin(), input.end(), '\n')) + 1);
    clearUiCalls();
    checkLookups(names, input);
    expect(messageCount() == 0 && generalMidiTable.loadedPath == path, "a lookup read the list again");

    paths.resourcePath = base + "written/";
    std::string written = writtenList(names);
    if (!fuzzWriteFile(resourceFilePath(GENERAL_MIDI_FILE), reinterpret_cast<const uint8_t*>(written.data()),
                       written.size()))
        return 0;
    resetGeneralMidiTable();
    expect(loadGeneralMidiTable() == 1 && messageCount() == 0, "the names written back cannot be read");
    expect(sameNames(generalMidiTable.names, names), "the names written back read as others");
    resetGeneralMidiTable();
    return 0;
}

#ifdef GENERAL_MIDI_FUZZ_REPLAY
// The seeds for the shared replay driver: generalMidiFuzzReplay [runs] | --write-seeds DIR | FILE...
#include "fuzzReplay.h"

// The whole literal, zero bytes included.
template <size_t N>
static FuzzBytes text(const char (&s)[N]) {
    return FuzzBytes(s, s + N - 1);
}

static std::vector<FuzzBytes> seeds() {
    return {
        // As shipped: several names a line, transpositions up and down.
        text("1 \"Grand Piano\" \"Piano\" \"Acoustic Piano\"\n9 \"Celesta\" \"Celeste\":+12\n"
             "25 \"Nylon Guitar\":-12 \"Classical Guitar\":-12\n54 \"Voice\" \"Voice Oohs\"\n128 \"Gunshot\"\n"),
        // Edited: a byte order mark, Windows line ends, blank lines, names back to back, no final
        // line end, names in other cases and non-ASCII letters, leading zeros.
        text("\xEF\xBB\xBF" "74 \"Fl\xC3\xBBte\"\"FLUTE\":+0\r\n\r\n  \t\n007 \"Harpsichord\"\t\"Cembalo\":-5\r\n"
             "74 \"flute\":+1"),
        text(""),
        text("\n\n"),
        // Unreadable lines among readable ones: no number, a program of 0 or 129, no names, an
        // empty name, an open quote, a bad transposition, text after one, a leading blank.
        text("1 \"Piano\"\n\"Organ\"\n0 \"Zero\"\n129 \"Beyond\"\n3\n4 \"\"\n5 \"Open\n6 \"A\":12\n7 \"B\":+123\n"
             "8 \"C\":+1x\n 9 \"D\"\n10 \"E\" F\n11\t\"G\"\n"),
        text("1234567890 \"Long\"\n2 \"Tab\tInside\"\n3 \"Zero\0Byte\"\n"),
    };
}

int main(int argc, char** argv) { return runFuzzReplay(argc, argv, seeds(), LLVMFuzzerTestOneInput, 3000, ".txt"); }
#endif
