/*
 * Drives a fighting creature: it picks a target, closes in, strikes or gives up, keeps the peer's
 * copy in step, and saves the combat state. ChooseTarget makes the decisions from job, state and
 * target, and the memory list holds targets given up for a while. On the local creature CombatTick
 * and the animation overrides queue changes for the peer; on the copy OnMessage applies them, with
 * ReceivePosition filling the history that UpdateCombat moves along. A save holds ids in place of
 * references, so the target is looked up at the first decision after a load.
 */
#include "creatures/Battle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "creatures/BattleMessages.h"
#include "creatures/Creature.h"
#include "creatures/EnemyMessages.h"
#include "data/Config.h"
#include "data/Item.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "framework/media/IAnimation.h"
#include "framework/media/SpineAniWrapper.h"
#include "monsters/MonstersManager.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "net/NetworkHelper.h"
#include "objects/MissileWeapon.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/Sounds.h"
#include "session/Sprite.h"
#include "world/World.h"

namespace {

int Sign(float v) { return (v > 0.0f) - (v < 0.0f); }

float DefaultDuration() { return Config::Instance()->doagaintime; }

void LogRefused(int kind, const char* why) {
    engLog::Instance()->Write(
        engLog::Message(engLog::LEVEL_ERROR, "Battle::OnMessage() kind " + std::to_string(kind) + " refused: " + why));
}

// The skeletal animation's own speed, or its data's when that is 0.
SpineAniWrapper* Skeletal(IAnimation* animation) {
    // Null for a missing or non-skeletal animation, so callers test the result before use.
    return animation && animation->IsSkeletal() ? dynamic_cast<SpineAniWrapper*>(animation) : nullptr;
}

// Removes the entries whose target is gone; the moved-in entry is tested
// in its turn.
void DropDeadEntries(std::vector<BattleTargetEntry>& list) {
    for (size_t i = 0; i < list.size();) {
        IEnemyBase* t = list[i].target.Get();
        if (t && t->IsAlive()) {
            ++i;
            continue;
        }
        list[i] = std::move(list.back());
        list.pop_back();
    }
}

// Fills the gap with the last entry, so the order of the list is not kept. The test avoids moving
// the last entry onto itself.
void RemoveAt(std::vector<BattleTargetEntry>& list, size_t index) {
    if (index + 1 != list.size()) list[index] = std::move(list.back());
    list.pop_back();
}

}  // namespace

Battle::Battle(World* world_, const std::string& kindName) : AI(world_, kindName) {}

Battle::~Battle() {
    target.Reset();
    previousTarget.Reset();
    memory.clear();
    threats.clear();
    positionHistory.clear();
}

// --- memory list ---

int Battle::AddTarget(IEnemyBase* t, float time) {
    if (!t) return 0;
    // A target already listed keeps its old time and duration; adding it again does not prolong
    // the entry.
    for (size_t i = 0; i < memory.size(); ++i)
        if (memory[i].target.Get() == t) return static_cast<int>(i);
    BattleTargetEntry entry;
    entry.target = t;
    entry.cell = t->GetCell();
    entry.time = GameClock;
    // A time of -1 asks for the configured default.
    entry.duration = time == -1.0f ? DefaultDuration() : time;
    memory.push_back(std::move(entry));
    return 0;
}

// Null counts as remembered. Targets are matched by id, and an outdated entry is removed by the
// query itself.
bool Battle::IsTargetRemembered(IEnemyBase* t) {
    if (!t) return true;
    for (size_t i = 0; i < memory.size(); ++i) {
        IEnemyBase* held = memory[i].target.Get();
        if (!held || held->id != t->id) continue;
        const float elapsed = GameClock - memory[i].time;
        // A target that stayed in its cell is remembered for up to three default durations, one
        // that moved only for the entry's own duration. With a default of 5 and an entry of 1
        // second, after 4 seconds it still counts if it has not moved, and is forgotten if it has.
        if (elapsed <= 3.0f * DefaultDuration() && (t->GetCell() == memory[i].cell || elapsed <= memory[i].duration))
            return true;
        RemoveAt(memory, i);
        return false;
    }
    return false;
}

void Battle::ForgetTarget(IEnemyBase* t) {
    if (!t) return;
    for (size_t i = 0; i < memory.size(); ++i)
        if (memory[i].target && memory[i].target->id == t->id) {
            RemoveAt(memory, i);
            return;
        }
}

void Battle::RestoreTargets() {
    // Entries read from a save carry an id and a cell but no target reference, so both lists start
    // empty again and just the main target is looked up.
    memory.clear();
    threats.clear();
    target = EnemyManager::Instance()->FindTarget(static_cast<uint32_t>(savedTargetId));
}

int Battle::CountOtherAttackers() { return MonstersManager::Instance()->CountCloserAttackers(this); }

bool Battle::DropTarget() {
    // The miss count lives on the target, so it must be cleared before the reference is released.
    if (target) target->missCount = 0;
    target.Reset();
    SetJob(AIAction::None);
    SetState(AIAction::None);
    keepTargetWhileFleeing = 0;
    return true;
}

// While attacking, a target that is escaping stays valid only inside the radius. Both sides are
// squared: a radius of 5 accepts a squared distance of 25 and refuses 26. Having no target is
// valid here; ChooseTarget handles that case itself.
bool Battle::IsTargetValid() {
    if (target && target->IsOutOfReach()) return false;
    if (job != AIAction::Attack) return true;
    if (!target || target->GetJob() != AIAction::Escape) return true;
    return radius * radius >= target->CellDistanceSq(cell);
}

// --- the per-frame decision ---

void Battle::ChooseTarget(float dt) {
    if (state == AIAction::Dead || dead || IsInactive()) return;
    if (restoreNeeded) {
        // Cleared first so that the lookup runs once per load.
        restoreNeeded = 0;
        RestoreTargets();
    }
    if (turnTimer > 0.0f) turnTimer -= dt;
    DropDeadEntries(threats);
    DropDeadEntries(memory);

    Ref<IEnemyBase> candidate = FindCandidate();
    if (candidate && job == AIAction::Escape) {
        // The same candidate can turn up on every call while fleeing, so it is listed as a threat
        // once.
        const bool listed = std::any_of(threats.begin(), threats.end(), [&](const BattleTargetEntry& e) {
            return e.target.Get() == candidate.Get();
        });
        if (!listed) {
            BattleTargetEntry entry;
            entry.target = candidate;
            entry.cell = candidate->GetCell();
            entry.time = GameClock;
            entry.duration = DefaultDuration();
            threats.push_back(std::move(entry));
        }
    }
    static const int priorityTag = static_cast<int>(HashStringBase<32>("enemy_priority").hash);
    // A marked candidate of threat class 2 or with the priority tag displaces an unmarked target.
    // Letting the old target go here allows the selection below to take the candidate in the same
    // call.
    if (job == AIAction::Attack && target && !target->marked && candidate && candidate->marked &&
        (candidate->GetThreatClass() == 2 || candidate->HasTag(priorityTag))) {
        target.Reset();
        SetJob(AIAction::None);
        SetState(AIAction::None);
    }
    if (job != AIAction::Attack && state == AIAction::Attack) SetState(AIAction::None);

    // A new target is taken only by a creature that can fight and has none. Fleeing rules it out
    // unless keepTargetWhileFleeing is set, and a creature with falls set must have landed or be
    // climbing. A timed action blocks it once its timer is down to 1 or less.
    if (job != AIAction::Attack && (job != AIAction::TimedAction || timedActionTimer > 1.0f) && CanFight() &&
        (job != AIAction::Escape || keepTargetWhileFleeing) && job != AIAction::EscapeFromCell && !target &&
        (!falls || landed || state == AIAction::Climb)) {
        if (candidate) {
            OnCandidateSeen(candidate.Get());
            if (IsEnemy(candidate.Get())) {
                threats.clear();
                target = candidate;
                recordedTargetCell = candidate->GetCell();
                ReturnToIdle();
            } else {
                HandleNonEnemy(candidate.Get());
            }
            // Whatever was decided about the candidate, the attack step waits for a later call.
            return;
        }
    } else if (job == AIAction::Attack && target) {
        // Own reference: the branches below reset target and go on using t.
        Ref<IEnemyBase> t = target;
        if (ShouldAvoid(t.Get())) {
            HandleNonEnemy(t.Get());
            return;
        }
        const int n = CountOtherAttackers();
        const int w = width;
        const int tw = t->GetSize().x;
        const int cs = CellSize();
        // Half of both widths, plus half a width for every other attacker, plus a third of a
        // width. With w 60, tw 40 and n 1 that is 50 + 30 + 20 = 100, and a cell of 100 makes
        // wideReach 150.
        int reach = (w + tw) / 2 + (w * n) / 2 + w / 3;
        const int wideReach = cs / 2 + reach;
        const vec2<float> at = t->GetPosition();
        const int dx = static_cast<int>(std::fabs(at.x - position.x));
        const int dy = static_cast<int>(std::fabs(at.y - position.y));
        const bool verticalOk = static_cast<float>(cs) * verticalReach >= static_cast<float>(dy);
        // Halved after wideReach was computed, so a height difference narrows where an attack may
        // start but not where it must end.
        if (dy > cs / 2) reach /= 2;
        const bool inReach = dx <= reach && verticalOk;
        const bool near = dx <= wideReach && verticalOk;
        const vec2<int> targetCell = t->GetCell();

        // A melee creature that is not near plans again when the target enters another walkable
        // cell. Recording the cell first keeps one move of the target from triggering this on
        // every call.
        if (!near && !ranged && targetCell != recordedTargetCell &&
            IsWalkableCell(targetCell.x, targetCell.y, false, true)) {
            recordedTargetCell = targetCell;
            DecideIdleOrEscape();
            return;
        }
        if (state == AIAction::None) SetJob(AIAction::None);
        if (state == AIAction::Attack && !IsTargetValid()) {
            DropTarget();
            return;
        }
        if (state == AIAction::Walk && !ranged && inReach) SetState(AIAction::Arrive);
        if (state == AIAction::Stopped) {
            lastFacing = facing;
            if (!ranged) {
                noMargin = 0;
                // With three or more others on the target, this one gives up its place. The target
                // is remembered first, for the default time.
                if (n >= 3) {
                    AddTarget(t.Get());
                    target.Reset();
                    SetJob(AIAction::None);
                    SetState(AIAction::None);
                    return;
                }
                if (inReach)
                    SetState(AIAction::Attack);
                else if (at.x < position.x)
                    StartMoveLeft(AIAction::Attack);
                else if (at.x > position.x)
                    StartMoveRight(AIAction::Attack);
                else
                    SetState(AIAction::None);
            } else {
                // A ranged creature sidesteps when the target is in another row. It moves away
                // from the target if that row has the smaller index and the cell at cell.y - 1 is
                // not blocked, otherwise towards it.
                if (targetCell.y != cell.y) {
                    const bool away = targetCell.y < cell.y && world &&
                                      !world->IsBlocked(cell.x, cell.y - 1, false, false, vec2<int>());
                    if (at.x < position.x) {
                        noMargin = 1;
                        if (away)
                            StartMoveRight(AIAction::Attack);
                        else
                            StartMoveLeft(AIAction::Attack);
                    } else if (at.x > position.x) {
                        noMargin = 1;
                        if (away)
                            StartMoveLeft(AIAction::Attack);
                        else
                            StartMoveRight(AIAction::Attack);
                    }
                }
                // Taken when no sidestep began, for instance with the target in the same row or
                // exactly in line.
                if (!IsStepping()) SetState(AIAction::Attack);
            }
        }
        if (state == AIAction::Attack) {
            int d = Sign(at.x - position.x);
            // Straight in line there is no side to turn to, so it faces against the target's own
            // direction.
            if (d == 0) d = -t->GetDirection();
            if (d != facing) {
                // At most one turn per second: turnTimer is set to 1 here and runs down at the top
                // of this method. Until then facing is put back to lastFacing, so a target
                // crossing to and fro does not make the creature flicker.
                if (turnTimer <= 0.0f) {
                    facing = static_cast<int8_t>(d);
                    lastFacing = static_cast<int8_t>(d);
                    turnTimer = 1.0f;
                } else {
                    facing = lastFacing;
                }
            } else if (d != lastFacing) {
                lastFacing = static_cast<int8_t>(d);
            }
            // Two melee opponents standing too close push apart: the creature backs away from its
            // facing at half walking speed. Facing 1 with walkSpeed 80 gives -40; otherwise it
            // stands still.
            velocity.x = !ranged && dx < reach && t->GetJob() == AIAction::Attack
                             ? -static_cast<float>(facing) * static_cast<float>(walkSpeed) / 2.0f
                             : 0.0f;
            // An attack starts within reach but ends only beyond wideReach, so small steps of the
            // target do not interrupt it.
            if (!near && !ranged) {
                previousTarget = t;
                target.Reset();
                SetJob(AIAction::None);
                SetState(AIAction::None);
                return;
            }
            if (near && !ranged && n >= 3) {
                // Already striking, it steps out of the crowd for just 1 second instead of the
                // default time.
                AddTarget(t.Get(), 1.0f);
                target.Reset();
                SetJob(AIAction::None);
                SetState(AIAction::None);
                return;
            }
        }
        if (!t->IsAlive()) {
            DropTarget();
            return;
        }
        // Too many misses make a ranged creature leave this target for a while. AddTarget must
        // come first, because DropTarget releases the target after clearing its miss count.
        if (ranged && t->missCount >= Config::Instance()->cancelmisscount) {
            AddTarget(t.Get());
            DropTarget();
            return;
        }
    }

    AttackStep();
    // Job, state and target are brought back into agreement here, since the attack step may have
    // changed one of them. An attack without a target ends, and a target without an attack or
    // timed action is released.
    if (job == AIAction::Attack && !target) {
        SetJob(AIAction::None);
        SetState(AIAction::Arrive);
    }
    if (job != AIAction::Attack && job != AIAction::TimedAction && target) target.Reset();
    if (job == AIAction::Escape && state == AIAction::Stopped) {
        SetState(AIAction::None);
        SetJob(AIAction::None);
    }
    if (job == AIAction::None && state == AIAction::Attack) SetState(AIAction::None);
}

// --- the remote copy ---

void Battle::UpdateCombat(float dt) {
    SendChangedParams();
    EnergyUI::Update(dt, health);
    UpdateAnimations(dt);
    OnProjectileHit();
    // A dead copy stays until its removal is due and its last animation has ended.
    if (state == AIAction::Dead && removalReady && !IsAnimating()) AI::Die();
    // Moves the copy towards the newest received position, at a pace taken from the average gap
    // between messages. With 20 units to go, an average of 0.2 and dt 0.05, the step is 5. The
    // distance is measured anew each time, so the copy slows as it gets close.
    if (positionHistory.size() >= 2) {
        float average = 0.0f;
        for (const BattlePositionRecord& r : positionHistory) average += r.interval;
        average /= static_cast<float>(positionHistory.size());
        const BattlePositionRecord& last = positionHistory.back();
        const vec2<float> goal(last.x, last.y);
        const float dx = goal.x - position.x;
        const float dy = goal.y - position.y;
        const float dist = std::sqrt(dx * dx + dy * dy);
        if (dist > 0.0f) {
            // Without a usable interval the copy goes straight to the goal; the min below stops a
            // long frame from overshooting it.
            const float step = average > 0.0f ? dist / average * dt : dist;
            const float move = std::min(dist, step);
            position.x += dx / dist * move;
            position.y += dy / dist * move;
        } else {
            position = goal;
            positionHistory.clear();
        }
    }
    // Box and cell follow from position, so they are refreshed after the move. A height of 100
    // shifts the box centre by 17.5 in y.
    box.SetCentreSize(vec2<float>(position.x, position.y + static_cast<float>(height) * 0.175f), box.size);
    UpdateCell();
}

// --- the local creature's sender ---

bool Battle::IsSeenByPeer() {
    if (NetworkHelper::Instance()->IsInPeerView(position, 0.55f)) return true;
    AIManager* board = AIManager::PeekInstance();
    if (!board) return false;
    const int kind = GetKind();
    if (kind == 1) return false;
    for (const iqArray<Ref<Worker>>* list : {&board->workers, &board->remoteWorkers})
        for (const Ref<Worker>& worker : *list) {
            AI* agent = worker.Get();
            if (agent && agent != this && agent->active && !agent->IsUnavailable() && agent->CellDistanceSq(cell) < 26)
                return true;
        }
    return false;
}

// How fast the animation should play so that it matches the actual movement; the receiver uses it
// as the time scale. Speed 1 with walkSpeed 80 and a base of 40 gives 2. Anything without a usable
// base speed gives 1.
float Battle::AnimationSpeedRatio() {
    SpineAniWrapper* skeletal = Skeletal(AnimationAt(animationIndex));
    if (!skeletal) return 1.0f;
    float base = skeletal->speed;
    if (base == 0.0f && skeletal->entity) base = skeletal->entity->speed;
    if (base <= 0.0f) return 1.0f;
    float speed = GetSpeed();
    if (inWater) speed *= Config::Instance()->waterslowdown;
    float movement = static_cast<float>(walkSpeed);
    // Animations 4 to 7 are measured against a climbing speed, on a ladder against the ladder's
    // own.
    if (animationIndex >= 4 && animationIndex <= 7)
        movement = static_cast<float>(IsLadderAt(cell.x, cell.y) ? ladderClimbSpeed : climbSpeed);
    return speed * movement / base;
}

void Battle::CombatTick(float dt) {
    SendChangedParams();
    if (remote || !Game::InNetworkGame()) return;
    // A creature the peer cannot see is sent once per second.
    const float interval = IsSeenByPeer() ? syncInterval : 1.0f;
    syncAccumulator += dt;
    if (syncAccumulator < interval) return;
    // The remainder is carried over to keep the average rate: at an interval of 0.1, an
    // accumulated 0.13 leaves 0.03. A frame longer than the interval drops it, so no backlog of
    // sends builds up.
    if (dt > interval)
        syncAccumulator = 0.0f;
    else
        syncAccumulator -= interval;

    const TargetInfo info = GetTargetInfo();
    CreatureStateRecord record;
    record.identifier = info.identifier;
    record.health = info.health;
    record.maxHealth = info.maxHealth;
    record.rotation = rotation;
    record.facing = facing;
    record.collideProperty = static_cast<int8_t>(GetCollideProperty());
    record.speedRatio = AnimationSpeedRatio();
    EnemyManager* registry = EnemyManager::Instance();
    // State and position are compared with what was last sent, so a creature at rest adds nothing
    // to the batches.
    if (record != lastSentState) {
        lastSentState = record;
        registry->PendingStates.push_back(record.Write());
    }
    if (position != lastSentPosition) {
        lastSentPosition = position;
        registry->PendingPositions.push_back({static_cast<int32_t>(id), position.x, position.y});
    }
    if (actionChanged) {
        actionChanged = 0;
        NetMsgCreatureAction message;
        message.identifier = static_cast<int32_t>(id);
        message.job = static_cast<uint8_t>(job);
        message.state = static_cast<uint8_t>(state);
        registry->OutgoingMessages.push_back({true, message.Write()});
    }
}

void Battle::StartAnimation(bool loop) {
    AI::StartAnimation(loop);
    if (remote || !Game::InNetworkGame()) return;
    IAnimation* animation = AnimationAt(animationIndex);
    // The loop flag comes from the started animation itself, not from the argument.
    SendAnimation(NetMsgCreatureAnimation::START, animation && animation->IsLooping());
}

void Battle::ToggleAnimation(bool pause) {
    IAnimation* animation = AnimationAt(animationIndex);
    const bool before = animation && animation->IsStopped();
    AI::ToggleAnimation(pause);
    const bool after = animation && animation->IsStopped();
    // A toggle that did not change the stopped state is not sent.
    if (before == after || remote || !Game::InNetworkGame()) return;
    SendAnimation(pause ? NetMsgCreatureAnimation::PAUSE : NetMsgCreatureAnimation::RESUME, false);
}

void Battle::SendAnimation(int action, bool flag) {
    NetMsgCreatureAnimation message;
    message.identifier = static_cast<int32_t>(id);
    message.animationIndex = static_cast<uint8_t>(animationIndex);
    message.action = action;
    message.flag = flag ? 1 : 0;
    // Starts go through the position queue; pause and resume join the list that also carries job
    // and state changes.
    if (action == NetMsgCreatureAnimation::START)
        NetworkHelper::Instance()->QueuePosition(false, message.Write());
    else
        EnemyManager::Instance()->OutgoingMessages.push_back({true, message.Write()});
}

void Battle::SendSpawnOrRemove(bool create, bool removeIt) {
    if (remote || !Game::InNetworkGame()) return;
    NetMsgCreatureSpawn message;
    message.identifier = static_cast<int32_t>(id);
    // The copy is bounded by the field: a longer name is cut, and the last byte is left untouched.
    std::memcpy(message.kindName, name.text, strnlen(name.text, NetMsgCreatureSpawn::NAME_BYTES - 1));
    message.create = create ? 1 : 0;
    message.remove = removeIt ? 1 : 0;
    message.ownerKey = LobbyInstance::OwnPlayerIndex();
    message.x = position.x;
    message.y = position.y;
    NetworkHelper::Instance()->Queue(true, message.Write());
}

// --- what the peer sends ---

void Battle::OnMessage(int kind, const NetMessage* message) {
    // The base class gets the message first, even when it is null. The first switch then decides
    // what is admitted, the second applies it.
    IEnemyBase::OnMessage(kind, message);
    if (!message) return;
    switch (kind) {
        case MSG_CREATURE_STATE:
        case MSG_CREATURE_POSITION:
        case MSG_CREATURE_ANIMATION:
        case MSG_CREATURE_ACTION:
        case MSG_PARAM:
            // These kinds overwrite the copy, so only the owner may send them. Damage is exempt,
            // as it comes from the other side and has its own check in AcceptEnemyDamage.
            if (!IsOwnedBy(message->sender)) {
                LogRefused(kind, "a copy the sender does not own");
                return;
            }
            break;
        case MSG_ENEMY_DAMAGE:
            break;
        default:
            return;
    }
    switch (kind) {
        case MSG_CREATURE_STATE: {
            NetMsgCreatureState m;
            if (!m.Read(*message)) return;
            // Written as a negated "all in range" so that a NaN is refused too. With a ceiling of
            // 200, health 150 of 200 passes and 210 of 200 does not. A ceiling of 0 turns the
            // check off.
            if (netHealthCeiling > 0.0f &&
                !(m.record.maxHealth >= 0.0f && m.record.maxHealth <= netHealthCeiling && m.record.health >= 0.0f &&
                  m.record.health <= m.record.maxHealth)) {
                BreakNetRule("NetMsgCreatureState", "health " + std::to_string(m.record.health) + " of " +
                                                        std::to_string(m.record.maxHealth) +
                                                        " is outside what the creature's data allows");
                return;
            }
            health = m.record.health;
            maxHealth = m.record.maxHealth;
            rotation = m.record.rotation;
            facing = m.record.facing;
            collideProperty = m.record.collideProperty;
            if (SpineAniWrapper* skeletal = Skeletal(AnimationAt(animationIndex)))
                if (skeletal->entity) skeletal->entity->timeScale = m.record.speedRatio;
            return;
        }
        case MSG_CREATURE_POSITION: {
            NetMsgCreaturePosition m;
            if (!m.Read(*message)) return;
            if (!IsInLevel(world, vec2<float>(m.x, m.y))) {
                LogRefused(kind, "a position off the level");
                return;
            }
            ReceivePosition(m.time, vec2<float>(m.x, m.y));
            return;
        }
        case MSG_CREATURE_ANIMATION: {
            NetMsgCreatureAnimation m;
            if (!m.Read(*message)) return;
            SetAnimationIndex(m.animationIndex);
            // The calls name AI directly to bypass this class's overrides, which are the ones that
            // send; applying a message must not produce another.
            if (m.action == NetMsgCreatureAnimation::START)
                AI::StartAnimation(m.flag != 0);
            else if (m.action == NetMsgCreatureAnimation::PAUSE)
                AI::ToggleAnimation(true);
            else if (m.action == NetMsgCreatureAnimation::RESUME)
                AI::ToggleAnimation(false);
            return;
        }
        case MSG_CREATURE_ACTION: {
            NetMsgCreatureAction m;
            if (!m.Read(*message)) return;
            job = m.job;
            state = m.state;
            if (state == AIAction::Dead && marked) ClearMark();
            return;
        }
        case MSG_ENEMY_DAMAGE: {
            NetMsgEnemyDamage m;
            IEnemyBase* attacker = nullptr;
            if (!AcceptEnemyDamage(*this, *message, m, attacker)) return;
            // Damage stamped more than 4 seconds from the local clock, either way, is dropped: at
            // 100, stamps from 96 to 104 count.
            if (std::fabs(m.time - GameClock) > 4.0f) return;
            OnDamage(attacker, m.amount, m.damageKind);
            return;
        }
        case MSG_PARAM: {
            NetMsgParam m;
            if (!m.Read(*message)) return;
            SetReceivedParam(m.key, m.value);
            return;
        }
    }
}

bool Battle::IsInLevel(const World* level, const vec2<float>& p) {
    if (!level) return false;
    // Level size is counted in blocks, with 1 standing in for a block size that is not positive.
    // At width 50 and block size 64, x may run from 0 up to but not including 3200. A NaN fails
    // the comparisons.
    const float size = static_cast<float>(level->blockSize > 0 ? level->blockSize : 1);
    return p.x >= 0.0f && p.y >= 0.0f && p.x < static_cast<float>(level->width) * size &&
           p.y < static_cast<float>(level->height) * size;
}

void Battle::ReceivePosition(float time, const vec2<float>& at) {
    const float dx = at.x - position.x;
    const float dy = at.y - position.y;
    // Shorter moves are queued for smoothing. From 100 units on the copy jumps: an offset of 60
    // and 80 is exactly 100 and already does.
    if (at != position && dx * dx + dy * dy < 10000.0f) {
        BattlePositionRecord record{time, at.x, at.y, 0.0f};
        if (!positionHistory.empty()) {
            record.interval = time - positionHistory.back().time;
            // Equal or out-of-order stamps would give a zero or negative pace, so the previous gap
            // is used again.
            if (record.interval <= 0.0f) record.interval = positionHistory.back().interval;
        }
        positionHistory.push_back(record);
        // The first record has no gap and would spoil the average, so it goes when the second
        // arrives. The third brings the list to two, where UpdateCombat starts moving. At most
        // five are kept.
        if (positionHistory.size() > 5 || (positionHistory.size() >= 2 && positionHistory.front().interval == 0.0f))
            positionHistory.erase(positionHistory.begin());
        return;
    }
    position = at;
    positionHistory.clear();
}

// --- the save section ---

namespace {

void WriteEntries(engFile& stream, const std::vector<BattleTargetEntry>& list) {
    WriteInt32(stream, static_cast<int32_t>(list.size()));
    for (const BattleTargetEntry& e : list) {
        IEnemyBase* t = e.target.Get();
        // A dead or missing target is written as id 0 but keeps its place, so the count stays
        // right.
        WriteInt32(stream, t && t->IsAlive() ? static_cast<int32_t>(t->id) : 0);
        WriteInt32(stream, e.cell.x);
        WriteInt32(stream, e.cell.y);
    }
}

void LogLoad(const std::string& why) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "Battle::Load() " + why));
}

// The triples of a target list; the count is checked against the bytes
// left before anything is kept.
bool ReadEntries(engFile& stream, std::vector<BattleTargetEntry>* keep) {
    int32_t count = 0;
    // 12 is the size of one triple of int32 values, as WriteEntries lays it down.
    if (!ReadRecordCount(stream, &count, 12)) {
        LogLoad("target list count beyond the record");
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        BattleTargetEntry e;
        if (!ReadInt32(stream, &e.identifier) || !ReadInt32(stream, &e.cell.x) || !ReadInt32(stream, &e.cell.y))
            return false;
        // Without a list to fill, the triples are still read, to bring the stream to what follows.
        if (!keep) continue;
        // Times are not saved, so a loaded entry starts its duration afresh.
        e.time = GameClock;
        e.duration = DefaultDuration();
        keep->push_back(std::move(e));
    }
    return true;
}

}  // namespace

// The order here is the one LoadCombat reads in; a change to either needs the other and a version
// check.
void Battle::SaveCombat(engFile& stream) {
    WriteEntries(stream, memory);
    WriteEntries(stream, threats);
    WriteInt32(stream, target ? static_cast<int32_t>(target->id) : 0);
    WriteInt32(stream, candidateCounter);
    WriteInt32(stream, 0x7FFFFFFF);
    BaseIdentifierItem::WriteIdentifier(stream);
}

bool Battle::LoadCombat(engFile& stream) {
    if (SaveVersion > 60) {
        // The remembered targets are read past and dropped; just the threats are kept.
        if (!ReadEntries(stream, nullptr) || !ReadEntries(stream, &threats)) return false;
        if (!ReadInt32(stream, &savedTargetId)) return false;
        target.Reset();
    }
    if (!ReadInt32(stream, &candidateCounter)) return false;
    int32_t separator = 0;
    // Steps over the fixed number SaveCombat writes; its value is not compared.
    ReadInt32(stream, &separator);
    // Leaves the target lookup to the next ChooseTarget, which finds it by savedTargetId.
    restoreNeeded = 1;
    if (SaveVersion >= 155 && !BaseIdentifierItem::ReadIdentifier(stream)) return false;
    return true;
}

void Battle::Save(engFile& stream) {
    SaveCombat(stream);
    AI::Save(stream);
}

// Combat data precedes the base class data, as in Save; a failure in the first part leaves the
// second unread.
bool Battle::Load(engFile& stream) { return LoadCombat(stream) && AI::Load(stream); }

// --- the target's body ---

void Battle::OnProjectileHit() {
    if (dead || state == AIAction::Dead || IsInactive()) return;
    // A tame creature is open to missiles only while marked for attack.
    if (IsTame() && !(marked && markKind == MARK_ATTACK)) return;
    const auto& missiles = MissileWeapon::GetCacheList();
    if (missiles.empty()) return;
    MissileVictim victim;
    victim.target = this;
    victim.cell = cell;
    victim.position = position;
    victim.box = BBox(position, vec2<float>(static_cast<float>(width), static_cast<float>(height)));
    for (size_t i = 0; i < missiles.size(); ++i) {
        MissileWeapon* missile = static_cast<MissileWeapon*>(missiles[i]);
        // Any verdict but Passed means a missile reached this creature, which restarts the count
        // that makes ranged attackers give up.
        if (missile->Judge(victim) != MissileWeapon::Verdict::Passed) missCount = 0;
    }
}

// One cell in size whatever the creature's body; the missile test above uses the real width and
// height.
BBox Battle::GetBoundingBox() {
    const float size = static_cast<float>(CellSize());
    return BBox(position, vec2<float>(size, size));
}

// Edges belong to the area: with useSize, a width of 60 at x 100 covers 70 to 130 inclusive.
bool Battle::ContainsPoint(const vec2<float>& p, bool useSize) {
    const float hx = useSize ? static_cast<float>(width) / 2.0f : static_cast<float>(CellSize()) / 2.0f;
    const float hy = useSize ? static_cast<float>(height) / 2.0f : static_cast<float>(CellSize()) / 2.0f;
    return position.x - hx <= p.x && p.x <= position.x + hx && position.y - hy <= p.y && p.y <= position.y + hy;
}

void Battle::DrawMarker(float dx, float dy) {
    if (!marked || markKind < MARK_ATTACK || markKind > MARK_RELEASE) return;
    Sprite* sprite = EnemyManager::Instance()->GetMarkerSprite(markKind);
    if (!sprite) return;
    // The marker is centred half a body height from the position: y 300 with height 100 and dy 0
    // gives 250. The sprite is looked up by mark kind alone, so place and size are set before each
    // draw.
    sprite->SetPosition(vec2<float>(position.x + dx, position.y + dy - static_cast<float>(height) / 2.0f));
    sprite->FitToSize(40.0f, false);
    sprite->Draw(true);
}
