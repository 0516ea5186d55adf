// Block-instance messages a peer sends (kinds 31 and 22): the input cut into
// records of the larger size (the last one shorter); the first byte of each
// picks the kind, whether it comes from the host and the sending player,
// and it is received by a small level whose instances then run a
// processing frame. The manager's index must keep naming its instances.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "FuzzLevel.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "world/World.h"
#include "world/nature/BlockMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = [] {
        World* world = fuzzsupport::NewSmallLevel();
        // A few types the factory makes instances of, one it does not.
        const int kinds[] = {PROPERTY_BED, PROPERTY_HEDGEHOG, PROPERTY_CRYST_MUSH_OBJ, PROPERTY_TABLE, PROPERTY_NONE};
        for (int kind : kinds) {
            auto* type = new BlockType();
            type->index = static_cast<int32_t>(world->blockTypes.size());
            if (kind != PROPERTY_NONE) type->properties.bits.Set(kind);
            world->blockTypes.push_back(type);
        }
        return world;
    }();
    BlocksManager* manager = new BlocksManager();
    constexpr size_t kRecord = NetMsgBlockInstanceState::SIZE;
    for (size_t at = 0; at < size; at += kRecord) {
        const size_t length = std::min(size - at, kRecord);
        std::vector<uint8_t> record(data + at, data + at + length);
        const uint8_t pick = record[0];
        const bool fromHost = pick & 0x80;
        const int player = (pick >> 1) & 7;
        if (pick & 1) {
            record[0] = MSG_BLOCK_INSTANCE_STATE;
            ReceiveBlockInstanceState(NetMessage{record.data(), record.size(), player});
        } else {
            record[0] = MSG_SET_BLOCK;
            record.resize(std::min(record.size(), NetMsgSetBlock::SIZE));
            if (record.size() > 10) level->SetCellOwner(player, static_cast<int>(record[9]) % (24 * 16));
            ReceiveBlockInstanceChange(NetMessage{record.data(), record.size(), player}, fromHost, player);
        }
    }
    manager->processTimer = 1.0f;
    manager->Update(0.1f);
    manager->DrawOverlayPass();
    if (manager->instanceIndex.size() != manager->instances.size()) __builtin_trap();
    for (const auto& entry : manager->instanceIndex) {
        const BlockInstance* instance = manager->instances.at(static_cast<size_t>(entry.second)).Get();
        if (!instance || level->CellIndex(instance->cellX, instance->cellY) != entry.first) __builtin_trap();
    }
    BlocksManager::ClearInstance();
    return 0;
}
