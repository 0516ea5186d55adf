// Zombies come at night: the zombie kind's spawner (its parameters, the
// night countdown, the group that comes out on free surface cells away from
// the colony and out of sight, and its saved state). The state is one per
// running game, kept by the zombie kind.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/vec2.h"
#include "monsters/CreatureSpawners.h"

class engFile;
class engXmlNode;

struct ZombieSpawnerState : NightClock {
    // Least distance in cells of a spawn cell from the home cell, and the
    // margin around houses.
    int32_t spawnRadius = 0;
    // Every boss-ratio-th member of a group is a boss; none while 0 or less.
    int32_t bossRatio = 5;
};

extern ZombieSpawnerState zombieSpawner;

// The "zombie" spawn element of "data/creatures.xml"; nothing without a node.
void LoadZombieSpawnerParams(const engXmlNode& node);
// The tick the spawner frame runs every frame, biome levels included.
void UpdateZombieSpawner(float dt);
// The spawner's block of the creature section: night pending, countdown,
// then the end marker.
void SaveZombieSpawnerState(engFile& stream);
// False on a failed read or a countdown that is not a number.
bool LoadZombieSpawnerState(engFile& stream);

// The cells a group may come out on: free surface cells out of sight and
// away from home and houses; in a network game without the cells a peer
// sees or that lie near an ambush point.
void CollectZombieSpawnCells(std::vector<vec2<int>>& out);
