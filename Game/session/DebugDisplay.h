// The game's debug display: labels of the order marks and the dwarves'
// states drawn over the world. Off at start, never saved.
#pragma once

extern bool DebugDisplay;
