#include "creatures/IEnemyBase.h"

#include <algorithm>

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
