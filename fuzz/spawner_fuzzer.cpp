// The monster spawners' records and the ambush messages a peer sends. The
// first byte chooses: 0 a pyramid spawner's save record, 1 an octopus
// nest's, each under the version the next two bytes choose, loaded, written
// and loaded again to the same fields, then a few slow updates; 2 and up
// the rest cut into 12-byte messages, each record's first byte choosing a
// fired zombie point (kind 54) or elf point (kind 55), received by a small
// level holding two points of each list, which may only lose their flags.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "FuzzLevel.h"
#include "data/Item.h"
#include "framework/core/engFile.h"
#include "net/NetMessage.h"
#include "net/NetworkHelper.h"
#include "objects/OctopusNestBuildingEntity.h"
#include "objects/PyramidSpawnerEntity.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"

namespace {

template <class T, class Same, class Run>
void Check(const Item* type, Same same, Run run) {
    const Ref<T> object = fuzzsupport::LoadWriteReload<T>(L"saves/spawner.sav", [type] { return new T(type); }, same);
    if (!object) return;
    object->ResetAppearance();
    run(*object);
}

void ReceivePoints(World& level, const uint8_t* data, size_t size) {
    level.zombieSpawnPoints.assign(2, SpawnPointRecord());
    level.areaPoints.assign(2, AreaPointRecord());
    for (int i = 0; i < 2; ++i) {
        level.zombieSpawnPoints[static_cast<size_t>(i)] = SpawnPointRecord{3 + i, 4, 0, -1, 1, 0};
        level.areaPoints[static_cast<size_t>(i)] = AreaPointRecord{10 + i, 8, 1, 0};
    }
    for (size_t at = 0; at < size; at += NET_MSG_AMBUSH_POINT_SIZE) {
        NetMessage message;
        message.data = data + at;
        message.size = std::min(size - at, NET_MSG_AMBUSH_POINT_SIZE);
        message.sender = 1;
        if (data[at] & 1)
            ApplyTriggerPointUsedMessage(message);
        else
            ApplySpawnPointUsedMessage(message);
    }
    if (level.zombieSpawnPoints.size() != 2 || level.areaPoints.size() != 2) std::abort();
    for (int i = 0; i < 2; ++i)
        if (level.zombieSpawnPoints[static_cast<size_t>(i)].x != 3 + i ||
            level.areaPoints[static_cast<size_t>(i)].x != 10 + i)
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = fuzzsupport::NewSmallLevel();
    if (size < 3) return 0;
    if (data[0] >= 2) {
        ReceivePoints(*level, data + 1, size - 1);
        return 0;
    }
    // Held here: each object takes a count of its type and drops it.
    static const Ref<Item> type(new Item());
    SaveVersion = fuzzsupport::ChosenVersion(data + 1);
    fuzzsupport::PutInput(L"saves/spawner.sav", data + 3, size - 3);
    if (data[0] == 0) {
        Check<PyramidSpawnerEntity>(
            type.Get(),
            [](const PyramidSpawnerEntity& a, const PyramidSpawnerEntity& b) {
                return a.maxCreatures == b.maxCreatures && a.broken == b.broken && a.pendingIds == b.pendingIds &&
                       std::equal(a.area, a.area + 4, b.area);
            },
            [](PyramidSpawnerEntity& spawner) {
                // A garrison this large is a damaged record's; its slow
                // updates would only spend the run making nothing.
                if (spawner.maxCreatures > 64) return;
                for (int tick = 0; tick < 3; ++tick) spawner.TickSecond(1.0f);
            });
    } else {
        Check<OctopusNestBuildingEntity>(
            type.Get(),
            [](const OctopusNestBuildingEntity& a, const OctopusNestBuildingEntity& b) {
                return a.eggsExist == b.eggsExist && a.hatchCount == b.hatchCount && a.maxHealth == b.maxHealth;
            },
            [](OctopusNestBuildingEntity& nest) {
                for (int tick = 0; tick < 3; ++tick) {
                    nest.TickSecond(1.0f);
                    nest.Update(0.25f);
                }
            });
    }
    return 0;
}
