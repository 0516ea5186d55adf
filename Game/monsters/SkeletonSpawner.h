// Skeletons rise from grave blocks at night: the skeleton kind's spawner
// (its parameters, per-frame tick and saved state), the choice of the
// skeleton variant and the rise out of the nearest grave. The spawner's
// state is one per running game, kept by the skeleton kind.
#pragma once

#include "framework/core/vec2.h"

class Creature;
class engFile;
class engXmlNode;

// The "skeleton" spawn element of "data/creatures.xml"; nothing without a
// node.
void LoadSkeletonSpawnerParams(const engXmlNode& node);
// The tick the spawner frame runs every frame outside biome levels.
void UpdateSkeletonSpawner(float dt);
// The spawner's block of the creature section: night pending, countdown,
// rise count, then the end marker.
void SaveSkeletonSpawnerState(engFile& stream);
// False on a failed read.
bool LoadSkeletonSpawnerState(engFile& stream);
// A "skeleton", "skeleton_shielder" or "skeleton_builder" by the spawner's
// chances, made on the cell through the creature factory; null when the
// type cannot be made.
Creature* CreateRandomSkeleton(const vec2<int>& cell);
// One skeleton out of the grave nearest to the home column, if any.
void RiseSkeletonFromNearestGrave();
