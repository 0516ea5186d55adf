// What the task board's other pieces give, in their least form until their
// own work lands; each answer is the one that changes nothing.
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "world/World.h"
#include "world/houses/Houses.h"

// --- Forward pieces of the board's later work ------------------------
void AIManager::CellsOfObjectsWithProperty(int property, std::vector<vec2<int>>& out) const {
    (void)property;
    (void)out;
}
