// The enemy objects' outside data: a dwarf ghost's record (when the first
// byte is even), written again and read back to the same dwarf and state;
// otherwise records of a peer's messages, each a choice byte, a transport
// byte (bit 0: from the host, the rest the sender) and the message: kind 33
// mode 2 with its data for the biome crystal, a building copy of sender 1 or
// a standing tower (the identifier is set to the chosen object's), or a
// host's game event (kind 39). The crystal's health stays finite within its
// maximum and its state one of its seven; the objects then run a few frames.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzLevel.h"
#include "data/Item.h"
#include "framework/core/engFile.h"
#include "net/NetMessage.h"
#include "net/NetworkHelper.h"
#include "objects/Biome1CrystalEntity.h"
#include "objects/DwarfGhost.h"
#include "objects/StandartEnemyBuilding.h"
#include "objects/StayTower.h"

namespace {

Item* EnemyFuzzType(const char* name) {
    Item* type = new Item();
    type->name = HashStringBase<32>(name);
    return type;
}

void ReadGhost(const uint8_t* data, size_t size, const Item* type) {
    fuzzsupport::PutInput(L"saves/ghost.sav", data, size);
    Ref<DwarfGhost> ghost(new DwarfGhost(type));
    {
        engFile in(L"saves/ghost.sav", engFile::MODE_MEMORY);
        if (!ghost->Load(in)) return;
        engFile out(L"saves/ghost_again.sav", engFile::MODE_WRITE);
        if (!ghost->Save(out)) std::abort();
    }
    engFile back(L"saves/ghost_again.sav", engFile::MODE_MEMORY);
    Ref<DwarfGhost> again(new DwarfGhost(type));
    if (!again->Load(back) || again->targetId != ghost->targetId || again->current.hash != ghost->current.hash)
        std::abort();
    for (int frame = 0; frame < 3; ++frame) again->Update(0.25f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = fuzzsupport::NewSmallLevel();
    static const Ref<Item> spirit(EnemyFuzzType("spirit"));
    static const Ref<Item> crystalType(EnemyFuzzType("crystal"));
    static const Ref<Item> hutType(EnemyFuzzType("hut"));
    static const Ref<Item> towerType(EnemyFuzzType("tower"));
    if (size < 1) return 0;
    if ((data[0] & 1) == 0) {
        ReadGhost(data + 1, size - 1, spirit.Get());
        return 0;
    }

    Ref<Biome1CrystalEntity> crystal(new Biome1CrystalEntity(crystalType.Get()));
    Ref<StandartEnemyBuilding> hut(new StandartEnemyBuilding(hutType.Get()));
    Ref<StayTower> tower(new StayTower(towerType.Get()));
    hut->remote = true;
    hut->TargetInterface()->ownerKey = 1;
    crystal->SetCell(10, 14);
    hut->SetCell(4, 10);
    tower->SetCell(18, 10);
    for (ItemEntity* object : {static_cast<ItemEntity*>(crystal.Get()), static_cast<ItemEntity*>(hut.Get()),
                               static_cast<ItemEntity*>(tower.Get())})
        level->objects.push_back(Ref<ItemEntity>(object));

    size_t at = 1;
    while (at + 2 <= size) {
        const uint8_t choice = data[at] % 4;
        const bool fromHost = data[at + 1] & 1;
        const int32_t sender = data[at + 1] >> 1;
        at += 2;
        const size_t want = choice == 3 ? NET_MSG_GAME_EVENT_SIZE : NET_MSG_OBJECT_SIZE;
        std::vector<uint8_t> bytes(data + at, data + std::min(size, at + want));
        at += bytes.size();
        if (choice == 3) {
            ApplyHostGameEvent(NetMessage{bytes.data(), bytes.size(), sender}, fromHost);
            continue;
        }
        const ItemEntity* named = choice == 0   ? static_cast<ItemEntity*>(crystal.Get())
                                  : choice == 1 ? static_cast<ItemEntity*>(hut.Get())
                                                : static_cast<ItemEntity*>(tower.Get());
        if (bytes.size() >= 8) PutNetInt32(bytes, 4, static_cast<int32_t>(named->id));
        ApplyObjectStateMessage(NetMessage{bytes.data(), bytes.size(), sender}, fromHost);
        if (!std::isfinite(crystal->health) || crystal->health > crystal->maxHealth) std::abort();
        if (crystal->crystalState < 0 || crystal->crystalState > Biome1CrystalEntity::STATE_COUNT) std::abort();
    }
    for (int frame = 0; frame < 3; ++frame)
        for (const Ref<ItemEntity>& object : level->objects) object->Update(0.25f);
    level->objects.clear();
    return 0;
}
