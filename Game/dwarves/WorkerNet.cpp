// A dwarf in a network game: what its owner sends about it (the weapon in
// hand, its description, its visual events) and how the copy on the other
// side follows. A copy takes orders from the peer that owns it only.
#include <algorithm>
#include <cmath>
#include <string>

#include "creatures/EnemyMessages.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "dwarves/WorkerMessages.h"
#include "framework/core/ValueAnimations.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "net/NetworkHelper.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

// The MatchType value under which UpdateCombat uncovers the map around a moving copy.
constexpr int MATCH_COOP = 2;
// The longest appearance a peer may ask of a copy, in seconds.
constexpr float MAX_APPEAR_TIME = 10.0f;

// The flag exists twice, on the dwarf and on its item base, so either one being set makes the
// dwarf a peer's copy.
bool IsRemote(const Worker& w) { return w.remote || w.BaseIdentifierItem::remote; }

// A peer's resource index, or -1 when this side's table has no such entry.
int32_t KnownResource(const World* world, int32_t index) { return world && world->GetResource(index) ? index : -1; }

// Identifiers travel signed but are stored unsigned, hence the cast before comparing. Empty
// references are skipped, and the result is a borrowed pointer that the list's reference keeps
// alive.
Worker* FindIn(const iqArray<Ref<Worker>>& list, int32_t identifier) {
    for (const Ref<Worker>& w : list)
        if (w && static_cast<int32_t>(w->id) == identifier) return w.Get();
    return nullptr;
}

void SpawnPortalFlash(const vec2<float>& at) {
    Effecter::Instance()->SpawnSmallPortal(at);
}

}  // namespace

// There is no test for a copy here: OnMessage calls this just for a dwarf of this side, after a
// peer sent its own idea of the weapon.
void Worker::SendWeapon() {
    if (!Game::InNetworkGame()) return;
    NetMsgWorkerState message;
    message.identifier = static_cast<int32_t>(id);
    message.weapon = weaponIndex;
    NetworkHelper::Instance()->Queue(true, message.Write());
}

// Any non-zero a asks the peer to create the copy. A non-zero b with a zero a asks it to retire
// the copy, and with both zero an existing copy takes over the goods and equipment sent here.
void Worker::BroadcastState(int a, int b) {
    if (IsRemote(*this) || !Game::InNetworkGame()) return;
    NetMsgCreateOrMarkEntity message;
    message.identifier = static_cast<int32_t>(id);
    message.create = a ? 1 : 0;
    message.mark = b ? 1 : 0;
    // Goods past the first CARRIED entries are not sent. The receiver rebuilds its list from the
    // message alone, so its copy shows no more than these.
    for (size_t i = 0; i < carried.size() && i < NetMsgCreateOrMarkEntity::CARRIED; ++i)
        message.carried[i] = carried[i];
    for (int i = 0; i < NetMsgCreateOrMarkEntity::SLOTS; ++i) message.equipment[i] = equipment[i];
    message.tint[0] = playerColor.r;
    message.tint[1] = playerColor.g;
    message.tint[2] = playerColor.b;
    // The key is refreshed on the dwarf first, so that the dwarf and the message name the same
    // owner.
    ownerKey = LobbyInstance::OwnPlayerIndex();
    message.owner = ownerKey;
    NetworkHelper::Instance()->Queue(true, message.Write());
}

// A slot holding -1 or an index unknown to this side is passed over, and without a world no slot
// is shown.
void Worker::ApplyEquipmentVisuals() {
    for (int slot = 0; slot < NetMsgCreateOrMarkEntity::SLOTS; ++slot)
        if (KnownResource(world, equipment[slot]) >= 0) ShowSlotVisual(slot, equipment[slot]);
}

// The base class sees every message first, even a null one. After that come the filter by kind,
// the answer for this side's own dwarf, the ownership test, and last the reading of the payload.
void Worker::OnMessage(int kind, const NetMessage* message) {
    Battle::OnMessage(kind, message);
    if (!message) return;
    if (kind != MSG_WORKER_STATE && kind != MSG_CREATE_OR_MARK_ENTITY && kind != MSG_ENEMY_ACTION) return;
    const std::string name = "dwarf message " + std::to_string(kind);
    if (kind == MSG_WORKER_STATE && !IsRemote(*this)) {
        // The peer's idea of this side's dwarf is answered with the truth.
        SendWeapon();
        return;
    }
    // Tested before the payload is read, so a message from another peer changes none of the fields
    // set below.
    if (!IsOwnedBy(message->sender)) {
        RefuseNetMessage(name.c_str(), "a dwarf the sender does not own");
        return;
    }
    switch (kind) {
        case MSG_WORKER_STATE: {
            NetMsgWorkerState m;
            if (!m.Read(*message)) return;
            // An unknown or negative weapon means an empty hand: the tool visuals go away, while
            // weaponIndex keeps its last known value.
            if (KnownResource(world, m.weapon) >= 0) {
                weaponIndex = m.weapon;
                // The weapon is remembered in any case but drawn just in animations that show a
                // tool. A sitting dwarf, slot 51, gets the new index without a visual.
                if (ShowsTool(animationIndex)) {
                    attachedTool = m.weapon;
                    ShowSlotVisual(SLOT_WEAPON, m.weapon);
                }
            } else {
                attachedTool = -1;
                HideToolVisuals();
            }
            return;
        }
        case MSG_CREATE_OR_MARK_ENTITY: {
            NetMsgCreateOrMarkEntity m;
            if (!m.Read(*message)) return;
            // An entry this side does not know becomes -1, which ApplyEquipmentVisuals skips.
            for (int i = 0; i < NetMsgCreateOrMarkEntity::SLOTS; ++i)
                equipment[i] = KnownResource(world, m.equipment[i]);
            // The message holds the whole load, not a change to it, so the old list is dropped
            // first. Unknown goods are left out instead of being kept as -1.
            carried.clear();
            for (int32_t resource : m.carried)
                if (KnownResource(world, resource) >= 0) carried.push_back(resource);
            ApplyEquipmentVisuals();
            return;
        }
        case MSG_ENEMY_ACTION: {
            NetMsgEnemyAction m;
            if (!m.Read(*message)) return;
            switch (m.action) {
                case 0:
                    // This only permits the removal. UpdateCombat calls AI::Die once the state is
                    // Dead and the fade started here has run out, so the body stays until then.
                    removalReady = 1;
                    animations.clear();
                    AddAnimation(new AniFadeOut(2.0f), 60.0f, false);
                    return;
                case 1:
                    // The same number that PassPortal sends with the dwarf's position; the copy
                    // repeats the one-second fade and the portal there. Running effects are
                    // cleared first so that they do not mix with the fade.
                    animations.clear();
                    AddAnimation(new AniFadeOut(1.0f), 0.0f, false);
                    SpawnPortalFlash(vec2<float>(m.b, m.c));
                    return;
                case 2:
                    animations.clear();
                    AddAnimation(new AniFadeIn(1.1f), 0.0f, false);
                    SpawnPortalFlash(vec2<float>(m.b, m.c));
                    return;
                case 3: {
                    // Here b is a duration, not a coordinate as in the two cases above. A value of
                    // 25 becomes 10 and gives a timer of 10.5 seconds; -1 becomes 0 and gives 0.5.
                    const float appear = std::clamp(m.b, 0.0f, MAX_APPEAR_TIME);
                    freezePose = 0;
                    SetState(AIAction::TimedAction);
                    SetJob(AIAction::TimedAction);
                    // The half second on top keeps the dwarf in its timed action until after the
                    // fade-in has ended.
                    timedActionTimer = appear + 0.5f;
                    resumeJob = 0;
                    resumeState = 0;
                    velocity.x = 0.0f;
                    AddAnimation(new AniFadeIn(appear), 0.0f, false);
                    return;
                }
                default:
                    RefuseNetMessage(name.c_str(), "unknown event " + std::to_string(m.action));
                    return;
            }
        }
    }
}

// Drives copies only; a dwarf of this side returns at once. Effects and animations advance before
// the opacity and death tests, which ask whether an animation is still running.
void Worker::UpdateCombat(float dt) {
    if (!IsRemote(*this) || !Game::InNetworkGame()) return;
    EnergyUI::Update(dt, health);
    AffecterContainer::Update(dt);
    UpdateAnimations(dt);
    OnProjectileHit();
    // Once no animation is left the copy returns to full opacity, so an ended fade leaves no
    // partial alpha behind.
    if (!IsAnimating() && tint.a < 255) tint.a = 255;
    // This stands before the line that sets Dead, so a copy whose health has just run out is
    // removed in a later update at the earliest.
    if (state == AIAction::Dead && removalReady && !IsAnimating()) AI::Die();
    if (health <= 0.0f && state != AIAction::Dead) SetState(AIAction::Dead);
    if (positionHistory.size() >= 2) {
        float steps = 0.0f;
        for (const BattlePositionRecord& r : positionHistory) steps += r.interval;
        const BattlePositionRecord& newest = positionHistory.back();
        const vec2<float> goal(newest.x, newest.y);
        const float dx = goal.x - position.x;
        const float dy = goal.y - position.y;
        const float distance = std::sqrt(dx * dx + dy * dy);
        // Positions stamped at one instant give no speed: the copy takes the
        // newest at once.
        if (distance > 0.0f && steps > 0.0f) {
            // The mean interval between records is the time in which the copy should cover the
            // remaining distance. With records 0.2 apart, 10 units to go and dt 0.05, it moves 10
            // / 0.2 * 0.05 = 2.5 units.
            const float average = steps / static_cast<float>(positionHistory.size());
            // The clamp stops the copy at its goal when dt is longer than the mean interval, so it
            // cannot overshoot and swing back.
            const float move = std::clamp(distance / average * dt, 0.0f, distance);
            position.x += dx / distance * move;
            position.y += dy / distance * move;
        } else {
            position = goal;
            // Also reached when the copy already stands on its goal. With the history empty it
            // stays put until two new records have arrived.
            positionHistory.clear();
        }
    }
    // The box centre is offset from the position by 0.175 of the height, 17.5 units for a height
    // of 100, and must be moved again after each change of position.
    box.SetCentreSize(vec2<float>(position.x, position.y + static_cast<float>(height) * 0.175f), box.size);
    const vec2<int> before = cell;
    UpdateCell();
    // Done on a change of cell only, which saves uncovering the same area on each update.
    if (MatchType == MATCH_COOP && cell != before && world) world->RevealCell(cell, static_cast<int8_t>(AI::radius));
}

// The payload is read here for its identifier and read again by OnMessage, which is given the raw
// message. True means that it reached a copy.
bool ApplyWorkerStateMessage(const NetMessage& message) {
    const char* kind = "NetMsgWorkerState";
    NetMsgWorkerState m;
    if (!m.Read(message)) return false;
    AIManager* board = AIManager::PeekInstance();
    if (!board) return RefuseNetMessage(kind, "no colony");
    // A dwarf sends its own state only: naming this side's dwarf or another
    // peer's is no honest peer's message.
    if (Worker* copy = FindIn(board->remoteWorkers, m.identifier)) {
        if (!copy->IsOwnedBy(message.sender)) return BreakNetRule(kind, "a dwarf the sender does not own");
        copy->OnMessage(MSG_WORKER_STATE, &message);
        return true;
    }
    if (FindIn(board->workers, m.identifier)) return BreakNetRule(kind, "a dwarf of this side's own");
    return RefuseNetMessage(kind, "no dwarf " + std::to_string(m.identifier));
}

// Create without a copy adds one, and create with a copy refreshes it. Mark alone retires the
// copy, and neither flag refreshes an existing one. Whatever needs a copy and finds none is
// refused.
bool ApplyCreateOrMarkEntityMessage(const NetMessage& message) {
    const char* kind = "NetMsgCreateOrMarkEntity";
    NetMsgCreateOrMarkEntity m;
    if (!m.Read(message)) return false;
    AIManager* board = AIManager::PeekInstance();
    if (!board) return RefuseNetMessage(kind, "no colony");
    Worker* copy = FindIn(board->remoteWorkers, m.identifier);
    if (copy && !copy->IsOwnedBy(message.sender)) return RefuseNetMessage(kind, "a dwarf the sender does not own");
    if (m.create && !copy) {
        // A copy under an identifier this side already uses would hide the
        // other target from every lookup by identifier.
        if (EnemyManager::Instance()->FindTarget(static_cast<uint32_t>(m.identifier)))
            return RefuseNetMessage(kind, "identifier " + std::to_string(m.identifier) + " is taken");
        copy = board->AddRemoteWorker(m.tint[0], m.tint[1], m.tint[2], m.owner, message.sender);
        if (!copy) return false;
        // The identifier is assigned after the dwarf was added, so the targets are sorted again
        // once it is in place.
        copy->id = static_cast<uint32_t>(m.identifier);
        EnemyManager::Instance()->SortTargets();
    }
    if (!copy) return RefuseNetMessage(kind, "no copy " + std::to_string(m.identifier) + " of the sender");
    if (m.mark && !m.create) {
        // The copy is flagged but not taken out of remoteWorkers here, so the list does not change
        // under a caller that is walking it.
        copy->removed = true;
        copy->active = 0;
        return true;
    }
    copy->OnMessage(MSG_CREATE_OR_MARK_ENTITY, &message);
    return true;
}

bool ApplyEnemyActionMessage(const NetMessage& message) {
    const char* kind = "NetMsgEnemyAction";
    NetMsgEnemyAction m;
    if (!m.Read(message)) return false;
    AIManager* board = AIManager::PeekInstance();
    IEnemyBase* target = board ? FindIn(board->remoteWorkers, m.identifier) : nullptr;
    // Actions also reach targets other than dwarves, so the search goes on in the enemy manager,
    // even when there is no colony. The ownership test below covers both sources.
    if (!target) target = EnemyManager::Instance()->FindTarget(static_cast<uint32_t>(m.identifier));
    if (!target) return RefuseNetMessage(kind, "no target " + std::to_string(m.identifier));
    if (!target->IsOwnedBy(message.sender)) return RefuseNetMessage(kind, "a target the sender does not own");
    target->OnMessage(MSG_ENEMY_ACTION, &message);
    return true;
}
