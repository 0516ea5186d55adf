#include "fauna/Elfs.h"

void Elfs::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    Creature::OnDamage(attacker, amount, damageKind);
    TurnOnAttacker(*this, attacker);
}

void Elfs::TurnOnAttacker(Creature& self, IEnemyBase* attacker) {
    if (!attacker) return;
    if (self.job == AIAction::Attack && self.target) {
        if (self.target.Get() == attacker) return;
        const vec2<int> at = self.GetCell();
        if (self.target->CellDistanceSq(at) <= attacker->CellDistanceSq(at)) return;
    }
    if (self.IsTargetRemembered(attacker)) return;
    self.target = attacker;
    self.SetJob(AIAction::Attack);
    self.ReturnToIdle();
}
