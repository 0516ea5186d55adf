/*
 * Runs a nest that ripens eggs by the game clock and drops them when it is broken. TickSecond
 * compares the time since layTime with RipeningTime and raises eggsExist, which then chooses the
 * picture, answers queries and decides what OnBreak leaves behind. Messages can set or clear the
 * same flag from outside.
 */
#include "objects/OctopusNestBuildingEntity.h"

#include <vector>

#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "framework/core/StreamHelpers.h"
#include "objects/DynamicEntity.h"
#include "objects/TypePreview.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

// The ripening time's factor by hatchings so far; none after the third.
constexpr float kHatchFactors[] = {1.0f, 3.0f, 7.0f};
constexpr int kEggsLeftByABrokenNest = 3;

}  // namespace

// Ripening is counted from the moment of creation, so a new nest starts without eggs.
OctopusNestBuildingEntity::OctopusNestBuildingEntity(const Item* type) : BattleEntity(type), layTime(GameClock) {
    health = maxHealth = TypeHealth();
}

float OctopusNestBuildingEntity::TypeHealth() const {
    return item ? item->GetFloat(PROPERTY_HEALT, 0.0f, 50.0f) : 50.0f;
}

vec2<int> OctopusNestBuildingEntity::GetSize() { return vec2<int>(item ? static_cast<int>(item->size.x) : 60, 60); }

bool OctopusNestBuildingEntity::IsOnScreen() const { return Frustum::Instance()->IsPointVisible(position); }

// With a type time of 300 and hatchCount 1 the result is 300 * 3 = 900 seconds. The range check
// also keeps the index inside the three factors.
float OctopusNestBuildingEntity::RipeningTime() const {
    if (hatchCount < 0 || hatchCount > 2) return 0.0f;
    const float time = item ? item->GetFloat(PROPERTY_TIME, 1.0f, 300.0f) : 300.0f;
    return time * kHatchFactors[hatchCount];
}

bool OctopusNestBuildingEntity::Update(float dt) {
    const bool alive = BattleEntity::Update(dt);
    OnProjectileHit();
    return alive;
}

void OctopusNestBuildingEntity::TickSecond(float dt) {
    BattleEntity::TickSecond(dt);
    // The hatchCount test has to stay: outside 0 to 2 RipeningTime returns 0, which the comparison
    // below would take as ripe at once.
    if (IsOnScreen() || hatchCount < 0 || hatchCount > 2) return;
    if (GameClock - layTime >= RipeningTime()) eggsExist = 1;
}

void OctopusNestBuildingEntity::Render(const vec2<float>& scroll) {
    if (!visible) return;
    DrawTypeImage(item.Get(), eggsExist ? 1 : 0, position.x + scroll.x, position.y + scroll.y);
    DrawMarker(scroll.x, scroll.y);
}

bool OctopusNestBuildingEntity::OnBreak() {
    World* world = CurrentWorld;
    if (eggsExist && world) {
        const int egg = world->FindResourceIndex(HashStringBase<32>("egg"));
        std::vector<DynamicEntity*> dropped;
        // A negative index means the world has no such resource, and then nothing is dropped.
        if (egg >= 0)
            for (int i = 0; i < kEggsLeftByABrokenNest; ++i) world->SpawnResourceAtCell(dropped, cell.x, cell.y, egg);
    }
    return true;
}

void OctopusNestBuildingEntity::HandleMessage(const std::string& key, const EntityMessage& value) {
    if (key != "eggs_exist") return;
    eggsExist = value.kind == EntityMessage::KIND_BOOL && value.GetBool() ? 1 : 0;
}

EntityMessage OctopusNestBuildingEntity::QueryValue(const std::string& key) {
    if (key == "eggs_exist") return EntityMessage::FromBool(eggsExist != 0);
    return EntityMessage();
}

// Load reads these fields in the same order and widths, so both must change together.
bool OctopusNestBuildingEntity::Save(engFile& stream) const {
    return WriteUInt8(stream, eggsExist) && WriteFloat(stream, layTime) && WriteInt32(stream, hatchCount) &&
           BattleEntity::Save(stream);
}

bool OctopusNestBuildingEntity::Load(engFile& stream) {
    if (!ReadUInt8(stream, &eggsExist) || !ReadFloat(stream, &layTime) || !ReadInt32(stream, &hatchCount) ||
        !BattleEntity::Load(stream))
        return false;
    maxHealth = TypeHealth();
    return true;
}
