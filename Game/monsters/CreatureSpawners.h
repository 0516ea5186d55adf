// The spawners of the creature kinds that come on their own: each kind
// keeps its running state and parameters once per process (not per
// creature), loads them from its "spawn" element of the creature
// descriptions, is ticked by the registry's frame and has a fixed block in
// the creature section of the game file. The kinds whose species are not
// built yet keep only the state their block holds, and their ticks do
// nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/vec2.h"

class World;
class engFile;
class engXmlNode;

// The night clock of the undead spawners: armed when a night begins, it
// counts down with a line in the message log and starts again from its
// period when it runs out. A period of 0 or less would run out every frame:
// the spawner then stays quiet and the log says so once.
struct NightClock {
    // A night has begun and its creatures have not come yet.
    bool nightPending = false;
    // Seconds until they come.
    float countdown = 0.0f;
    // "params/spawn_time"; the countdown restarts from it.
    float period = 0.0f;
    // The quiet spawner was reported once.
    bool quietReported = false;

    // True when the countdown ran out this tick (it then restarted).
    // countdownLine holds "%1" for the whole seconds left; quietLine is
    // logged once while the period keeps the spawner quiet.
    bool Run(float dt, const char* countdownLine, int messageId, const char* quietLine);
};

// A spawner armed or not, and the seconds until its next attempt.
struct SpawnerSwitch {
    uint8_t armed = 0;
    float countdown = 0.0f;
};

namespace CreatureSpawners {

inline constexpr int32_t MARKER = 0x7fffffff;
// Seconds from loading the octopus element to its first spawn.
inline constexpr float OCTOPUS_DELAY = 180.0f;

// Octopus.
inline int32_t octopusWidthPerOctopus = 20;
inline float octopusCountdown = 0.0f;
// Mites: the distance and the tree height that wake them, and their clock.
inline int32_t miteDistance = 3;
inline int32_t miteTreeHeight = 3;
inline float miteCountdown = 0.0f;
// Worm: the dig check reserved flag and its clock.
inline uint8_t wormReserved = 0;
inline float wormCountdown = 0.0f;
// Scorpions.
inline float scorpionCountdown = 0.0f;
inline float scorpionChance = 0.0f;
// Vampire guards are placed once per level.
inline bool vampireGuardEnabled = true;
// The larvae are still to be placed (the larva spawner's flag).
inline uint8_t larvaFlag = 0;

// The kinds' blocks as the section stores them.
inline SpawnerSwitch spider;
// Armed by the "fish" spawn element; the animals' own state is the animal
// spawner's.
inline SpawnerSwitch animal;
// Slugs: switch, countdown and 8 bytes of their own.
inline SpawnerSwitch slug;
inline std::array<uint8_t, 8> slugTail{};
// Armed by the frostling spawn element.
inline SpawnerSwitch frostling;

// Every static back to its program-start value.
void ResetAll();

// The loaders of the spawn elements, by kind.
void LoadOctopus(const engXmlNode& element);
void LoadMite(const engXmlNode& element);
void LoadScorpion(const engXmlNode& element);
// The kinds whose spawners live with their species: the element arms them.
void LoadArmed(SpawnerSwitch& spawner, const engXmlNode& element);

// The per-frame ticks of the kinds whose spawners live with their species.
void TickCaveGoblins(float dt);
void TickElfWitch(float dt);
void TickFrostling(float dt);
void TickLarva(float dt);

// The placement of the vampire guards; it runs once while enabled. One
// sleeping guard per "portal_block" recipe: the first on the level portal,
// the others in rooms not joined to it, farthest from home first; the last
// guard placed carries the recipes left without a place.
void PlaceVampireGuards();
// Where the guards go, at most wanted cells.
std::vector<vec2<int>> ChooseVampireGuardCells(World& world, size_t wanted);
// After a load, guards that carry nothing get the portal recipes that are
// still locked, never crafted and carried by no one.
void RedistributePortalRecipes();
// The octopus spawn, when its clock ran out; it sets the clock again.
void SpawnOctopus();

// Blocks of the creature section.
void SaveSwitchBlock(engFile& stream, const SpawnerSwitch& spawner);
bool LoadSwitchBlock(engFile& stream, SpawnerSwitch& spawner);

}  // namespace CreatureSpawners
