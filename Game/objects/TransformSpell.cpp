/*
 * Casting picks the living enemies of the spell's kinds within reach, nearest first, and spends a
 * health budget on them. A creature that is paid for starts to fade and gets its own task in the
 * TaskManager. That task counts down apart from the cast, then kills the creature if it still
 * lives and makes the new one in its place. Its reference keeps the old creature readable until
 * then, as its cell and position are needed after its death.
 */
#include "objects/TransformSpell.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "creatures/Creature.h"
#include "creatures/IEnemyBase.h"
#include "data/PropertyKeywords.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/ValueAnimations.h"
#include "monsters/MonstersManager.h"
#include "net/OnlineAchievements.h"
#include "objects/MTimeredSpell.h"
#include "session/Effecter.h"
#include "world/World.h"

namespace {

constexpr int ACH_MORE_SLUGS = 18;

}  // namespace

bool CastTransform(const vec2<float>& point, const Item* spell, float power) {
    if (!spell) return false;
    World* world = CurrentWorld;
    const float cellSize = world ? static_cast<float>(world->blockSize) : 0.0f;
    // The radius is cut to whole cells before scaling: 2.9 with cells of 40 pixels reaches 80
    // pixels, not 116.
    const float reach = static_cast<float>(static_cast<int>(spell->GetFloat(PROPERTY_RADIUS, 0.0f, 2.0f))) * cellSize;
    float budget = spell->GetFloat(PROPERTY_HEALT, 0.0f, 10.0f) * power;
    const std::vector<int32_t>& kinds = spell->FindValue(PROPERTY_CREATURE).creatureKinds;
    const std::vector<int> masks(kinds.begin(), kinds.end());

    std::vector<std::pair<float, IEnemyBase*>> candidates;
    if (EnemyManager* registry = EnemyManager::PeekInstance())
        for (IEnemyBase* target : registry->byIdentifier) {
            if (!target || !target->IsKindIn(masks) || !target->IsAlive()) continue;
            const float d = target->PixelDistanceSq(point);
            if (d <= reach * reach) candidates.emplace_back(d, target);
        }
    // Stable, so creatures at equal distance keep their order in the registry.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    const std::string& destKind = SpellParam(spell, "dest_creature");
    for (const auto& [distance, target] : candidates) {
        // With a budget of 10 and healths of 6, 5 and 3, nearest first, the 6 is taken and leaves
        // 4, the 5 is passed over and the 3 is taken.
        if (budget <= 0.0f) break;
        const float health = target->GetHealth();
        // A weaker one further away may still fit.
        if (health > budget) continue;
        budget -= health;
        auto* creature = dynamic_cast<Creature*>(target);
        if (!creature) continue;
        creature->EnergyUI::enabled = false;
        creature->SetState(0);
        creature->SetJob(0);
        creature->AddAnimation(new AniFadeOut(0.1f), 1.5f, false);
        TaskManager::Instance()->AddTask(new AddSlugTask(creature, destKind));
        int32_t& transformed = OnlineAchievements::progress[ACH_MORE_SLUGS];
        // At least 50 rather than exactly 50, so a count already past it still unlocks.
        if (++transformed >= 50) OnlineAchievements::Unlock(ACH_MORE_SLUGS, "ACH_MORE_SLUGS", false);
    }
    // The effect plays at the point even when no creature was taken, and the cast still counts as
    // done.
    Effecter::Instance()->Spawn(spell->name.text, point, 0, 0, 4.0f, 93, 0.0f, 1, 0, 0.0f, 6.0f);
    return true;
}

AddSlugTask::AddSlugTask(IEnemyBase* source_, const std::string& destKind_)
    : source(source_), delay(DELAY), destKind(destKind_) {}

AddSlugTask::~AddSlugTask() = default;

void AddSlugTask::Update(float dt) {
    delay -= dt;
    if (finished || delay > 0.0f) return;
    if (source) {
        auto* creature = dynamic_cast<Creature*>(source.Get());
        // One that died on its own is not killed again, but still replaced.
        if (creature && creature->IsAlive()) creature->Kill();
        const vec2<int> at = source->GetCell();
        Creature* made = MonstersManager::Instance()->CreateCreature(HashStringBase<32>(destKind), &at, 1);
        if (made) {
            made->SetPosition(source->GetPosition());
            const float u = RandomUnit();
            const float v = RandomUnit();
            // With v at 0.25 the sideways push is 250 * 0.5 = 125; above 0.5 it turns negative.
            // The vertical part is negative or zero, which is upward.
            made->velocity.x += THROW * (1.0f - 2.0f * v);
            made->velocity.y += -THROW * u;
        }
    }
    // Set even when no creature could be made, so the task does not try again.
    finished = true;
}

void AddSlugTask::Save(engFile& stream) { WriteUInt8(stream, finished ? 1 : 0); }

// A task read back unfinished has no source and no delay left, so its first Update only marks it
// finished.
bool AddSlugTask::Load(engFile& stream) {
    uint8_t flag = 0;
    if (!ReadUInt8(stream, &flag)) return false;
    finished = flag != 0;
    return true;
}
