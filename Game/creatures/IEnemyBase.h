// What attackers, missiles, spells, quests, the pointer and the network code
// know of a target: its kind and side, place and size, health, the damage
// it takes, the player's mark on it and its network state. Every live
// target is registered with the EnemyManager from its construction to its
// destruction.
#pragma once

#include "framework/core/BaseIdentifierItem.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/IInstance.h"
#include "framework/core/MsgExchange.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "net/NetMessage.h"
#include "net/NetworkHelper.h"
#include "session/BBox.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

class Sprite;
class engFile;

// Kind masks: the species in bits 0-9, category bits in 10-15. A mask that
// names a species matches that kind only; a mask of category bits alone
// matches any kind sharing one; 0 matches nothing. The masks themselves are
// the game data's (KIND_MONSTER and the others).
bool KindMatches(int mask, int kind);

// Side bits; a side mask of 0 accepts any side.
constexpr int SIDE_PLAYER = 1;
constexpr int SIDE_HOSTILE = 2;
constexpr int SIDE_NEUTRAL = 4;

// What the player ordered with a mark on the target.
enum MarkKind : int32_t { MARK_ATTACK = 0, MARK_SHEAR = 1, MARK_CATCH = 2, MARK_RELEASE = 3 };

// The answer of GetTargetInfo.
struct TargetInfo {
    int32_t identifier = 0;
    int32_t unused = 0;
    float health = 0.0f;
    float maxHealth = 0.0f;
};

// The count is shared with the agent half of a creature.
class IEnemyBase : public virtual ReferenceCount, public virtual BaseIdentifierItem, public virtual MsgExchange {
public:
    // Registers the target.
    IEnemyBase();
    IEnemyBase(const IEnemyBase&) = delete;
    IEnemyBase& operator=(const IEnemyBase&) = delete;
    ~IEnemyBase() override;

    // The player's mark (TargetMark).
    bool marked = false;
    bool previouslyMarked = false;
    // Missiles that flew past since the target was last hit.
    int32_t missCount = 0;
    int32_t markCounter = 0;
    int32_t markKind = MARK_ATTACK;
    // The request's lapse timer and the value a toggle restarts it from.
    float requestTimerStart = 0.0f;
    float requestTimer = 0.0f;
    std::vector<int32_t> markList;
    // On a remote copy: the key of the peer that owns it.
    int32_t ownerKey = 0;
    // To be dropped: no longer alive.
    bool removed = false;
    // Someone is shearing it: other shearers pass it by.
    bool busy = false;

    // The slots, in their order.
    virtual int GetKind() = 0;
    // 2 combatants, 8 passive creatures, animals and buildings.
    virtual int GetThreatClass() = 0;
    virtual int GetSide() = 0;
    // The creature type name; a shared empty name for targets without one.
    virtual const HashStringBase<32>& GetName();
    // Pixels.
    virtual vec2<float> GetPosition() = 0;
    virtual vec2<int> GetCell() = 0;
    virtual int GetState() = 0;
    virtual int GetJob() = 0;
    // Width and height in pixels.
    virtual vec2<int> GetSize() = 0;
    // -1 left, +1 right.
    virtual int8_t GetDirection() = 0;
    virtual bool IsAlive() = 0;
    // Attackers drop a target that answers true.
    virtual bool IsOutOfReach() { return false; }
    // A creature kept on a farm.
    virtual bool IsTame() { return false; }
    virtual float GetHealth() = 0;
    virtual float GetMaxHealth() = 0;
    // Damage per hit.
    virtual float GetAttack() = 0;
    // Seconds between attacks.
    virtual float GetShotTime() { return 1.3f; }
    virtual float GetDefenceFactor() { return 1.0f; }
    virtual BBox GetBoundingBox() = 0;
    // Tells the attacker, then asks the owner of a remote copy to apply the
    // damage; the local target's own damage comes with its class.
    virtual void OnDamage(IEnemyBase* attacker, float amount, int damageKind);
    virtual void OnDamageDealt(IEnemyBase* /*victim*/, float /*amount*/, int /*damageKind*/) {}
    // The per-frame missile test.
    virtual void OnProjectileHit() = 0;
    virtual void OnKill(IEnemyBase* /*victim*/, int /*damageKind*/) {}
    // The current attack target.
    virtual IEnemyBase* GetTarget() { return nullptr; }
    // Within the bounding box, edges included.
    virtual bool ContainsPoint(const vec2<float>& point, bool useSize);
    virtual void DrawMarker(float dx, float dy) = 0;
    // Listed by the monsters registry.
    virtual bool IsRegisteredMonster() { return false; }
    bool WriteIdentifier(engFile& file) override;
    // Saves older than version 155 hold no identifier: nothing is read.
    bool ReadIdentifier(engFile& file) override;
    virtual bool IsHostileTo(IEnemyBase* other) { return other != this; }
    virtual float PixelDistanceSq(const vec2<float>& p);
    virtual int CellDistanceSq(const vec2<int>& c);
    virtual TargetInfo GetTargetInfo();
    // A peer's message for this object; kinds 48 and 49 carry the state
    // blob, and only from the peer that owns this copy.
    virtual void OnMessage(int kind, const NetMessage* message);
    virtual void ApplyStateBlob(const void* /*data*/, int /*size*/) {}
    // Points out at the object's state of at most maxSize bytes; the size,
    // 0 for none.
    virtual int GetStateBlob(void** out, int maxSize);
    // Sends the state blob to the peer.
    virtual void SyncOut();
    // Tells the peer of an action of this local object.
    virtual void SendAction(int a, float b, float c);
    virtual bool HasTag(int /*nameHash*/) { return false; }

    // Any of the masks matches the kind, in argument order.
    bool IsKindAny(std::initializer_list<int> masks);
    bool IsKindIn(const std::vector<int>& masks);

    // TargetMark: clearing keeps the previous state and empties the list;
    // placing restarts the counter.
    void ClearMark();
    void PlaceMark(int kind);

    // A copy that the sending peer owns: what only the owner may change.
    bool IsOwnedBy(int32_t sender) const { return remote && ownerKey == sender; }
};

// Of the alive targets that pass the test and contain the point, the one
// nearest to it (the earlier of equals); null when none.
template <class Accept>
IEnemyBase* NearestTargetAt(const std::vector<IEnemyBase*>& targets, const vec2<float>& point, Accept accept) {
    IEnemyBase* best = nullptr;
    float bestDistance = 0.0f;
    for (IEnemyBase* target : targets) {
        if (!target || !accept(*target) || !target->IsAlive() || !target->ContainsPoint(point, false)) continue;
        const float distance = target->PixelDistanceSq(point);
        if (!best || distance < bestDistance) {
            best = target;
            bestDistance = distance;
        }
    }
    return best;
}

// A creature's position as the network sends it.
struct PendingPosition {
    int32_t identifier = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// The registry of live targets: by identifier for lookups, by address for a
// deterministic order of point queries. It holds no counts: a target leaves
// as it goes.
class EnemyManager : public ReferenceCount, public IInstance<EnemyManager> {
public:
    // Loads the marker sprites.
    EnemyManager();
    EnemyManager(const EnemyManager&) = delete;
    EnemyManager& operator=(const EnemyManager&) = delete;
    ~EnemyManager() override;
    // A new map starts with a fresh registry.
    static void Reset() { ClearInstance(); }

    void AddTarget(IEnemyBase* target);
    // Not registered: nothing changes.
    void RemoveTarget(IEnemyBase* target);
    // After identifiers changed (a load, a mirrored creature).
    void SortTargets();
    // 0 or an identifier not present (or not yet sorted in): null.
    IEnemyBase* FindTarget(uint32_t identifier) const;
    // The alive target of the sides and kinds that contains the point, the
    // nearest of several (the earlier in address order on a tie).
    IEnemyBase* FindTargetAt(const vec2<float>& point, int sideMask, int kindMask) const;
    void ClearAllMarks();
    // Targets attacking the victim from the point's side of it.
    int CountAttackersOnSide(IEnemyBase* victim, const vec2<float>& point) const;
    void CollectNests(std::vector<IEnemyBase*>& out) const;
    static int CountOfKind(int kindMask, IEnemyBase* const* first, IEnemyBase* const* last);
    void SendSignal(uint32_t identifier, const std::string& key) const;
    void LoadMarkerSprites();
    // By mark kind: attack, shear, catch, release; then the two shields.
    Sprite* GetMarkerSprite(int index) const;

    static constexpr int MARKER_SPRITE_COUNT = 6;
    std::vector<IEnemyBase*> byIdentifier;
    std::vector<IEnemyBase*> byAddress;
    // Changes whenever a list above does: searches filed by cell file anew.
    uint32_t generation = 0;
    Ref<Sprite> markerSprites[MARKER_SPRITE_COUNT];
    // Drained each frame by the network's world sender.
    std::vector<OutgoingMessage> OutgoingMessages;
    std::vector<std::array<uint8_t, 28>> PendingStates;
    std::vector<PendingPosition> PendingPositions;
};
