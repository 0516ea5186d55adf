/*
 * Runs the common life of a placed object: its frame step, falling, sound and effect, the cells it
 * covers, what it drops and its save record. Update drives the moving parts; it steps a fall
 * anywhere, but calls UpdateAudible, which arms falls and keeps sound and effect going, only near
 * the view on a revealed cell. Removal goes through removalPending while an effect fades and ends
 * in removed. Cell lookups go through the World's object index, so GetCellSpan has to cover what
 * OccupiesCell accepts.
 */
#include "objects/ItemEntity.h"

#include <cmath>
#include <cstdlib>
#include <set>

#include "data/BlockType.h"
#include "data/Recipe.h"
#include "data/Scale.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/engParticleEmitterRef.h"
#include "net/OnlineAchievements.h"
#include "session/AnimationEntity.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"
#include "world/WorldObjectList.h"

ItemEntity::ItemEntity(const Item* type) : item(const_cast<Item*>(type)) { precacheWanted = type != nullptr; }

ItemEntity::~ItemEntity() {
    effect.reset();
    StopLoopSound();
    frameAnimation.Reset();
    layout = SharedRef<engLayout>();
    item.Reset();
    skeletalAnimation.Reset();
}

std::string ItemEntity::GetName() const { return item ? item->name.ToString() : std::string(); }

bool ItemEntity::HasProperty(int id) const { return id >= 0 && id < PROPERTY_ID_COUNT && item && item->bits.Has(id); }

bool ItemEntity::Update(float dt) {
    // Until Precache succeeds nothing below runs: no second tick, no fall and no end to a pending
    // removal.
    if (!Precache()) return true;
    // The timer restarts at a whole second: the overshoot is handed on, not kept.
    secondTimer -= dt;
    // One call covers a long frame too: with 0.25 left and a dt of 0.5 the timer reaches -0.25 and
    // TickSecond gets 1.25.
    if (secondTimer <= 0.0f) {
        TickSecond(1.0f - secondTimer);
        secondTimer = 1.0f;
    }
    const World* world = CurrentWorld;
    const bool audible = IsNearView() && world && !world->TestCellFlag(cell.x, cell.y, CELL_UNREVEALED);

    if (skeletalAnimation && audible) {
        skeletalAnimation->Update(false, dt);
        const std::string& event = skeletalAnimation->currentEvent;
        if (!event.empty() && item)
            for (const ItemSound& entry : item->sounds)
                if (entry.onEvent == event && Sounds::PeekInstance())
                    Sounds::Instance()->PlayByName(entry.play.c_str(), position);
    }
    // UpdateAudible leaves the sound alone once removed is set, so the loop has to be ended here.
    if (removed && sound) StopLoopSound();
    // This stands outside the audible test so that a fall armed in view also finishes out of view.
    if (canFall && falling && StepFall(dt)) return true;

    if (audible) {
        UpdateAudible(dt);
    } else if (removalPending) {
        // Nobody sees the effect fade out here.
        removed = 1;
    }
    return true;
}

bool ItemEntity::StepFall(float dt) {
    World* world = CurrentWorld;
    if (!world || world->blockSize <= 0) return false;
    const int b = world->blockSize;
    // The target is the middle of the row below: in row 4 with blocks of 64 it is 5.5 * 64 = 352.
    // Only position.y moves on the way, so cell keeps naming the old row and the target stays put
    // until SetPosition. At six blocks a second, one row takes a sixth of a second.
    const float target = (static_cast<float>(cell.y) + 1.5f) * static_cast<float>(b);
    if (position.y < target) position.y += static_cast<float>(b) * dt * 6.0f;
    if (position.y < target) return false;
    SetPosition(position.x, target);
    const BlockType* type = world->GetBlockTypeAt(cell.x, cell.y);
    // The object is lost in lava without dropping materials, and true makes Update skip the rest
    // of the frame.
    if (type && type->HasPropertyOrParent(PROPERTY_LAVA)) {
        removed = 1;
        return true;
    }
    // While the next cell is free too, falling stays set and the next frame aims one row lower.
    // Otherwise the delay goes back to -1, so that UpdateAudible can arm a new fall if the ground
    // is dug away later.
    if (!CanFallFurther()) {
        falling = 0;
        fallDelay = -1.0f;
        if (HasProperty(PROPERTY_CRASH_AFTER_FALL)) {
            removed = 1;
            DropMaterials();
        }
    }
    return false;
}

void ItemEntity::UpdateAudible(float dt) {
    const World* world = CurrentWorld;
    if (!removed && HasProperty(PROPERTY_SOUND)) {
        const bool unrevealed = world && world->TestCellFlag(cell.x, cell.y, CELL_UNREVEALED);
        if (!IsOnScreen() || unrevealed) {
            StopLoopSound();
        } else if (sound) {
            // A sound that has ended keeps its reference, so it is not started again until
            // StopLoopSound clears it, as when the object leaves the screen.
            if (sound->IsPlaying()) sound->position = position;
        } else if (Sounds::PeekInstance()) {
            const std::string name = item->FindValue(PROPERTY_SOUND).value.ToString();
            if (!name.empty()) sound = Sounds::Instance()->PlayByName(name.c_str(), position);
        }
    }
    if (canFall && !falling && HasProperty(PROPERTY_CAN_FALL)) {
        // The value -1 means not armed and is compared exactly. The delay already counts in the
        // frame that arms it: at a dt of 0.04 it goes 0.06, 0.02, -0.02, and the third frame
        // starts the fall.
        if (fallDelay == -1.0f && CanFallFurther()) fallDelay = 0.1f;
        if (fallDelay != -1.0f) {
            fallDelay -= dt;
            if (fallDelay <= 0.0f) {
                // The cell below may have been taken again meanwhile; falling
                // then would sink the object into it.
                if (CanFallFurther())
                    falling = 1;
                else
                    fallDelay = -1.0f;
            }
        }
    }
    if (engLayout* own = layout.Get()) own->Update(dt);
    if (effect) effect->Update(dt);
    // The layout and effect are updated before this test, so the last particles can die out. The
    // one-second wait keeps an effect that has few particles when it is stopped from being cut off
    // at once.
    if (removalPending) {
        effectStopTime += dt;
        if (!effect || effect->GetState() == engParticleEmitterRef::IDLE ||
            (effect->GetLiveCount() < 2 && effectStopTime > 1.0f))
            removed = 1;
    }
}

void ItemEntity::StopLoopSound() {
    if (!sound) return;
    // A sound outliving its bank has nothing left to fade.
    if (Sounds::PeekInstance()) sound->Stop(2.0f);
    sound.Reset();
}

// With an effect, removed is left for a later Update to set, at once if the object is out of
// earshot. A second call restarts the wait.
void ItemEntity::MarkRemoved() {
    removalPending = true;
    if (!effect) {
        removed = 1;
        return;
    }
    effect->Stop(g_Engine ? g_Engine->GetIntValue(IEngine::VALUE_FPS) : 0);
    effectStopTime = 0.0f;
}

bool ItemEntity::EffectFadedOut() {
    if (!effect) return true;
    switch (effect->GetState()) {
        case engParticleEmitterRef::IDLE:
            return true;
        case engParticleEmitterRef::STOPPING:
            return effect->GetLiveCount() < 2 &&
                   static_cast<float>(effect->GetStepCounter()) * engParticleEmitterRef::STEP_SECONDS > 1.0f;
        default:
            // The first question stops a running effect and answers false, so the caller has to
            // ask again. Setting removalPending also lets Update finish the removal by itself.
            effect->Stop(g_Engine ? g_Engine->GetIntValue(IEngine::VALUE_FPS) : 0);
            removalPending = true;
            effectStopTime = 0.0f;
            return false;
    }
}

bool ItemEntity::IsNearView() const {
    const World* world = CurrentWorld;
    if (!world) return false;
    const float zoom = Scale::Instance()->GetZoom();
    const vec2<float> half(static_cast<float>(world->viewportSize.x / 2),
                           static_cast<float>(world->viewportSize.y / 2));
    // The view centre in world units: a viewport 800 wide at zoom 2 with scroll.x -100 gives 400 /
    // 2 + 100 = 300. The reach is the full viewport width, 800 here, not divided by the zoom.
    const vec2<float> centre(half.x / zoom - world->scroll.x, half.y / zoom - world->scroll.y);
    const float dx = position.x - centre.x;
    const float dy = position.y - centre.y;
    const float reach = static_cast<float>(world->viewportSize.x);
    return dx * dx + dy * dy < reach * reach;
}

bool ItemEntity::CanFallFurther() {
    if (!canFall || !Precache()) return false;
    const World* world = CurrentWorld;
    if (!world) return false;
    const vec2<int> below(cell.x, cell.y + 1);
    // Past the bottom row there is nothing to land on.
    if (!world->IsInGrid(below.x, below.y)) return false;
    const BlockType* type = world->GetBlockTypeAt(below.x, below.y);
    // Only the cell under the object's own is asked, even for a wide object. Falling objects do
    // not count as support in the loop below, so stacked ones can drop together.
    if (type && (!type->through || type->stayon || type->properties.bits.Has(PROPERTY_COLLIDE))) return false;
    for (const ItemEntity* other : world->objects.At(below))
        if (other != this && !other->falling && other->HasProperty(PROPERTY_STAYON) && other->OccupiesCell(below))
            return false;
    return true;
}

namespace {

// The dead-radius block of a type: rx - 1 cells to each side, ry - 1 up.
bool DeadRadius(const Item* type, int& rx, int& ry) {
    if (!type || !(type->bits.Has(PROPERTY_DEAD_RADIUS) || type->bits.Has(PROPERTY_DEAD_RADIUS_X) ||
                   type->bits.Has(PROPERTY_DEAD_RADIUS_Y)))
        return false;
    rx = static_cast<int>(type->GetFloat(PROPERTY_DEAD_RADIUS_X, 1.0f, 0.0f));
    ry = static_cast<int>(type->GetFloat(PROPERTY_DEAD_RADIUS_Y, 1.0f, 0.0f));
    const int r = static_cast<int>(type->GetFloat(PROPERTY_DEAD_RADIUS, 1.0f, 0.0f));
    // A positive common radius overrides both axis values.
    if (r > 0) rx = ry = r;
    return true;
}

}  // namespace

bool ItemEntity::OccupiesCell(const vec2<int>& at) const {
    if (!occupiesCell) return false;
    const vec2<int> own = GetCell();
    int rx = 0, ry = 0;
    if (!DeadRadius(item.Get(), rx, ry)) return own == at;
    // With rx 3 and ry 2 at cell (10, 10) this accepts columns 8 to 12 and rows 9 to 10. A radius
    // of 0 on either axis accepts no cell, not even the object's own.
    return std::abs(at.x - own.x) <= rx - 1 && at.y <= own.y && own.y - at.y <= ry - 1;
}

void ItemEntity::GetCellSpan(vec2<int>& first, vec2<int>& last) const {
    first = last = GetCell();
    int rx = 0, ry = 0;
    if (!DeadRadius(item.Get(), rx, ry)) return;
    // Bounded so that a wild value cannot file the object under a huge span.
    const int sx = std::max(0, std::min(rx - 1, 64));
    const int sy = std::max(0, std::min(ry - 1, 64));
    // Rows grow downwards, so the upper row belongs to first. The occupiesCell flag is not
    // consulted, so changing it needs no new filing.
    first = vec2<int>(first.x - sx, first.y - sy);
    last = vec2<int>(last.x + sx, last.y);
}

bool ItemEntity::BlocksDigBelow(const vec2<int>& at) const {
    if (!HasProperty(PROPERTY_NODIG_UNDER)) return false;
    const vec2<int> own = GetCell();
    if (at.y != own.y + 1) return false;
    const float r = item->GetFloat(PROPERTY_NODIG_UNDER, 1.0f, 0.0f);
    const float dx = static_cast<float>(own.x - at.x);
    const float dy = static_cast<float>(own.y - at.y);
    // The row below already costs 1 of the squared radius: a radius of 1 covers just the cell
    // underneath, a radius of 2 also its two neighbours.
    return r * r >= dx * dx + dy * dy;
}

bool ItemEntity::HasPropertyAtCell(const vec2<int>& at, int id) const {
    // A wide object answers for every cell it stands on.
    return HasProperty(id) && OccupiesCell(at);
}

// The pointer is followed only after it was found in the list, so one whose object has left the
// list gives false without being read.
bool ItemEntity::IsObjectAtCell(const vec2<int>& at, const ItemEntity* object) {
    const World* world = CurrentWorld;
    if (!world || !object) return false;
    for (const ItemEntity* listed : world->objects.At(at))
        if (listed == object) return object->OccupiesCell(at);
    return false;
}

std::string ItemEntity::GetResourceTitle() const {
    const World* world = CurrentWorld;
    if (!world || !item) return std::string();
    const BlockType* type = world->GetBlockType(item->blockTypeIndex);
    if (!type || type->resources.size() != 1) return std::string();
    return type->GetResourceTitle();
}

void ItemEntity::SignalSoulKeeper(const std::string& key) {
    if (!CurrentWorld) return;
    if (ItemEntity* keeper = CurrentWorld->FindEntityWithProperty(PROPERTY_SOUL_KEEP)) keeper->OnSignal(key);
}

void ItemEntity::MessageGoblinHorn(const std::string& key, const EntityMessage& message) {
    if (!CurrentWorld) return;
    if (ItemEntity* horn = CurrentWorld->FindEntityWithProperty(PROPERTY_GOBLIN_HORN))
        horn->HandleMessage(key, message);
}

void ItemEntity::DropMaterials() {
    World* world = CurrentWorld;
    if (!world || !item) return;
    // An object that was given no block falls back on its type's, and keeps that index for later
    // calls and for Save.
    if (blockIndex == -1) blockIndex = item->blockTypeIndex;
    std::vector<int> dropped;
    if (item->bits.Has(PROPERTY_LOST)) {
        const BlockType* type = world->GetBlockType(blockIndex);
        if (!type || type->primaryResourceIndex < 0) return;
        std::vector<DynamicEntity*> spawned;
        for (const Recipe& recipe : world->recipes) {
            // The loop does not stop at the first match: each recipe for the resource drops its
            // own ingredients. One that yields several units at once ends it with the block's
            // ordinary drops instead.
            if (recipe.product != type->primaryResourceIndex) continue;
            if (recipe.productCount > 1) {
                world->DropsOfBlock(dropped, cell.x, cell.y, blockIndex, false);
                return;
            }
            const int n = static_cast<int>(recipe.ingredients.size());
            const float share = type->properties.GetFloat(PROPERTY_LOST, 1.0f, 0.0f);
            // Rounds to the nearest whole ingredient: 5 at a share of 0.5 lose 3 and leave 2.
            const int lost = std::max(0, static_cast<int>(std::floor(static_cast<float>(n) * share + 0.5f)));
            // A share above one loses every ingredient; drawing more distinct
            // positions than there are would never end.
            if (lost >= n) continue;
            // The set ignores repeated draws, so the loop ends with exactly lost different
            // positions, and those are left out below.
            std::set<int> chosen;
            while (static_cast<int>(chosen.size()) < lost) chosen.insert(RandomBelow(n));
            for (int i = 0; i < n; ++i)
                if (!chosen.count(i))
                    world->SpawnResourceAtCell(spawned, cell.x, cell.y,
                                               recipe.ingredients[static_cast<size_t>(i)].resource);
        }
        return;
    }
    if (item->name == HashStringBase<32>("pyramid_treasury")) OnlineAchievements::Unlock(25, "ACH_TOMB_RAIDER", false);
    world->DropsOfBlock(dropped, cell.x, cell.y, blockIndex, true);
}

void ItemEntity::CellsChanged() {
    // An object held by no list has nothing to file.
    if (indexList_) indexList_->Reindex(this);
}

bool ItemEntity::Save(engFile& stream) const {
    // Load reads these fields back in this order, so a new one needs its place in both and a
    // version test there.
    bool ok = WriteUInt8(stream, falling) && WriteFloat(stream, fallDelay) && WriteInt32(stream, blockIndex) &&
              WriteUInt8(stream, storedFlag2);
    if (ok && stream.IsValid()) ok = WriteInt32(stream, SAVE_END_MARKER);
    return ok && SaveEntity(stream);
}

bool ItemEntity::Load(engFile& stream) {
    // Fields that an older save lacks are not read and keep their present values.
    if (SaveVersion > 23 && (!ReadUInt8(stream, &falling) || !ReadFloat(stream, &fallDelay))) return false;
    if (SaveVersion > 50 && (!ReadInt32(stream, &blockIndex) || !ReadUInt8(stream, &storedFlag2))) return false;
    // Versions 67 to 153 hold an id here, which Save does not write; left unread, it would shift
    // all that follows.
    if (SaveVersion >= 67 && SaveVersion <= 153 && !ReadUInt32(stream, &id)) return false;
    int32_t marker = 0;
    if (stream.IsValid() && !ReadInt32(stream, &marker)) return false;
    return LoadEntity(stream);
}
