/*
 * Joins a battle object, a collision object and a state table into one tower whose animation
 * follows its state. Signals, damage, breaking and peer data each request a state, and Update then
 * steps the skeleton and lets finished one-shot states hand over. The table is filled in the
 * constructor, before a request can arrive.
 */
#include "objects/StayTower.h"

#include "framework/media/SpineAnimationEntity.h"
#include "net/NetMessage.h"
#include "objects/ItemLooks.h"
#include "objects/StandartEnemyBuilding.h"

StayTower::StayTower(const Item* type) : BattleEntity(type), StateEntity(this) {
    ownSkeleton = true;
    health = maxHealth = item ? item->GetFloat(PROPERTY_HEALT, 0.0f, 50.0f) : 50.0f;
    AddStates(STATES, STATE_COUNT);
}

StayTower::~StayTower() = default;

SpineAnimationEntity* StayTower::Spine() { return LazyItemSpine(spine_, spineTried_, item.Get()); }

vec2<int> StayTower::GetSize() { return item ? RoundedTypeSize(*item) : vec2<int>(); }

// The answer is written into the object's own hit, so the returned reference holds it until the
// next call. A tower at (5, 10) is solid at (5, 8).
CollisionHit& StayTower::TestCell(const vec2<int>& cell) {
    const vec2<int> at = GetCell();
    hit.words[0] =
        !IsInState(STATE_DEATH) && cell.x == at.x && cell.y == at.y - TOP_ROWS ? CollisionManager::KIND_SOLID : 0;
    return hit;
}

bool StayTower::Update(float dt) {
    const bool alive = BattleEntity::Update(dt);
    if (SpineAnimationEntity* animation = Spine()) animation->Update(true, dt);
    // Runs after the skeleton's step, so an animation that ends in this frame hands over in the
    // same frame.
    Advance();
    return alive;
}

void StayTower::Render(const vec2<float>& scroll) {
    ItemEntity::Render(scroll);
    DrawItemSpine(Spine(), position + scroll);
    DrawMarker(scroll.x, scroll.y);
}

bool StayTower::OnBreak() {
    // Without this test a repeated break would take a ruin from "death_idle" back to "death".
    if (!IsInState(STATE_DEATH) && !IsInState(STATE_DEATH_IDLE)) SetState(STATE_DEATH);
    TargetInterface()->marked = false;
    return false;
}

void StayTower::OnSignal(const std::string& key) {
    if (key == "init") SetState(STATE_IDLE);
}

void StayTower::OnDamage(IEnemyBase* attacker, float amount, int flag) {
    BattleEntity::OnDamage(attacker, amount, flag);
    SetState(STATE_ON_ATTACK);
}

void StayTower::ApplySyncData(const void* data, unsigned size) {
    if (!data || size < 4) return;
    HashStringBase<32> state;
    state.hash = static_cast<uint32_t>(GetNetInt32(static_cast<const uint8_t*>(data), 0));
    SetState(state);
}

int StayTower::GetSyncData(std::vector<uint8_t>& out, unsigned maxSize) {
    return PutStateSyncData(*this, out, maxSize);
}

bool StayTower::ApplyPeerSyncData(const NetMessage& message, bool) { return ApplyPeerStateSync(*this, message); }
