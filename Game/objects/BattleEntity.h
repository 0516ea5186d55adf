// A world object that can be attacked like a creature: a building, tower,
// camp, nest, crystal or altar with health, a row of hearts, a hit box,
// damage from creatures and from missiles, and its health kept in step with
// the peer. Creatures find it through its target interface, which stays
// registered with the EnemyManager for the object's whole life.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "creatures/EnergyUI.h"
#include "creatures/IEnemyBase.h"
#include "objects/ItemEntity.h"
#include "session/BBox.h"

class BattleEntity;
class MissileWeapon;
struct NetMessage;

// An object's message for the peer: +4 identifier, +12 and +16 the pixel
// position, +24 the mode, from +28 at most 50 bytes of the object's data.
constexpr uint8_t NET_MSG_OBJECT = 33;
constexpr size_t NET_MSG_OBJECT_SIZE = 80;
constexpr int32_t NET_OBJECT_MODE_APPLY = 2;
constexpr size_t NET_OBJECT_DATA_OFFSET = 28;
constexpr unsigned NET_OBJECT_DATA_MAX = 50;

// The object's target interface: what attackers, missiles and spells hold
// and ask. It carries the object's identifier and answers for the object;
// once the object is gone it answers as a dead target (missiles in flight
// may still hold it as their shooter).
class BattleTarget : public IEnemyBase {
public:
    BattleTarget(BattleEntity* owner_, uint32_t identifier);

    int GetKind() override;
    int GetThreatClass() override;
    int GetSide() override;
    vec2<float> GetPosition() override;
    vec2<int> GetCell() override;
    int GetState() override;
    int GetJob() override { return 0; }
    vec2<int> GetSize() override;
    int8_t GetDirection() override { return 1; }
    bool IsAlive() override;
    float GetHealth() override;
    float GetMaxHealth() override;
    float GetAttack() override { return 0.0f; }
    float GetShotTime() override { return 1.3f; }
    float GetDefenceFactor() override { return 1.0f; }
    BBox GetBoundingBox() override;
    void OnDamage(IEnemyBase* attacker, float amount, int flag) override;
    void OnDamageDealt(IEnemyBase* target, float amount, int flag) override;
    void OnProjectileHit() override;
    void OnKill(IEnemyBase* victim, int flag) override;
    void DrawMarker(float x, float y) override;
    bool IsHostileTo(IEnemyBase* other) override;
    void OnMessage(int kind, const NetMessage* message) override;
    void ApplyStateBlob(const void* data, int size) override;
    int GetStateBlob(void** out, int maxSize) override;
    bool HasTag(int tagHash) override;

    // Cleared when the object goes.
    BattleEntity* owner;
};

class BattleEntity : public ItemEntity {
public:
    static constexpr int KIND_BUILDING = 0x1810;

    explicit BattleEntity(const Item* type);
    ~BattleEntity() override;

    // --- the object side ---
    bool Update(float dt) override;
    void Render(const vec2<float>& scroll) override;
    // Queues Render on the object's layer.
    void DrawImages(const vec2<float>& scroll) override;
    // The health as a little-endian float32; shorter data is ignored.
    void ApplySyncData(const void* data, unsigned size) override;
    // Fills out with the health when maxSize allows 4 bytes; the size
    // written, 0 otherwise.
    int GetSyncData(std::vector<uint8_t>& out, unsigned maxSize) override;
    // A peer's kind 33 mode 2 for this object, its data from
    // NET_OBJECT_DATA_OFFSET on: checked, then applied with the echo held
    // back. Here the health, which must be finite, is clamped to
    // 0..maximum and may be raised only by the peer that owns the object.
    // False, with a log line, when refused.
    virtual bool ApplyPeerSyncData(const NetMessage& message, bool fromHost);
    // A checked peer record applied without being echoed back.
    void ApplySyncDataQuietly(const void* data, unsigned size);
    // Health and maximum, then the object's record. Load fails without
    // touching the object's record when a float cannot be read.
    bool Save(engFile& stream) const override;
    bool Load(engFile& stream) override;

    // --- what the target interface answers ---
    virtual int GetKind() { return KIND_BUILDING; }
    virtual int GetThreatClass() { return 8; }
    virtual int GetSide() { return SIDE_NEUTRAL; }
    // The side of a building a player raised: the local player's; the
    // peer's in a co-operative match too, else hostile.
    int PlayerBuildingSide() const;
    virtual int GetState() { return 0; }
    // Pixels; every kind of building answers its own.
    virtual vec2<int> GetSize() = 0;
    bool IsAlive() const { return health > 0.0f; }
    virtual void OnDamage(IEnemyBase* attacker, float amount, int flag);
    virtual void OnDamageDealt(IEnemyBase* target, float amount, int flag);
    virtual void OnProjectileHit();
    virtual void OnKill(IEnemyBase* victim, int flag);
    virtual void DrawMarker(float x, float y);
    virtual bool IsHostileTo(IEnemyBase* other) { return other && other != targetInterface.Get(); }
    virtual void OnMessage(int kind, const NetMessage* message) { (void)kind, (void)message; }
    virtual bool HasTag(int tagHash);

    // What attackers hold of the object.
    BattleTarget* TargetInterface() const { return targetInterface.Get(); }
    // A copy that the sending peer owns.
    bool IsOwnedBy(int32_t sender) const { return remote && targetInterface->ownerKey == sender; }
    // Made from that peer's announcement: the object and its target answer
    // as the peer's, under the identifier the object now has.
    void BecomePeerCopy(int32_t ownerKey);
    // The missile test over the given missiles, in their order: those in
    // flight whose path this frame crosses the box and whose shooter is
    // hostile to this object may hit it; every one tested is spent.
    void TestMissiles(const std::vector<MissileWeapon*>& missiles);
    // Flagged for removal by the world.
    bool IsRemoving() const { return removed != 0; }

    EnergyUI hearts;
    BBox box;
    // At the host: the damage a client's strikes may still report, and the
    // game clock when it was last worked out; below 0 before the first.
    float peerHitCredit = -1.0f;
    float peerHitClock = 0.0f;
    float health = 0.0f;
    float maxHealth = 0.0f;

protected:
    // Breaks the dead object once its OnBreak agrees.
    void BreakIfDead();
    // Queues the object's sync data for the peer (kind 33, mode 2).
    void QueueSyncData();
    // After a record was read past the health: the target answers to the
    // identifier it brought.
    void SyncTargetIdentifier();

private:
    friend class BattleTarget;
    Ref<BattleTarget> targetInterface;
    // What GetStateBlob points at.
    std::vector<uint8_t> blob_;
};

// Kind 33 mode 2 from a peer: the data of the object it names. Only an
// existing attackable object that is not being removed is changed, as its
// ApplyPeerSyncData allows; fromHost comes from the transport. Anything else
// is logged and refused (false).
bool ApplyObjectStateMessage(const NetMessage& message, bool fromHost = false);
