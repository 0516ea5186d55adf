/*
 * Holds a counted reference to a creature, so that the notice of its fight follows the creature's
 * cell and state. Without a creature it is inactive and keeps its stored cell.
 */
#include "session/BattleEvent.h"

#include "creatures/AI.h"
#include "creatures/IEnemyBase.h"

BattleEvent::BattleEvent(IEnemyBase* creature_)
    : InfoEvent(INFO_EVENT_BATTLE, creature_ ? creature_->GetCell() : vec2<int>(0, 0)), creature(creature_) {
    if (creature) creature->AddReference();
}

BattleEvent::~BattleEvent() {
    if (creature) creature->ReleaseReference();
}

bool BattleEvent::IsActive() const {
    return creature && creature->IsAlive() && creature->GetState() == AIAction::Attack;
}

vec2<int> BattleEvent::GetCell() const { return creature ? creature->GetCell() : cell; }

bool BattleEvent::SameAs(const InfoEvent& other) const {
    const auto* battle = dynamic_cast<const BattleEvent*>(&other);
    if (battle && battle->creature == creature) return true;
    // Another creature's fight matches by squared distance: an offset of (5, 4) gives 41 and
    // matches, (5, 5) gives 50 and does not.
    const vec2<int> here = GetCell();
    const vec2<int> there = other.GetCell();
    const int dx = here.x - there.x;
    const int dy = here.y - there.y;
    return dx * dx + dy * dy <= 49;
}
