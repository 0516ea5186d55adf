// The per-frame pass of the cell work orders; it comes with the orders.
#include "world/World.h"

void World::UpdateCellOrders(float dt) { (void)dt; }
