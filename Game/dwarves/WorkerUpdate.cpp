// The dwarf's frame: combat, the dead body, timers and effects, the speed
// of its load, the agent's movement, climbing and falling, and at the end
// the handler of its current job. And the start of a job: its first path.
#include <algorithm>
#include <cmath>

#include "creatures/PathMan.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "framework/core/Random.h"
#include "framework/media/IAnimation.h"
#include "net/CGogAchievements.h"
#include "objects/FlyAwayer.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

constexpr int ACHIEVEMENT_PEDESTRIAN = 16;

void StopEffect(int32_t& slot) {
    if (slot < 0) return;
    if (Effecter* effects = Effecter::PeekInstance()) effects->Stop(slot, 30, 3);
    slot = -1;
}

bool IsNetworkGame() {
    Game* game = Game::PeekInstance();
    return game && game->IsNetworkGame();
}

// Skill bonus b of a skill: its factor times the dwarf's level, in percent.
float SkillBonus(Worker& w, int property) {
    return w.skills.GetPropertyValue(property) * w.GetEffectiveSkill(property) * 0.01f;
}

}  // namespace

void Worker::Update(float dt) {
    // 1-2. Combat and the peer's copy of the load.
    CombatTick(dt);
    if (!remote && IsNetworkGame() && static_cast<int>(carried.size()) != syncedItemCount) {
        syncedItemCount = static_cast<int>(carried.size());
        BroadcastState(0, 0);
    }
    const int size = world ? world->blockSize : CellSize();
    // 3. The walking record.
    if (state == AIAction::Walk && velocity.x != 0.0f) {
        const bool below = distanceWalked < 1000.0f * static_cast<float>(size);
        distanceWalked += std::fabs(velocity.x) * dt;
        if (below && distanceWalked >= 1000.0f * static_cast<float>(size))
            CGogAchievements::Unlock(ACHIEVEMENT_PEDESTRIAN, "ACH_PEDESTRIAN", false);
    }
    // 4. The floating skill text rides with the dwarf.
    if (floatingText) {
        floatingText->SetPosition(position);
        if (floatingText->Update(dt)) floatingText.Reset();
    }
    // 5. The light takes the world's colour, a little brighter.
    if (world) {
        const TBaseColor3<int> lit = world->LightColorAtCell(cell);
        DLight::color = TBaseColor3<int>(std::clamp(lit.r + 50, 0, 255), std::clamp(lit.g + 50, 0, 255), std::clamp(lit.b + 50, 0, 255));
    }
    // 6. The dead body.
    if (state == AIAction::Dead || dead) {
        memory.clear();
        threats.clear();
        drawLayer = 16;
        if (world && velocity.x == 0.0f && velocity.y == 0.0f && landed) {
            const int cx = static_cast<int>(position.x) / size;
            const int cy = static_cast<int>(position.y) / size;
            if (world->IsInGrid(cx, cy + 1) && !world->IsBlocked(cx, cy + 1, false, false, cell)) {
                const float centre = static_cast<float>(cx * size) + static_cast<float>(size) / 2.0f;
                if (position.x <= centre)
                    position.x = static_cast<float>(cx * size + width / 2 + 1);
                else
                    position.x = static_cast<float>(cx * size + size - width / 2 - 1);
            }
        }
        if (IAnimation* death = AnimationAt(14)) {
            if (death->GetEvent() == "soul")
                if (Sounds* sounds = Sounds::PeekInstance()) sounds->PlayByName("gnome_soul", position);
        }
        if (soulPhase == 1) {
            soulTimer -= dt;
            if (soulTimer <= 0.0f) soulPhase = 2;
        }
    } else {
        soulPhase = 0;
    }
    // 7.
    if (dead) return;
    // 8. Timers, affects and delegates.
    cooldown -= dt;
    alarmCooldown -= dt;
    restTimer -= dt;
    if (state == AIAction::WaveAlert && idleTime > 6.0f) SetState(AIAction::None);
    AffecterContainer::Update(dt);
    UpdateTimers(dt);
    // 9. A steered dwarf is awake and free.
    if (directControl) {
        if (state == AIAction::Sleep) StopSleeping(true);
        if (state == AIAction::TimedAction && timedActionKind == 0) {
            SetJob(AIAction::None);
            SetState(AIAction::None);
        }
    }
    // 10. A sleep asked for during a timed action.
    if (sleepRequested && state != AIAction::TimedAction && !directControl &&
        IsWalkableCell(cell.x, cell.y, true, true)) {
        sleepRequested = 0;
        CancelCurrentTask();
        SetJob(AIAction::GoSleep);
        SetState(AIAction::None);
        StartJob();
    }
    // 11.
    if (rememberedAttacker && !rememberedAttacker->IsAlive()) ForgetAttacker();
    // 12.
    if (!directControl && !carriedOff) UpdateSiege(dt);
    // 14. Effects that follow the dwarf.
    for (size_t i = 0; i < attachedEffects.size();) {
        AttachedEffect& effect = attachedEffects[i];
        effect.remaining -= dt;
        Effecter* effects = Effecter::PeekInstance();
        const bool over = effect.timed ? effect.remaining <= 0.0f : (!effects || effects->IsFinished(effect.slot));
        if (over) {
            if (effects) effects->Stop(effect.slot, 30, 3);
            attachedEffects.erase(attachedEffects.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (effects) effects->SetPosition(effect.slot, position + vec2<float>(effect.offsetX, effect.offsetY));
        ++i;
    }
    // 15. Dust of a climb out of deep water.
    if (state == AIAction::Climb && timedActionKind != 13 && timedActionKind != 14 && std::min(WaterStateAt(cell), 3) <= 2) {
        Effecter* effects = Effecter::PeekInstance();
        if (effects && groundEffect < 0) groundEffect = effects->Spawn("ground", position, 1, 0, 0.0f, 0, 0.0f, 1, 0, 0.0f, 0.0f);
        if (effects && groundEffect >= 0) effects->SetPosition(groundEffect, position);
    } else {
        StopEffect(groundEffect);
    }
    // 17.
    if (rideObject && timedActionKind == 5 && state != AIAction::TimedAction) SetState(AIAction::TimedAction);
    // 18. Without air, lying and eating stop.
    if (inWater && !canBreathe &&
        (state == AIAction::Eating || state == AIAction::Dig || state == AIAction::Build || state == AIAction::Sleep)) {
        CancelCurrentTask();
        SetState(AIAction::None);
    }
    // 19.
    if (cellChanged) obstacleCell = vec2<int>(-1, -1);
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
    if (job == AIAction::Escape)
        factor = 1.5f;
    else if (siegeFlags[0])
        factor = waitingForOthers[0] ? 0.5f : 1.5f;
    else if (job == AIAction::Attack)
        factor = 1.3f;
    else
        factor = 1.0f - 0.1f * static_cast<float>(carried.size());
    factor *= AffecterContainer::GetSpeedFactor();
    // 24-25. Swimming and climbing skills.
    if (state == AIAction::Climb) {
        const float b = SkillBonus(*this, PROPERTY_CLIMBER);
        if (b != 0.0f) factor *= 1.0f + b;
    }
    AI::speedFactor = factor;
    // 26.
    UpdateDirectControl(dt);
    const bool changedBefore = cellChanged != 0;
    Battle::Update(dt);
    const bool cellChange = changedBefore || cellChanged != 0;
    // 27. Panting after a long climb.
    if (state == AIAction::Climb) {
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
        drawLayer = 79;
    } else {
        if (sleepSound) {
            sleepSound->Stop(0.0f);
            sleepSound.Reset();
        }
        StopEffect(sleepEffect);
    }
    if (state == AIAction::TimedAction && timedActionKind == 9) drawLayer = 73;
    // 32. A new cell.
    if (cellChange) {
        if (!directControl && landed && path && !path->points.empty() && !path->FindPointFrom(rawCell, 0)) Reset();
    }
    // 33. Countdowns.
    timeSinceAction += dt;
    for (float& t : timers) t -= dt;
    countdowns[0] -= dt;
    countdowns[1] -= dt;
    toolCountdown -= dt;
    timeSinceBreak += dt;
    wakeWindow -= dt;
    // 35.
    OnProjectileHit();
    if (!directControl) {
        ChooseTarget(dt);
        UpdateIdleChat(dt);
        UpdateTaskSearch();
    }
    // 36.
    UpdateVitals(dt);
    CheckNeeds(dt);
    // 37. Cues of a staff's or gun's animation; a dig's "attack" is the
    // dig handler's own.
    if (state == AIAction::Attack) {
        if (IAnimation* animation = AnimationAt(animationIndex)) {
            const std::string& event = animation->GetEvent();
            if (event == "eff" || event == "load" || event == "gun_reload") animation->ClearEvent();
            else if ((event == "attack" || event == "gun_shot") && target) animation->ClearEvent();
        }
    } else if (state == AIAction::Dig || state == AIAction::Build) {
        if (IAnimation* animation = AnimationAt(animationIndex))
            if (animation->GetEvent() == "eff") animation->ClearEvent();
    }
    // 38.
    if (job == AIAction::None || state == AIAction::None) avoidBeware = true;
    // 40. Re-plans of an idle dwarf standing on another.
    if (state == AIAction::None && idleTime > 0.5f && job != AIAction::Eat && job != AIAction::GoSleep) {
        AIManager* board = AIManager::PeekInstance();
        if (board && board->FindWorkerAt(cell, this, true) && ReplanPath(nullptr) && job == AIAction::FollowOther)
            SetJob(AIAction::None);
    }
    // 42.
    waitingForOthers[0] = false;
    if (state == AIAction::None && idleTime > 0.5f) jobHistory.clear();
    // 43.
    if (job == AIAction::None && (state == AIAction::TimedAction || state == AIAction::WaitForPath)) SetState(AIAction::None);
    if ((job == AIAction::None || job == AIAction::TimedAction) && state == AIAction::Hang) SetState(AIAction::None);
    // 44. Someone in the way.
    if (!directControl && job != AIAction::None && job != AIAction::Escape && job != AIAction::TimedAction && path &&
        !path->points.empty() && !inWater) {
        AIManager* board = AIManager::PeekInstance();
        if (board && board->IsBlockedByWorkerAhead(this)) {
            if (siegeFlags[0])
                waitingForOthers[0] = true;
            else
                StartTimedAction(1.0f, job, state, false);
        }
    }
    // 45. Reveal and the fall-break rule.
    if (cellChange) {
        if (world) {
            if (revealKind == 1)
                world->ClearCellFlags(cell.x, cell.y, 0x2);
            else
                world->RevealAround(cell, 7);
        }
        CheckFallBreak();
    }
    // 46. Holding on at an edge.
    if (edgeFlags[0] || edgeFlags[1] || edgeFlags[2]) {
        if (state == AIAction::Climb && velocity.y != 0.0f && !directControl)
            edgeFlags[1] = edgeFlags[2] = false;
        else if (IsWalkableCell(cell.x, cell.y, true, true) || state == AIAction::Jump || state == AIAction::JumpAcross ||
                 state == AIAction::JumpUpAcross)
            edgeFlags[1] = edgeFlags[2] = false;
        velocity = vec2<float>();
        if (state == AIAction::None && edgeFlags[0]) edgeFlags[0] = false;
        if (state == AIAction::Fall) edgeFlags[1] = edgeFlags[2] = false;
    }
    // 47.
    UpdateIdleNeeds(dt);
    // 49.
    if (job == AIAction::None && idleTime > 0.7f) SetState(AIAction::None);
    // 50. A build whose order went.
    if (!directControl && job == AIAction::Build && !pendingOrder && currentOrder) {
        AIManager* board = AIManager::PeekInstance();
        if (board && !board->FindTaskAt(currentOrder->cell, CharTaskKind::Build | CharTaskKind::Replace)) {
            SwitchState(AIAction::Arrive);
            SetJob(AIAction::None);
        }
    }
    // 51. The job's handler.
    // Arrived: the path has ended (its arrival handled) and the dwarf stands, not merely
    // beside the goal on its way.
    const bool arrived =
        path && path->found && path->IsAtGoal(cell) && !IsMoving() && state != AIAction::Arrive;
    if ((job == AIAction::Haircut || job == AIAction::Catch || job == AIAction::ReleaseCaptive) && arrived) {
        // Their handlers come with the animals' work.
    } else if ((job == AIAction::Dig && arrived) || state == AIAction::Dig) {
        DoDigTask(dt);
    } else if (job == AIAction::LightLamp && arrived) {
        if (state == AIAction::Stopped && currentOrder && path && currentOrder->cell == path->goal) {
            if (AIManager* board = AIManager::PeekInstance()) {
                if (world && world->GetBlockType(world->GetBlockIndexAt(path->goal.x, path->goal.y)) &&
                    world->GetBlockType(world->GetBlockIndexAt(path->goal.x, path->goal.y))->properties.bits.Has(PROPERTY_SWITCH))
                    board->SwitchLight(path->goal.x, path->goal.y, true);
                board->RemoveTask(currentOrder.Get());
            }
            SetJob(AIAction::None);
            SetState(AIAction::None);
        }
    }
}

void Worker::CheckFallBreak() {
    if (directControl || inWater || !world) return;
    const vec2<int> below(rawCell.x, rawCell.y + 1);
    const BlockType* type = world->IsInGrid(below.x, below.y) ? world->GetBlockTypeAt(below.x, below.y) : nullptr;
    const bool climbing = state == AIAction::Climb && !IsLadderAt(cell.x, cell.y) && timedActionKind != 14 && timedActionKind != 15;
    const bool fallBlock = type && type->properties.bits.Has(PROPERTY_FALL);
    if (!climbing && !fallBlock) return;
    const Config& config = *Config::Instance();
    const int n = FreeCellsBelow(rawCell, config.nofallheight);
    if (n >= config.nofallheight) return;
    const float base = climbing ? static_cast<float>(config.chanceofbreak)
                                : type->properties.GetFloat(PROPERTY_FALL, 100.0f, 0.0f);
    const float b = SkillBonus(*this, PROPERTY_BREAK);
    const int chance = static_cast<int>(b == 0.0f ? base : base * (1.0f + b));
    if (timeSinceBreak <= config.breakagaintime) return;
    if (!(RandomRange(0, 99) + 1 < chance)) return;
    const BlockType* here = world->IsInGrid(rawCell.x, rawCell.y) ? world->GetBlockTypeAt(rawCell.x, rawCell.y) : nullptr;
    if (here && here->properties.bits.Has(PROPERTY_RAIL)) return;
    GainSkill(PROPERTY_CLIMBER, 1.0f);
    if (climbing) {
        pendingState = AIAction::Walk;
        SetState(AIAction::Fall);
    }
    edgeFlags[0] = true;
    timeSinceBreak = 0.0f;
    fallDistance += 2.0f * static_cast<float>(world->blockSize);
}

bool Worker::CanCarryMore() const { return static_cast<int>(carried.size()) < GetCarryCapacity() && carriedAnimal == 0; }

namespace {

// The step toward a goal the dwarf stands beside: left, aligned or right.
void StepTowardGoal(Worker& w, int dx) {
    if (dx < 0) {
        w.StartMoveLeft(AIAction::Arrive);
    } else if (dx > 0) {
        w.StartMoveRight(AIAction::Arrive);
    } else {
        w.SwitchState(AIAction::Arrive);
    }
}

}  // namespace

bool Worker::StartJob() {
    obstacleCell = vec2<int>(-1, -1);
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
        if (IsAtGoal()) StepTowardGoal(*this, path ? path->goal.x - cell.x : 0);
        break;
    case AIAction::GoToResource:
        if (!IsAtGoal())
            SetState(AIAction::Walk);
        else
            SwitchState(AIAction::Arrive);
        break;
    case AIAction::ReturnHome:
        if (SeekUseForLoad(false)) return false;
        SetJob(AIAction::None);
        break;
    case AIAction::GoSleep:
        timers[0] = Config::Instance()->doagaintime;
        if (GoSleep() && bed && bed->bed && bed->houseValid) {
            pathMan->Clear();
            pathMan->RequestPath(cell, bed->cell);
            SetState(AIAction::WaitForPath);
        } else {
            SetJob(AIAction::None);
        }
        break;
    case AIAction::Eat:
        // Food on a table comes with the needs.
        hungerNotice = false;
        SetJob(AIAction::None);
        timers[1] = Config::Instance()->doagaintime;
        return false;
    case AIAction::UseTrolley:
        if (foodTarget) {
            SetState(AIAction::WaitForPath);
        } else {
            SetJob(AIAction::None);
        }
        break;
    default:
        break;
    }
    return true;
}
