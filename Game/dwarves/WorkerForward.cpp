// What the dwarf's other pieces give, in their least form until their own
// work lands; each answer is the one that changes nothing.
#include "creatures/PathContainer.h"
#include "creatures/PathMaker.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"

// --- The dwarf's other pieces ----------------------------------------
void Worker::PutToolAway() {}
