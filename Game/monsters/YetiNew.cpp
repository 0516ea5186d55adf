// The yeti's captivity and ownership: who it answers to, how it goes free,
// the frame around its planning and what it keeps in step with the peer.
#include "monsters/YetiNew.h"

#include <string>
#include <vector>

#include "creatures/AI_Tasks.h"
#include "creatures/EnemyMessages.h"
#include "creatures/PathContainer.h"
#include "data/LevelConfig.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "fauna/Elfs.h"
#include "framework/core/Delegates.h"
#include "framework/core/DrawHelper.h"
#include "framework/core/Random.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLog.h"
#include "framework/media/engOBB.h"
#include "monsters/MonstersManager.h"
#include "net/OnlineAchievements.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "net/NetworkHelper.h"
#include "net/NetworkParamsManager.h"
#include "session/Game.h"
#include "world/World.h"

const TBaseColor<int> YetiNew::RIVAL_TINT(255, 110, 82, 255);
const TBaseColor<int> YetiNew::PARTNER_TINT(0, 255, 0, 255);

namespace {

// The network parameter a peer's copy raises while one of its dwarves
// releases the yeti.
constexpr int PARAM_BEING_RELEASED = 0;
// Squared cell distance below which a releasing dwarf holds the yeti.
constexpr int RELEASE_REACH = 10;
// Dwarves: one's own, a competing player's and a partner's.
constexpr int KIND_DWARF = 1;
constexpr int KIND_RIVAL_DWARF = 35874;
constexpr int KIND_PARTNER_DWARF = 41;

bool CoopMatch() {
    const Lobby* lobby = LobbyInstance::Instance()->GetLobby();
    return lobby && (lobby->gameModeChoice & LOBBY_CHOICE_COOP) != 0;
}

int32_t OwnPlayerIndex() {
    const Lobby* lobby = LobbyInstance::Instance()->GetLobby();
    return lobby ? lobby->GetOwnPlayerIndex() : 0;
}

void SendOwner(uint32_t identifier, int32_t owner) {
    NetMsgCreatureOwner message;
    message.identifier = static_cast<int32_t>(identifier);
    message.owner = owner;
    NetworkHelper::Instance()->Queue(true, message.Write());
}

void RefuseState(const std::string& why) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "YetiNew::ApplyStateBlob() refused: " + why));
}

void PutInt32(uint8_t* data, int offset, int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) data[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t GetInt32(const uint8_t* data, int offset) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(data[offset + i]) << (8 * i);
    return static_cast<int32_t>(bits);
}

}  // namespace

// --- identity ---

int YetiNew::GetKind() { return freed == 1 && remote && !CoopMatch() ? KIND : KIND_FRIENDLY; }

int YetiNew::GetSide() { return GetKind() == KIND ? SIDE_HOSTILE : SIDE_PLAYER; }

TBaseColor<int> YetiNew::GetTint() {
    if (GetKind() == KIND) return RIVAL_TINT;
    if (freed == 1 && !wild && remote && CoopMatch()) return PARTNER_TINT;
    return TBaseColor<int>(255, 255, 255, 255);
}

void YetiNew::DrawEffects(const vec2<float>& offset) {
    DrawHelper* helper = DrawHelper::Instance();
    const TBaseColor<int> before = helper->GetColor();
    TBaseColor<int> color;
    CombineWithDrawColor(color, GetTint());
    helper->SetColor(color);
    Monster::DrawEffects(offset);
    // What is drawn after the yeti keeps its own colour.
    helper->SetColor(before);
}

// --- agent slots ---

void YetiNew::SetState(int value) {
    Monster::SetState(value);
    if (value != AIAction::Climb) mayBeCrushed = 1;
}

void YetiNew::SetAnimationIndex(int index) {
    Monster::SetAnimationIndex(index == 2 && cargo != -1 ? ANI_STOP_CARGO : index);
}

void YetiNew::Die() {
    if (cargo != -1 && world) {
        std::vector<DynamicEntity*> dropped;
        world->SpawnResource(dropped, cargo, 1, position.x, position.y, 0);
    }
    Monster::Die();
}

void YetiNew::LoadParams(engXmlNode& element) {
    // Its own task queue drives its walks: the creature's handling of the
    // tour and go-to jobs stays out of the way.
    roams = 0;
    // The climbing and cargo names take the yeti's own slots: the shared
    // table would give them places other kinds keep for theirs.
    const bool wanted = LoadParamsWithoutAnimations(element);
    if (!element.IsValid()) return;
    freeSkin = ReadChildValueString(element, "params/free_skin", "");
    petSkin = ReadChildValueString(element, "params/pet_skin", "");
    if (animationTable.size() < static_cast<size_t>(ANI_SLOTS)) animationTable.resize(ANI_SLOTS);
    // The dig task looks "attack" up in the shared table: it must name the
    // yeti's own stroke slot, not a free place another kind may use.
    static const int32_t attackSlot = RegisterAnimationName(HashStringBase<32>("attack"), ANI_ATTACK);
    (void)attackSlot;
    if (wanted) {
        static const AnimationNameTable own = [] {
            AnimationNameTable names = WallClimbingCreature::ClimbAnimationNames();
            names.emplace_back(HashStringBase<32>("stop_cargo"), ANI_STOP_CARGO);
            names.emplace_back(HashStringBase<32>("move_cargo"), ANI_MOVE_CARGO);
            names.emplace_back(HashStringBase<32>("attack"), ANI_ATTACK);
            return names;
        }();
        LoadAnimations(element, own);
        // The carried resource is drawn at the skeleton's "cargo" slot; a
        // handler binds only while the skeleton is made, which the slots'
        // tints below do.
        Container<YetiNew, void (YetiNew::*)(SpineAnimationEntity::SlotGeom*)> cargoDrawer(this, &YetiNew::DrawCargo);
        for (auto& keyed : keyedAnimations)
            if (keyed.second) keyed.second->SetSlotHandler("cargo", &cargoDrawer);
        LoadAnimationSlots(element);
    }
    ApplyRandomSkin();
}

void YetiNew::OnPlaced() { homeCell = GetCell(); }

// --- combat ---

void YetiNew::UpdateCombat(float dt) {
    Monster::UpdateCombat(dt);
    SetParam(PARAM_BEING_RELEASED, EntityMessage::FromBool(IsBeingReleased()));
}

void YetiNew::ReturnToIdle() {
    if (freed == 0) {
        // A captive never starts a fight of its own.
        target = nullptr;
        return;
    }
    if (target) {
        const int kind = target->GetKind();
        if (kind == KIND_DWARF || kind == KIND || kind == KIND_FRIENDLY || kind == KIND_CRYSTAL) return;
    }
    Monster::ReturnToIdle();
}

void YetiNew::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    Creature::OnDamage(attacker, amount, damageKind);
    Elfs::TurnOnAttacker(*this, attacker);
}

// --- freeing ---

void YetiNew::Free() {
    requestTimer = requestTimerStart;
    ClearMark();
    freed = 1;
    wild = RandomUnit() < WILD_CHANCE;
    const LevelConfig* level = LevelConfig::PeekInstance();
    if (level && level->pvp) wild = false;
    ApplyStandingSkin();
    captive = false;
    SyncOut();
}

void YetiNew::ApplyStandingSkin() {
    if (wild)
        SetSkin(freeSkin);
    else if (freed == 1)
        SetSkin(petSkin);
    else
        ApplyRandomSkin();
}

bool YetiNew::IsBeingReleased() {
    if (!marked || markKind != MARK_RELEASE) return false;
    const AIManager* board = AIManager::PeekInstance();
    if (!board) return false;
    const vec2<int> at = GetCell();
    for (const Ref<Worker>& w : board->workers) {
        if (!w || w->IsInactive() || w->job != AIAction::ReleaseCaptive || !w->currentOrder) continue;
        if (w->currentOrder->requestId != static_cast<int32_t>(id)) continue;
        const vec2<int> d(w->cell.x - at.x, w->cell.y - at.y);
        if (d.x * d.x + d.y * d.y < RELEASE_REACH) return true;
    }
    return false;
}

// --- the frame ---

void YetiNew::Update(float dt) {
    if (job != AIAction::TimedAction) {
        const EntityMessage releasing = GetParam(PARAM_BEING_RELEASED);
        const bool peerReleasing = releasing.kind == EntityMessage::KIND_BOOL && releasing.GetBool();
        if (peerReleasing || IsBeingReleased()) {
            // The yeti waits for the dwarf, on both sides of a match.
            ClearTasks();
            StartTimedAction(RELEASE_WAIT, AIAction::None, AIAction::None, false);
            return;
        }
    }
    AI_TaskManagerV2::Update(dt);
    Monster::Update(dt);
    ChooseTarget(dt);
    if (job != AIAction::None && job != AIAction::TimedAction && path && path->PointCount() > 0) {
        MonstersManager* monsters = MonstersManager::PeekInstance();
        if (monsters && monsters->IsCrowded(this, KIND_FRIENDLY)) StartTimedAction(CROWD_PAUSE, job, state, false);
    }
    if (goHomeCooldown > 0.0f) goHomeCooldown -= dt;
    if (captive != captiveSeen) {
        captiveSeen = captive;
        if (captive && !skins.empty()) {
            ApplyRandomSkin();
        } else if (freed == 0) {
            // The pen was broken open.
            Free();
            IEnemyBase* nearest = nullptr;
            int best = 0;
            const vec2<int> at = GetCell();
            for (IEnemyBase* t : EnemyManager::Instance()->byIdentifier) {
                if (!t || !t->IsKindAny({KIND_DWARF, KIND_RIVAL_DWARF, KIND_PARTNER_DWARF})) continue;
                const int d = t->CellDistanceSq(at);
                if (!nearest || d < best) {
                    nearest = t;
                    best = d;
                }
            }
            if (nearest && (nearest->remote || nearest->GetKind() != KIND_DWARF) && Game::InNetworkGame()) {
                remote = true;
                ownerKey = nearest->ownerKey;
                SendOwner(id, nearest->ownerKey);
            }
            if (!remote) OnlineAchievements::IncrementStat(0, "stat_ach_liberator", 1);
        }
    }
    UpdateCarrying();
}

// --- messages ---

void YetiNew::OnSignal(const std::string& key) {
    if (key == "you_free") {
        Free();
    } else if (key == "damage") {
        PushFrontTask(new AI_TaskWait(HIT_WAIT));
        pain = 1;
        velocity.x = 0.0f;
    } else if (key == "rcf") {
        climbing = false;
    } else {
        Monster::OnSignal(key);
    }
}

void YetiNew::HandleMessage(const std::string& key, const EntityMessage& value) {
    if (key == "dig") {
        OnDigMessage(value);
        return;
    }
    if (key != "you_free") {
        Monster::HandleMessage(key, value);
        return;
    }
    Free();
    if (!Game::InNetworkGame() || !remote) return;
    // The releasing dwarf's player takes the yeti over and tells the peer.
    ownerKey = value.IntAt(0);
    remote = false;
    SendOwner(id, ownerKey);
}

// --- the network ---

int YetiNew::GetStateBlob(void** out, int maxSize) {
    (void)maxSize;
    PutInt32(stateRecord, 0, freed);
    PutInt32(stateRecord, 4, cargo);
    PutInt32(stateRecord, 8, wild ? 1 : 0);
    PutInt32(stateRecord, 12, homeCell.x);
    PutInt32(stateRecord, 16, homeCell.y);
    if (out) *out = stateRecord;
    return STATE_SIZE;
}

void YetiNew::ApplyStateBlob(const void* data, int size) {
    if (!data || size < STATE_SIZE) return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const int32_t newFreed = GetInt32(bytes, 0);
    const int32_t newCargo = GetInt32(bytes, 4);
    const int32_t newWild = GetInt32(bytes, 8);
    const vec2<int> newHome(GetInt32(bytes, 12), GetInt32(bytes, 16));
    // The cargo ends up in the stock: only a resource this side knows.
    if (newFreed != 0 && newFreed != 1) return RefuseState("freed " + std::to_string(newFreed));
    if (newWild != 0 && newWild != 1) return RefuseState("wild " + std::to_string(newWild));
    if (newCargo != -1 && !(world && world->GetResource(newCargo)))
        return RefuseState("cargo " + std::to_string(newCargo));
    if (!world || !world->IsInGrid(newHome.x, newHome.y)) return RefuseState("a home cell off the level");
    QuietNet quiet;
    freed = newFreed;
    cargo = newCargo;
    homeCell = newHome;
    if ((newWild != 0) == wild) {
        ApplyStandingSkin();
        if (freed == 1) captive = false;
    } else {
        Free();
        wild = newWild != 0;
    }
}

void YetiNew::OnMessage(int kind, const NetMessage* message) {
    if (kind == MSG_PARAM && message && !remote) {
        // The peer's copy tells the owner that one of its dwarves releases
        // the yeti: a bool under that key, nothing else.
        NetMsgParam m;
        if (!m.Read(*message)) return;
        if (m.key != PARAM_BEING_RELEASED || m.value.kind != EntityMessage::KIND_BOOL) {
            RefuseNetMessage("yeti parameter",
                             "key " + std::to_string(m.key) + " of kind " + std::to_string(m.value.kind));
            return;
        }
        SetReceivedParam(m.key, m.value);
        return;
    }
    if (kind != MSG_CREATURE_OWNER) {
        Monster::OnMessage(kind, message);
        return;
    }
    if (!message) return;
    NetMsgCreatureOwner m;
    if (!m.Read(*message)) return;
    if (m.identifier != static_cast<int32_t>(id)) {
        RefuseNetMessage("NetMsgCreatureOwner", "another creature's message");
        return;
    }
    // A peer may only take a yeti for itself.
    if (m.owner != message->sender) {
        RefuseNetMessage("NetMsgCreatureOwner", "an owner other than the sender");
        return;
    }
    ownerKey = m.owner;
    remote = m.owner != OwnPlayerIndex();
}

void YetiNew::ReceiveOwnerMessage(const NetMessage& message) {
    NetMsgCreatureOwner m;
    if (!m.Read(message)) return;
    EnemyManager* enemies = EnemyManager::PeekInstance();
    IEnemyBase* target = enemies ? enemies->FindTarget(static_cast<uint32_t>(m.identifier)) : nullptr;
    auto* yeti = dynamic_cast<YetiNew*>(target);
    if (!yeti) {
        RefuseNetMessage("NetMsgCreatureOwner", "no yeti " + std::to_string(m.identifier));
        return;
    }
    yeti->OnMessage(MSG_CREATURE_OWNER, &message);
}
