// The dwarf's frame: combat, the dead body, timers and effects, the speed
// of its load, the agent's movement, climbing and falling, and at the end
// the handler of its current job. And the start of a job: its first path.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "creatures/Creature.h"
#include "creatures/PathMan.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/CrashVisitHistory.h"
#include "data/Farms.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "framework/core/Random.h"
#include "framework/media/IAnimation.h"
#include "framework/media/SpineAnimationEntity.h"
#include "monsters/MonstersManager.h"
#include "net/OnlineAchievements.h"
#include "objects/CollisionManager.h"
#include "objects/DynamicEntity.h"
#include "objects/ElevatorEntity.h"
#include "objects/FlyAwayer.h"
#include "objects/ItemEntity.h"
#include "objects/MHorn.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "session/Helper.h"
#include "session/Sounds.h"
#include "world/World.h"
#include "world/nature/TornadoEntity.h"
#include "world/water/Water.h"

namespace {

constexpr int ACHIEVEMENT_PEDESTRIAN = 16;
// Cells this near a dwarf count as visited.
constexpr int VISIT_RADIUS = 2;

// A negative slot means no effect is running, so this can be called on every frame. The slot is
// emptied even when there is no Effecter left to tell.
void StopEffect(int32_t& slot) {
    if (slot < 0) return;
    if (Effecter* effects = Effecter::PeekInstance()) effects->Stop(slot, 30, 3);
    slot = -1;
}

// Sea water: the world's own water block, not poured water.
bool IsSeaAt(const World* world, const vec2<int>& cell) {
    const Water* water = Water::PeekInstance();
    const WorldCell* c = world ? world->CellAt(cell.x, cell.y) : nullptr;
    // A negative waterBlock means there is no such block, and then no cell counts as sea.
    return water && c && water->waterBlock >= 0 && c->fg == water->waterBlock;
}

// Looks through all objects of the world on each call, so the caller asks only for a dwarf that
// has stood idle for a while.
bool PortalAt(const World& world, const vec2<int>& cell) {
    for (const Ref<ItemEntity>& object : world.objects)
        if (object && object->item && object->item->bits.Has(PROPERTY_MAGIC_PORTAL) && object->GetCell() == cell)
            return true;
    return false;
}

// Skill bonus b of a skill: its factor times the dwarf's level, in percent.
float SkillBonus(Worker& w, int property) {
    // A factor of 10 at level 2 gives 0.2, which callers apply as 1 + b, here 1.2. At 0 they use
    // the plain value.
    return w.skills.GetPropertyValue(property) * w.GetEffectiveSkill(property) * 0.01f;
}

}  // namespace

// The numbered steps depend on their order. A dead or inactive dwarf leaves early, speed and
// steering are settled before Battle::Update, and the task search runs before the job handlers,
// which therefore work with the cell, state and job this frame has arrived at.
void Worker::Update(float dt) {
    // 1-2. Combat and the peer's copy of the load.
    CombatTick(dt);
    // Sent only when the number of items differs from the last one sent, and never by a remote
    // copy, which would otherwise echo the state back.
    if (!remote && Game::InNetworkGame() && static_cast<int>(carried.size()) != syncedItemCount) {
        syncedItemCount = static_cast<int>(carried.size());
        BroadcastState(0, 0);
    }
    const int size = world ? world->blockSize : CellSize();
    // 3. The walking record.
    if (state == AIAction::Walk && velocity.x != 0.0f) {
        // The unlock fires only on the frame that crosses the mark. With cells of 32 the mark is
        // 32000: going from 31990 to 32010 unlocks, while later frames start above it.
        const bool below = distanceWalked < 1000.0f * static_cast<float>(size);
        distanceWalked += std::fabs(velocity.x) * dt;
        if (below && distanceWalked >= 1000.0f * static_cast<float>(size))
            OnlineAchievements::Unlock(ACHIEVEMENT_PEDESTRIAN, "ACH_PEDESTRIAN", false);
    }
    // 4. The floating skill text rides with the dwarf.
    if (floatingText) {
        floatingText->Entity::position = position;
        if (!floatingText->Update(dt)) floatingText.Reset();
    }
    // 5. The light takes the world's colour, a little brighter.
    if (world) {
        const TBaseColor3<int> lit = world->LightColorAtCell(cell);
        // Clamped after the addition: a channel at 230 becomes 255, not 280.
        DLight::color = TBaseColor3<int>(std::clamp(lit.r + 50, 0, 255), std::clamp(lit.g + 50, 0, 255),
                                         std::clamp(lit.b + 50, 0, 255));
    }
    // 6. The dead body.
    if (state == AIAction::Dead || dead) {
        // A dwarf in the Dead state keeps no memory or threats. The emptied memory is also one of
        // the conditions for Die further down.
        memory.clear();
        threats.clear();
        drawLayer = 16;
        // A resting body over an open cell may still be held up by a neighbouring one. It is moved
        // wholly into its own column so that it can drop.
        if (world && velocity.x == 0.0f && velocity.y == 0.0f && landed) {
            const int cx = static_cast<int>(position.x) / size;
            const int cy = static_cast<int>(position.y) / size;
            const BlockType* under = world->IsInGrid(cx, cy + 1) ? world->GetBlockTypeAt(cx, cy + 1) : nullptr;
            if (world->IsInGrid(cx, cy + 1) && !world->IsBlocked(cx, cy + 1, false, false, cell) &&
                !(under && under->properties.bits.Has(PROPERTY_DIAGONAL)) &&
                CollisionKindAt(vec2<int>(cx, cy + 1)) == 0) {
                const float centre = static_cast<float>(cx * size) + static_cast<float>(size) / 2.0f;
                // The nearer side decides. With cells of 32, a width of 20 and column 3, the
                // centre is at 112; a body left of it goes to 96 + 10 + 1 = 107, one right of it
                // to 128 - 10 - 1 = 117, so a gap of one remains at the wall.
                if (position.x <= centre)
                    position.x = static_cast<float>(cx * size + width / 2 + 1);
                else
                    position.x = static_cast<float>(cx * size + size - width / 2 - 1);
            }
        }
        if (IAnimation* death = AnimationAt(14)) {
            // The lying body is as wide as its pose, within its cell.
            if (animationIndex == 14) {
                vec2<float> brows;
                GetAnimationPoint(brows, "brows", 14);
                // The distance from the origin to the brows is taken as half the body's length.
                // With cells of 32, a brow at 13 gives a width of 26, while one at 18 would give
                // 36 and is cut to 30. A pose shorter than the present box leaves the width alone.
                const float d = std::fabs(brows.x);
                if (d > box.size.x / 2.0f) width = static_cast<int>(std::min(2.0f * d, static_cast<float>(size - 2)));
                box.SetSize(static_cast<float>(width), 0.65f * static_cast<float>(height));
            }
            if (death->GetEvent() == "soul")
                if (Sounds* sounds = Sounds::PeekInstance()) sounds->PlayByName("gnome_soul", position);
        }
        // The phase runs from 1 to 2 when the timer is used up, and goes back to 0 as soon as the
        // dwarf is neither in the Dead state nor flagged dead.
        if (soulPhase == 1) {
            soulTimer -= dt;
            if (soulTimer <= 0.0f) soulPhase = 2;
        }
    } else {
        soulPhase = 0;
    }
    // 7.
    if (dead) return;
    // 8. Without air the dwarf floats up; with a diving helm it walks the bottom.
    swimCapable = canBreathe ? 0 : 1;
    // The countdowns are not stopped at zero; a value of zero or less means the wait is over.
    cooldown -= dt;
    loadSearchCooldown -= dt;
    alarmCooldown -= dt;
    restTimer -= dt;
    if (state == AIAction::WaveAlert && idleTime > 6.0f) SetState(AIAction::None);
    AffecterContainer::Update(dt);
    UpdateTimers(dt);
    // 9. A steered dwarf is awake and free.
    if (directControl) {
        if (state == AIAction::Sleep) StopSleeping(true);
        // Only the plain timed action of kind 0 is broken off. Others, such as a lift ride, go on
        // under steering.
        if (state == AIAction::TimedAction && timedActionKind == 0) {
            SetJob(AIAction::None);
            SetState(AIAction::None);
        }
    }
    // 10. A sleep asked for during a timed action.
    if (sleepRequested && state != AIAction::TimedAction && !directControl &&
        IsWalkableCell(cell.x, cell.y, true, true)) {
        // The request is cleared first so that it is served once. The old task has to be cancelled
        // before GoSleep is set, and StartJob comes last because it acts on the job it finds.
        sleepRequested = 0;
        CancelCurrentTask();
        SetJob(AIAction::GoSleep);
        SetState(AIAction::None);
        StartJob();
    }
    // 11.
    if (rememberedAttacker && !rememberedAttacker->IsAlive()) ForgetAttacker();
    // 12. Steered or carried, the dwarf only drops its rally and its run
    // to shelter.
    UpdateSiege(dt);
    // 13. A staff in hand heals the wounded nearby.
    if (job == AIAction::Attack || (job == AIAction::None && state == AIAction::None && idleTime > 1.0f)) {
        // The slot holds an index into the world's resources, negative when empty, so it is
        // checked against both ends before use. The search for a wounded dwarf comes last in the
        // condition and runs only with a staff in hand.
        const int staff = equipment[5];
        if (world && staff >= 0 && staff < static_cast<int>(world->resources.size()) &&
            world->resources[static_cast<size_t>(staff)].properties.bits.Has(PROPERTY_MAGIC_STAFF) &&
            FindHealTarget()) {
            staffFlag = true;
            ranged = 1;
            weaponIndex = staff;
            if (!remote) SendWeapon();
            SetJob(AIAction::Attack);
            SetState(AIAction::Attack);
        }
    }
    // 14. Effects that follow the dwarf.
    for (size_t i = 0; i < attachedEffects.size();) {
        AttachedEffect& effect = attachedEffects[i];
        effect.remaining -= dt;
        Effecter* effects = Effecter::PeekInstance();
        // A timed effect ends by its own clock. An untimed one ends when the Effecter reports it
        // finished, or at once if there is no Effecter.
        const bool over = effect.timed ? effect.remaining <= 0.0f : (!effects || effects->IsFinished(effect.slot));
        if (over) {
            if (effects) effects->Stop(effect.slot, 30, 3);
            attachedEffects.erase(attachedEffects.begin() + static_cast<std::ptrdiff_t>(i));
            // After an erase the next effect sits at the same index, so the loop goes on without
            // counting up.
            continue;
        }
        if (effects) effects->SetPosition(effect.slot, position + vec2<float>(effect.offsetX, effect.offsetY));
        ++i;
    }
    // 15. Dust of a climb out of deep water.
    if (state == AIAction::Climb && timedActionKind != TimedActionKind::kClimbWall &&
        timedActionKind != TimedActionKind::kClimbEdge && std::min(WaterStateAt(cell), 3) <= 2) {
        Effecter* effects = Effecter::PeekInstance();
        // Spawned only while no slot is held. The slot is tested again afterwards because a spawn
        // may give none; the next frame then tries again.
        if (effects && groundEffect < 0)
            groundEffect = effects->Spawn("ground", position, 1, 0, 0.0f, 0, 0.0f, 1, 0, 0.0f, 0.0f);
        if (effects && groundEffect >= 0) effects->SetPosition(groundEffect, position);
    } else {
        StopEffect(groundEffect);
    }
    // 16. The speech hint rides over the dwarf while it is in view.
    if (speechHint >= 0) {
        if (Helper* helper = Helper::PeekInstance()) {
            const vec2<float> centre = CellCentre(cell);
            const float point[2] = {centre.x, centre.y};
            if (Frustum::Instance()->IsPointVisible(point)) {
                helper->SetHintPosition(speechHint, position);
            } else {
                helper->HideHint(speechHint);
                // Out of view the hint is hidden and its handle forgotten, so it does not come
                // back by itself when the dwarf is seen again.
                speechHint = -1;
            }
        }
    }
    // 17.
    if (lift && timedActionKind == TimedActionKind::kLiftRide && state != AIAction::TimedAction)
        SetState(AIAction::TimedAction);
    // 18. Without air, lying and eating stop.
    if (inWater && !canBreathe &&
        (state == AIAction::Eating || state == AIAction::Dig || state == AIAction::Build || state == AIAction::Sleep)) {
        CancelCurrentTask();
        SetState(AIAction::None);
    }
    // 19.
    if (cellChanged) obstacleCell = vec2<int>(-1, -1);
    // 20. Off screen the extra skeleton keeps its time but is not posed.
    if (skeleton) {
        skeleton->frozen = !IsOnScreen();
        skeleton->Update(true, dt);
    }
    // 21.
    UnloadAtWarehouse();
    HandlePathObstacles();
    UpdateRide(dt);
    movedFlag = 0;
    // 22.
    if (cellClearing && world && world->IsInGrid(rawCell.x, rawCell.y) &&
        world->IsBlocked(rawCell.x, rawCell.y, false, false, cell))
        world->DestroyBlock(rawCell.x, rawCell.y, -1, static_cast<int>(id), 0, false, true);
    // 23. The speed of the load, the errand and the affects.
    float factor = 1.0f;
    // The first case that fits decides, so the load slows only a dwarf that is not fleeing,
    // marching in a siege or attacking: three items give 0.7. The waiting flag read here was set
    // near the end of the previous frame, because this frame clears it only later.
    if (job == AIAction::Escape)
        factor = 1.5f;
    else if (siegeFlags[0])
        factor = waitingForOthers[0] ? 0.5f : 1.5f;
    else if (job == AIAction::Attack)
        factor = 1.3f;
    else
        factor = 1.0f - 0.1f * static_cast<float>(carried.size());
    // Affects multiply whatever the errand gave, so they also change the pace of a flight or an
    // attack.
    factor *= AffecterContainer::GetSpeedFactor();
    // 24-25. Swimming and climbing skills.
    if (inWater) {
        const float b = SkillBonus(*this, PROPERTY_SWIMMER);
        // Worked out from the base period each time, so the bonus does not pile up over the
        // frames. A shorter period is the faster one: with b at 0.25, a base of 1.0 becomes 0.8.
        swimPeriod = b == 0.0f ? baseSwimPeriod : baseSwimPeriod / (1.0f + b);
    }
    if (state == AIAction::Climb) {
        const float b = SkillBonus(*this, PROPERTY_CLIMBER);
        // Applied on top of the load: 0.7 with a bonus of 0.2 gives 0.84.
        if (b != 0.0f) factor *= 1.0f + b;
    }
    // Has to be stored before Battle::Update below, or that update would still run with the speed
    // of the frame before.
    AI::speedFactor = factor;
    // 26. A steered dwarf sent to a clicked cell walks its way like any
    // other until it gets there or a key steers it again.
    if (directControl && job == AIAction::Roam &&
        (state == AIAction::Stopped || wantedDirection.x != 0 || wantedDirection.y != 0)) {
        SetJob(AIAction::None);
        if (state == AIAction::Stopped) SetState(AIAction::None);
    }
    const bool clickWalk = directControl && job == AIAction::Roam;
    // The flag is lifted only for the two updates that follow, so that they treat the dwarf as
    // walking on its own. It has to be put back afterwards, or the player would lose hold of the
    // dwarf.
    if (clickWalk) directControl = 0;
    UpdateDirectControl(dt);
    // Kept because Battle::Update may write the flag anew. Joined with the later value, a change
    // of cell seen on either side of the call counts.
    const bool changedBefore = cellChanged != 0;
    Battle::Update(dt);
    // Carried off, the dwarf stays nobody's to steer.
    if (clickWalk && !carriedOff) directControl = 1;
    const bool cellChange = changedBefore || cellChanged != 0;
    // 27. Panting after a long climb.
    if (state == AIAction::Climb) {
        // Counts one for each new cell entered while moving up or down, with ladder cells apart.
        // Panting starts at the fifth cell of a plain climb or the tenth of a ladder, and the
        // counts start over once the dwarf is no longer climbing.
        if (cellChange && velocity.y != 0.0f) {
            if (IsLadderAt(cell.x, cell.y))
                ++climbCounters[1];
            else
                ++climbCounters[0];
        }
        if ((climbCounters[0] > 4 || climbCounters[1] > 9) && !breathSound)
            if (Sounds* sounds = Sounds::PeekInstance()) breathSound = sounds->PlayByName("gnome_breath", position);
    } else {
        climbCounters[0] = climbCounters[1] = 0;
        if (breathSound) {
            breathSound->Stop(0.0f);
            breathSound.Reset();
        }
    }
    // 28. Stuck walkers start again.
    if (!directControl && ((walkStuck > 7 && state == AIAction::Walk) || (climbStuck > 7 && state == AIAction::Climb)))
        Reset();
    // 29.
    if (state == AIAction::Dead && markedForDeath && soulPhase == 0 && memory.empty()) Die();
    // 30.
    if (IsInactive()) return;
    // 31. Sleep.
    if (state == AIAction::Sleep) {
        if (WaterStateAt(cell) >= 2) StopSleeping(true);
        if (!sleepSound)
            if (Sounds* sounds = Sounds::PeekInstance()) sleepSound = sounds->PlayByName("gnome_sleep", position);
        // A held slot keeps this from running again, so the tool is put away when the effect is
        // started and not on each sleeping frame.
        if (sleepEffect < 0) {
            if (Effecter* effects = Effecter::PeekInstance()) {
                const vec2<float> at(position.x + static_cast<float>(width) / 2.0f,
                                     position.y - static_cast<float>(height) / 2.0f);
                sleepEffect = effects->Spawn("sleep", at, 1, 0, 0.0f, 0, 0.0f, 1, 0, 0.0f, 0.0f);
            }
            PutToolAway();
        }
        drawLayer = 79;
    } else {
        // Reached on any frame without sleep, so sound and effect end whichever way the dwarf was
        // woken.
        if (sleepSound) {
            sleepSound->Stop(0.0f);
            sleepSound.Reset();
        }
        StopEffect(sleepEffect);
    }
    if (state == AIAction::TimedAction && timedActionKind == TimedActionKind::kTrolleyRide) drawLayer = 73;
    // 32. A new cell.
    if (cellChange) {
        // A forced attack lasts past a change of cell only while the job is still Attack.
        if (job != AIAction::Attack) forcedAttack = false;
        // Once on the ground, a dwarf whose cell is not on its path has been pushed or has fallen
        // off it, so it starts afresh instead of following points that lead from elsewhere.
        if (!directControl && landed && path && !path->points.empty() && !path->FindPointFrom(rawCell, 0)) Reset();
        // The dug-out cells around the dwarf count as visited.
        CrashVisitHistory* visits = CrashVisitHistory::PeekInstance();
        for (int dy = -VISIT_RADIUS; visits && world && dy <= VISIT_RADIUS; ++dy)
            for (int dx = -VISIT_RADIUS; dx <= VISIT_RADIUS; ++dx)
                if (dx * dx + dy * dy <= VISIT_RADIUS * VISIT_RADIUS && world->IsInGrid(cell.x + dx, cell.y + dy))
                    visits->Touch(vec2<int>(cell.x + dx, cell.y + dy));
        // Danger ahead: a "beware" object over or under the next cell.
        if (mayIdle && job != AIAction::Escape && world && !AIManager::InSiege() && MHorn::live.empty()) {
            // A steered dwarf follows no waypoints, so the cell it aims at stands in for the next
            // one.
            const vec2<int> aim = directControl ? aimCell : nextWaypoint;
            for (const Ref<ItemEntity>& object : world->objects) {
                if (!object || !object->item || !object->item->bits.Has(PROPERTY_BEWARE)) continue;
                const vec2<int> at = object->GetCell();
                if (at.x != aim.x) continue;
                const int reach = static_cast<int>(object->item->GetFloat(PROPERTY_BEWARE, 1.0f, 3.0f));
                // A record on the stack, built just to put the question to IsInBewareReach;
                // nothing is remembered by this step itself.
                BewareRecord record;
                record.x = at.x;
                record.y = at.y;
                record.reach = reach;
                if (!IsInBewareReach(record, aim, reach)) continue;
                // The task goes before the new path is sought, so the dwarf is not sent back to
                // the same danger by its old errand. One warning is enough, hence the break.
                CancelCurrentTask();
                ReplanPath(nullptr);
                break;
            }
        }
    }
    // 33. Countdowns.
    timeSinceAction += dt;
    for (float& t : timers) t -= dt;
    countdowns[0] -= dt;
    countdowns[1] -= dt;
    toolCountdown -= dt;
    timeSinceBreak += dt;
    wakeWindow -= dt;
    // 34. Bubbles of a dwarf under deep water.
    if (waterDepthSensor >= 10 && !swimming) {
        // The bubbles rise on the side the dwarf faces, half a width out from its position and a
        // quarter of its height up.
        const vec2<float> at(position.x + static_cast<float>(facing) * static_cast<float>(width) * 0.5f,
                             position.y - static_cast<float>(height) * 0.25f);
        Effecter* effects = Effecter::PeekInstance();
        if (effects && bubblesEffect < 0)
            bubblesEffect = effects->Spawn("bubbles", at, 1, 0, 0.0f, 0, 0.0f, 1, 0, 0.0f, 0.0f);
        if (effects && bubblesEffect >= 0) effects->SetPosition(bubblesEffect, at);
    } else {
        StopEffect(bubblesEffect);
    }
    // 35.
    OnProjectileHit();
    // Under steering the player decides, so the dwarf picks no targets, chats or work by itself.
    // Vitals and needs below still run.
    if (!directControl) {
        ChooseTarget(dt);
        // The fight is over once no target is left: the next hit is news.
        if (!target) battleReported = 0;
        UpdateIdleChat(dt);
        UpdateTaskSearch();
    }
    // 36.
    UpdateVitals(dt);
    CheckNeeds(dt);
    // 37. Cues of the attack animation; a dig's "attack" is the dig
    // handler's own.
    UpdateStrikes(dt);
    if (state == AIAction::Dig || state == AIAction::Build) {
        if (IAnimation* animation = AnimationAt(animationIndex))
            if (animation->GetEvent() == "eff") animation->ClearEvent();
    }
    // 38.
    if (job == AIAction::None || state == AIAction::None) avoidBeware = true;
    // 39. Two bodies leaping into each other stop.
    if (state == AIAction::JumpAcross)
        if (const MonstersManager* monsters = MonstersManager::PeekInstance())
            for (const Ref<Creature>& creature : monsters->creatures)
                if (creature && creature->state == AIAction::JumpAcross && creature->IsAlive() &&
                    box.Overlaps(creature->box)) {
                    // Both bodies are halted, not just this one, or the other would carry on
                    // through the dwarf. One such meeting ends the loop.
                    creature->velocity = vec2<float>();
                    velocity = vec2<float>();
                    break;
                }
    // 40. Re-plans: an idle dwarf standing on another steps aside, one in
    // water or waiting for a path in deep water looks for a way out.
    const bool sea = IsSeaAt(world, cell);
    if (state == AIAction::None && idleTime > 0.5f) {
        // In water the dwarf wants out in any case. On dry ground this is narrowed to a cell
        // shared with another dwarf, and not on an errand to eat or sleep.
        bool replan = true;
        if (WaterStateAt(cell) < 2 && !sea) {
            AIManager* board = AIManager::PeekInstance();
            replan = job != AIAction::Eat && job != AIAction::GoSleep && board && board->FindWorkerAt(cell, this, true);
        }
        // A dwarf that has found a way out stops following, since the two aims would pull it in
        // different directions.
        if (replan && ReplanPath(nullptr) && job == AIAction::FollowOther) SetJob(AIAction::None);
    } else if (state == AIAction::WaitForPath && idleTime > 0.5f && (WaterStateAt(cell) >= 5 || sea)) {
        ReplanPath(nullptr);
    } else if (state == AIAction::Stopped && idleTime > 1.0f && (inWater || swimming || sea)) {
        // A stopped dwarf needs its state set to Walk by hand, and only if a plan was found;
        // otherwise it stays stopped and is tried again on the next frame.
        if (ReplanPath(nullptr)) {
            SetState(AIAction::Walk);
            if (job == AIAction::FollowOther) SetJob(AIAction::None);
        }
    }
    // (e) Standing in a lift's cabin or on a portal, the dwarf steps off.
    if (state == AIAction::None && idleTime > 0.5f && world) {
        // This local name hides the member used for the lift ride above. A shaft alone is not
        // enough: the cabin itself has to be at the dwarf's row.
        const ElevatorEntity* lift = ElevatorEntity::FindAt(cell);
        if ((lift && lift->GetCell().x == cell.x && lift->CurrentRow() == cell.y) || PortalAt(*world, cell))
            ReplanPath(nullptr);
    }
    // (f) Hanging, the dwarf looks for a way out of its cell.
    if (state == AIAction::Hang) AI::ReplanPath(nullptr);
    // 41. A tornado coming along the dwarf's row drives it off, unless the
    // dwarf stands under cover.
    if (job != AIAction::Escape) {
        // During a siege none is looked for, so the null pointer skips the whole step. Otherwise
        // the tornado needs some strength left, a row no higher than the dwarf's and a distance of
        // at most five base radii: 200 for a radius of 40.
        TornadoEntity* tornado = AIManager::InSiege() ? nullptr : TornadoEntity::FindNearest(cell);
        if (tornado && tornado->strength > 0.0f && tornado->GetCell().y >= cell.y &&
            std::fabs(tornado->position.x - position.x) <= 5.0f * tornado->baseRadius &&
            !TornadoEntity::IsSheltered(cell))
            FleeTornado();
    }
    // 42.
    waitingForOthers[0] = false;
    if (state == AIAction::None && idleTime > 0.5f) jobHistory.clear();
    // 43.
    if (job == AIAction::None && (state == AIAction::TimedAction || state == AIAction::WaitForPath))
        SetState(AIAction::None);
    if ((job == AIAction::None || job == AIAction::TimedAction) && state == AIAction::Hang) SetState(AIAction::None);
    // 44. Someone in the way.
    if (!directControl && job != AIAction::None && job != AIAction::Escape && job != AIAction::TimedAction && path &&
        !path->points.empty() && !inWater) {
        AIManager* board = AIManager::PeekInstance();
        // In a siege the march only slows, through the flag that the speed step reads on the next
        // frame. Otherwise the dwarf pauses for one second and hands over its job and state, so
        // that it can take them up again.
        if (board && board->IsBlockedByWorkerAhead(this)) {
            if (siegeFlags[0])
                waitingForOthers[0] = true;
            else
                StartTimedAction(1.0f, job, state, false);
        }
    }
    // 45. Reveal and the fall-break rule.
    if (cellChange) {
        // With revealKind 1 only the flag of the dwarf's own cell is cleared; otherwise the
        // surroundings are revealed with a radius of 7.
        if (world) {
            if (revealKind == 1)
                world->ClearCellFlags(cell.x, cell.y, 0x2);
            else
                world->RevealAround(cell, 7);
        }
        // Asked only on a change of cell, so the chance is rolled once for each cell and does not
        // depend on the frame rate.
        CheckFallBreak();
    }
    // 46. Holding on at an edge.
    if (edgeFlags[0] || edgeFlags[1] || edgeFlags[2]) {
        // The second and third flags end as soon as the dwarf climbs on, has footing, jumps or
        // falls. The first, which CheckFallBreak sets, ends only in the None state. The velocity
        // is zeroed on the frame of release as well, so movement resumes on the next one.
        if (state == AIAction::Climb && velocity.y != 0.0f && !directControl)
            edgeFlags[1] = edgeFlags[2] = false;
        else if (IsWalkableCell(cell.x, cell.y, true, true) || state == AIAction::Jump ||
                 state == AIAction::JumpAcross || state == AIAction::JumpUpAcross)
            edgeFlags[1] = edgeFlags[2] = false;
        velocity = vec2<float>();
        if (state == AIAction::None && edgeFlags[0]) edgeFlags[0] = false;
        if (state == AIAction::Fall) edgeFlags[1] = edgeFlags[2] = false;
    }
    // 47.
    UpdateIdleNeeds(dt);
    // 48. A walk that found no way: the dwarf says why and gives the order up.
    if (state == AIAction::Stopped && path && !path->found) {
        ClearWishes(true);
        if (AIManager* board = AIManager::PeekInstance()) {
            // A health limit for diving that the dwarf falls short of gives the more exact reason;
            // a limit of 0 means there is none.
            const bool tooWeak = diveHealth > 0.0f && health < diveHealth;
            if (Wish* wish = board->FindWishByName(tooWeak ? "cant_dive" : "noway")) AddWish(wish, false, -1);
        }
        currentOrder.Reset();
        // In water the dwarf stays Stopped, which is the state the re-plan step above looks for,
        // so it keeps seeking a way out.
        if (!inWater) {
            SetJob(AIAction::None);
            SetState(AIAction::CantDo);
            idleTime = 5.0f;
        }
    }
    // 49.
    if (job == AIAction::None && idleTime > 0.7f) SetState(AIAction::None);
    // 50. A build whose order went.
    if (!directControl && job == AIAction::Build && !pendingOrder && currentOrder) {
        AIManager* board = AIManager::PeekInstance();
        // The kinds are bit values, so one call asks for a build or a replacement at the cell. If
        // the board has neither, the dwarf leaves the work through Arrive with no job.
        if (board && !board->FindTaskAt(currentOrder->cell, CharTaskKind::Build | CharTaskKind::Replace)) {
            SwitchState(AIAction::Arrive);
            SetJob(AIAction::None);
        }
    }
    // 51. The job's handler.
    // Arrived: the path has ended (its arrival handled) and the dwarf stands, not merely
    // beside the goal on its way.
    const bool arrived = path && path->found && path->IsAtGoal(cell) && !IsMoving() && state != AIAction::Arrive;
    // At most one handler runs in a frame, and the first match wins. Dig and Rodad also go on by
    // state alone once the work has begun. The carrying, sleeping and eating jobs do not wait for
    // arrival, because StartJob leaves them waiting for a path that their handlers have to take
    // up.
    if (job == AIAction::Haircut && arrived) {
        DoHaircutTask(dt);
    } else if (job == AIAction::Catch && arrived) {
        DoCarryAnimalTask(dt);
    } else if (job == AIAction::ReleaseCaptive && arrived) {
        DoReleaseTask(dt);
    } else if ((job == AIAction::Dig && arrived) || state == AIAction::Dig) {
        DoDigTask(dt);
    } else if ((job == AIAction::Rodad && arrived) || state == AIAction::Rodad) {
        DoRodadWork(dt);
    } else if (job == AIAction::Fishing && arrived) {
        DoFishingTask(dt);
    } else if (job == AIAction::LightLamp && arrived) {
        // The order's cell is compared with the goal so that a path left from another errand
        // cannot switch a light. The light has no handler of its own: it is switched, the order
        // removed and the dwarf freed right here.
        if (state == AIAction::Stopped && currentOrder && path && currentOrder->cell == path->goal) {
            if (AIManager* board = AIManager::PeekInstance()) {
                // The goal is read and the light switched before the order is removed.
                board->SwitchLight(path->goal.x, path->goal.y, true);
                board->RemoveTask(currentOrder.Get());
            }
            SetJob(AIAction::None);
            SetState(AIAction::None);
        }
    } else if (job == AIAction::Steal && arrived) {
        DoCollectTask(dt);
    } else if (job == AIAction::GoHome || job == AIAction::ReturnHome || job == AIAction::GoToResource) {
        DoCarryTask(dt);
    } else if (job == AIAction::Build && arrived) {
        DoBuildTask(dt);
    } else if (job == AIAction::GoSleep) {
        DoSleepWalkTask(dt);
    } else if (job == AIAction::Eat || job == AIAction::UseTrolley) {
        DoEatTask(dt);
    } else if (job == AIAction::Attack && state == AIAction::WaitForPath) {
        DoAttackPathStep(dt);
    }
    // 52. In range of its target the archer stops to shoot.
    if (job == AIAction::Attack && approachFlag && ranged && path && !path->points.empty() &&
        (state == AIAction::Walk || state == AIAction::Climb || state == AIAction::Fall ||
         state == AIAction::AlignToCell || state == AIAction::StepLeft || state == AIAction::StepRight) &&
        world && weaponIndex >= 0 && weaponIndex < static_cast<int>(world->resources.size()) && target) {
        const int d = static_cast<int>(
            world->resources[static_cast<size_t>(weaponIndex)].properties.GetFloat(PROPERTY_DISTANCE, 1.0f, 0.0f));
        // Both the steps left and the straight distance must be within range. With d at 5, a
        // target 4 across and 2 up (20) can be shot at, while one 4 across and 3 up (25) is still
        // too far. With d at 0 the comparison never holds, so the dwarf walks on.
        if (d >= RemainingPathSteps() && CellDistanceSq(target->GetCell()) < d * d) {
            if (pathMan) {
                std::vector<PathStruct*>& requests = pathMan->requests;
                for (size_t i = 0; i < requests.size();) {
                    // The list holds plain pointers, so a finished request is deleted before its
                    // entry is erased. Unfinished ones are left in place.
                    if (requests[i]->finished) {
                        delete requests[i];
                        requests.erase(requests.begin() + static_cast<std::ptrdiff_t>(i));
                    } else {
                        ++i;
                    }
                }
            }
            StartFiringPosition(d);
            // Cleared so that the stop happens once for each approach.
            approachFlag = false;
        }
    }
    // 53. The animal in the bag moves with the dwarf's pose: the second bag
    // for the poses that hold it up.
    if (carriedAnimal != 0) {
        static const int kRaisedPoses[] = {4, 5, 6, 7, 31, 32, 33, 57, 58};
        const bool raised =
            std::find(std::begin(kRaisedPoses), std::end(kRaisedPoses), animationIndex) != std::end(kRaisedPoses);
        // Only the bag chosen for the pose gets the frame's time; the other stands still until its
        // poses come up.
        if (SpineAnimationEntity* bag = animalBags[raised ? 1 : 0].Get()) bag->Update(true, dt);
    }
}

// Two cases can make the dwarf lose its hold: climbing anywhere but on a ladder, edge or hole, and
// standing over a block with the fall property. The tests go from the kind of cell to depth,
// chance, pause and roll, and nothing is changed until all of them have passed.
void Worker::CheckFallBreak() {
    if (directControl || inWater || !world) return;
    const vec2<int> below(rawCell.x, rawCell.y + 1);
    const BlockType* type = world->IsInGrid(below.x, below.y) ? world->GetBlockTypeAt(below.x, below.y) : nullptr;
    const bool climbing = state == AIAction::Climb && !IsLadderAt(cell.x, cell.y) &&
                          timedActionKind != TimedActionKind::kClimbEdge &&
                          timedActionKind != TimedActionKind::kClimbHole;
    const bool fallBlock = type && type->properties.bits.Has(PROPERTY_FALL);
    if (!climbing && !fallBlock) return;
    const Config& config = *Config::Instance();
    const int n = FreeCellsBelow(rawCell, config.nofallheight);
    // No hold is broken where the drop is as deep as the configured limit or deeper, so chance
    // alone does not start such a fall.
    if (n >= config.nofallheight) return;
    // Without climbing, the block below has the fall property or the method would have returned
    // already, so type is not null here.
    const float base =
        climbing ? static_cast<float>(config.chanceofbreak) : type->properties.GetFloat(PROPERTY_FALL, 100.0f, 0.0f);
    const float b = SkillBonus(*this, PROPERTY_BREAK);
    // A base of 20 with b at 0.5 gives 30; a negative b lowers the chance. The fraction is cut
    // off.
    const int chance = static_cast<int>(b == 0.0f ? base : base * (1.0f + b));
    // A pause has to pass after each break, so that one climb does not bring a series of them.
    if (timeSinceBreak <= config.breakagaintime) return;
    if (!(RandomRange(0, 99) + 1 < chance)) return;
    const BlockType* here =
        world->IsInGrid(rawCell.x, rawCell.y) ? world->GetBlockTypeAt(rawCell.x, rawCell.y) : nullptr;
    // Rails in the dwarf's own cell hold it, even after the roll has gone against it.
    if (here && here->properties.bits.Has(PROPERTY_RAIL)) return;
    GainSkill(PROPERTY_CLIMBER, 1.0f);
    if (climbing) {
        // The state to go on with after the fall is stored first, since the fall itself takes over
        // the state.
        pendingState = AIAction::Walk;
        SetState(AIAction::Fall);
    }
    // Update reads this flag right after the call and zeroes the velocity, so the dwarf starts its
    // drop from rest.
    edgeFlags[0] = true;
    timeSinceBreak = 0.0f;
    // Two cells are added to the measured fall, 64 with cells of 32, so a slip counts as deeper
    // than the drop itself.
    fallDistance += 2.0f * static_cast<float>(world->blockSize);
}

// A carried animal fills the dwarf's hands whatever the capacity, so no items go with it.
bool Worker::CanCarryMore() const {
    return static_cast<int>(carried.size()) < GetCarryCapacity() && carriedAnimal == 0;
}

namespace {

// The step toward a goal the dwarf stands beside: left, aligned or right.
void StepTowardGoal(Worker& w, int dx) {
    // Each branch ends in Arrive; the sign of dx only decides whether a step is taken on the way
    // there.
    if (dx < 0) {
        w.StartMoveLeft(AIAction::Arrive);
    } else if (dx > 0) {
        w.StartMoveRight(AIAction::Arrive);
    } else {
        w.SwitchState(AIAction::Arrive);
    }
}

}  // namespace

// Expects the job to be set already, and for the walking jobs the path as well. The jobs that
// carry, sleep or eat request their paths here and go to WaitForPath. True does not promise that
// the dwarf is under way, as several cases drop the job and still return it. False comes when the
// load found another use or no meal can be fetched.
bool Worker::StartJob() {
    obstacleCell = vec2<int>(-1, -1);
    // A path may have been followed before, so the walk starts again from its first point.
    if (path) path->index = 0;
    PurgeTargets();
    RecordJobStart();
    const auto hasPath = [this]() { return path && !path->points.empty(); };
    switch (job) {
        case AIAction::Rodad:
        case AIAction::Haircut:
        case AIAction::Catch:
        case AIAction::ReleaseCaptive:
            if (hasPath()) SetState(AIAction::Walk);
            // Standing at the goal overrides the Walk just set, and the dwarf only lines up with
            // the goal's column.
            if (!IsAtGoal()) break;
            StepTowardGoal(*this, path ? path->goal.x - cell.x : 0);
            break;
        case AIAction::Fishing:
        case AIAction::LightLamp:
        case AIAction::Steal:
        case AIAction::Build:
        case AIAction::Dig:
            if (hasPath()) {
                SetState(AIAction::Walk);
                if (job == AIAction::Dig) PutToolAway();
            }
            // Without a path dx counts as 0, which leads straight to Arrive.
            if (IsAtGoal()) StepTowardGoal(*this, path ? path->goal.x - cell.x : 0);
            break;
        case AIAction::GoToResource:
            if (!IsAtGoal())
                SetState(AIAction::Walk);
            else
                SwitchState(AIAction::Arrive);
            break;
        case AIAction::GoHome:
        case AIAction::ReturnHome: {
            // A load that can be used somewhere is not carried home; the errand found for it takes
            // over and this start is given up.
            if (job == AIAction::ReturnHome && SeekUseForLoad(false)) return false;
            if (!pathMan) pathMan = new PathMan(this);
            pathMan->Clear();
            std::vector<vec2<int>> goals;
            if (job == AIAction::GoHome) {
                if (world) {
                    std::vector<ItemEntity*> totems;
                    world->CollectEntitiesWithProperty(totems, PROPERTY_TOTEM);
                    for (const ItemEntity* totem : totems) goals.push_back(totem->GetCell());
                }
                if (goals.empty()) {
                    // Without a totem the warehouses are tried instead. The call goes only one
                    // level deep, because ReturnHome never leads back to this branch.
                    SetJob(AIAction::ReturnHome);
                    return StartJob();
                }
            } else if (carriedAnimal == 0) {
                flags2[1] = false;
                if (world)
                    for (const ItemEntity* warehouse : world->warehouses) {
                        if (!warehouse) continue;
                        const vec2<int> at = warehouse->GetCell();
                        // The grid test has to come first, as the flags are looked up by an index
                        // that only makes sense inside the grid. Warehouses in unrevealed or
                        // forbidden cells are left out.
                        if (!world->IsInGrid(at.x, at.y) ||
                            (world->GetCellFlags(world->CellIndex(at.x, at.y)) & CELL_UNREVEALED) || !IsCellAllowed(at))
                            continue;
                        goals.push_back(at);
                    }
                if (goals.empty()) {
                    // With no warehouse to reach the job ends, but the dwarf keeps its load.
                    SetJob(AIAction::None);
                    break;
                }
            } else {
                if (FarmManager* farms = FarmManager::PeekInstance())
                    for (const Ref<Farms>& farm : farms->areas) {
                        // A full farm is no goal, as the animal could not be put in.
                        if (!farm || static_cast<int>(farm->creatures.size()) >= farm->capacity) continue;
                        // A negative column means none is set, and the middle of the farm is used:
                        // from 10 to 15 that is 12, rounded down.
                        const int column = farm->spawnColumn >= 0 ? farm->spawnColumn : (farm->first + farm->last) / 2;
                        const vec2<int> at(column, farm->row);
                        if (IsCellAllowed(at)) goals.push_back(at);
                    }
                if (goals.empty()) {
                    // With no farm to take it the animal is let go, except during a siege, when
                    // the dwarf holds on to it.
                    if (!AIManager::InSiege()) DropCarried();
                    SetState(AIAction::None);
                    break;
                }
            }
            // One request for each goal, all from the present cell, then sorted by distance, so
            // that several places can be tried for one load.
            for (const vec2<int>& goal : goals) pathMan->RequestPath(cell, goal);
            pathMan->SortByDistance();
            SetState(AIAction::WaitForPath);
            break;
        }
        case AIAction::GoSleep:
            // The pause before the next try starts whether or not a bed is found, so a dwarf
            // without one does not ask again on each frame.
            timers[0] = Config::Instance()->doagaintime;
            // GoSleep has to run first, and the bed is looked at only after it has succeeded.
            if (GoSleep() && bed && bed->bed && bed->houseValid) {
                pathMan->Clear();
                pathMan->RequestPath(cell, bed->cell);
                SetState(AIAction::WaitForPath);
            } else {
                SetJob(AIAction::None);
            }
            break;
        case AIAction::Eat: {
            DynamicEntity* meal = FindFoodOnTable();
            if (!meal || !world || !pathMan) {
                hungerNotice = false;
                SetJob(AIAction::None);
                // A failed search also starts a pause, so that the table is not searched again at
                // once.
                timers[1] = Config::Instance()->doagaintime;
                return false;
            }
            pathMan->Clear();
            pathMan->RequestPath(cell, world->DynamicObjectCell(*meal));
            foodTarget = meal;
            // Claimed before the path is known, so that other dwarfs see the meal as taken while
            // this one is still waiting.
            meal->worker = this;
            SetState(AIAction::WaitForPath);
            break;
        }
        case AIAction::UseTrolley: {
            // The cast gives null both for an empty target and for one that is not a dynamic
            // object; either way the job is dropped.
            auto* drink = dynamic_cast<DynamicEntity*>(foodTarget.Get());
            if (drink && world && pathMan) {
                pathMan->Clear();
                pathMan->RequestPath(cell, world->DynamicObjectCell(*drink));
                SetState(AIAction::WaitForPath);
            } else {
                SetJob(AIAction::None);
            }
            break;
        }
        default:
            break;
    }
    return true;
}
