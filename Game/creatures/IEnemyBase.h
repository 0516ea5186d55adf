// What attackers, blocks and farms know of a target: its kind, name, place
// and life, and the damage it takes. Every live target is listed in the
// EnemyManager while it exists.
#pragma once

#include "framework/core/HashStringBase.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

#include <cstdint>
#include <vector>

// The count is shared with the agent half of a creature.
class IEnemyBase : public virtual ReferenceCount {
public:
    // Registers the target.
    IEnemyBase();
    IEnemyBase(const IEnemyBase&) = delete;
    IEnemyBase& operator=(const IEnemyBase&) = delete;
    ~IEnemyBase() override;

    // Network bookkeeping: listed for the peer, the owning player, and the
    // mark of a target whose server is leaving.
    bool registrationActive = true;
    int32_t ownerIndex = 0;
    uint8_t leaveMark = 0;

    // The kind mask: the species in bits 0-9, categories in bits 10-15; 1 is
    // a dwarf.
    virtual int GetKind() = 0;
    // The creature type name; empty for targets without one.
    virtual const HashStringBase<32>& GetName();
    // Pixels.
    virtual vec2<float> GetPosition() = 0;
    virtual vec2<int> GetCell() = 0;
    virtual bool IsAlive() = 0;
    // A creature kept on a farm.
    virtual bool IsTame() { return false; }
    virtual void OnDamage(IEnemyBase* attacker, float amount, int damageKind) = 0;
    // The persistent identifier saved with the target; 0 for none.
    virtual uint32_t GetIdentifier() { return 0; }
    // Whether the world point lies in the target's body: by default a
    // cell-sized box around its position.
    virtual bool HitTest(const vec2<float>& point);
    // The side bits attackers tell friend from foe by.
    virtual int GetSide() { return side; }
    // 2 combatants, 8 passive creatures, animals and buildings; escape
    // searches avoid everything but 8.
    virtual int GetThreatClass() = 0;
    // A mask naming a species matches that kind exactly; a mask of category
    // bits alone matches any kind sharing one.
    bool MatchesKind(int mask);

    // The colony's service request on the target (kill, shear, catch,
    // free); the request kind says which.
    uint8_t requestFlag = 0;
    int32_t requestKind = 0;
    int32_t side = 0;

    // The target is to be dropped: it is no longer alive to attackers.
    bool removed = false;
};

// Of the alive targets whose body holds the point and that pass the test,
// the nearest to it (the earlier on a tie); null when none.
template <class Accept>
IEnemyBase* NearestTargetAt(const std::vector<IEnemyBase*>& targets, const vec2<float>& point, Accept accept) {
    IEnemyBase* best = nullptr;
    float bestDistance = 0.0f;
    for (IEnemyBase* target : targets) {
        if (!target || !accept(*target) || !target->IsAlive() || !target->HitTest(point)) continue;
        const vec2<float> at = target->GetPosition();
        const float distance = (at.x - point.x) * (at.x - point.x) + (at.y - point.y) * (at.y - point.y);
        if (!best || distance < bestDistance) {
            best = target;
            bestDistance = distance;
        }
    }
    return best;
}

// The registry of live targets, in the order they were made.
class EnemyManager : public ReferenceCount, public IInstance<EnemyManager> {
public:
    EnemyManager() = default;
    EnemyManager(const EnemyManager&) = delete;
    EnemyManager& operator=(const EnemyManager&) = delete;
    // Siege mode began; the targets' siege state comes with the creatures.
    void OnSiegeStart() {}

    void Register(IEnemyBase* target) { targets.push_back(target); }
    void Unregister(IEnemyBase* target);
    // The registered target with that persistent identifier; null for 0 or
    // none.
    IEnemyBase* FindTarget(uint32_t identifier) const;
    // The alive target of the side (0 any) and kind whose body holds the
    // point, the nearest of several (the earlier on a tie); null when none.
    IEnemyBase* FindTargetAt(const vec2<float>& point, int sideMask, int kindMask) const;

    // Not counted: a target leaves the list as it goes.
    std::vector<IEnemyBase*> targets;
};
