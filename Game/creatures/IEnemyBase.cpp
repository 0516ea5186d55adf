#include "creatures/IEnemyBase.h"

#include <algorithm>
#include <cmath>

IEnemyBase::IEnemyBase() { EnemyManager::Instance()->Register(this); }

IEnemyBase::~IEnemyBase() {
    if (EnemyManager* manager = EnemyManager::PeekInstance()) manager->Unregister(this);
}

const HashStringBase<32>& IEnemyBase::GetName() {
    static const HashStringBase<32> none;
    return none;
}

void EnemyManager::Unregister(IEnemyBase* target) {
    auto found = std::find(targets.begin(), targets.end(), target);
    if (found != targets.end()) targets.erase(found);
}

IEnemyBase* EnemyManager::FindTarget(uint32_t identifier) const {
    if (identifier == 0) return nullptr;
    for (IEnemyBase* target : targets)
        if (target && target->GetIdentifier() == identifier) return target;
    return nullptr;
}

bool IEnemyBase::HitTest(const vec2<float>& point) {
    const vec2<float> at = GetPosition();
    return std::fabs(point.x - at.x) <= 20.0f && std::fabs(point.y - at.y) <= 20.0f;
}

bool IEnemyBase::MatchesKind(int mask) {
    const int kind = GetKind();
    if (mask & ~0xFC00) return mask == kind;
    return (mask & kind) != 0;
}

IEnemyBase* EnemyManager::FindTargetAt(const vec2<float>& point, int sideMask, int kindMask) const {
    if (kindMask == 0) return nullptr;
    return NearestTargetAt(targets, point, [&](IEnemyBase& target) {
        return (sideMask == 0 || (sideMask & target.GetSide()) != 0) && target.MatchesKind(kindMask);
    });
}
