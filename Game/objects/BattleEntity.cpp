/*
 * Gives attackable world objects their health, damage handling and peer updates. Calls from
 * attackers arrive at the BattleTarget, which forwards them to its owner's virtual methods, so a
 * subclass changes the answers without touching the interface. Damage lowers the health, is queued
 * for the peer in a network game, and at zero reports the kill and asks OnBreak; Update repeats
 * that question on later frames. Peer messages run the other way: ApplyObjectStateMessage checks
 * the envelope and finds the object, ApplyPeerSyncData judges the value, and ApplySyncDataQuietly
 * stores it with sending switched off.
 */
#include "objects/BattleEntity.h"
#include "objects/ItemLooks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "data/Scale.h"
#include "framework/core/MathHelpers.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "net/NetMessage.h"
#include "net/NetworkHelper.h"
#include "objects/MissileCellIndex.h"
#include "objects/MissileWeapon.h"
#include "session/Game.h"
#include "session/Render.h"
#include "session/Sounds.h"
#include "session/Sprite.h"
#include "world/World.h"

namespace {

bool MultiplayerLevel() {
    const Game* game = Game::PeekInstance();
    return game && game->multiplayer == 1;
}

}  // namespace

BattleTarget::BattleTarget(BattleEntity* owner_, uint32_t identifier) : BaseIdentifierItem(identifier), owner(owner_) {}

int BattleTarget::GetKind() { return owner ? owner->GetKind() : BattleEntity::KIND_BUILDING; }
int BattleTarget::GetThreatClass() { return owner ? owner->GetThreatClass() : 8; }
int BattleTarget::GetSide() { return owner ? owner->GetSide() : SIDE_NEUTRAL; }
vec2<float> BattleTarget::GetPosition() { return owner ? owner->position : vec2<float>(); }
vec2<int> BattleTarget::GetCell() { return owner ? owner->cell : vec2<int>(); }
int BattleTarget::GetState() { return owner ? owner->GetState() : 0; }
vec2<int> BattleTarget::GetSize() { return owner ? owner->GetSize() : vec2<int>(); }
// The removed flag counts as well as the health, so a target taken out of play reads as dead
// whatever health its owner still has.
bool BattleTarget::IsAlive() { return owner && !removed && owner->IsAlive(); }
float BattleTarget::GetHealth() { return owner ? owner->health : 0.0f; }
float BattleTarget::GetMaxHealth() { return owner ? owner->maxHealth : 0.0f; }
BBox BattleTarget::GetBoundingBox() { return owner ? owner->box : BBox(); }

void BattleTarget::OnDamage(IEnemyBase* attacker, float amount, int flag) {
    if (owner) owner->OnDamage(attacker, amount, flag);
}

void BattleTarget::OnDamageDealt(IEnemyBase* target, float amount, int flag) {
    if (owner) owner->OnDamageDealt(target, amount, flag);
}

void BattleTarget::OnProjectileHit() {
    if (owner) owner->OnProjectileHit();
}

void BattleTarget::OnKill(IEnemyBase* victim, int flag) {
    if (owner) owner->OnKill(victim, flag);
}

void BattleTarget::DrawMarker(float x, float y) {
    if (owner) owner->DrawMarker(x, y);
}

bool BattleTarget::IsHostileTo(IEnemyBase* other) { return owner && owner->IsHostileTo(other); }

void BattleTarget::OnMessage(int kind, const NetMessage* message) {
    if (owner) owner->OnMessage(kind, message);
}

// The size is signed here but unsigned in ApplySyncData: a negative one would become a huge length
// there and pass the minimum-size test.
void BattleTarget::ApplyStateBlob(const void* data, int size) {
    if (owner && size > 0) owner->ApplySyncData(data, static_cast<unsigned>(size));
}

// The pointer handed out aims into the owner's blob_, so it holds only until the next call refills
// that buffer or the object goes, and the caller must not free it. It is nulled first, so a result
// of 0 comes with a null pointer.
int BattleTarget::GetStateBlob(void** out, int maxSize) {
    if (out) *out = nullptr;
    if (!owner || maxSize <= 0) return 0;
    const int size = owner->GetSyncData(owner->blob_, static_cast<unsigned>(maxSize));
    if (size > 0 && out) *out = owner->blob_.data();
    return size;
}

bool BattleTarget::HasTag(int tagHash) { return owner && owner->HasTag(tagHash); }

BattleEntity::BattleEntity(const Item* type) : ItemEntity(type), targetInterface(new BattleTarget(this, id)) {
    hearts.Create("gfx/characters/extra/build_hp");
}

BattleEntity::~BattleEntity() {
    hearts.sprite.Reset();
    // Missiles may hold the target interface a while longer: it leaves the
    // registry now and answers as dead from here on.
    targetInterface->owner = nullptr;
    targetInterface->removed = true;
    if (EnemyManager* enemies = EnemyManager::PeekInstance()) enemies->RemoveTarget(targetInterface.Get());
}

// The base update runs first so that the box is built from this frame's position. Its result is
// kept from before BreakIfDead: an object that breaks in this frame still returns the base's
// answer and shows its end only through removed.
bool BattleEntity::Update(float dt) {
    targetInterface->remote = remote;
    const bool alive = ItemEntity::Update(dt);
    hearts.Update(dt, health);
    const vec2<int> size = GetSize();
    box.SetCentreSize(position, vec2<float>(static_cast<float>(size.x), static_cast<float>(size.y)));
    BreakIfDead();
    return alive;
}

// Reached from both OnDamage and Update; the removed test keeps OnBreak from being asked again
// once it has agreed.
void BattleEntity::BreakIfDead() {
    // A refusing OnBreak is asked again on later frames.
    if (health <= 0.0f && !removed && OnBreak()) removed = 1;
}

void BattleEntity::Render(const vec2<float>& scroll) {
    ItemEntity::Render(scroll);
    DrawMarker(scroll.x, scroll.y);
}

void BattleEntity::DrawImages(const vec2<float>& scroll) {
    Render::Instance()->AddDrawCallback(drawLayer, new ItemEntityDrawer(this, scroll),
                                        TBaseColor<int>(255, 255, 255, 255));
}

void BattleEntity::ApplySyncData(const void* data, unsigned size) {
    if (!data || size < 4) return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    health = GetNetFloat(bytes, 0);
}

// The condition groups as (lobby and co-op bit), so without a lobby a peer's building counts as
// hostile.
int BattleEntity::PlayerBuildingSide() const {
    if (!remote) return SIDE_PLAYER;
    const Lobby* lobby = LobbyInstance::Instance()->GetLobby();
    return lobby && (lobby->gameModeChoice & LOBBY_CHOICE_COOP) ? SIDE_PLAYER : SIDE_HOSTILE;
}

int BattleEntity::GetSyncData(std::vector<uint8_t>& out, unsigned maxSize) {
    if (maxSize < 4) return 0;
    out.assign(4, 0);
    PutNetFloat(out, 0, health);
    return 4;
}

// The payload comes from the virtual GetSyncData, so a subclass sends its own data through the
// same message. At most 50 bytes from offset 28 end at 78, inside the 80-byte message; the plain
// health fills only bytes 28 to 31 and the rest stays zero.
void BattleEntity::QueueSyncData() {
    std::vector<uint8_t> data(NET_MSG_OBJECT_SIZE, 0);
    data[0] = NET_MSG_OBJECT;
    PutNetInt32(data, 4, static_cast<int32_t>(id));
    PutNetFloat(data, 12, position.x);
    PutNetFloat(data, 16, position.y);
    PutNetInt32(data, 24, NET_OBJECT_MODE_APPLY);
    std::vector<uint8_t> sync;
    const int size = GetSyncData(sync, NET_OBJECT_DATA_MAX);
    for (int i = 0; i < size && i < static_cast<int>(NET_OBJECT_DATA_MAX); ++i)
        data[NET_OBJECT_DATA_OFFSET + static_cast<size_t>(i)] = sync[static_cast<size_t>(i)];
    NetworkHelper::Instance()->Queue(true, std::move(data));
}

// Health is lowered before the message is queued, so the peer receives the new value. It may go
// below zero: 10 health and a blow of 25 leave -15, which the base ApplyPeerSyncData clamps to 0
// on arrival. The attacker hears of the kill before BreakIfDead, while this blow has not yet
// flagged the object as removed.
void BattleEntity::OnDamage(IEnemyBase* attacker, float amount, int flag) {
    health -= amount;
    // Copies too: the peer learns of every hit on its own objects this way.
    if (Game::InNetworkGame()) QueueSyncData();
    if (health <= 0.0f) {
        if (attacker) attacker->OnKill(targetInterface.Get(), flag);
        BreakIfDead();
    }
}

void BattleEntity::OnDamageDealt(IEnemyBase* target, float amount, int) {
    if (target && MultiplayerLevel()) AddMatchStat(2, amount);
}

// A peer's copy adds nothing, so only kills by local objects are counted. The kind is matched
// exactly: a victim whose class answers another kind, such as the arrow tower's 0x101B, adds
// nothing either.
void BattleEntity::OnKill(IEnemyBase* victim, int) {
    if (!victim || remote) return;
    const int kind = victim->GetKind();
    if (kind == 0x8C22)
        AddMatchStat(0, 1.0f);
    else if (kind == KIND_BUILDING)
        AddMatchStat(4, 20.0f);
}

void BattleEntity::OnProjectileHit() {
    const World* world = CurrentWorld;
    if (!world || MissileWeapon::GetCacheList().empty()) return;
    // Static to keep its capacity between calls, and therefore shared by all objects: it must not
    // be refilled while TestMissiles is still walking it.
    static std::vector<MissileWeapon*> near;
    MissileCellIndex::Shared().Collect(*world, box, near);
    if (!near.empty()) TestMissiles(near);
}

// The victim is filled in once, so each missile is judged against the same position and box even
// if an earlier hit changed the object.
void BattleEntity::TestMissiles(const std::vector<MissileWeapon*>& missiles) {
    MissileVictim victim;
    victim.target = targetInterface.Get();
    victim.cell = cell;
    victim.position = position;
    victim.box = box;
    victim.creature = false;
    for (MissileWeapon* missile : missiles)
        if (missile) missile->Judge(victim);
}

// For an object 60 pixels high the hearts go 60 pixels above its centre and the attack marker 30
// above it, at the top edge of the box.
void BattleEntity::DrawMarker(float x, float y) {
    const float height = box.size.y;
    hearts.Draw(position.x + x, position.y + y - height, health, maxHealth);
    if (!targetInterface->marked) return;
    EnemyManager* enemies = EnemyManager::PeekInstance();
    Sprite* sprite = enemies ? enemies->GetMarkerSprite(MARK_ATTACK) : nullptr;
    if (!sprite) return;
    const vec2<int> size = GetSize();
    sprite->SetPosition(vec2<float>(position.x + x, position.y + y - static_cast<float>(size.y) / 2.0f));
    sprite->FitToSize(40.0f, true);
    sprite->Draw(true);
}

bool BattleEntity::HasTag(int tagHash) {
    if (!item) return false;
    return std::find(item->tags.begin(), item->tags.end(), tagHash) != item->tags.end();
}

bool BattleEntity::Save(engFile& stream) const {
    return WriteFloat(stream, health) && WriteFloat(stream, maxHealth) && ItemEntity::Save(stream);
}

// Both floats are read before either is stored, so a stream that ends after the first leaves
// health and maximum as they were. The order must match Save. The identifier is synced even when
// the base record fails, as the base may already have changed it.
bool BattleEntity::Load(engFile& stream) {
    float loadedHealth = 0.0f;
    float loadedMax = 0.0f;
    if (!ReadFloat(stream, &loadedHealth) || !ReadFloat(stream, &loadedMax)) return false;
    health = loadedHealth;
    maxHealth = loadedMax;
    const bool loaded = ItemEntity::Load(stream);
    SyncTargetIdentifier();
    return loaded;
}

void BattleEntity::BecomePeerCopy(int32_t ownerKey) {
    remote = true;
    copyOwnerKey = ownerKey;
    // Set here too, because Update would carry the flag over only on the next frame.
    targetInterface->remote = true;
    targetInterface->ownerKey = ownerKey;
    SyncTargetIdentifier();
}

void BattleEntity::SyncTargetIdentifier() {
    // The record brought the object's identifier: the registry finds the
    // target by it.
    if (targetInterface->id != id) {
        targetInterface->id = id;
        // A changed identifier can leave the registry out of order, so it is sorted again at once.
        if (EnemyManager* enemies = EnemyManager::PeekInstance()) enemies->SortTargets();
    }
}

bool BattleEntity::ApplyPeerSyncData(const NetMessage& message, bool) {
    const char* kind = "object state";
    float value = GetNetFloat(message.data, NET_OBJECT_DATA_OFFSET);
    // Must precede the clamp: comparisons with NaN are false, so std::clamp would let it through.
    if (!std::isfinite(value)) return RefuseNetMessage(kind, "health is not finite");
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. With a maximum of 100, a reported 140 becomes 100 and -20 becomes 0; the ownership
    // test below sees the clamped value, so 140 for an object at full health is no raise.
    value = std::clamp(value, 0.0f, std::max(maxHealth, 0.0f));
    // A peer may report damage to any object, but heal only its own.
    if (value > health && !IsOwnedBy(message.sender))
        return RefuseNetMessage(kind, "health raised by a peer that does not own the object");
    // The checked value is encoded afresh so that the clamped health, not the bytes of the
    // message, reaches ApplySyncData.
    std::vector<uint8_t> data(4, 0);
    PutNetFloat(data, 0, value);
    ApplySyncDataQuietly(data.data(), 4);
    return true;
}

// The former flag is restored rather than set to true, so a call made while sending is already off
// leaves it off.
void BattleEntity::ApplySyncDataQuietly(const void* data, unsigned size) {
    const bool saved = NetSendEnabled;
    NetSendEnabled = false;
    ApplySyncData(data, size);
    NetSendEnabled = saved;
}

bool ApplyObjectStateMessage(const NetMessage& message, bool fromHost) {
    const char* kind = "object state";
    // Comes first because the reads below, and those in ApplyPeerSyncData, use fixed offsets
    // without testing the length.
    if (!NetMessageHasSize(message, NET_MSG_OBJECT_SIZE, kind)) return false;
    if (message.data[0] != NET_MSG_OBJECT) return RefuseNetMessage(kind, "not an object message");
    const int32_t mode = GetNetInt32(message.data, 24);
    if (mode != NET_OBJECT_MODE_APPLY)
        return RefuseNetMessage(kind, "mode " + std::to_string(mode) + " is not handled here");
    const uint32_t identifier = static_cast<uint32_t>(GetNetInt32(message.data, 4));
    const World* world = CurrentWorld;
    ItemEntity* object = world && identifier != 0 ? world->FindEntityById(static_cast<int>(identifier)) : nullptr;
    // The cast of a null pointer gives null, so the one test below covers a missing world, an
    // unknown identifier and an object that cannot be attacked.
    auto* building = dynamic_cast<BattleEntity*>(object);
    if (!building || building->IsRemoving())
        return RefuseNetMessage(kind, "no attackable object " + std::to_string(identifier));
    return building->ApplyPeerSyncData(message, fromHost);
}
