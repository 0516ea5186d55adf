/*
 * Works as a timed spell whose lifetime is the fuse: Cast sets it, and the Update that sees it
 * expire calls Explode once. Explode first breaks the unshielded cells of the disc and the objects
 * on them, then throws the dynamic objects that this added, then wounds the creatures. Shields and
 * standing objects are found through the World's by-cell index; the Linear variants answer the
 * same questions from the whole list. Breaking and wounding can change the lists being read, so
 * the affected objects are first gathered into held references.
 */
#include "objects/MExplosion.h"

#include <algorithm>
#include <cmath>

#include "creatures/Battle.h"
#include "creatures/IEnemyBase.h"
#include "data/PropertyKeywords.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/ValueAnimations.h"
#include "net/OnlineAchievements.h"
#include "objects/BattleEntity.h"
#include "objects/DynamicEntity.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"
#include "world/WorldCell.h"

bool MExplosion::Cast(const vec2<int>& cell, const Item* type) {
    World* world = CurrentWorld;
    if (!type || !world) return false;
    // No hint: the player sees nothing there to blast.
    if (SpellCast::IsUnrevealed(*world, cell)) return false;
    MExplosion* blast = SpellCast::Create<MExplosion>(type, cell);
    if (!blast) return false;
    // The count is never reset here, so from the tenth cast on each further cast asks for the
    // unlock again.
    if (++castCount >= ACHIEVEMENT_CASTS) OnlineAchievements::Unlock(ACHIEVEMENT_INDEX, "ACH_DEMOLITION_MAN", false);
    Effecter::Instance()->Spawn("battle_smoke1", blast->position, 0, 0, 2.0f, 93, 0.0f, 1, 1, 0.0f, 0.0f);
    blast->lifetime = FUSE_TIME;
    return true;
}

bool MExplosion::Update(float dt) {
    const bool kept = MTimeredSpell::Update(dt);
    // The removed test keeps a spell already taken away from exploding.
    if (!removed && expired) {
        Explode();
        removed = 1;
    }
    return kept;
}

// Gives the largest column distance of the World's shielding types, so that IsShielded can search
// a short row instead of every object. A radius of 3 leaves 9 - 1 = 8, whose root 2.83 is cut to 2
// columns.
int MExplosion::ShieldReach(const World& world) {
    int reach = 0;
    for (const Ref<Item>& type : world.items) {
        if (!type || !type->bits.Has(PROPERTY_NODIG_UNDER)) continue;
        // The row below lies one cell down: columns with dx² + 1 <= r².
        const float r = type->GetFloat(PROPERTY_NODIG_UNDER, 1.0f, 0.0f);
        const float across = r * r - 1.0f;
        // Written as a negation so that a NaN is skipped as well as a radius below 1.
        if (!(across >= 0.0f)) continue;
        // Capped at the World's width before the cast, as a huge float does not fit an int.
        reach = std::max(reach, static_cast<int>(std::min(std::sqrt(across), static_cast<float>(world.width))));
    }
    return reach;
}

bool MExplosion::IsShielded(const World& world, const vec2<int>& cell, int reach) {
    // The index only narrows the candidates to the row above; BlocksDigBelow decides. The reach
    // must come from ShieldReach of the same World, or distant shields are missed.
    for (int dx = -reach; dx <= reach; ++dx)
        for (const ItemEntity* object : world.objects.At(vec2<int>(cell.x + dx, cell.y - 1)))
            if (object->BlocksDigBelow(cell)) return true;
    return false;
}

bool MExplosion::IsShieldedLinear(const World& world, const vec2<int>& cell) {
    for (const Ref<ItemEntity>& object : world.objects)
        if (object && object->BlocksDigBelow(cell)) return true;
    return false;
}

// Appends without clearing, so the caller empties the vector between cells. The references keep
// the objects alive while blocks are being destroyed.
void MExplosion::CollectStanding(const World& world, const vec2<int>& cell, std::vector<Ref<ItemEntity>>& out) {
    for (ItemEntity* object : world.objects.At(cell))
        if (object->OccupiesCell(cell)) out.emplace_back(object);
}

void MExplosion::CollectStandingLinear(const World& world, const vec2<int>& cell, std::vector<Ref<ItemEntity>>& out) {
    for (const Ref<ItemEntity>& object : world.objects)
        if (object && object->OccupiesCell(cell)) out.push_back(object);
}

void MExplosion::Explode() {
    World* world = CurrentWorld;
    if (!world) return;
    const vec2<int> centre = GetCell();
    SpellCast::PlaySound("spell_explosion", centre);
    if (Game* game = Game::PeekInstance())
        game->cameraOffsetAnimation.AddAnimation(new AniShake(15.0f, 25.0f), 0.0f, false);

    const int radius = SpellCast::Radius(item.Get(), DEFAULT_RADIUS);
    std::vector<vec2<int>> cells;
    GetDiscCells(centre, radius, cells);
    // Drops are recognised by their place in the list: with 12 objects before the blast and 15
    // after it, indexes 12 to 14 are thrown.
    const size_t dynamicBefore = world->dynamicObjects.size();
    const int reach = ShieldReach(*world);
    std::vector<Ref<ItemEntity>> standing;
    for (const vec2<int>& cell : cells) {
        // Off the grid a cell's index would reach into the next row.
        if (!world->IsInGrid(cell.x, cell.y)) continue;
        if (IsShielded(*world, cell, reach)) continue;
        world->DestroyBlock(cell.x, cell.y, world->CellAt(cell.x, cell.y)->fg, 0, 0, true, true);
        // The cell is read again, since breaking the foreground may have changed it.
        world->DestroyBlock(cell.x, cell.y, world->CellAt(cell.x, cell.y)->bg, 0, 0, true, true);

        standing.clear();
        CollectStanding(*world, cell, standing);
        for (const Ref<ItemEntity>& object : standing) {
            // An earlier break in this cell may have taken it already.
            if (object->removed || !object->item) continue;
            const Item& type = *object->item;
            if (type.bits.Has(PROPERTY_BLAST_HARDENED)) {
                if (auto* building = dynamic_cast<BattleEntity*>(object.Get())) building->health *= 0.2f;
            } else if (type.bits.Has(PROPERTY_REMOVABLE)) {
                // Marked before the block is destroyed, so when the object also covers a later
                // cell of the disc it is skipped there.
                object->removed = 1;
                world->DestroyBlock(cell.x, cell.y, -1, 0, static_cast<int>(object->id), true, true);
            }
        }
    }

    // What the blast dropped flies off from its centre.
    const vec2<float> origin = world->CellCenter(centre);
    for (size_t i = dynamicBefore; i < world->dynamicObjects.size(); ++i) {
        DynamicEntity* dropped = world->dynamicObjects[i].Get();
        if (!dropped) continue;
        const float dx = dropped->position.x - origin.x;
        const float dy = dropped->position.y - origin.y;
        // Dividing by the length leaves the bare direction: a drop 30 right and 40 below the
        // centre is 50 away and flies at (78, 104).
        const float length = std::sqrt(dx * dx + dy * dy);
        // Dropped right on the centre it has no way out: it stays put.
        dropped->velocity =
            length > 0.0f ? vec2<float>(dx / length * THROW_SPEED, dy / length * THROW_SPEED) : vec2<float>();
    }

    EnemyManager* enemies = EnemyManager::PeekInstance();
    if (!enemies) return;
    const float attack = item ? item->GetFloat(PROPERTY_ATTACK, 1.0f, DEFAULT_ATTACK) : DEFAULT_ATTACK;
    // A negative attack becomes 0, so the blast never passes on negative damage.
    const float cap = attack > 0.0f ? attack : 0.0f;
    // Held for the wounding: a death may take a target out of the registry.
    std::vector<Ref<Battle>> wounded;
    for (IEnemyBase* target : enemies->byAddress) {
        auto* creature = dynamic_cast<Battle*>(target);
        if (!creature) continue;
        const vec2<int> at = target->GetCell();
        const int dx = at.x - centre.x;
        const int dy = at.y - centre.y;
        if (dx * dx + dy * dy <= radius * radius) wounded.emplace_back(creature);
    }
    for (const Ref<Battle>& creature : wounded) {
        IEnemyBase* target = creature.Get();
        // Half the current health or the cap, whichever is less: with a cap of 10, a creature with
        // 12 health takes 6 and one with 40 takes 10.
        const float damage = std::min(target->GetHealth() * 0.5f, cap);
        target->OnDamage(nullptr, damage, 0);
    }
}
