#pragma once
// The Notes menu's commands by id: each menu item (and its accelerator) reaches its operation
// here with the item's own value; scripts reach the valued operations with a value of their own.

// Runs the Notes command id (a CommandId of the Notes menu). 1 when id is one of them.
int runNoteCommand(int id);
// Runs the family of command id with value instead of the item's own: the Set to % items
// with percent (0 < value <= 100), the dB items with value dB, the Speed items with a speed
// change of value percent (10 is 10 % faster, -50 half as fast; above -100). 1 when id has
// such a family and value lies in its range; 0 otherwise (nothing is done).
int runNoteCommandValue(int id, double value);
