// The song view's input state.
#include "notes/songViewState.h"

SongViewInput songViewInput;
