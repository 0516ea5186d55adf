// What the digging undead (skeletons and zombies) share: their dig queue,
// the digging step that tells the player about a building under attack, and
// the places of the colony they head for.
#pragma once

#include <vector>

#include "framework/core/vec2.h"

class Creature;
class World;

namespace undead {

// The dig cell leaves the queue.
void ClearDigQueue(Creature& digger);
// Ends a dig: while digging the job and state from before it come back;
// otherwise the queued cell is dropped.
void CancelDig(Creature& digger);
// The digging step; a stroke at a cell the colony built, off screen, tells
// the player the building is attacked.
void DigStep(Creature& digger);
// It walks, climbs or falls along a path of its own and can dig: a cell in
// the way may be dug through.
bool MayDigAlongPath(Creature& digger);
// Where its path climbs straight up it jumps, once a cell (lastJump keeps
// the cell it jumped from). True when it jumped.
bool JumpUpThePath(Creature& digger, vec2<int>& lastJump);
// Where the colony lives: a standing cell of every active house, then every
// revealed warehouse.
std::vector<vec2<int>> ColonyPlaces(const World* world);

}  // namespace undead
