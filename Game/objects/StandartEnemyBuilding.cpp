/*
 * Runs a building through its idle, attacked and death states and shares the current state with
 * the peer. Damage, breaking, messages and sync data all end in SetState. Update then advances the
 * skeleton, removes the building once its death has played, and calls Advance last. The free
 * functions at the top hold the size and sync code that does not depend on this class.
 */
#include "objects/StandartEnemyBuilding.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/core/Random.h"
#include "framework/core/StringHelpers.h"
#include "framework/media/SpineAnimationEntity.h"
#include "net/NetMessage.h"
#include "net/NetworkHelper.h"
#include "objects/ItemLooks.h"
#include "world/World.h"

vec2<int> RoundedTypeSize(const Item& type) {
    return vec2<int>(static_cast<int>(std::lround(type.size.x)), static_cast<int>(std::lround(type.size.y)));
}

int PutStateSyncData(const StateEntity& states, std::vector<uint8_t>& out, unsigned maxSize) {
    // With too little room nothing is written, and out keeps what it held.
    if (maxSize < 4) return 0;
    out.assign(4, 0);
    PutNetInt32(out, 0, static_cast<int32_t>(states.current.hash));
    return 4;
}

bool ApplyPeerStateSync(BattleEntity& building, const NetMessage& message) {
    // A state names no object of the receiver's own: only the copy of the
    // sender's building follows it.
    if (!building.IsOwnedBy(message.sender))
        return RefuseNetMessage("object state", "the sender does not own the building");
    building.ApplySyncDataQuietly(message.data + NET_OBJECT_DATA_OFFSET, 4);
    return true;
}

StandartEnemyBuilding::StandartEnemyBuilding(const Item* type) : BattleEntity(type), StateEntity(this) {
    ownSkeleton = true;
    health = maxHealth = item ? item->GetFloat(PROPERTY_HEALT, 0.0f, 50.0f) : 50.0f;
    AddStates(STATES, STATE_COUNT);
}

StandartEnemyBuilding::~StandartEnemyBuilding() = default;

SpineAnimationEntity* StandartEnemyBuilding::Spine() { return LazyItemSpine(spine_, spineTried_, item.Get()); }

vec2<int> StandartEnemyBuilding::GetSize() { return item ? RoundedTypeSize(*item) : vec2<int>(60, 60); }

void StandartEnemyBuilding::ResetAppearance() {
    // Idle is set before the skins are read, so a type without a skin list still gets its state.
    SetState(STATE_IDLE);
    std::vector<std::string> skins;
    SplitStringSkipEmpty(KeyedText(item.Get(), HashStringBase<32>("random_skin")), ',', skins, 0);
    if (skins.empty()) return;
    const std::string& skin = skins[static_cast<size_t>(RandomRange(0, static_cast<int>(skins.size()) - 1))];
    if (SpineAnimationEntity* animation = Spine()) animation->SetSkin(skin);
}

bool StandartEnemyBuilding::PlaysKnownAnimation() {
    SpineAnimationEntity* animation = Spine();
    // Without a skeleton there is nothing to put right.
    if (!animation) return current.hash != 0;
    return animation->HasAnimation();
}

bool StandartEnemyBuilding::Update(float dt) {
    if (item) item->Precache();
    // A state whose animation the skeleton lacks leaves the track empty:
    // the building keeps asking for its idle look.
    if (!PlaysKnownAnimation()) ResetAppearance();
    const bool alive = BattleEntity::Update(dt);
    SpineAnimationEntity* animation = Spine();
    if (animation) animation->Update(true, dt);
    // Gone once its death has played; a building without the looks goes at once.
    const bool deathPlayed = !animation || !animation->GetTrack() || animation->IsFinished();
    // The removed check makes the materials drop once, even if Update runs again before the World
    // lets the building go.
    if (!removed && IsInState(STATE_DEATH) && deathPlayed) {
        removed = 1;
        DropMaterials();
    }
    Advance();
    return alive;
}

void StandartEnemyBuilding::Render(const vec2<float>& scroll) {
    ItemEntity::Render(scroll);
    DrawItemSpine(Spine(), position + scroll);
    DrawMarker(scroll.x, scroll.y);
}

bool StandartEnemyBuilding::OnBreak() {
    // A further break during the death leaves the running animation alone.
    if (!IsInState(STATE_DEATH)) SetState(STATE_DEATH);
    return false;
}

void StandartEnemyBuilding::HandleMessage(const std::string& key, const EntityMessage& value) {
    if (key == "state") SetState(HashStringBase<32>(value.ToString().c_str()));
}

void StandartEnemyBuilding::OnDamage(IEnemyBase* attacker, float amount, int flag) {
    BattleEntity::OnDamage(attacker, amount, flag);
    SetState(STATE_ON_ATTACK);
}

void StandartEnemyBuilding::ApplySyncData(const void* data, unsigned size) {
    if (!data || size < 4) return;
    // A copy without a state draws its skin first. Once the received state plays, Update finds an
    // animation on the skeleton and would no longer call ResetAppearance, so the copy would stay
    // without a drawn skin.
    if (current.hash == 0) ResetAppearance();
    HashStringBase<32> state;
    state.hash = static_cast<uint32_t>(GetNetInt32(static_cast<const uint8_t*>(data), 0));
    SetState(state);
}

int StandartEnemyBuilding::GetSyncData(std::vector<uint8_t>& out, unsigned maxSize) {
    return PutStateSyncData(*this, out, maxSize);
}

bool StandartEnemyBuilding::ApplyPeerSyncData(const NetMessage& message, bool) {
    return ApplyPeerStateSync(*this, message);
}
