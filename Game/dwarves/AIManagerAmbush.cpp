// The hidden ambushes of biome levels: a dwarf near an active point fires
// it once, and every further point of its sort sends more monsters.
#include <algorithm>
#include <string>
#include <vector>

#include "creatures/Creature.h"
#include "dwarves/AIManager.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/Random.h"
#include "monsters/MonstersManager.h"
#include "net/NetMessage.h"
#include "net/NetworkHelper.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

// A squared distance in cells, so the reach is 6 cells: an offset of (4, 4) gives 32 and fires,
// (5, 4) gives 41 and does not.
constexpr int kAmbushReachSq = 36;
constexpr int kMostZombiesPerPoint = 4;

bool NearPoint(int x, int y, const vec2<int>& cell) {
    const int dx = x - cell.x;
    const int dy = y - cell.y;
    return dx * dx + dy * dy <= kAmbushReachSq;
}

// The ambush's monsters stay until killed.
void SpawnAmbusher(const HashStringBase<32>& kind, const vec2<int>& at) {
    if (Creature* creature = MonstersManager::Instance()->CreateCreature(kind, &at, 1)) creature->lifeTime = -1.0f;
}

// The kind goes in byte 0 and the cell in the integers at offsets 4 and 8; the bytes between stay
// zero. Outside a network game nothing is queued.
void QueuePointUsed(uint8_t kind, int x, int y) {
    if (!Game::InNetworkGame()) return;
    std::vector<uint8_t> data(NET_MSG_AMBUSH_POINT_SIZE, 0);
    data[0] = kind;
    PutNetInt32(data, 4, x);
    PutNetInt32(data, 8, y);
    NetworkHelper::Instance()->Queue(true, std::move(data));
}

}  // namespace

void AIManager::CheckAmbushPoints(const vec2<int>& cell) {
    const Game* game = Game::PeekInstance();
    World* w = world ? world : CurrentWorld;
    if (!w || !game || !game->IsBiomeLevel()) return;

    for (SpawnPointRecord& point : w->zombieSpawnPoints) {
        if (!point.active || !NearPoint(point.x, point.y, cell)) continue;
        // The count lives on the board and carries over from point to point: starting from 0, the
        // first point sends one monster, the second two, the fourth and later ones four.
        zombieSpawnCount = std::min(zombieSpawnCount + 1, kMostZombiesPerPoint);
        const vec2<int> at(point.x, point.y);
        for (int i = 0; i < zombieSpawnCount; ++i) SpawnAmbusher(HashStringBase<32>("zombie_boost"), at);
        QueuePointUsed(NET_MSG_SPAWN_POINT_USED, point.x, point.y);
        point.active = 0;
        if (point.effectSlot >= 0)
            if (Effecter* effecter = Effecter::PeekInstance()) effecter->Stop(point.effectSlot, 30, 3.0f);
        // At most one point of each sort fires per call; another one in reach stays active for a
        // later call.
        break;
    }

    for (AreaPointRecord& point : w->areaPoints) {
        if (!point.active || !NearPoint(point.x, point.y, cell)) continue;
        // Unlike the zombie count, this one has no upper limit.
        ++elfSpawnCount;
        const vec2<int> at(point.x, point.y);
        for (int i = 0; i < elfSpawnCount; ++i)
            SpawnAmbusher(HashStringBase<32>(RandomRange(0, 1) == 0 ? "elf_spearman" : "elf_archer"), at);
        QueuePointUsed(NET_MSG_TRIGGER_POINT_USED, point.x, point.y);
        // Clearing the flag is what keeps the point from firing again while dwarves stay near it.
        point.active = 0;
        break;
    }
}
