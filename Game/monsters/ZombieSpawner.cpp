/*
 * Sends groups of zombies, with bosses mixed in, onto free surface cells when the spawner's
 * countdown runs out. The parameters, the countdown and the pending flag live in the one global
 * state, which the loader fills, the tick advances and the save functions write and read back.
 * Each tick returns early without a world, a monster manager or an enabled zombie kind; when the
 * countdown fires, it collects the cells, sizes the group by the number of workers and gives each
 * member a cell of its own.
 */
#include "monsters/ZombieSpawner.h"

#include <cmath>
#include <string>

#include "data/LevelConfig.h"
#include "data/ParamReaders.h"
#include "dwarves/AIManager.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/SkeletonSpawner.h"
#include "net/NetworkHelper.h"
#include "session/Game.h"
#include "session/Messager.h"
#include "world/World.h"

ZombieSpawnerState zombieSpawner;

namespace {

constexpr int kCountdownMessageId = 4;
// A biome level adds a skeleton to a zombie below this draw.
constexpr float kSkeletonChance = 0.4f;
// Squared cells kept free around the ambush points in a network game.
constexpr int kAmbushClearanceSq = 64;
// Of a peer's view, the part in which it sees a spawn.
constexpr float kPeerViewFactor = 0.7f;

void LogSpawner(const std::string& text) { engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, text)); }

bool IsEnabled(MonstersManager* monsters, const char* name) {
    return monsters->IsCreatureEnabled(monsters->ResolveCreatureBinding(HashStringBase<32>(name)));
}

void Post(int id, const std::string& text, int category) { Messager::Instance()->AddMessage(id, text, category); }

bool IsBiomeLevel() {
    const LevelConfig* level = LevelConfig::PeekInstance();
    return level && level->isBiome;
}

}  // namespace

void LoadZombieSpawnerParams(const engXmlNode& node) {
    if (!node.IsValid()) return;
    ZombieSpawnerState& s = zombieSpawner;
    s.period = ReadParamFloat(node, "params/spawn_time", 0.0f);
    s.countdown = s.period;
    s.spawnRadius = ReadChildValueInt(node, "params/spawn_radius", 0);
    s.bossRatio = ReadChildValueInt(node, "params/boss_ratio", 0);
    s.nightPending = false;
    s.quietReported = false;
    // Without a positive period the countdown would count as run out at
    // every tick and send zombies every frame.
    if (!(s.period > 0.0f)) {
        // The negated test above also catches a period that is not a number, which a plain "0 or
        // less" test would let through.
        LogSpawner("Zombie spawner: \"spawn_time\" is not above 0, no zombies come.");
        s.quietReported = true;
    }
    if (s.bossRatio <= 0) LogSpawner("Zombie spawner: \"boss_ratio\" is not above 0, no bosses come.");
}

void CollectZombieSpawnCells(std::vector<vec2<int>>& out) {
    World* world = CurrentWorld;
    if (!world) return;
    world->CollectHiddenSurfaceCells(zombieSpawner.spawnRadius, out);
    if (!Game::InNetworkGame()) return;
    // Without a network helper the peer view test is skipped and the ambush distance alone
    // decides.
    const NetworkHelper* network = NetworkHelper::PeekInstance();
    const float b = static_cast<float>(world->blockSize);
    size_t kept = 0;
    for (const vec2<int>& cell : out) {
        const vec2<float> centre(static_cast<float>(cell.x) * b + b * 0.5f, static_cast<float>(cell.y) * b + b * 0.5f);
        if (network && network->IsInPeerView(centre, kPeerViewFactor)) continue;
        bool nearAmbush = false;
        for (const SpawnPointRecord& point : world->zombieSpawnPoints) {
            const int64_t dx = cell.x - point.x;
            const int64_t dy = cell.y - point.y;
            // Distances are compared squared, so cells closer than 8 are dropped: an offset of 5
            // and 6 gives 61 and is dropped, one of 8 and 0 gives 64 and stays.
            if (dx * dx + dy * dy < kAmbushClearanceSq) {
                nearAmbush = true;
                break;
            }
        }
        // Kept cells are moved to the front of the same vector. The write index cannot pass the
        // read position, so no unread cell is overwritten.
        if (!nearAmbush) out[kept++] = cell;
    }
    out.resize(kept);
}

void UpdateZombieSpawner(float dt) {
    World* world = CurrentWorld;
    MonstersManager* monsters = MonstersManager::PeekInstance();
    if (!world || !monsters || world->horizonRow < 1) return;
    const bool zombies = IsEnabled(monsters, "zombie");
    const bool bosses = IsEnabled(monsters, "zombie_boss");
    // Returning before the clock runs leaves the countdown where it stands while both kinds are
    // switched off.
    if (!zombies && !bosses) return;
    ZombieSpawnerState& s = zombieSpawner;
    if (!s.Run(dt, "To spawn zombies remains: %1 sec", kCountdownMessageId,
               "Zombie spawner: no positive \"spawn_time\", no zombies come."))
        return;
    static std::vector<vec2<int>> cells;
    cells.clear();
    CollectZombieSpawnCells(cells);
    if (cells.empty()) {
        Post(-1, LocalizeUtf8("ZombiesCantSpawn"), 8);
        return;
    }
    const AIManager* board = AIManager::PeekInstance();
    const int w = board ? static_cast<int>(board->workers.size()) : 0;
    // The group lies between a third of the workers, rounded to nearest, and half of them, rounded
    // up. Seven workers give the bounds 2 and 4; no workers give 0 and 0.
    const int n = RandomRange(static_cast<int>(std::floor(static_cast<float>(w) / 3.0f + 0.5f)), (w + 1) / 2);
    const bool biome = IsBiomeLevel();
    int passes = 0;
    for (int k = 0; k < n && !cells.empty(); ++k, ++passes) {
        const size_t pick = static_cast<size_t>(RandomBelow(static_cast<int>(cells.size())));
        const vec2<int> cell = cells[pick];
        // With a ratio of 5, members 0, 5 and 10 are bosses, so a group starts with one. The test
        // for a positive ratio must come first, or a ratio of 0 would divide by zero.
        const bool boss = s.bossRatio > 0 && k % s.bossRatio == 0;
        // While bosses are switched off, a boss's place goes to a plain zombie.
        if (boss && bosses)
            monsters->CreateCreature(HashStringBase<32>("zombie_boss"), &cell, 1);
        else if (zombies)
            monsters->CreateCreature(HashStringBase<32>("zombie"), &cell, 1);
        if (biome && RandomUnit() < kSkeletonChance) CreateRandomSkeleton(cell);
        // The used cell is overwritten by the last one and the list shrinks, so no entry is drawn
        // twice and the group cannot outgrow the list.
        cells[pick] = cells.back();
        cells.pop_back();
    }
    if (passes > 0) s.nightPending = false;
    std::string line = LocalizeUtf8("ZombiesSpawned");
    Post(-1, FormatArgInt(line, passes), 4);
}

void SaveZombieSpawnerState(engFile& stream) {
    // The order and widths here must match LoadZombieSpawnerState, which reads the fields back one
    // by one.
    WriteUInt8(stream, zombieSpawner.nightPending ? 1 : 0);
    WriteFloat(stream, zombieSpawner.countdown);
    if (stream.IsValid()) WriteInt32(stream, CreatureSpawners::MARKER);
}

bool LoadZombieSpawnerState(engFile& stream) {
    uint8_t pending = 0;
    float countdown = 0.0f;
    // Values go into locals first, so a short or bad record leaves the running spawner as it was.
    if (!ReadUInt8(stream, &pending) || !ReadFloat(stream, &countdown)) {
        LogSpawner("Zombie spawner: short state record.");
        return false;
    }
    if (!std::isfinite(countdown)) {
        LogSpawner("Zombie spawner: the saved countdown is not a number.");
        return false;
    }
    if (stream.IsValid()) {
        int32_t marker = 0;
        if (!ReadInt32(stream, &marker)) {
            LogSpawner("Zombie spawner: short state record.");
            return false;
        }
    }
    zombieSpawner.nightPending = pending != 0;
    zombieSpawner.countdown = countdown;
    return true;
}
