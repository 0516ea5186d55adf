#include "objects/DynamicEntity.h"

#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/StreamHelpers.h"
#include "world/World.h"

namespace {

constexpr int32_t END_WORD = 0x7fffffff;

uint32_t HashOfResource(const World& world, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= world.resources.size()) return 0;
    return world.resources[static_cast<size_t>(index)].name.hash;
}

uint32_t HashOfRecipe(const World& world, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= world.recipes.size()) return 0;
    return world.recipes[static_cast<size_t>(index)].name.hash;
}

bool ReadFlag(engFile& stream, bool& out) {
    uint8_t byte = 0;
    if (!ReadUInt8(stream, &byte)) return false;
    out = byte != 0;
    return true;
}

int32_t RosterIndexOf(const Worker* w) {
    const AIManager* board = AIManager::PeekInstance();
    if (!board || !w) return -1;
    for (int i = 0; i < board->workers.Size(); ++i)
        if (board->workers[i].Get() == w) return i;
    return -1;
}

}  // namespace

void DynamicEntity::Save(engFile& stream, const World& world) const {
    WriteUInt32(stream, HashOfResource(world, resourceIndex));
    WriteUInt32(stream, HashOfRecipe(world, recipeIndex));
    WriteUInt8(stream, resting ? 1 : 0);
    for (float value : {velocity.x, velocity.y, takenAt}) WriteFloat(stream, value);
    WriteInt32(stream, kind);
    WriteInt32(stream, owner);
    WriteInt32(stream, attachment);
    WriteUInt8(stream, canRest ? 1 : 0);
    WriteUInt8(stream, fresh ? 1 : 0);
    WriteUInt8(stream, scrollGlow ? 1 : 0);
    WriteInt32(stream, creator);
    WriteUInt8(stream, treeDrop ? 1 : 0);
    WriteUInt8(stream, alive ? 1 : 0);
    WriteInt32(stream, RosterIndexOf(worker));
    WriteInt32(stream, END_WORD);
    SaveEntity(stream);
}

bool DynamicEntity::Load(engFile& stream, const World& world) {
    uint32_t resourceHash = 0;
    uint32_t recipeHash = 0;
    int32_t endWord = 0;
    if (!ReadUInt32(stream, &resourceHash) || !ReadUInt32(stream, &recipeHash) || !ReadFlag(stream, resting))
        return false;
    for (float* value : {&velocity.x, &velocity.y, &takenAt})
        if (!ReadFloat(stream, value)) return false;
    if (!ReadInt32(stream, &kind) || !ReadInt32(stream, &owner) || !ReadInt32(stream, &attachment) ||
        !ReadFlag(stream, canRest) || !ReadFlag(stream, fresh) || !ReadFlag(stream, scrollGlow) ||
        !ReadInt32(stream, &creator) || !ReadFlag(stream, treeDrop) || !ReadFlag(stream, alive) ||
        !ReadInt32(stream, &carrierIndex) || !ReadInt32(stream, &endWord) || !LoadEntity(stream))
        return false;
    resourceIndex = resourceHash != 0 ? world.FindResourceIndexByHash(resourceHash) : -1;
    recipeIndex = recipeHash != 0 ? world.FindRecipeIndexByHash(recipeHash) : -1;
    return true;
}
