/*
 * Counts down an egg's incubation and then tries to hatch it at intervals until there is room for
 * one more dragon. Update runs the incubation first and the retry timer after it; TryHatch creates
 * the creature, sets the block below falling and raises the flag that ends further attempts. The
 * stage is not saved: it is worked out from the time left, so it follows a loaded time by itself.
 */
#include "objects/DragonEgg.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "fauna/LittleDragonSpawner.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "monsters/MonstersManager.h"
#include "objects/ItemLooks.h"
#include "world/World.h"

DragonEgg::DragonEgg(const Item* type) : ItemEntity(type) {
    // An egg type that names no time incubates for the default time, not
    // none: it would hatch the moment it is laid.
    if (item) hatchTime = std::trunc(item->GetFloat(PROPERTY_TIME, 0.0f, DEFAULT_HATCH_TIME));
    hatchTimeLeft = hatchTime;
}

int DragonEgg::CurrentStage() const {
    // With 25 of 60 seconds left the share passed is 0.583, times 3 is 1.75, so stage 1. A zero
    // incubation counts as fully passed, which also avoids dividing by zero.
    const float passed = hatchTime > 0.0f ? 1.0f - hatchTimeLeft / hatchTime : 1.0f;
    // Clamped as a float: a share outside [0, 1] must not reach the cast.
    const float stage = std::clamp(passed * static_cast<float>(STAGE_COUNT), 0.0f, STAGE_COUNT - 1.0f);
    return static_cast<int>(stage);
}

bool DragonEgg::Update(float dt) {
    const bool result = ItemEntity::Update(dt);
    if (hatched) return result;
    if (hatchTimeLeft > 0.0f) {
        hatchTimeLeft -= dt;
        // When the time runs out in this frame, control falls through and the first attempt
        // follows at once, as retryTimer starts at 0.
        if (hatchTimeLeft > 0.0f) return result;
    }
    if (retryTimer > 0.0f) {
        retryTimer -= dt;
        if (retryTimer > 0.0f) return result;
    }
    TryHatch();
    return result;
}

bool DragonEgg::TryHatch() {
    // Set before the check, so a refused attempt also waits the full interval before the next one.
    retryTimer = RETRY_INTERVAL;
    if (LittleDragonSpawner::CountDragons() >= LittleDragonSpawner::DragonCount()) return false;
    MonstersManager::Instance()->CreateCreature(HashStringBase<32>(CREATURE), &cell, 1);
    if (World* world = CurrentWorld) {
        const vec2<int> below(cell.x, cell.y + 1);
        // An empty cell has no block to fall: a record without one would
        // clear the cell it lands on.
        const int block = world->IsInGrid(below.x, below.y) ? world->GetBlockIndexAt(below.x, below.y) : -1;
        if (block >= 0) {
            // The fall starts in the cell under the egg and ends one cell lower. For an egg at (4,
            // 6) with 40-pixel blocks it goes from (4, 7) to (4, 8), starting at pixel (160, 280).
            FallingBlockRecord record;
            record.fromX = record.toX = record.originX = below.x;
            record.fromY = below.y;
            record.toY = below.y + 1;
            record.pixelX = static_cast<float>(below.x * world->blockSize);
            record.pixelY = static_cast<float>(below.y * world->blockSize);
            record.typeIndex = block;
            world->fallingBlocks.push_back(record);
        }
    }
    hatched = true;
    return true;
}

void DragonEgg::Render(const vec2<float>& offset) {
    if (!visible || !item || !Precache()) return;
    SpineAnimationEntity* spine = LazyItemSpine(skeletalAnimation, spineTried, item.Get());
    if (!spine) return;
    const int stage = CurrentStage();
    // The animation is set only on a change, or it would start over each frame. The stage is noted
    // even if the type names no animation for it; the previous one then plays on.
    if (stage != shownStage) {
        shownStage = stage;
        const std::string key = "stage" + std::to_string(stage + 1);
        if (const std::string* name = item->params.Find(HashStringBase<32>(key.c_str())))
            spine->SetAnimationByName(name->c_str(), true);
    }
    const float half = CurrentWorld ? static_cast<float>(CurrentWorld->blockSize) / 2.0f : 0.0f;
    DrawItemSpine(spine, vec2<float>(position.x + offset.x, position.y + offset.y + half));
}

bool DragonEgg::Save(engFile& stream) const {
    return WriteFloat(stream, hatchTimeLeft) && WriteUInt8(stream, hatched ? 1 : 0) && ItemEntity::Save(stream);
}

bool DragonEgg::Load(engFile& stream) {
    float left = hatchTimeLeft;
    uint8_t flag = hatched ? 1 : 0;
    if (!ReadFloat(stream, &left) || !ReadUInt8(stream, &flag)) return false;
    // A NaN would fail the "> 0" test and let the egg hatch at once, and it would pass through the
    // clamp in CurrentStage into the integer cast. A positive infinity would never run down.
    if (!std::isfinite(left)) {
        engLog::Instance()->Write(
            engLog::Message(engLog::LEVEL_ERROR, "DragonEgg::Load() the time left is not a number"));
        return false;
    }
    if (!ItemEntity::Load(stream)) return false;
    // The fields change only after the object's own block has loaded, so a failed load leaves them
    // as they were.
    hatchTimeLeft = left;
    hatched = flag != 0;
    // No stage counts as shown now, so the next Render sets the animation that fits the loaded
    // time.
    shownStage = -1;
    return true;
}
