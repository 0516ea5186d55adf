// The healer's choice: the first elixir in stock and the first wounded
// dwarf of the roster within the healer's range; and the staff's heal.
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "session/Effecter.h"
#include "session/Sounds.h"
#include "world/World.h"

// Stock is the outer loop and the roster the inner one, so the first match wins and not the most
// wounded dwarf. An answer of false leaves healElixir and healTarget as they were. Nothing is
// taken from the stock here; CastHeal does that.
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
            // Keeps the division below away from zero.
            if (other->maxHealth <= 0.0f) continue;
            // A fighter is healed sooner.
            const float limit = other->job == AIAction::Attack ? 0.5f : 0.3f;
            // With health 4 of 10 the share is 0.4: a fighter qualifies under 0.5, another dwarf
            // does not under 0.3. Distance and radius are compared as squares, and the edge of the
            // radius counts as inside.
            if (other->health / other->maxHealth < limit && other->CellDistanceSq(cell) <= AI::radius * AI::radius) {
                healElixir = static_cast<int32_t>(r);
                healTarget = other.Get();
                return true;
            }
        }
    }
    return false;
}

namespace {

constexpr float HEAL_COOLDOWN = 5.0f;
// A heal elixir without a time heals over this many seconds.
constexpr float DEFAULT_HEAL_TIME = 2.0f;

}  // namespace

void Worker::CastHeal() {
    // Without a usable staff the method leaves before the reset at the end, so the chosen target
    // and elixir stay set.
    if (!world || !IsValidTypeIndex(world->resources, weaponIndex) || !ranged ||
        !world->resources[static_cast<size_t>(weaponIndex)].properties.bits.Has(PROPERTY_MAGIC_STAFF))
        return;
    // The staff rests even when no heal follows.
    if (cooldown <= 0.0f) cooldown = HEAL_COOLDOWN;
    // The choice was made earlier, so the stock and the target are checked again before an elixir
    // is spent.
    if (IsValidTypeIndex(world->resources, healElixir) && world->GetResourceAmount(healElixir) > 0 && healTarget &&
        healTarget->GetKind() == 1) {
        const ResourceType& elixir = world->resources[static_cast<size_t>(healElixir)];
        if (elixir.properties.bits.Has(PROPERTY_HEALT)) {
            world->ChangeResourceAmount(healElixir, -1, false);
            if (auto* patient = dynamic_cast<Worker*>(healTarget.Get())) {
                patient->Add(new AffHealt(elixir.properties.GetFloat(PROPERTY_HEALT, 1.0f, 0.0f),
                                          elixir.properties.GetFloat(PROPERTY_TIME, 1.0f, DEFAULT_HEAL_TIME)));
                if (Effecter* effects = Effecter::PeekInstance()) {
                    const int slot =
                        effects->Spawn("spell_HP", patient->position, 0, 1, 4.0f, 93, 0.0f, 1, 0, 0.0f, 5.0f);
                    // A negative slot means there is no effect to attach to the patient.
                    if (slot >= 0) {
                        AttachedEffect follow;
                        follow.slot = slot;
                        patient->attachedEffects.push_back(follow);
                    }
                }
                if (Sounds* sounds = Sounds::PeekInstance()) sounds->PlayByName("dwarf_heal", patient->position);
            }
        }
    }
    // Reached with or without a heal: each cast uses up the choice, and the next one needs a new
    // FindHealTarget.
    healTarget.Reset();
    healElixir = -1;
}
