#include "quests/PrizeManager.h"

#include "data/BlockType.h"
#include "data/LevelConfig.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/StreamHelpers.h"
#include "session/Game.h"
#include "world/World.h"

void PrizeManager::Save(engFile& stream) const { WriteInt32(stream, state); }

bool PrizeManager::Load(engFile& stream) {
    if (SaveVersion < 188) return true;
    return ReadInt32(stream, &state);
}

void PrizeManager::TryPlacePumpkin(const vec2<int>& cell) {
    if (LevelConfig::Instance()->isBiome) return;
    World* world = CurrentWorld;
    if (!world || !g_Engine) return;
    EngineDate date{};
    g_Engine->GetDate(&date);
    const int day = date.month * 100 + date.day;
    if (day < 1013 || day > 1105) return;
    const vec2<float> centre = world->CellCenter(cell);
    const float point[2] = {centre.x, centre.y};
    if (Frustum::Instance()->IsPointVisible(point)) return;
    world->BuildBlock(cell.x, cell.y, world->FindBlockTypeIndex(HashStringBase<32>("pumpkin")), 0, false, false);
    ++state;
}
