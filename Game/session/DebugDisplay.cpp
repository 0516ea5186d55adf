/*
 * Holds the single definition of the flag the header declares extern.
 */
#include "session/DebugDisplay.h"

bool DebugDisplay = false;
