/*
 * Counts down the lifetime of timed spells and supplies the checks and lookups that cast routines
 * share. Running out of time only sets the expired mark; nothing here removes the object. The
 * SpellCast helpers take the world and the session objects from globals, and where one is absent
 * they do nothing or return null.
 */
#include "objects/MTimeredSpell.h"

#include <vector>

#include "data/PropertyKeywords.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/StreamHelpers.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"
#include "world/WorldCell.h"

// The static empty string is what allows a reference to be returned even without a type or a
// value.
const std::string& SpellParam(const Item* type, const char* name) {
    static const std::string none;
    if (!type) return none;
    const std::string* text = type->params.Find(HashStringBase<32>(name));
    return text ? *text : none;
}

void MTimeredSpell::CountDown(float dt) {
    // A countdown that lands on exactly -1 stops here too, but by then it has set expired.
    if (lifetime == -1.0f) return;
    lifetime -= dt;
    if (lifetime <= 0.0f) expired = 1;
}

bool MTimeredSpell::Update(float dt) {
    CountDown(dt);
    return ItemEntity::Update(dt);
}

bool MTimeredSpell::Save(engFile& stream) const {
    // Load reads the fields back in this same order, so the two must change together.
    return WriteFloat(stream, lifetime) && WriteUInt8(stream, expired) && ItemEntity::Save(stream);
}

bool MTimeredSpell::Load(engFile& stream) {
    return ReadFloat(stream, &lifetime) && ReadUInt8(stream, &expired) && ItemEntity::Load(stream);
}

namespace SpellCast {

bool IsUnrevealed(const World& world, const vec2<int>& cell) {
    return world.IsInGrid(cell.x, cell.y) && world.TestCellFlag(cell.x, cell.y, CELL_UNREVEALED);
}

bool IsOutOfSight(const World& world, const vec2<int>& cell, int radius) {
    if (!IsUnrevealed(world, cell)) return false;
    if (radius < 1) return true;
    std::vector<vec2<int>> disc;
    GetDiscCells(cell, radius, disc);
    // A single revealed cell, or one off the grid, settles the answer.
    for (const vec2<int>& at : disc)
        if (!IsUnrevealed(world, at)) return false;
    return true;
}

bool Refuse(const vec2<int>& cell, const char* key) {
    World* world = CurrentWorld;
    Game* game = Game::PeekInstance();
    if (world && game) game->ShowRefusalHint(key, world->CellCenter(cell));
    return false;
}

void PlaySound(const char* name, const vec2<int>& cell) {
    World* world = CurrentWorld;
    Sounds* sounds = Sounds::PeekInstance();
    if (world && sounds) sounds->PlayByName(name, world->CellCenter(cell));
}

float Lifetime(const Item* type, float fallback) {
    return type ? type->GetFloat(PROPERTY_TIME, 0.0f, fallback) : fallback;
}

int Radius(const Item* type, int fallback) {
    // The cast cuts the fraction off: a radius of 2.9 gives 2.
    return type ? static_cast<int>(type->GetFloat(PROPERTY_RADIUS, 0.0f, static_cast<float>(fallback))) : fallback;
}

ItemEntity* CreateObject(const Item* type, const vec2<int>& cell) {
    World* world = CurrentWorld;
    return world ? world->CreateEntity(type, cell) : nullptr;
}

}  // namespace SpellCast
