// The healer's choice: the first elixir in stock and the first wounded
// dwarf of the roster within the healer's range.
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "world/World.h"

bool Worker::FindHealTarget() {
    if (cooldown > 0.0f || !world) return false;
    const AIManager* board = AIManager::PeekInstance();
    if (!board) return false;
    for (size_t r = 0; r < world->resources.size(); ++r) {
        const ResourceType& elixir = world->resources[r];
        if (world->GetResourceAmount(static_cast<int>(r)) <= 0 || !elixir.properties.bits.Has(PROPERTY_ELIXIR) ||
            !elixir.properties.bits.Has(PROPERTY_HEALT))
            continue;
        for (const Ref<Worker>& other : board->workers) {
            if (!other || other.Get() == this || other->IsInactive() || other->state == AIAction::Sleep || other->IsDead())
                continue;
            if (other->maxHealth <= 0.0f) continue;
            // A fighter is healed sooner.
            const float limit = other->job == AIAction::Attack ? 0.5f : 0.3f;
            if (other->health / other->maxHealth < limit && other->CellDistanceSq(cell) <= AI::radius * AI::radius) {
                healElixir = static_cast<int32_t>(r);
                healTarget = other.Get();
                return true;
            }
        }
    }
    return false;
}
