// The operations this build has.
#include "shell/commandOperations.h"

#include "audio/openWaveFile.h"
#include "audio/recording.h"
#include "playback/midiImport.h"
#include "playback/midiOutput.h"
#include "playback/playback.h"
#include "notes/songViewInput.h"
#include "shell/noteMenuCommands.h"
#include "store/timeEditing.h"
#include "store/undo.h"

// Filled as their owners are built.
CommandOperations commandOperations = [] {
    // Value-initialised, so any operation not assigned below stays empty.
    CommandOperations operations{};
    operations.openWaveFile = openWaveFile;
    operations.readMidiFile = importMidiFile;
    operations.writeNotesMidiFile = saveMidiFile;
    operations.toggleRecording = startRecording;
    operations.playSong = playSong;
    operations.pausePlayback = pausePlayback;
    operations.handleSongViewCode = handleSongViewCode;
    operations.runNoteCommand = runNoteCommand;
    operations.canUndo = canUndo;
    operations.canRedo = canRedo;
    // A lambda rather than a stored value: it reads timeClipboard.kind on every call, so later
    // copies and cuts show up.
    operations.clipboardKind = [] { return timeClipboard.kind; };
    return operations;
}();
