/*
 * Keeps a pyramid stocked with monsters until the spawner is broken. TickSecond makes the first
 * burst, counts down to single replacements and drops the dead from the list, while OnBreak stops
 * the countdown and starts the ruin's animations. A saved garrison passes through pendingIds: Load
 * fills it with identifiers, and ResetAppearance turns them into references once the creatures can
 * be found. IsInPyramid answers for all listed spawners that are not broken.
 */
#include "objects/PyramidSpawnerEntity.h"
#include "objects/ItemLooks.h"

#include <string>
#include <vector>

#include "creatures/Creature.h"
#include "creatures/IEnemyBase.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/media/SpineAnimationEntity.h"
#include "monsters/MonstersManager.h"
#include "monsters/VampireGuard.h"
#include "session/GameSaveHeader.h"
#include "session/Render.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"

namespace {

// Saves before this version have neither the broken flag nor the box.
constexpr int kBoxVersion = 174;
// Saves before this version do not list the garrison.
constexpr int kGarrisonVersion = 264;

// Spawn picks from these with the fixed range 0 to 3, so a change in their number needs a change
// there.
const char* const kUndead[] = {"skeleton", "skeleton_boss", "mummy", "mummy_boss"};

}  // namespace

PyramidSpawnerEntity::PyramidSpawnerEntity(const Item* type) : ItemEntity(type) {
    interval = SpawnTime();
    ownSkeleton = true;
}

PyramidSpawnerEntity::~PyramidSpawnerEntity() = default;

float PyramidSpawnerEntity::SpawnTime() const { return item ? item->GetFloat(PROPERTY_TIME, 1.0f, 180.0f) : 60.0f; }

// Two tests must both pass: the cell lies in a spawner's box widened by 3 cells, and a pyramid
// block is among the cells that GetCircleCells gives for radius 3. The cheap box test comes first
// and spares most block lookups.
bool PyramidSpawnerEntity::IsInPyramid(const vec2<int>& cell) {
    const World* world = CurrentWorld;
    if (!world) return false;
    std::vector<vec2<int>> around;
    for (CacheContainer* listed : GetCacheList()) {
        const auto* spawner = static_cast<const PyramidSpawnerEntity*>(listed);
        if (spawner->broken) continue;
        const int left = spawner->area[0];
        const int top = spawner->area[1];
        // An area of {10, 20, 8, 5} accepts x from 7 to 21 and y from 17 to 28, both ends
        // included.
        if (cell.x < left - 3 || cell.x > left + spawner->area[2] + 3 || cell.y < top - 3 ||
            cell.y > top + spawner->area[3] + 3)
            continue;
        around.clear();
        GetCircleCells(cell, 3, around);
        for (const vec2<int>& at : around) {
            if (!world->IsInGrid(at.x, at.y)) continue;
            const BlockType* type = world->GetBlockTypeAt(at.x, at.y);
            if (type && type->properties.bits.Has(PROPERTY_PYRAMID_BLOCK)) return true;
        }
    }
    return false;
}

SpineAnimationEntity* PyramidSpawnerEntity::Spine() {
    // Must be read before LazyItemSpine, which may change both values; it is true only for the
    // first attempt.
    const bool fresh = !spine && !spineTried_;
    LazyItemSpine(spine, spineTried_, item.Get());
    // A ruin made again (after a load) shows its ruin at once.
    if (fresh && spine && broken) PlayParam(PROPERTY_PARAM1, true);
    return spine.Get();
}

// Takes the animation's name from a property of the type. Without a type, a skeleton or a name,
// the current animation is left alone.
void PyramidSpawnerEntity::PlayParam(int property, bool loop) {
    if (!item || !spine) return;
    const std::string name = item->FindValue(property).value.ToString();
    if (name.empty()) return;
    spine->SetAnimationByName(name.c_str(), loop);
    spine->stopped = false;
}

// The first call asks for the guard, and later ones for a random undead. firstSpawned is set
// before the creature is made, so the guard is asked for only once even if its creation fails.
void PyramidSpawnerEntity::Spawn() {
    const char* kind = nullptr;
    if (!firstSpawned) {
        kind = "vampire_guard";
        firstSpawned = 1;
    } else {
        kind = kUndead[RandomRange(0, 3)];
    }
    MonstersManager* monsters = MonstersManager::Instance();
    Creature* creature = monsters->CreateCreature(HashStringBase<32>(kind), &cell, 1);
    if (!creature) return;
    creature->lifeTime = -1.0f;
    creatures.push_back(Ref<IEnemyBase>(creature));
}

bool PyramidSpawnerEntity::Update(float dt) {
    const bool alive = ItemEntity::Update(dt);
    if (SpineAnimationEntity* animation = Spine()) animation->Update(true, dt);
    return alive;
}

void PyramidSpawnerEntity::TickSecond(float dt) {
    ItemEntity::TickSecond(dt);
    if (initialBurst) {
        initialBurst = 0;
        // With maxCreatures at 4 on a new spawner, this asks for one guard and three undead.
        for (int i = 0; i < maxCreatures; ++i) Spawn();
    }
    // The count is taken before the dead leave: a death is noticed one
    // slow update later.
    if (!broken && item && static_cast<int>(creatures.size()) < maxCreatures) {
        // The countdown stands still while the garrison is full and goes on from the remaining
        // time when a place is free. After a spawn it restarts from the full time, without
        // carrying over any excess.
        interval -= dt;
        if (interval <= 0.0f) {
            interval = SpawnTime();
            Spawn();
        }
    }
    for (size_t i = 0; i < creatures.size();) {
        // The guard sleeps until found: inactive, it still holds its place.
        const auto* guard = dynamic_cast<const VampireGuard*>(creatures[i].Get());
        if (creatures[i] && ((guard && guard->Sleeps()) || creatures[i]->IsAlive())) {
            ++i;
            continue;
        }
        // The last entry fills the gap, so i stays put and that entry is checked next. The order
        // of the list is not kept. Empty references are removed here as well.
        creatures[i] = creatures.back();
        creatures.pop_back();
    }
    // A played-out track may be gone: that counts as finished too.
    if (broken && spine && (spine->IsFinished() || !spine->HasAnimation())) PlayParam(PROPERTY_PARAM1, true);
}

bool PyramidSpawnerEntity::OnBreak() {
    if (item) {
        // The skeleton must exist before PlayParam, and broken must still be unset at this point:
        // otherwise a skeleton made here would begin with the looping ruin. The break animation
        // plays once, and TickSecond switches to the loop when it has finished.
        Spine();
        PlayParam(PROPERTY_PARAM2, false);
    }
    storedFlag = 0;
    broken = 1;
    return false;
}

// Needs the saved creatures to be registered with the EnemyManager already, since identifiers that
// are not found are dropped. Until this has run, TickSecond does not count the loaded garrison and
// could spawn on top of it.
void PyramidSpawnerEntity::ResetAppearance() {
    if (broken && Spine()) PlayParam(PROPERTY_PARAM1, true);
    EnemyManager* enemies = EnemyManager::Instance();
    for (int32_t identifier : pendingIds)
        if (IEnemyBase* target = enemies->FindTarget(static_cast<uint32_t>(identifier)))
            creatures.push_back(Ref<IEnemyBase>(target));
    pendingIds.clear();
}

void PyramidSpawnerEntity::DrawImages(const vec2<float>& scroll) {
    // Tests the field and does not call Spine(), so drawing never creates the skeleton; Update
    // does that.
    if (!spine) return;
    Render::Instance()->AddDrawCallback(drawLayer, new ItemEntityDrawer(this, scroll),
                                        TBaseColor<int>(255, 255, 255, 255));
}

void PyramidSpawnerEntity::Render(const vec2<float>& scroll) {
    ItemEntity::Render(scroll);
    DrawItemSpine(spine.Get(), position + scroll);
}

bool PyramidSpawnerEntity::Save(engFile& stream) const {
    if (!WriteInt32(stream, maxCreatures) || !WriteUInt8(stream, firstSpawned) || !WriteUInt8(stream, initialBurst) ||
        !WriteFloat(stream, interval) || !WriteUInt8(stream, broken))
        return false;
    for (int32_t value : area)
        if (!WriteInt32(stream, value)) return false;
    // Identifiers loaded but not yet looked up are kept too, so a spawner
    // saved before its game started keeps its garrison.
    if (!WriteInt32(stream, static_cast<int32_t>(creatures.size() + pendingIds.size()))) return false;
    for (const Ref<IEnemyBase>& creature : creatures)
        if (!WriteInt32(stream, creature ? static_cast<int32_t>(creature->id) : 0)) return false;
    for (int32_t identifier : pendingIds)
        if (!WriteInt32(stream, identifier)) return false;
    return ItemEntity::Save(stream);
}

bool PyramidSpawnerEntity::Load(engFile& stream) {
    if (!ReadInt32(stream, &maxCreatures) || !ReadUInt8(stream, &firstSpawned) || !ReadUInt8(stream, &initialBurst) ||
        !ReadFloat(stream, &interval))
        return false;
    if (SaveVersion >= kBoxVersion) {
        if (!ReadUInt8(stream, &broken)) return false;
        for (int32_t& value : area)
            if (!ReadInt32(stream, &value)) return false;
    } else {
        // Without its box the old spawner cannot know its pyramid: it keeps
        // no garrison rather than one around a guessed place.
        broken = 0;
        // A limit of 0 makes both the burst and the countdown spawn nothing.
        maxCreatures = 0;
        for (int32_t& value : area) value = 0;
    }
    pendingIds.clear();
    // For older saves the pending list stays empty, so the spawner starts without its former
    // creatures.
    if (SaveVersion >= kGarrisonVersion) {
        int32_t count = 0;
        if (!ReadRecordCount(stream, &count, 4)) return false;
        for (int32_t i = 0; i < count; ++i) {
            int32_t identifier = 0;
            if (!ReadInt32(stream, &identifier)) return false;
            if (identifier != 0) pendingIds.push_back(identifier);
        }
    }
    return ItemEntity::Load(stream);
}
