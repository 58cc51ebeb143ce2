// The song view's key table.
#include "notes/songViewKeys.h"

#include <cstring>
#include <iterator>

// Maps a key pressed without modifiers to its code.
struct SongViewKeyEntry {
    int virtualKey;   // SongViewVirtualKey
    int code;         // without modifiers
};

// The table is searched in order and the first match wins. Modifiers are ignored here, so
// Ctrl+Delete gives the same code as Delete.
static const SongViewKeyEntry songViewKeys[] = {
    {VKEY_BACKSPACE, CODE_BACKSPACE}, {VKEY_TAB, CODE_SELECT_NEXT},  {VKEY_ENTER, CODE_ENTER},
    {VKEY_ESCAPE, CODE_ESCAPE},       {VKEY_SPACE, CODE_SPACE},      {VKEY_PAGE_UP, CODE_PAGE_UP},
    {VKEY_PAGE_DOWN, CODE_PAGE_DOWN}, {VKEY_END, CODE_END},          {VKEY_HOME, CODE_HOME},
    {VKEY_LEFT, CODE_NUDGE_LEFT},     {VKEY_UP, CODE_TRANSPOSE_UP},  {VKEY_RIGHT, CODE_NUDGE_RIGHT},
    {VKEY_DOWN, CODE_TRANSPOSE_DOWN}, {VKEY_INSERT, CODE_INSERT},    {VKEY_DELETE, CODE_DELETE},
};

int songViewKeyCode(int virtualKey, int modifiers) {
    bool ctrl = modifiers & KEY_MODIFIER_CTRL, shift = modifiers & KEY_MODIFIER_SHIFT,
         alt = modifiers & KEY_MODIFIER_ALT;
    // Example: Ctrl+C is 67+512 = 579, CODE_COPY, and Ctrl+Z is 90+512 = 602, CODE_UNDO.
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return virtualKey + (ctrl ? CODE_CTRL_OFFSET : 0) + (shift ? CODE_SHIFT_OFFSET : 0) + (alt ? CODE_ALT_OFFSET : 0);
    if (virtualKey >= VKEY_F1 && virtualKey <= VKEY_F12) {
        int n = virtualKey - VKEY_F1;
        // F1..F9 map to 385..393 and F10..F12 to 458..460. For F11, n is 10, giving 458+1 = 459.
        return n < 9 ? CODE_F1 + n : CODE_F10 + (n - 9);
    }
    // The shifted keys are checked before the table; otherwise they would get the plain key's
    // code.
    if (shift && virtualKey == VKEY_TAB) return CODE_SELECT_PREVIOUS;
    if (shift && virtualKey == VKEY_LEFT) return CODE_ADD_PREVIOUS;
    if (shift && virtualKey == VKEY_RIGHT) return CODE_ADD_NEXT;
    if (ctrl && virtualKey == VKEY_HOME) return CODE_CTRL_HOME;
    for (const SongViewKeyEntry& entry : songViewKeys)
        if (entry.virtualKey == virtualKey) return entry.code;
    return 0;
}

// The codes a script may send by name. Play (P) and Enter, which start the sound server's
// playback, and the function keys, which the view does not use, have no names.
struct SongViewCodeName {
    const char* name;
    int code;
};
static const SongViewCodeName songViewCodeNameTable[] = {
    {"backspace", CODE_BACKSPACE},
    {"delete", CODE_DELETE},
    {"escape", CODE_ESCAPE},
    {"home", CODE_HOME},
    {"end", CODE_END},
    {"select-next", CODE_SELECT_NEXT},
    {"select-previous", CODE_SELECT_PREVIOUS},
    {"add-previous", CODE_ADD_PREVIOUS},
    {"add-next", CODE_ADD_NEXT},
    {"nudge-left", CODE_NUDGE_LEFT},
    {"nudge-right", CODE_NUDGE_RIGHT},
    {"transpose-up", CODE_TRANSPOSE_UP},
    {"transpose-down", CODE_TRANSPOSE_DOWN},
    {"page-up", CODE_PAGE_UP},
    {"page-down", CODE_PAGE_DOWN},
    {"select-all", CODE_SELECT_ALL},
    {"copy", CODE_COPY},
    {"cut", CODE_CUT},
    {"paste", CODE_PASTE},
    {"undo", CODE_UNDO},
    {"redo", CODE_REDO},
};

// The match is exact and case-sensitive. An unknown name gives 0.
int songViewCodeOfName(const char* name) {
    for (const SongViewCodeName& entry : songViewCodeNameTable)
        if (std::strcmp(entry.name, name) == 0) return entry.code;
    return 0;
}

const char* const* songViewCodeNames() {
    // The array is one entry longer than the table, so its last entry stays nullptr and ends the
    // list. It is filled on the first call only.
    static const char* names[std::size(songViewCodeNameTable) + 1] = {};
    if (!names[0])
        for (size_t k = 0; k < std::size(songViewCodeNameTable); k++) names[k] = songViewCodeNameTable[k].name;
    return names;
}
