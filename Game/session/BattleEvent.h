// The events panel's notice of a fight around a creature.
#pragma once

#include "session/EventsManager.h"

class IEnemyBase;

// Active while the creature is alive and attacking; one notice covers the
// fights within 7 cells of it.
class BattleEvent : public InfoEvent {
public:
    explicit BattleEvent(IEnemyBase* creature);
    ~BattleEvent() override;
    BattleEvent(const BattleEvent&) = delete;
    BattleEvent& operator=(const BattleEvent&) = delete;
    bool IsActive() const override;
    vec2<int> GetCell() const override;
    bool SameAs(const InfoEvent& other) const override;

    // Counted; null without a creature.
    IEnemyBase* creature = nullptr;
};
