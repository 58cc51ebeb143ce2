// The table of the command-line tool's commands.
#include "cli/cliCommands.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "audio/audioActivity.h"
#include "audio/openWaveFile.h"
#include "cli/cliOutputs.h"
#include "notes/noteList.h"
#include "platform/files.h"
#include "platform/sync.h"
#include "platform/ui.h"
#include "shell/closeSong.h"
#include "store/fileRoutines.h"
#include "store/song.h"
#include "store/songOutputs.h"

const std::vector<CliCommand>& cliCommands() {
    // Built once on the first call and shared by every later call; the returned reference stays
    // valid until exit. minArguments counts the words after the command name, and main refuses
    // fewer with exit code 2: run needs 3 because its shortest form, such as run IN.wav -e
    // print-notes, has three words.
    static const std::vector<CliCommand> commands = {
        {"info", "FILE", "print the format, size and duration of a wave file", 1, runInfoCommand},
        {"analyse", "IN.wav [--pitch-range 0|1|2] [--enhanced] [--boost] [--ft-csv FILE] [--notes-csv FILE] [--pitch-csv FILE]",
         "analyse a wave file and recognise its notes; write the tables, notes and pitch track as CSV", 1,
         runAnalyseCommand},
        {"open",
         "IN.wav|IN.mid [--midi OUT.mid [--detail]] [--wave OUT.wav [--range START END]] [--notes-csv FILE] "
         "[--pitch-range 0|1|2] [--enhanced] [--boost]",
         "open a wave or MIDI file as the desktop program does, print its notes, save them as MIDI and the song "
         "as a wave",
         1, runOpenCommand},
        {"play", "FILE [--midi] [--from S] [--to E]",
         "open a wave file and play the song (its notes with --midi) through the sound server, S to E seconds", 1,
         runPlayCommand},
        {"record", "OUT.wav --seconds N [--from-file FILE [--fast]] [--notes-csv FILE] [--midi FILE]",
         "record N seconds from the default input (or a wave file fed in its place) and save the song and its notes",
         1, runRecordCommand},
        {"run", "IN.wav (--script FILE | -e STATEMENTS)...",
         "open a wave file and run an editing script on it: mode, select-notes, select-time, command, paste-at, "
         "save-wave, save-midi, notes-csv, print-notes (one statement a line)",
         3, runRunCommand},
        {"learn-instrument", "[--replace] [--output FILE] FILE...",
         "learn instrument definitions from recordings named with their parameters", 1, runLearnInstrumentCommand},
    };
    return commands;
}

const CliCommand* findCliCommand(const std::string& name) {
    // Matches the whole name exactly, so a prefix such as "rec" finds nothing; main reports
    // nullptr as an unknown command.
    for (const CliCommand& command : cliCommands())
        if (name == command.name) return &command;
    return nullptr;
}

bool parseSeconds(const std::string& text, double* seconds) {
    char* after = nullptr;
    double value = std::strtod(text.c_str(), &after);
    // Refuses text with no number at its start, anything left after the number, negatives and NaN
    // (which fails value >= 0). For example "2.5" gives 2.5, while "2.5s", "" and "-1" give false
    // and leave *seconds untouched.
    if (after == text.c_str() || *after != '\0' || !(value >= 0)) return false;
    *seconds = value;
    return true;
}

int openSongFromCommandLine(const std::string& input) {
    openWaveFile(input);
    // A refused file never starts the opening, so the song is closed at once and no progress line
    // is begun.
    if (!audioActivity.opening) {
        closeSong();
        return 0;   // refused; the message is on stderr
    }
    // The progress line (on a terminal only, see setUiProgressLine) counts tenths of a second
    // of the file; it is looked at ten times a second, not on every turn of the wait.
    double total = audioActivity.openingSeconds;
    // The bar counts tenths of a second: a 12.34 s source gives 123 steps. A source of unknown or
    // zero length gives a bar of 0 steps.
    beginProgress("Opening " + input, total > 0 ? int(total * 10) : 0);
    auto shown = std::chrono::steady_clock::now();
    waitForOpeningToEnd([&shown] {
        auto now = std::chrono::steady_clock::now();
        // The last shown time is left unchanged on skipped turns, so the next turn tries again.
        if (now - shown < std::chrono::milliseconds(100)) return;
        // The worker grows the song under this lock; a turn that cannot have it skips.
        std::unique_lock<std::mutex> processing(CSWaveProcessingMutex, std::try_to_lock);
        // Only a try: the wait never blocks the worker, and a turn that misses the lock shows
        // nothing.
        if (!processing.owns_lock()) return;
        shown = now;
        stepProgress(int(songDuration() * 10));
    });
    endProgress();
    // The opening can end with no block at all, for example on a very short file; that counts as a
    // refusal.
    if (song.blockCount > 0) return 1;
    reportTooShortForOneBlock(input);
    closeSong();
    return 0;
}

void reportTooShortForOneBlock(const std::string& input) {
    std::fprintf(stderr, "melodrift-cli: %s holds less than one block of audio\n", input.c_str());
}

// The table goes to a new file beside path, renamed over it once it is complete.
int writeSongNotesCsv(const std::string& path) {
    ReplacingOutput output;
    // Nothing is written when the new file cannot be made; the path has then already been
    // reported.
    if (!beginReplacingOutput(output, path)) return 0;
    writeNotesRows(output.file);
    return finishReplacingOutput(output, false);
}

bool outputTargetsAllowed(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
    // Checks each output in turn and stops at the first with a problem. The checks run in this
    // order: the target itself, then a clash with any input, then a clash with an earlier output.
    // Only earlier outputs are compared, so in {"a.csv", "", "a.csv"} the third is the one
    // refused.
    for (size_t i = 0; i < outputs.size(); i++) {
        const std::string& output = outputs[i];
        if (output.empty()) continue;
        std::string reason = outputTargetProblem(output);
        for (const std::string& input : inputs)
            if (reason.empty() && !input.empty() && sameFile(output, input)) reason = SONG_SOURCE_TARGET_TEXT;
        for (size_t j = 0; j < i; j++)
            if (reason.empty() && !outputs[j].empty() && sameFile(output, outputs[j]))
                reason = "Another output of this command goes to the same file.";
        if (!reason.empty()) {
            showMessage(MESSAGE_ERROR, "Cannot " + output + "\n\n" + reason);
            return false;
        }
    }
    return true;
}
