// The Notes menu's commands with the values the menu gives them.
#include "shell/noteMenuCommands.h"

#include <cmath>

#include "notes/pitchCommands.h"
#include "notes/splitJoin.h"
#include "notes/stripEnds.h"
#include "notes/timingCommands.h"
#include "notes/volumeCommands.h"
#include "shell/commandTable.h"

// Each Notes item calls its operation with the menu's fixed value and returns 1. Any other id
// returns 0 and does nothing.
int runNoteCommand(int id) {
    switch (id) {
    case CMD_SPLIT_NOTE: splitNote(); return 1;
    case CMD_JOIN_NOTES: joinNotes(); return 1;
    // Quantize and Flatten share one operation and differ only in its argument.
    case CMD_QUANTIZE: quantizeSelectedNotes(0); return 1;
    case CMD_FLATTEN: quantizeSelectedNotes(1); return 1;
    case CMD_SLIDE_UP: applyPitchCurveToSelection(slideUp); return 1;
    case CMD_SLIDE_DOWN: applyPitchCurveToSelection(slideDown); return 1;
    case CMD_ADD_VIBRATO: applyPitchCurveToSelection(vibrato); return 1;
    // The timing values are percent changes of block duration. -9.0907 is about (100/110 − 1) ×
    // 100, which is 10 % faster. -50 doubles the speed and 100 halves it, the same results the
    // formula in runNoteCommandValue gives.
    case CMD_SPEED_UP: applyTimingCurveToSelection(scaleSpeed, -9.0907); return 1;
    case CMD_SLOW_DOWN: applyTimingCurveToSelection(scaleSpeed, 10.0); return 1;
    case CMD_DOUBLE_SPEED: applyTimingCurveToSelection(scaleSpeed, -50.0); return 1;
    case CMD_HALVE_SPEED: applyTimingCurveToSelection(scaleSpeed, 100.0); return 1;
    case CMD_ORIGINAL_SPEED: applyTimingCurveToSelection(nominalSpeed, 100.0); return 1;
    case CMD_ACCELERANDO: applyTimingCurveToSelection(ramp, -50.0); return 1;
    case CMD_DECELERANDO: applyTimingCurveToSelection(ramp, 100.0); return 1;
    case CMD_RITENUTO: applyTimingCurveToSelection(holdBack, 100.0); return 1;
    // Volume steps are in dB: ±3 for increase and decrease, ±10 for double and halve.
    case CMD_VOLUME_INCREASE: changeVolumeOfSelection(3.0); return 1;
    case CMD_VOLUME_DECREASE: changeVolumeOfSelection(-3.0); return 1;
    case CMD_VOLUME_DOUBLE: changeVolumeOfSelection(10.0); return 1;
    case CMD_VOLUME_HALVE: changeVolumeOfSelection(-10.0); return 1;
    case CMD_VOLUME_25: setVolumeOfSelection(25.0); return 1;
    case CMD_VOLUME_50: setVolumeOfSelection(50.0); return 1;
    case CMD_VOLUME_75: setVolumeOfSelection(75.0); return 1;
    case CMD_VOLUME_100: setVolumeOfSelection(100.0); return 1;
    case CMD_STRIP_ENDS: stripEndsOfSong(); return 1;
    default: return 0;
    }
}

int runNoteCommandValue(int id, double value) {
    // Infinity and NaN are rejected before any family's check, so the dB items, which check no
    // range, never receive them.
    if (!std::isfinite(value)) return 0;
    switch (id) {
    case CMD_VOLUME_25:
    case CMD_VOLUME_50:
    case CMD_VOLUME_75:
    case CMD_VOLUME_100:
        // 0 is excluded and 100 included. Written as a negated test so a NaN would fail it too.
        if (!(value > 0 && value <= 100)) return 0;
        setVolumeOfSelection(value);
        return 1;
    case CMD_VOLUME_INCREASE:
    case CMD_VOLUME_DECREASE:
    case CMD_VOLUME_DOUBLE:
    case CMD_VOLUME_HALVE:
        // Any finite dB change is passed on unchecked.
        changeVolumeOfSelection(value);
        return 1;
    case CMD_SPEED_UP:
    case CMD_SLOW_DOWN:
    case CMD_DOUBLE_SPEED:
    case CMD_HALVE_SPEED:
        // -100 would divide by zero, and values below it would give a negative duration. Example:
        // value 10 gives (100/110 − 1) × 100 ≈ -9.09, and -50 gives 100.
        if (!(value > -100)) return 0;
        // A speed s times the old gives each block 1/s of its duration.
        applyTimingCurveToSelection(scaleSpeed, (100.0 / (100.0 + value) - 1.0) * 100.0);
        return 1;
    default: return 0;
    }
}
