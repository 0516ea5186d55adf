// The day and night cycle; it comes with the game session's day and night.
#include "world/World.h"

void World::UpdateDayCycle(float dt) { (void)dt; }

void World::RestoreDayPhaseBackground() {}
