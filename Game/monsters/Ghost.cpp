/*
 * Flies a ghost to the nearest revealed warehouse, tries to throw one unit of stock out there,
 * carries it on for a random distance and brings it back, and runs the clock that lets new ghosts
 * appear. Update drives a small state machine: ChooseGoal sets goalPoint, APPROACH steers to it,
 * LEAVE coasts onward and TURN swings the velocity round until ChooseGoal is asked again. Totems
 * are looked at after the state step and before the position moves, so they have the last word on
 * the heading. The spawner functions share one static record, of which only the armed flag and the
 * countdown are saved.
 */
#include "monsters/Ghost.h"

#include <cmath>
#include <string>
#include <vector>

#include "Platform.h"
#include "creatures/AIDescription.h"
#include "data/ParamReaders.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "data/ValueRange.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/ValueAnimations.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "framework/media/IAnimation.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "session/Effecter.h"
#include "session/Messager.h"
#include "session/Sounds.h"
#include "world/World.h"

namespace {

const HashStringBase<32> kGhostName("ghost");
// The spawner's record: armed (1), countdown (4).
constexpr int kGhostSpawnerBytes = 5;
constexpr float kPi = 3.14159265358979f;

void LogGhostSpawner(const std::string& text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "Ghost spawner: " + text));
}

IntRange ReadRoundedRange(const engXmlNode& element, const char* path) {
    return RoundRange(ReadParamRange(element, path, FloatRange{}));
}

// Changes the length of the velocity and keeps its heading: (3, 4) at speed 10 becomes (6, 8). A
// zero velocity has no heading and stays zero, which also avoids a division by zero.
void SetSpeed(vec2<float>& velocity, float speed) {
    const float length = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
    if (length > 0.0f) velocity = vec2<float>(velocity.x / length * speed, velocity.y / length * speed);
}

}  // namespace

Ghost::Ghost(const HashStringBase<32>& typeName, const vec2<int>& cell_) : Monster(typeName, cell_, KIND) {
    drawLayer = DRAW_LAYER;
}

void Ghost::LoadParams(engXmlNode& element) {
    Monster::LoadParams(element);
    if (!element.IsValid()) return;
    const std::shared_ptr<const AIDescription> description = DescribeAI(element);
    slowSpeed = ReadParamFloat(description->Param("slow_speed"), "", 0.0f);
    fastSpeed = ReadParamFloat(description->Param("fast_speed"), "", 0.0f);
    // The two ends are not relied on to be in order: Update takes their min and max before it
    // draws a distance.
    const IntRange tour = ReadRoundedRange(description->Param("tour_distance"), "");
    tourMin = tour.low;
    tourMax = tour.high;
    totemFearRadius = ReadChildValueInt(description->Param("totem_fear_radius"), "", 5);
}

void Ghost::Die() {
    // A deathEffect of 0 or more means the effect was spawned already, so a second call to Die
    // does not start another.
    if (state != AIAction::Dead && deathEffect < 0)
        deathEffect =
            Effecter::Instance()->Spawn("monster_death", position, 0, 0, 1.0f, DRAW_LAYER, 0.0f, 0, 0, 0.0f, 0.0f);
    Monster::Die();
    // The owner is cleared before the list lets go of the animations, so one that is still
    // referenced elsewhere no longer points back to this ghost.
    for (Ref<AnimationBase>& animation : animations) animation->owner = nullptr;
    animations.clear();
    idle = false;
    // The fade has to be added after the list was emptied. Update waits for it to end before it
    // sets dead.
    AddAnimation(new AniFadeOut(DEATH_FADE), -1.0f, false);
}

void Ghost::DrawEffects(const vec2<float>& offset) {
    // Inside a blocked cell the ghost is drawn at half alpha. In the open, full alpha is put back
    // only while nothing animates, otherwise it would overwrite a running fade.
    if (world && world->IsBlocked(cell.x, cell.y, false, false, vec2<int>()))
        color.a = 127;
    else if (!IsAnimating())
        color.a = 255;
    Monster::DrawEffects(offset);
}

vec2<int> Ghost::FindGoal() {
    vec2<int> best;
    if (!world) return best;
    // Distances are compared as squares. The first of several equally near warehouses wins,
    // because only a strictly smaller distance replaces it.
    int bestDistance = 99999;
    for (const ItemEntity* store : world->warehouses) {
        if (!store || store->removed) continue;
        const vec2<int> at = store->GetCell();
        if (world->TestCellFlag(at.x, at.y, CELL_UNREVEALED)) continue;
        const int distance = CellDistanceSq(at);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = at;
        }
    }
    return best;
}

bool Ghost::ChooseGoal() {
    const vec2<int> goal = FindGoal();
    // FindGoal hands back its untouched default cell when no warehouse qualifies, and that is read
    // here as having nowhere to go.
    if (goal.IsZero()) {
        Die();
        return false;
    }
    const float b = static_cast<float>(CellSize());
    // The goal is the middle of the cell in world units: with cells of 40, column 3 gives 3 * 40 +
    // 20 = 140.
    goalPoint = vec2<float>(static_cast<float>(goal.x) * b + b / 2.0f, static_cast<float>(goal.y) * b + b / 2.0f);
    flightState = APPROACH;
    return true;
}

void Ghost::PullOutResource() {
    if (!world) return;
    std::vector<int> candidates;
    const int gargoyle = world->FindResourceIndex(HashStringBase<32>("gargoyley_spawner"));
    const ResourceType* special = gargoyle >= 0 ? world->GetResource(gargoyle) : nullptr;
    // While this special resource is in stock it is the sole candidate. The ordinary stock is
    // looked through only when it is absent or used up.
    if (special && special->GetStockCount() > 0) {
        candidates.push_back(gargoyle);
    } else {
        for (const ResourceType& resource : world->resources) {
            if (resource.GetStockCount() <= 0) continue;
            const PropertyBits& bits = resource.properties.bits;
            if (bits.Has(PROPERTY_TOTEM) || bits.Has(PROPERTY_MONEY) || bits.Has(PROPERTY_VIP)) continue;
            candidates.push_back(resource.index);
        }
    }
    if (candidates.empty()) return;
    const int pick = candidates[static_cast<size_t>(Platform::rand_int()) % candidates.size()];
    // Nothing is thrown out of a stock that could not give it.
    if (!world->ChangeResourceAmount(pick, -1, true)) return;
    std::vector<DynamicEntity*> spawned;
    world->SpawnResource(spawned, pick, 1, goalPoint.x, goalPoint.y, 0);
    // One random number serves the whole throw. The sideways speed runs from 200 at u = 0 through
    // 100 at 0.25 towards -200 near 1, while the upward speed is fixed.
    const float u = RandomUnit();
    for (DynamicEntity* item : spawned) {
        item->velocity = vec2<float>(THROW_SPEED * (1.0f - 2.0f * u), -THROW_SPEED);
        if (pick == gargoyle) item->hatchable = true;
    }
}

void Ghost::SteerAwayFromTotems() {
    std::vector<ItemEntity*> totems;
    world->CollectEntitiesWithProperty(totems, PROPERTY_TOTEM);
    // The limit itself is outside the fear zone: with a radius of 5, a totem 3 columns and 4 rows
    // away gives 9 + 16 = 25 and is ignored. The product is taken in 64 bits so that a large
    // radius cannot overflow it.
    const int64_t fear = int64_t{fearRadius} * fearRadius;
    for (const ItemEntity* totem : totems) {
        const vec2<int> at = totem->GetCell();
        const int64_t dx = cell.x - at.x;
        const int64_t dy = cell.y - at.y;
        if (dx * dx + dy * dy >= fear) continue;
        const float length = std::sqrt(static_cast<float>(dx * dx + dy * dy));
        // On the totem's own cell there is no way away from it: the ghost
        // keeps its course.
        if (length > 0.0f)
            velocity =
                vec2<float>(static_cast<float>(dx) / length * slowSpeed, static_cast<float>(dy) / length * slowSpeed);
        else
            SetSpeed(velocity, slowSpeed);
        // While this timer runs, APPROACH leaves the velocity alone; without it the next frame
        // would steer straight back to the goal. The first totem in range decides, even if a later
        // one in the list is nearer.
        fearTimer = FEAR_TIME;
        return;
    }
}

void Ghost::Update(float dt) {
    UpdateAnimations(dt);
    AffecterContainer::Update(dt);
    // Dying takes two stages: the ghost stays in the Dead state while its fade plays, and only
    // when nothing animates any more is dead set and are the sounds released.
    if (state == AIAction::Dead || dead) {
        if (!dead && !IsAnimating()) {
            dead = 1;
            SetState(AIAction::Dead);
            velocity = vec2<float>();
            ReleaseSounds();
        }
        return;
    }
    if (SoundInstance* ambient = sounds[SOUND_AMBIENT].Get()) {
        if (!ambient->IsPlaying()) {
            ambient->position = position;
            ambient->Start(0.0f, false);
        }
    }
    for (Ref<SoundInstance>& sound : sounds)
        if (sound) sound->position = position;
    if (health <= 0.0f) {
        Die();
        return;
    }
    fearTimer -= dt;
    OnProjectileHit();
    // A ghost that has not reached a warehouse yet picks its goal here and starts to fly in the
    // next frame. A loaded one in this state goes on to its present goalPoint instead.
    if (flightState == CHOOSE_GOAL && !loaded) {
        ChooseGoal();
        return;
    }
    switch (flightState) {
        case CHOOSE_GOAL:
        case APPROACH: {
            flightState = APPROACH;
            if (!(fearTimer > 0.0f)) {
                // The first flight is made at fastSpeed. Arrival sets loaded, so the later
                // approaches are made at slowSpeed.
                const float speed = loaded ? slowSpeed : fastSpeed;
                const float dx = goalPoint.x - position.x;
                const float dy = goalPoint.y - position.y;
                const float length = std::sqrt(dx * dx + dy * dy);
                if (length > 0.0f) velocity = vec2<float>(dx / length * speed, dy / length * speed);
            }
            const vec2<int> goalCell = CellOfPoint(goalPoint);
            // Arrival is judged by cell, not by exact point, so a fast ghost need not hit the
            // middle.
            if (CellOfPoint(position) == goalCell) {
                loaded = true;
                PlayAnimation(8, false);
                PullOutResource();
                const int low = std::min(tourMin, tourMax);
                const int high = std::max(tourMin, tourMax);
                const float r = static_cast<float>(RandomRange(low, high));
                const float reach = static_cast<float>(CellSize()) * r;
                // The distance is kept squared so that LEAVE can compare without a root: 5 cells
                // of 40 make a reach of 200, stored as 40000.
                leaveDistance = reach * reach;
                // Only the speed changes here, so the ghost flies on over the warehouse on the
                // line it came in by.
                SetSpeed(velocity, slowSpeed);
                flightState = LEAVE;
            }
            break;
        }
        case LEAVE: {
            const float dx = position.x - goalPoint.x;
            const float dy = position.y - goalPoint.y;
            if (dx * dx + dy * dy > leaveDistance) {
                flightState = TURN;
                turnLeft = kPi;
                // A draw of 0 gives -1 and a draw of 1 gives 1, which picks the side of the turn.
                turnDirection = RandomRange(0, 1) * 2 - 1;
            }
            break;
        }
        case TURN: {
            // Once the half turn is used up a new goal is sought. Without one ChooseGoal has
            // already called Die, so the frame must end here.
            if (turnLeft <= 0.0f && !ChooseGoal()) return;
            // The turning rate in degrees per second is half of slowSpeed: at 60 it is 30, and the
            // half turn takes 6 seconds.
            const float step = dt * (kPi / 180.0f) * slowSpeed * 0.5f;
            turnLeft -= step;
            const float a = static_cast<float>(turnDirection) * step;
            const float c = std::cos(a);
            const float s = std::sin(a);
            // This is a plain rotation, so the speed stays the same throughout the turn.
            velocity = vec2<float>(velocity.x * c - velocity.y * s, velocity.x * s + velocity.y * c);
            break;
        }
        default:
            flightState = CHOOSE_GOAL;
            break;
    }
    if (flightState >= APPROACH && flightState <= TURN) {
        // Animation 24 belongs to the flight before the first arrival. After it, 8 plays through
        // once and 1 takes over when 8 has finished or does not exist.
        if (!loaded) {
            if (animationIndex != 24) PlayAnimation(24, true);
        } else if (animationIndex == 8 ? AnimationFinished(8) || !AnimationAt(8) : animationIndex != 1) {
            PlayAnimation(1, true);
        }
        IAnimation* current = AnimationAt(animationIndex);
        // A stopped animation is started again, except number 8 once it has finished, which must
        // not repeat.
        if (current && current->IsStopped() && !(animationIndex == 8 && current->IsFinished()))
            StartAnimation(animationIndex != 8);
        facing = velocity.x > 0.0f ? 1 : -1;
    }
    SteerAwayFromTotems();
    position.x += velocity.x * dt;
    position.y += velocity.y * dt;
    PlaceBox();
    const int b = CellSize();
    const vec2<int> now(static_cast<int>(position.x) / b, static_cast<int>(position.y) / b);
    if (now != cell) cellChanged = 1;
    rawCell = now;
    cell = now;
    EnergyUI::Update(dt, health);
    // Phases 0 and 5 end the ghost wherever it is. The check comes last, so the frame's move is
    // still made.
    if (state != AIAction::Dead && world && (world->dayPhase == 0 || world->dayPhase == 5)) Die();
}

// --- the spawner ---

void Ghost::LoadSpawnerParams(const engXmlNode& element) {
    if (!element.IsValid()) return;
    const IntRange range = ReadRoundedRange(element, "params/spawn_time");
    spawner.spawnMin = range.low;
    spawner.spawnMax = range.high;
    // Loading the parameters also clears the running clock, so a saved record has to be read after
    // them or it is lost.
    spawner.armed = 0;
    spawner.countdown = 0.0f;
}

void Ghost::UpdateSpawner(float dt) {
    MonstersManager* monsters = MonstersManager::PeekInstance();
    World* world = CurrentWorld;
    if (!monsters || !world) return;
    if (!monsters->IsCreatureEnabled(kGhostName)) return;
    Spawner& s = spawner;
    if (world->dayPhase == 3) {
        // Each tick while phaseTimer is below 1 arms the spawner again and draws a new countdown;
        // the last draw in that second is the one that counts down.
        if (world->phaseTimer < 1.0f) {
            s.armed = 1;
            s.countdown = static_cast<float>(RandomRange(s.spawnMin, s.spawnMax));
        }
        if (s.armed) {
            s.countdown -= dt;
            std::string line = "To spawn ghost remains: %1 sec";
            Messager::Instance()->AddMessage(COUNTDOWN_MESSAGE_ID, FormatArgInt(line, WholeSecondsOf(s.countdown)), 8);
        }
    } else if (world->dayPhase == 5) {
        s.armed = 0;
        return;
    }
    if (!s.armed || s.countdown > 0.0f) return;
    // The clock is set again before the count is checked, so a refused attempt waits a full period
    // too.
    s.countdown = static_cast<float>(RandomRange(s.spawnMin, s.spawnMax));
    int ghosts = 0;
    for (const Ref<Creature>& c : monsters->creatures)
        if (c && !c->dead && !c->removed && c->GetKind() == KIND) ++ghosts;
    std::vector<ItemEntity*> homes;
    world->ObjectsOfItem(homes, HashStringBase<32>("home"));
    // An equal count still passes: with 2 homes a third ghost may come, and 3 ghosts block the
    // next.
    if (ghosts > static_cast<int>(homes.size())) {
        Messager::Instance()->AddMessage(-1, "Maximum count of ghosts.", 8);
        return;
    }
    const vec2<int> top(RandomRange(0, world->width - 1), 0);
    if (monsters->CreateCreature(kGhostName, &top, 1)) Messager::Instance()->AddMessage(-1, "Ghost spawned.", 4);
}

void Ghost::SaveSpawner(engFile& stream) {
    WriteUInt8(stream, spawner.armed);
    WriteFloat(stream, spawner.countdown);
    WriteInt32(stream, CreatureSpawners::MARKER);
}

bool Ghost::LoadSpawner(engFile& stream) {
    if (stream.IsValid() && stream.GetSize() - stream.Tell() < kGhostSpawnerBytes) {
        LogGhostSpawner("short record.");
        return false;
    }
    uint8_t armed = 0;
    float countdown = 0.0f;
    if (!ReadUInt8(stream, &armed) || !ReadFloat(stream, &countdown)) {
        LogGhostSpawner("short record.");
        return false;
    }
    // Infinity is refused as well as NaN; an infinite countdown would never run out.
    if (!std::isfinite(countdown)) {
        LogGhostSpawner("the saved countdown is not a number.");
        return false;
    }
    if (stream.IsValid()) {
        int32_t marker = 0;
        if (!ReadInt32(stream, &marker)) {
            LogGhostSpawner("short record.");
            return false;
        }
    }
    // The values reach the shared record only after each read has succeeded, and any nonzero flag
    // is stored as 1.
    spawner.armed = armed ? 1 : 0;
    spawner.countdown = countdown;
    return true;
}
