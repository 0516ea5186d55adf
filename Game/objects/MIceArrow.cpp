/*
 * Spends a budget of health on the targets in the order given, nearest first, and turns the part
 * each one could be covered for into frost time. Frost that takes hold also gets a visible effect,
 * whose slot is noted on the creature.
 */
#include "objects/MIceArrow.h"

#include <algorithm>

#include "creatures/Creature.h"
#include "data/PropertyKeywords.h"
#include "dwarves/Affects.h"
#include "session/Effecter.h"
#include "world/World.h"

void MIceArrow::OnHit(std::vector<IEnemyBase*>& targets) {
    if (!item) return;
    float budget = item->GetFloat(PROPERTY_HEALT, 0.0f, 10.0f);
    const float fullTime = item->GetFloat(PROPERTY_TIME, 0.0f, 10.0f);
    const float speed = item->GetFloat(PROPERTY_SPEED, 0.0f, 0.0f);
    const std::string& frozenEffect = SpellParam(item.Get(), "effect_frozen");
    for (IEnemyBase* target : targets) {
        if (budget <= 0.0f) continue;
        const float health = target->GetHealth();
        // With a budget of 10, a target of health 4 gets share 1 and leaves 6; the next, of health
        // 12, gets 6 / 12 = 0.5, so at power 1 a full time of 10 becomes 5 seconds. The budget is
        // then negative and the rest are skipped.
        const float share = std::clamp(budget / health, 0.0f, 1.0f);
        const float factor = power * share;
        // Buildings and other targets use up the budget without freezing.
        budget -= health;
        auto* creature = dynamic_cast<Creature*>(target);
        if (!creature) continue;
        const float duration = fullTime * factor;
        // A creature still frozen keeps its frost; the new one is dropped.
        if (!creature->Add(new AffFrost(speed, duration))) continue;
        if (frozenEffect.empty()) continue;
        Effecter* effects = Effecter::Instance();
        const int slot = effects->Spawn(frozenEffect, creature->AI::position, 0, 0, std::max(duration, 0.5f), 93, 0.0f,
                                        1, 1, 0.5f, duration + 3.0f);
        if (slot < 0) continue;
        const float cellSize = CurrentWorld ? static_cast<float>(std::max(CurrentWorld->blockSize, 1)) : 40.0f;
        // Scaled to the creature: a height of 40 with cells of 40 pixels gives 1.3.
        effects->slots[static_cast<size_t>(slot)].scale = static_cast<float>(creature->height) * 1.3f / cellSize;
        creature->effectSlots.push_back(slot);
    }
}
