/*
 * Drives a loose object lying or falling in the world: it moves under gravity, hits blocks,
 * splashes, breaks, hatches creatures, fades, is drawn, saved and mirrored to other players.
 * Update runs once per frame and hands over to UpdateResting or UpdateMoving by the resting flag,
 * and each of these can switch it. The cell is derived from the position and the bounds are
 * centred on it, so code that moves the object has to refresh both. Clearing visible is how the
 * code here marks an object as gone. Save with Load, and the Get, Apply and Receive net methods,
 * share fixed layouts that must change together.
 */
#include "objects/DynamicEntity.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "creatures/AI.h"
#include "creatures/Creature.h"
#include "creatures/IEnemyBase.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/Farms.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "fauna/Imp.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/ValueAnimations.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/MathHelpers.h"
#include "framework/core/engLog.h"
#include "monsters/MonstersManager.h"
#include "net/NetMessage.h"
#include "objects/CollisionManager.h"
#include "objects/MPortal.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/Sounds.h"
#include "session/Sprite.h"
#include "world/DynamicCellIndex.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

// Scales gravity and bounce speed under water, to one eighth of their value in air.
constexpr float WATER_FACTOR = 0.125f;

// Saves hold name hashes instead of table indices, so a record still finds its resource after the
// table is reordered. Zero stands for no resource, and Load then leaves the index alone.
uint32_t HashOfResource(const World& world, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= world.resources.size()) return 0;
    return world.resources[static_cast<size_t>(index)].name.hash;
}

uint32_t HashOfRecipe(const World& world, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= world.recipes.size()) return 0;
    return world.recipes[static_cast<size_t>(index)].name.hash;
}

// Any non-zero byte counts as true. On a failed read the target keeps its old value.
bool ReadFlag(engFile& stream, bool& out) {
    uint8_t byte = 0;
    if (!ReadUInt8(stream, &byte)) return false;
    out = byte != 0;
    return true;
}

// Linear search for the worker's place on the board, since a pointer cannot be saved. Gives -1 for
// no worker, no board or a worker not listed.
int32_t RosterIndexOf(const Worker* w) {
    const AIManager* board = AIManager::PeekInstance();
    if (!board || !w) return -1;
    for (int i = 0; i < board->workers.Size(); ++i)
        if (board->workers[i].Get() == w) return i;
    return -1;
}

// The fallback of 40 keeps the divisions by cell size valid when there is no world or its block
// size is not positive.
int CellSize() { return CurrentWorld && CurrentWorld->blockSize > 0 ? CurrentWorld->blockSize : 40; }

// The cell under a point: the truncated position divided by the cell size.
vec2<int> CellUnder(const vec2<float>& p) {
    // With 40-pixel cells the point (85, 30) lies in cell (2, 0).
    const int cs = CellSize();
    return vec2<int>(TruncatedPixel(p.x) / cs, TruncatedPixel(p.y) / cs);
}

}  // namespace

bool SoundPlaying(const Ref<SoundInstance>& sound) { return sound && sound->IsPlaying(); }

// The caller's splashEffect works as a latch: while it holds a handle, further calls do nothing,
// so one plunge gives one splash. The caller sets it back to -1 to allow the next.
void SplashOnWater(int32_t& splashEffect, Ref<SoundInstance>& dropSound, float fallDistance, const vec2<float>& at,
                   bool sound) {
    if (splashEffect != -1) return;
    const float cs = static_cast<float>(CellSize());
    // The fall is measured in cells: with 40-pixel cells, 100 pixels are 2.5 cells and give the
    // big splash, while exactly 80 give the small one.
    if (Effecter* effecter = Effecter::PeekInstance())
        splashEffect = effecter->Spawn(fallDistance / cs > 2.0f ? "water_splash_big" : "water_splash", at, 0, 0, 1.0f,
                                       93, 0.0f, 0, 0, 0.0f, 0.0f);
    if (sound && !SoundPlaying(dropSound))
        if (Sounds* sounds = Sounds::PeekInstance()) dropSound = sounds->PlayByName("item_drop_w", at);
}

// RefreshSpawner looks up the resource, so it relies on resourceIndex having been set by the
// initializer list.
DynamicEntity::DynamicEntity(int32_t resource, int32_t recipe) : resourceIndex(resource), recipeIndex(recipe) {
    drawLayer = RENDER_LAYER;
    RefreshSpawner();
    GlowListDirty = 1;
}

// The cell index holds a plain pointer to this object and must drop it before the memory goes. The
// glow is stopped here because its handle is lost with the object.
DynamicEntity::~DynamicEntity() {
    if (cellIndex_) cellIndex_->Remove(this);
    if (glowEffect >= 0)
        if (Effecter* effecter = Effecter::PeekInstance()) effecter->Stop(glowEffect, 0, 0.0f);
    GlowListDirty = 1;
}

// Files the object again under its present cell. An object that belongs to no index has nothing to
// update.
void DynamicEntity::OnCellMoved() {
    if (cellIndex_) cellIndex_->File(this, cell);
}

// The result points into the world's resource table, so it must not be kept across calls that may
// grow that table. An index of -1, or one outside the table, gives null.
const ResourceType* DynamicEntity::GetResource() const {
    const World* world = CurrentWorld;
    if (!world || resourceIndex < 0 || static_cast<size_t>(resourceIndex) >= world->resources.size()) return nullptr;
    return &world->resources[static_cast<size_t>(resourceIndex)];
}

// spawner is a cached answer, so this has to run again after resourceIndex changes. Hatch clears
// the flag directly, and a net record brings its own value.
void DynamicEntity::RefreshSpawner() {
    const ResourceType* resource = GetResource();
    spawner = resource && resource->properties.bits.Has(PROPERTY_SPAWN);
}

// Changes only the centre and keeps the size. Call it after changing position directly, or
// collisions test the old place.
void DynamicEntity::PlaceBounds() { bounds.SetCentreSize(position, bounds.size); }

// extent keeps the requested size, while the bounds take the proportions of the resource's
// picture, its longer side scaled to w. For w = 32 and a 64x32 picture the factor is 0.5 and the
// bounds become 32x16. Without a picture the bounds are w by h.
void DynamicEntity::SetExtent(float w, float h) {
    extent = vec2<float>(w, h);
    vec2<float> size(w, h);
    const ResourceType* resource = GetResource();
    if (resource && resource->mainImage) {
        const vec2<int> image = resource->mainImage->GetSize();
        const int side = std::max(image.x, image.y);
        if (side > 0) {
            const float f = w / static_cast<float>(side);
            size = vec2<float>(static_cast<float>(image.x) * f, static_cast<float>(image.y) * f);
        }
    }
    // The bounds are resized around their own centre, not around position, so a caller that has
    // also moved the object needs PlaceBounds afterwards.
    bounds.SetCentreSize(bounds.centre, size);
}

// The fade starts after the delay and the timer runs out as it ends: a delay of 1 and a fade of 1
// give a removeTimer of 2. With no fade time the object simply vanishes after the delay.
void DynamicEntity::FadeOutAndRemove(float delay, float fadeTime_) {
    removeTimer = delay;
    fading = true;
    if (fadeTime_ > 0.0f) {
        fadeTime = fadeTime_;
        AddAnimation(new AniFadeOut(fadeTime_), delay, false);
        removeTimer = delay + fadeTime_;
    }
    // Announced last, when the timers already hold their final values.
    if (World* world = CurrentWorld) world->NetAnnounceEntity(this);
}

// Maps a draw from 0 to 1 onto a speed from 80 down to -80 on each axis; a draw of 0.25 gives 40.
void DynamicEntity::RandomizeVelocity() {
    velocity.x = (1.0f - 2.0f * RandomUnit()) * 80.0f;
    velocity.y = (1.0f - 2.0f * RandomUnit()) * 80.0f;
}

// Tests the path of the last step rather than just the end point, so a fast object cannot jump
// over a thin box between two frames. Two lines are traced, at the height of the top and bottom
// edges.
bool DynamicEntity::IntersectsBox(const BBox& other) const {
    // A previous position of exactly (0, 0) means no step has been made yet, so there is no path
    // and plain overlap decides.
    if (previousPosition.x == 0.0f && previousPosition.y == 0.0f) return bounds.Overlaps(other);
    const float half = bounds.size.y / 2.0f;
    return other.IntersectsSegment(vec2<float>(previousPosition.x, previousPosition.y - half),
                                   vec2<float>(position.x, position.y - half)) ||
           other.IntersectsSegment(vec2<float>(previousPosition.x, previousPosition.y + half),
                                   vec2<float>(position.x, position.y + half));
}

// The worker takes precedence when both pointers are set.
AI* DynamicEntity::Carrier() const {
    if (worker) return worker;
    return creature;
}

// announcedBy is the number of the player who announced the object, negative when there is none.
// The change is put in the world's queue rather than sent from here.
void DynamicEntity::QueueNetChange(bool evenOnClient) {
    // A peer's object is corrected by that peer alone.
    if (announcedBy >= 0 || !NetSendEnabled) return;
    if (World* world = CurrentWorld) world->NetQueueObjectChange(this, evenOnClient);
}

// Replaces the brood carried by the resource with living creatures. Both flags are cleared before
// anything is created, and since callers test spawner first, one object hatches at most once.
void DynamicEntity::Hatch() {
    if (active) {
        active = 0;
        stampTime = GameClock;
    }
    spawner = false;
    const ResourceType* resource = GetResource();
    MonstersManager* monsters = MonstersManager::PeekInstance();
    if (!resource || !monsters) return;
    const std::string& names = resource->properties.FindValue(PROPERTY_SPAWN).value.text;
    FarmManager* farms = FarmManager::PeekInstance();
    size_t start = 0;
    // Splits the property text at each bar. For "a|b" the loop takes "a" from 0, then "b" from 2,
    // and ends when start reaches 4, past the length of 3. Empty names are skipped.
    while (start <= names.size()) {
        size_t end = names.find('|', start);
        if (end == std::string::npos) end = names.size();
        const std::string name = names.substr(start, end - start);
        start = end + 1;
        if (name.empty()) continue;
        Creature* made = monsters->CreateCreature(HashStringBase<32>(name.c_str()), &cell, 1);
        if (!made || !farms) continue;
        Farms* farm = farms->FindFarmAt(made->GetCell());
        // A creature that appears inside a farm becomes captive only while there is room. The farm
        // is looked up and refreshed for each creature, so a large brood can fill it and the rest
        // stay free.
        if (farm && static_cast<int>(farm->creatures.size()) < farm->capacity) {
            made->captive = true;
            farm->Refresh();
        }
    }
}

// Keeps at most one glow effect running, with its handle in glowEffect and -1 for none. The scroll
// glow wins over the resource's shine.
void DynamicEntity::UpdateGlow() {
    const ResourceType* resource = GetResource();
    const char* name = nullptr;
    if (scrollGlow)
        name = "scroll_glow";
    else if (resource && resource->properties.bits.Has(PROPERTY_SHINE))
        name = "res_glow_invent";
    Effecter* effecter = Effecter::PeekInstance();
    if (!name) {
        if (glowEffect >= 0 && effecter) effecter->Stop(glowEffect, 0, 0.0f);
        glowEffect = -1;
        return;
    }
    if (!effecter) return;
    // The name matters only when an effect is started; one already running is just moved along
    // with the object.
    if (glowEffect < 0)
        glowEffect = effecter->Spawn(name, position, 1, 1, 0.0f, 93, 0.0f, 0, 0, 0.0f, 0.0f);
    else
        effecter->MoveTo(glowEffect, position);
}

// Looks for something nearby that brings the object back into play. The timer restarts only after
// a success, so a fruitless search leaves it at zero and the search repeats on the next call.
void DynamicEntity::Revalidate(float dt) {
    if (active && known && !needsRevalidation) return;
    revalidateTimer -= dt;
    if (revalidateTimer > 0.0f) return;
    revalidateTimer = 0.0f;
    const float restart = Config::Instance()->dynamicrevalidtime;
    bool wake = false;
    // Compares squared distances, so the limits are squares of cells: 25 is a radius of 5 and 64 a
    // radius of 8. An offset of (3, 4) gives 25 and still passes, (4, 4) gives 32 and fails.
    auto near = [&](const vec2<int>& at, int limit) {
        const int dx = at.x - cell.x;
        const int dy = at.y - cell.y;
        return dx * dx + dy * dy <= limit;
    };
    // One pass over the targets answers both questions: any living imp, and
    // a living dwarf or guard near enough to wake the object.
    if (EnemyManager* enemies = EnemyManager::PeekInstance()) {
        bool imp = false;
        for (IEnemyBase* target : enemies->byAddress) {
            if (!target) continue;
            const int kind = target->GetKind();
            if (kind == Imp::KIND) {
                if (!imp && target->IsAlive()) imp = true;
            } else if (!wake && (kind == 1 || kind == 1062) && target->IsAlive() &&
                       (kind == 1 || target->GetSide() == 2) && near(target->GetCell(), 25)) {
                wake = true;
            }
            if (imp && wake) break;
        }
        // An imp at any distance makes the object active but sets neither known nor
        // needsRevalidation, so the search for a real waker goes on when the timer runs out.
        if (imp) {
            active = 1;
            revalidateTimer = restart;
        }
    }
    if (!wake)
        for (CacheContainer<MPortal>* entry : CacheContainer<MPortal>::GetCacheList()) {
            const MPortal* portal = static_cast<const MPortal*>(entry);
            if (portal && !portal->removed && near(portal->cell, 64)) {
                wake = true;
                break;
            }
        }
    // Only a near waker settles all the flags, after which the test at the top of this method
    // returns at once.
    if (wake) {
        revalidateTimer = restart;
        active = 1;
        known = true;
        needsRevalidation = false;
    }
}

// The column comes from cell and the sub-row from position, so the two must agree when this is
// called. Without a Water instance the answer is dry.
bool DynamicEntity::SubRowFilled(int subRowOffset) const {
    const Water* water = Water::PeekInstance();
    if (!water) return false;
    return water->TestSubLevel(cell.x, water->PixelToSubRow(position).y + subRowOffset, false);
}

// Holds the object still and, every two seconds, asks whether it should hatch or has lost its
// support. The long interval keeps many lying objects cheap.
void DynamicEntity::UpdateResting(float dt, bool buried) {
    velocity = vec2<float>();
    restCheckTimer -= dt;
    if (restCheckTimer >= 0.0f) return;
    restCheckTimer = 2.0f;
    World* world = CurrentWorld;
    const ResourceType* resource = GetResource();
    // A buried object does not hatch. Rows grow downwards, so a cell.y above horizonRow lies
    // underground.
    if (hatchable && spawner && resource && !buried && world) {
        const auto& bits = resource->properties.bits;
        if ((bits.Has(PROPERTY_SPAWN_NIGHT) && world->dayPhase == 3) ||
            (bits.Has(PROPERTY_SPAWN_DAY) && world->dayPhase == 0) ||
            (bits.Has(PROPERTY_SPAWN_UNDERGROUND) && cell.y > world->horizonRow)) {
            Hatch();
            visible = 0;
            return;
        }
    }
    // A claimed object is never set falling from here.
    if (claimed != 0 || !world) return;
    const bool inWater = SubRowFilled(0);
    // Works out how far gravity alone would carry the object from rest in one frame. Gravity of
    // 800 and dt of 0.02 give a speed of 16 and a shift of 0.32 pixels.
    vec2<float> trial = gravityOn ? vec2<float>(gravity.x * dt, gravity.y * dt) : vec2<float>();
    if (inWater) trial = vec2<float>(trial.x * WATER_FACTOR, trial.y * WATER_FACTOR);
    BBox moved(vec2<float>(position.x + trial.x * dt, position.y + trial.y * dt), bounds.size);
    vec2<float> depth;
    vec2<int> normal;
    // If even that small shift meets something, the object is supported and stays. Otherwise it is
    // released below, and UpdateMoving takes over on the next frame.
    if (CollideBody(moved, cell, depth, normal, world, false, nullptr, false, true) && (normal.x != 0 || normal.y != 0))
        return;
    resting = false;
}

// Settles what the fall does to the object, using the distance collected by UpdateMoving. The
// distance is cleared on every landing, so separate falls do not add up.
void DynamicEntity::Land() {
    World* world = CurrentWorld;
    const ResourceType* resource = GetResource();
    const int cs = CellSize();
    const float cells = fallDistance / static_cast<float>(cs);
    Water* water = Water::PeekInstance();
    // A drop of the water resource turns into real water after falling at least two cells, 80
    // pixels with 40-pixel cells, unless it lands in water already.
    if (resource && water && resourceIndex == water->waterResource && cells >= 2.0f && !SubRowFilled(0)) {
        visible = 0;
        water->AddPending(vec2<int>(cell.x, water->PixelToSubRow(position).y));
    } else if (resource && resource->properties.bits.Has(PROPERTY_BREAK_AFTER_FALL) &&
               cells >= resource->properties.GetFloat(PROPERTY_BREAK_AFTER_FALL, 1.0f, 0.0f) && world) {
        visible = 0;
        const int side = Config::Instance()->resourcesize;
        // Copied: dropping creates objects, which may move the table.
        const std::vector<ResourceComponent> drops = resource->components;
        const vec2<float> at = position;
        const vec2<int> atCell = cell;
        for (const ResourceComponent& drop : drops) {
            // The chance is a percentage, rolled once per component and not per piece: at 30, a
            // draw of 0.3 or less yields the full count.
            if (!(100.0f * RandomUnit() <= drop.chance)) continue;
            const ResourceType* made = world->GetResource(drop.resource);
            if (!made) continue;
            for (int i = 0; i < drop.count; ++i) {
                const ResourceType* linked = world->GetResource(made->containerIndex);
                // A water component pours into the cell, one unit for each count, when it has no
                // container resource or none of that resource is in stock. Otherwise it drops as
                // an ordinary object.
                if (made->properties.bits.Has(PROPERTY_WATER) && (!linked || linked->GetStockCount() == 0)) {
                    if (water) {
                        water->AddWater(atCell, 1);
                        water->ActivateCell(atCell);
                    }
                    continue;
                }
                DynamicEntity* piece = world->CreateDroppedResource(drop.resource, -1);
                piece->SetPosition(at.x, at.y);
                piece->SetExtent(static_cast<float>(side), static_cast<float>(side));
                // Needed after SetExtent, which resizes around the old centre of the bounds.
                piece->PlaceBounds();
                // Pieces jump upwards, as negative y is up, and scatter to either side at up to
                // 160.
                piece->velocity = vec2<float>((1.0f - 2.0f * RandomUnit()) * 160.0f, -160.0f);
            }
        }
    }
    fallDistance = 0.0f;
}

// One frame of motion: add gravity, limit the step, move, deal with water, then resolve a
// collision by pushing the object out and letting it rest or bounce.
void DynamicEntity::UpdateMoving(float dt) {
    World* world = CurrentWorld;
    if (!world) return;
    const int cs = CellSize();
    const bool inWater = SubRowFilled(0);
    if (gravityOn) {
        const float f = inWater ? WATER_FACTOR : 1.0f;
        velocity.x += gravity.x * dt * f;
        velocity.y += gravity.y * dt * f;
    }
    vec2<float> step(velocity.x * dt, velocity.y * dt);
    const vec2<int> next = CellUnder(vec2<float>(position.x + step.x, position.y + step.y));
    // When the step would enter a blocked cell it is cut to half the box on the tighter axis, so
    // the object meets the block instead of passing through. A box 20 high with a downward step of
    // 50 gets 10 / 50 = 0.2 and moves 10. One factor for both axes keeps the direction, and the
    // 1.0 for a zero step avoids dividing by zero.
    if (next != cell && world->IsBlocked(next.x, next.y, false, false, cell)) {
        const float fy = step.y != 0.0f ? bounds.size.y / 2.0f / std::fabs(step.y) : 1.0f;
        const float fx = step.x != 0.0f ? bounds.size.x / 2.0f / std::fabs(step.x) : 1.0f;
        const float f = std::min(fy, fx);
        if (f < 1.0f) step = vec2<float>(step.x * f, step.y * f);
    }
    // Kept before the move because IntersectsBox traces the path from here to the new position.
    previousPosition = position;
    position = vec2<float>(position.x + step.x, position.y + step.y);
    cell = CellUnder(position);
    PlaceBounds();
    // Upward motion counts negative, so a rise is taken off the distance fallen.
    fallDistance += velocity.y * dt;

    // With the next sub-row filled as well, the splash latch is released. Where only the present
    // one is filled, the object splashes once and its downward speed is held to 100.
    if (inWater && SubRowFilled(1)) {
        splashEffect = -1;
    } else if (inWater) {
        SplashOnWater(splashEffect, dropSound, fallDistance, position, playSounds);
        velocity.y = std::min(velocity.y, 100.0f);
    } else {
        splashEffect = -1;
    }

    vec2<float> depth;
    vec2<int> normal;
    // A contact without a normal gives no direction to push in and is treated as no contact.
    if (!CollideBody(bounds, cell, depth, normal, world, false, nullptr, false, true) ||
        (normal.x == 0 && normal.y == 0))
        return;
    if (!silentLanding && !SoundPlaying(dropSound)) {
        const ResourceType* resource = GetResource();
        const Water* water = Water::PeekInstance();
        const char* name = "item_default_drop";
        if (resource && water && resourceIndex == water->waterResource)
            name = "water_drop";
        else if (resource && resource->properties.bits.Has(PROPERTY_STONE))
            name = "stone_drop";
        if (Sounds* sounds = Sounds::PeekInstance()) dropSound = sounds->PlayByName(name, position);
    }
    // The silence covers a single contact; the next one is heard.
    silentLanding = false;
    const bool horizontalPush = normal.x != 0 && depth.x != 0.0f;
    const bool verticalPush = normal.y != 0 && depth.y != 0.0f;
    // Moves the box back out of the overlap: a normal of (0, 1) with a depth of 3 lifts the object
    // by 3 pixels. The cell and bounds follow at once because the code below depends on them.
    position.x -= static_cast<float>(normal.x) * depth.x;
    position.y -= static_cast<float>(normal.y) * depth.y;
    cell = CellUnder(position);
    PlaceBounds();
    // Contact with a side alone is not a landing, so fallDistance is kept.
    if (verticalPush) {
        Land();
        // Land may have turned the object into water or pieces, and then nothing is left to rest
        // or bounce.
        if (!visible) return;
    }
    // An object that does not bounce rests at its first contact. If nothing holds it there, the
    // check in UpdateResting lets it fall again.
    if (!bounce) {
        restCheckTimer = 2.0f;
        resting = true;
        QueueNetChange();
        return;
    }
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
    // The speed lost to friction in one frame of contact. An object slower than this would be
    // stopped by it.
    const float f = deceleration * dt;
    if (speed < f) {
        const BlockType* own = world->GetBlockTypeAt(cell.x, cell.y);
        // Slow objects come to rest only on support: a blocked cell below, a diagonal block in
        // their own cell or another collision shape there.
        if (world->IsBlocked(cell.x, cell.y + 1, false, false, cell) ||
            (own && own->properties.bits.Has(PROPERTY_DIAGONAL)) || CollisionKindAt(cell) != 0) {
            velocity = vec2<float>();
            resting = true;
            restCheckTimer = 2.0f;
            QueueNetChange();
        } else {
            const float w = bounds.size.x;
            const float centre = static_cast<float>(cell.x * cs) + static_cast<float>(cs) / 2.0f;
            // Without support the object is moved to the nearer side of its cell, one pixel clear
            // of the edge. In the cell from 80 to 120 with a width of 10, an x of 95 becomes 86
            // and 105 becomes 114.
            position.x = position.x < centre ? static_cast<float>(cell.x * cs) + w / 2.0f + 1.0f
                                             : static_cast<float>(cell.x * cs + cs) - w / 2.0f - 1.0f;
            PlaceBounds();
        }
    } else if (speed > 0.0f) {
        velocity.x -= velocity.x / speed * f;
        velocity.y -= velocity.y / speed * f;
    }
    const float factor = inWater ? WATER_FACTOR : 1.0f;
    // A sideways bounce keeps its speed, while a vertical one is set to a fixed 80 whatever the
    // impact. Falling at 300 gives -80 in air and -10 in water; at 80 or less the vertical speed
    // is not reversed.
    if (horizontalPush) velocity.x = -velocity.x * factor;
    if (verticalPush && std::fabs(velocity.y) > 80.0f)
        velocity.y = velocity.y > 0.0f ? -80.0f * factor : 80.0f * factor;
}

// The order matters: burial and the sea are checked before motion, so an object they put to rest
// does not move in the same frame. A frozen object skips everything, its timers and animations
// included.
bool DynamicEntity::Update(float dt) {
    if (frozen) return true;
    UpdateAnimations(dt);
    const float now = GameClock;
    // 1. Disappearing, hatching first when the resource hides its brood.
    if (visible && removeTimer != -1.0f) {
        removeTimer -= dt;
        if (removeTimer <= 0.0f) {
            const ResourceType* resource = GetResource();
            if (hatchable && spawner && resource && resource->properties.bits.Has(PROPERTY_SPAWN_HIDE)) Hatch();
            visible = 0;
        }
    }
    // 2.
    if (pickupDelay > 0.0f) pickupDelay -= dt;
    // 3.
    UpdateGlow();
    // 4. A carrier that died or gave up lets go.
    if (AI* carrier = Carrier()) {
        const int state_ = carrier->GetState();
        if (state_ == 0 || state_ == 22 || state_ == 31) {
            // Only the pointer that was the carrier is cleared. If a creature is set besides the
            // released worker, it becomes the carrier from then on.
            if (worker == carrier) worker = nullptr;
            if (creature == carrier) creature = nullptr;
        }
    }
    // 5.
    if (!active || !known || needsRevalidation) Revalidate(dt);
    World* world = CurrentWorld;
    if (!world) return true;
    // 6. Out of the world.
    if (cell.x < 0 || cell.y > world->height) visible = 0;
    // 7. Buried in a solid block.
    bool buried = false;
    // A cell without a block type is open, and doors do not bury although they are not passable.
    if (const BlockType* type = world->GetBlockTypeAt(cell.x, cell.y))
        buried = !type->through && !type->properties.bits.Has(PROPERTY_DOOR);
    // The test for resting makes this happen once, so the change is not queued again in every
    // frame.
    if (buried && !resting && active) {
        active = 0;
        stampTime = now;
        resting = true;
        QueueNetChange();
    }
    // 8. The sea swallows it.
    if (const Water* water = Water::PeekInstance(); water && water->IsSeaWaterAt(cell)) {
        visible = 0;
        if (active) {
            active = 0;
            stampTime = now;
        }
        resting = true;
        QueueNetChange();
    }
    if (resting)
        UpdateResting(dt, buried);
    else
        UpdateMoving(dt);
    // 11.
    cell = CellUnder(position);
    return true;
}

// Draws nothing while the object lies inside a solid block, by the same test that Update uses for
// burial.
void DynamicEntity::Render(const vec2<float>& scroll) {
    if (!visible) return;
    const World* world = CurrentWorld;
    if (world)
        if (const BlockType* type = world->GetBlockTypeAt(cell.x, cell.y))
            if (!type->through && !type->properties.bits.Has(PROPERTY_DOOR)) return;
    TBaseColor<int> tint = color;
    if (g_Engine) {
        uint8_t r = 255, g = 255, b = 255, a = 255;
        g_Engine->GetColor(&r, &g, &b, &a);
        // Multiplies the engine's current colour by the object's own, with 255 as full strength:
        // 128 and 128 give 64.
        tint = TBaseColor<int>(r * color.r / 255, g * color.g / 255, b * color.b / 255, a * color.a / 255);
    }
    Effecter* effecter = Effecter::PeekInstance();
    // The scroll glow is drawn before the picture and so lies behind it, while the shine at the
    // end of this method lies on top.
    if (scrollGlow && glowEffect >= 0 && effecter) effecter->DrawEffect(glowEffect);
    float drawAngle = angle;
    if (rotateWithVelocity) {
        const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
        // At rest there is no direction: the container's angle stands.
        if (speed > 0.0f) {
            // acos covers just 0 to 180 degrees, so the sign is taken from velocity.y: (0, -5)
            // gives 90, turned into -90. The clamp keeps a rounding error from pushing the ratio
            // past 1, where acos has no result.
            drawAngle = std::acos(std::clamp(velocity.x / speed, -1.0f, 1.0f)) * 180.0f / 3.14159265f;
            if (velocity.y < 0.0f) drawAngle = -drawAngle;
        }
    }
    drawAngle += angleOffset;
    const vec2<float> at(position.x + scroll.x, position.y + scroll.y);
    const float larger = std::max(extent.x, extent.y);
    // The object's own sprite is fitted to the extent. Without one, a picture of the resource is
    // used, and that is only ever shrunk.
    Sprite* picture = sprite.Get();
    bool fit = true;
    if (!picture) {
        const ResourceType* resource = GetResource();
        if (resource && !resource->images.empty()) {
            int index = imageIndex;
            // Resources with the light property show their second picture when they have one. An
            // index outside the list falls back to the first.
            if (resource->properties.bits.Has(PROPERTY_LIGHT) && resource->images.size() > 1) index = 1;
            if (index < 0 || static_cast<size_t>(index) >= resource->images.size()) index = 0;
            picture = resource->images[static_cast<size_t>(index)].Get();
            fit = false;
        }
    }
    if (picture) {
        // A resource's picture is shared by all objects of that resource, so place, scale, colour
        // and angle are set anew before each draw.
        picture->engSprite::position = at;
        if (fit) {
            picture->FitToSize(larger, false);
        } else {
            const vec2<int> size = picture->GetSize();
            const int side = std::max(size.x, size.y);
            // A 64-pixel picture in an extent of 32 is scaled by 0.5, while a 16-pixel one keeps
            // its size.
            const float f = side > 0 && static_cast<float>(side) > larger ? larger / static_cast<float>(side) : 1.0f;
            picture->engSprite::scale = vec2<float>(f, f);
        }
        picture->engSprite::SetColor(tint);
        picture->engSprite::angle = drawAngle;
        picture->Draw(false);
    }
    if (!scrollGlow && glowEffect >= 0 && effecter) effecter->DrawEffect(glowEffect);
}

// The order and width of these fields are the save format, and Load reads them in the same
// sequence. A new field needs a version test there, or older saves are read out of step.
void DynamicEntity::Save(engFile& stream, const World& world) const {
    WriteUInt32(stream, HashOfResource(world, resourceIndex));
    WriteUInt32(stream, HashOfRecipe(world, recipeIndex));
    WriteUInt8(stream, resting ? 1 : 0);
    WriteFloat(stream, velocity.x);
    WriteFloat(stream, velocity.y);
    WriteFloat(stream, deceleration);
    WriteUInt8(stream, active ? 1 : 0);
    WriteUInt8(stream, crafted ? 1 : 0);
    WriteInt32(stream, claimed);
    WriteUInt8(stream, scrollGlow ? 1 : 0);
    WriteUInt8(stream, wakeOnBreak ? 1 : 0);
    WriteInt32(stream, drawLayer);
    WriteFloat(stream, removeTimer);
    WriteFloat(stream, fadeTime);
    WriteUInt8(stream, gravityOn ? 1 : 0);
    WriteUInt8(stream, bounce ? 1 : 0);
    WriteFloat(stream, angleOffset);
    WriteUInt8(stream, rotateWithVelocity ? 1 : 0);
    WriteFloat(stream, gravity.x);
    WriteFloat(stream, gravity.y);
    WriteUInt8(stream, known ? 1 : 0);
    if (stream.IsValid()) {
        // Written only on a valid stream, and Load makes the same test before reading the pair.
        WriteInt32(stream, RosterIndexOf(worker));
        WriteInt32(stream, SAVE_END_MARKER);
    }
    SaveEntity(stream);
}

// Returns false on a short or unusable record, by which time some fields may already be
// overwritten, so the object should not be used after a failure.
bool DynamicEntity::Load(engFile& stream, const World& world) {
    uint32_t resourceField = 0;
    uint32_t recipeField = 0;
    bool valid = true;
    if (!ReadUInt32(stream, &resourceField) || !ReadUInt32(stream, &recipeField) || !ReadFlag(stream, resting) ||
        !ReadFloat(stream, &velocity.x) || !ReadFloat(stream, &velocity.y) || !ReadFloat(stream, &deceleration) ||
        !ReadFlag(stream, valid) || !ReadFlag(stream, crafted) || !ReadInt32(stream, &claimed) ||
        !ReadFlag(stream, scrollGlow) || !ReadFlag(stream, wakeOnBreak))
        return false;
    active = valid ? 1 : 0;
    if (SaveVersion > 31 && !ReadInt32(stream, &drawLayer)) return false;
    bool fadingFlag = false;
    // Older records carry a single fading flag in place of the two timers. It is acted on near the
    // end of this method.
    if (SaveVersion > 171) {
        if (!ReadFloat(stream, &removeTimer) || !ReadFloat(stream, &fadeTime)) return false;
    } else if (!ReadFlag(stream, fadingFlag)) {
        return false;
    }
    if (!ReadFlag(stream, gravityOn) || !ReadFlag(stream, bounce) || !ReadFloat(stream, &angleOffset) ||
        !ReadFlag(stream, rotateWithVelocity) || !ReadFloat(stream, &gravity.x) || !ReadFloat(stream, &gravity.y))
        return false;
    if (SaveVersion > 170 && !ReadFlag(stream, known)) return false;
    int32_t marker = 0;
    // The roster position is kept in carrierIndex; the worker pointer itself is not set here.
    if (stream.IsValid() && (!ReadInt32(stream, &carrierIndex) || !ReadInt32(stream, &marker))) return false;
    if (!LoadEntity(stream)) return false;
    // Checked after LoadEntity because the extent is filled in there. A NaN let through would
    // spread into position and cell with the first step.
    for (float value : {velocity.x, velocity.y, deceleration, removeTimer, fadeTime, angleOffset, gravity.x, gravity.y,
                        extent.x, extent.y})
        if (!std::isfinite(value)) {
            engLog::Instance()->Write(
                engLog::Message(engLog::LEVEL_ERROR, "DynamicEntity::Load() a number of the record is not finite"));
            return false;
        }
    // A hash that matches nothing leaves the index as it was before loading.
    if (SaveVersion >= 56) {
        if (resourceField != 0) {
            const int found = world.FindResourceIndexByHash(resourceField);
            if (found >= 0) resourceIndex = found;
        }
        if (recipeField != 0) {
            const int found = world.FindRecipeIndexByHash(recipeField);
            if (found >= 0) recipeIndex = found;
        }
    } else {
        // Old records hold raw indices; one outside the tables names nothing.
        const int32_t r = static_cast<int32_t>(resourceField);
        const int32_t c = static_cast<int32_t>(recipeField);
        resourceIndex = r >= 0 && static_cast<size_t>(r) < world.resources.size() ? r : -1;
        recipeIndex = c >= 0 && static_cast<size_t>(c) < world.recipes.size() ? c : -1;
    }
    // Only exactly -1 means no removal, so a value such as -5 would otherwise count as expired and
    // hide the object at the first Update.
    if (removeTimer < -1.0f) removeTimer = -1.0f;
    fading = removeTimer != -1.0f;
    if (fadeTime > 0.0f && removeTimer > 0.0f) {
        // The fade resumes where it stood.
        const float delay = std::max(removeTimer - fadeTime, 0.0f);
        AddAnimation(new AniFadeOut(std::min(fadeTime, removeTimer)), delay, false);
    }
    // Has to come after the block above, which would otherwise see the new timers and add a second
    // fade.
    if (fadingFlag) FadeOutAndRemove(1.0f, 1.0f);
    bounds.SetCentreSize(position, extent);
    // Possible only now that resourceIndex has its final value.
    RefreshSpawner();
    return true;
}

// Fills the first 20 bytes, common to the full and the motion record, so both receivers find the
// identifier at byte 0.
void DynamicEntity::PutNetHead(uint8_t* d) const {
    PutNetInt32(d, 0, static_cast<int32_t>(id));
    PutNetFloat(d, 4, position.x);
    PutNetFloat(d, 8, position.y);
    PutNetFloat(d, 12, velocity.x);
    PutNetFloat(d, 16, velocity.y);
}

// The offsets are the format, read back by ApplyNetState and repeated in the checks of
// ReceiveNetState. Four-byte values start at multiples of four, which is why byte 57, after the
// flags, is followed by a field at 60.
std::array<uint8_t, DynamicEntity::NET_STATE_BYTES> DynamicEntity::GetNetState() const {
    // Zeroed whole: the gaps between fields carry nothing to the peer.
    std::array<uint8_t, NET_STATE_BYTES> out{};
    uint8_t* d = out.data();
    PutNetHead(d);
    PutNetFloat(d, 20, extent.x);
    PutNetFloat(d, 24, extent.y);
    PutNetFloat(d, 28, bounds.size.x);
    PutNetFloat(d, 32, bounds.size.y);
    PutNetFloat(d, 36, gravity.x);
    PutNetFloat(d, 40, gravity.y);
    d[44] = fading ? 1 : 0;
    PutNetInt32(d, 48, claimed);
    d[52] = resting ? 1 : 0;
    d[53] = scrollGlow ? 1 : 0;
    d[54] = spawner ? 1 : 0;
    d[55] = hatchable ? 1 : 0;
    d[56] = visible ? 1 : 0;
    PutNetInt32(d, 60, resourceIndex);
    PutNetInt32(d, 64, recipeIndex);
    PutNetFloat(d, 68, removeTimer);
    PutNetFloat(d, 72, fadeTime);
    d[76] = netFlag ? 1 : 0;
    d[77] = bounce ? 1 : 0;
    d[78] = playSounds ? 1 : 0;
    d[79] = rotateWithVelocity ? 1 : 0;
    PutNetFloat(d, 80, angleOffset);
    PutNetInt32(d, 84, imageIndex);
    d[88] = wakeOnBreak ? 1 : 0;
    return out;
}

// Copies the fields without checking them; ReceiveNetState does that first. The position in bytes
// 4 to 11 is not applied here.
void DynamicEntity::ApplyNetState(const uint8_t* d) {
    id = static_cast<uint32_t>(GetNetInt32(d, 0));
    velocity = vec2<float>(GetNetFloat(d, 12), GetNetFloat(d, 16));
    const vec2<float> size(GetNetFloat(d, 28), GetNetFloat(d, 32));
    gravity = vec2<float>(GetNetFloat(d, 36), GetNetFloat(d, 40));
    fading = d[44] != 0;
    claimed = GetNetInt32(d, 48);
    resting = d[52] != 0;
    scrollGlow = d[53] != 0;
    spawner = d[54] != 0;
    hatchable = d[55] != 0;
    visible = d[56] != 0 ? 1 : 0;
    resourceIndex = GetNetInt32(d, 60);
    recipeIndex = GetNetInt32(d, 64);
    removeTimer = GetNetFloat(d, 68);
    fadeTime = GetNetFloat(d, 72);
    netFlag = d[76] != 0;
    bounce = d[77] != 0;
    playSounds = d[78] != 0;
    rotateWithVelocity = d[79] != 0;
    angleOffset = GetNetFloat(d, 80);
    imageIndex = GetNetInt32(d, 84);
    wakeOnBreak = d[88] != 0;
    // Comes after resourceIndex, since SetExtent reads that resource's picture. The sender's box
    // size then replaces the computed one, so both sides collide with the same box.
    SetExtent(GetNetFloat(d, 20), GetNetFloat(d, 24));
    bounds.SetCentreSize(bounds.centre, size);
}

// The short record for frequent corrections: the common head and three flags.
std::array<uint8_t, DynamicEntity::NET_MOTION_BYTES> DynamicEntity::GetNetMotion() const {
    std::array<uint8_t, NET_MOTION_BYTES> out{};
    uint8_t* d = out.data();
    PutNetHead(d);
    d[20] = resting ? 1 : 0;
    d[21] = fading ? 1 : 0;
    d[22] = visible ? 1 : 0;
    return out;
}

void DynamicEntity::ApplyNetPosition(const vec2<float>& p) {
    const float dx = position.x - p.x;
    const float dy = position.y - p.y;
    // 900 is the square of 30 pixels. Smaller differences within the same cell are ignored so that
    // the object does not jitter: an offset of (18, 24) gives exactly 900 and stays, but any
    // change of cell is applied.
    if (dx * dx + dy * dy > 900.0f || CellUnder(p) != cell) SetPosition(p.x, p.y);
}

namespace {

// Returns false so that a caller can log and refuse in one statement.
bool RefuseRecord(const char* what, const std::string& why) {
    engLog::Instance()->Write(
        engLog::Message(engLog::LEVEL_ERROR, std::string("DynamicEntity::") + what + "() record refused: " + why));
    return false;
}

}  // namespace

// Nothing in the object changes until every check has passed. The size comes first because the
// later checks read at fixed offsets.
bool DynamicEntity::ReceiveNetState(int sender, const uint8_t* data, size_t size) {
    if (!data || size != NET_STATE_BYTES) return RefuseRecord("ReceiveNetState", "size " + std::to_string(size));
    if (announcedBy < 0 || announcedBy != sender)
        return RefuseRecord("ReceiveNetState", "object not announced by player " + std::to_string(sender));
    const uint32_t identifier = static_cast<uint32_t>(GetNetInt32(data, 0));
    // The record may give this object a new identifier, but not one that another object already
    // holds, or lookups by identifier would become ambiguous.
    if (identifier != id && CurrentWorld && CurrentWorld->FindDynamicObjectById(identifier).first)
        return RefuseRecord("ReceiveNetState", "identifier " + std::to_string(identifier) + " names another object");
    // The offsets of all floating-point fields; a new one in the record has to be added here.
    for (int offset : {4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 68, 72, 80})
        if (!std::isfinite(GetNetFloat(data, offset)))
            return RefuseRecord("ReceiveNetState", "a number at byte " + std::to_string(offset) + " is not finite");
    // Corrections go into a copy, since the incoming bytes are read-only. An index outside this
    // world's tables becomes -1, meaning none, and the rest of the record is still used.
    std::array<uint8_t, NET_STATE_BYTES> record{};
    std::memcpy(record.data(), data, NET_STATE_BYTES);
    const World* world = CurrentWorld;
    const int32_t resource = GetNetInt32(data, 60);
    const int32_t recipe = GetNetInt32(data, 64);
    if (!world || resource < 0 || static_cast<size_t>(resource) >= world->resources.size())
        PutNetInt32(record.data(), 60, -1);
    if (!world || recipe < 0 || static_cast<size_t>(recipe) >= world->recipes.size())
        PutNetInt32(record.data(), 64, -1);
    // Raised to -1 so that a lower removeTimer reads as no removal planned instead of an expired
    // one.
    for (int offset : {68, 72})
        if (GetNetFloat(data, offset) < -1.0f) PutNetFloat(record.data(), offset, -1.0f);
    ApplyNetState(record.data());
    return true;
}

bool DynamicEntity::ReceiveNetMotion(int sender, const uint8_t* data, size_t size) {
    if (!data || size != NET_MOTION_BYTES) return RefuseRecord("ReceiveNetMotion", "size " + std::to_string(size));
    if (announcedBy < 0 || announcedBy != sender)
        return RefuseRecord("ReceiveNetMotion", "object not announced by player " + std::to_string(sender));
    // Unlike the full record, a motion record cannot change the identifier.
    if (static_cast<uint32_t>(GetNetInt32(data, 0)) != id)
        return RefuseRecord("ReceiveNetMotion", "identifier of another object");
    const vec2<float> p(GetNetFloat(data, 4), GetNetFloat(data, 8));
    const vec2<float> v(GetNetFloat(data, 12), GetNetFloat(data, 16));
    const World* world = CurrentWorld;
    // Without a world both limits are zero, so the range test below refuses every point. With 100
    // columns of 40 pixels, x may run from 0 to just under 4000.
    const float w = world ? static_cast<float>(world->width) * static_cast<float>(CellSize()) : 0.0f;
    const float h = world ? static_cast<float>(world->height) * static_cast<float>(CellSize()) : 0.0f;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(v.x) || !std::isfinite(v.y) || !(p.x >= 0.0f) ||
        !(p.y >= 0.0f) || !(p.x < w) || !(p.y < h))
        return RefuseRecord("ReceiveNetMotion", "a point outside the level or a number that is not finite");
    ApplyNetPosition(p);
    // Velocity and flags are taken even when the position was close enough to be left alone.
    velocity = v;
    resting = data[20] != 0;
    fading = data[21] != 0;
    visible = data[22] != 0 ? 1 : 0;
    PlaceBounds();
    return true;
}
