// Block shakes a peer sends (kind 32): the input cut into records of the
// record's size (the last one shorter), each received by a level, whose
// effects are then stepped and looked up.
#include <algorithm>
#include <cstdint>

#include "FuzzSupport.h"
#include "world/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = [] {
        fuzzsupport::World();
        auto* world = new World();
        CurrentWorld = world;
        world->InitGrid(64, 48);
        return world;
    }();
    level->blockEffects.Clear();
    for (size_t at = 0; at < size; at += BlockShakeMessage::SIZE) {
        const size_t length = std::min(size - at, BlockShakeMessage::SIZE);
        BlockShakeMessage message;
        const bool parsed = message.Read(data + at, length);
        const bool taken = level->ReceiveBlockShake(data + at, length);
        // What is taken must be a whole record and be found at its cell.
        if (taken && (!parsed || level->blockEffects.EffectsAt(message.cell).empty())) __builtin_trap();
    }
    for (int frame = 0; frame < 3; ++frame) level->blockEffects.Update(0.2f);
    if (level->blockEffects.CellCount() != 0) __builtin_trap();
    return 0;
}
