/*
 * Checks the cell, places a lit object there and removes it when the lifetime given at
 * construction has expired.
 */
#include "objects/MLight.h"

#include "framework/core/GlobalObjects.h"
#include "session/Game.h"
#include "world/World.h"

MLight::MLight(const Item* type) : MTimeredSpell(type, SpellCast::Lifetime(type, DEFAULT_LIFETIME)) {
    drawLayer = SpellCast::DRAW_LAYER;
}

bool MLight::Cast(const vec2<int>& cell, const Item* type) {
    World* world = CurrentWorld;
    if (!world) return false;
    // A light may go into the dark beside explored ground, never into rock.
    const int radius = SpellCast::Radius(type, DEFAULT_RADIUS);
    // Developer mode skips both tests. Otherwise the cell must be unblocked and not out of sight
    // for the type's radius, the same radius the type falls back to DEFAULT_RADIUS for.
    const bool allowed = DeveloperMode || (!world->IsBlocked(cell.x, cell.y, false, false, vec2<int>()) &&
                                           !SpellCast::IsOutOfSight(*world, cell, radius));
    if (!allowed) return SpellCast::Refuse(cell);
    SpellCast::PlaySound("spell_light", cell);
    SpellCast::CreateObject(type, cell);
    return true;
}

bool MLight::Update(float dt) {
    MTimeredSpell::Update(dt);
    removed = expired;
    return true;
}
