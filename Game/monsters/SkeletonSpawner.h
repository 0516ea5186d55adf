// Skeletons rise from grave blocks at night: the skeleton kind's spawner
// (its parameters, per-frame tick and saved state), the choice of the
// skeleton variant and the rise out of the nearest grave. The spawner's
// state is one per running game, kept by the skeleton kind.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/vec2.h"
#include "monsters/CreatureSpawners.h"

class Creature;
class engFile;
class engXmlNode;

struct SkeletonSpawnerState : NightClock {
    // Rises that guard stances caused so far, and their most.
    int32_t riseCount = 0;
    int32_t riseMax = 50;
    // Per cent.
    float shielderChance = 20.0f;
    float builderChance = 30.0f;
};

extern SkeletonSpawnerState skeletonSpawner;

// The "skeleton" spawn element of "data/creatures.xml"; nothing without a
// node.
void LoadSkeletonSpawnerParams(const engXmlNode& node);
// The tick the spawner frame runs every frame outside biome levels.
void UpdateSkeletonSpawner(float dt);
// The spawner's block of the creature section: night pending, countdown,
// rise count, then the end marker.
void SaveSkeletonSpawnerState(engFile& stream);
// False on a failed read or a countdown that is not a number.
bool LoadSkeletonSpawnerState(engFile& stream);
// A "skeleton", "skeleton_shielder" or "skeleton_builder" by the spawner's
// chances, made on the cell through the creature factory; null when the
// type cannot be made.
Creature* CreateRandomSkeleton(const vec2<int>& cell);
// One skeleton out of the grave nearest to the home column, if any.
void RiseSkeletonFromNearestGrave();

// The cells of the grave blocks, nearest to the home column first (equal
// distances keep the blocks' order).
std::vector<vec2<int>> CollectGravesByHomeDistance();
// A skeleton just made on a grave cell climbs out of it over a second and
// stands still for two. single: a rise one guard stance called for.
void StartRiseFromGrave(Creature* skeleton, const vec2<int>& grave, bool single);
