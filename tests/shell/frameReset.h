#pragma once
// Empties everything the main frame's commands read: the frame, command and menu suites and
// the desktop program's tests call it before and after each test.

#include "audio/audioActivity.h"
#include "notes/displayModes.h"
#include "notes/noteList.h"
#include "notes/selection.h"
#include "notes/songViewInput.h"
#include "platform/clock.h"
#include "platform/mainloop.h"
#include "platform/ui.h"
#include "shell/appTimers.h"
#include "shell/commandDispatch.h"
#include "shell/mainFrame.h"
#include "shell/openQueue.h"
#include "shell/saveSong.h"
#include "shell/settings.h"
#include "shell/zoom.h"
#include "store/song.h"

inline void resetFrameTestState() {
    resetFrameState();
    resetZoom();
    resetAppTimers();
    resetOpenQueue();
    resetMainLoop();
    setManualClock(false);
    commandOperations = CommandOperations{};
    resetSongNames();
    resetNoteList();
    resetSelection();
    resetSong();
    resetDisplayModes();
    resetSongViewInput();
    audioActivity = AudioActivity{};
    globalSettings = GlobalSettings{};
    clearUiCalls();
}
