// The base of spells that last a while: an object with a lifetime, and the
// rules every spell's cast shares.
#pragma once

#include <string>

#include "objects/ItemEntity.h"

class World;

// The named "param" text of a spell's type; empty when absent or without a
// type. Asking adds nothing to the type.
const std::string& SpellParam(const Item* type, const char* name);

class MTimeredSpell : public ItemEntity {
public:
    explicit MTimeredSpell(const Item* type, float lifetime_ = -1.0f) : ItemEntity(type), lifetime(lifetime_) {}

    // The lifetime runs down, then the object's own update.
    bool Update(float dt) override;
    bool Save(engFile& stream) const override;
    bool Load(engFile& stream) override;

    // Lowers a lifetime other than -1 and sets expired once it is spent.
    void CountDown(float dt);

    // Seconds left; exactly -1 never runs down.
    float lifetime = -1.0f;
    uint8_t expired = 0;
};

// What the spells' cast routines share.
namespace SpellCast {

// Spells draw over everything but the portals.
constexpr int DRAW_LAYER = 94;

// Inside the grid and not yet revealed; cells off the grid count as seen.
bool IsUnrevealed(const World& world, const vec2<int>& cell);
// An unrevealed cell with nothing revealed within the radius (off the grid
// counts as revealed); radius below 1 looks at the cell alone.
bool IsOutOfSight(const World& world, const vec2<int>& cell, int radius);
// A cast the player aimed badly: the hint of the key over the cell's centre
// for 3 s. Always false, for the routine to return.
bool Refuse(const vec2<int>& cell, const char* key = "TooFar");
// The spell's cast sound at the cell's centre.
void PlaySound(const char* name, const vec2<int>& cell);
// The type's "time", or the spell's default without a type or the value.
float Lifetime(const Item* type, float fallback);
// The type's "radius" in whole cells, or the default.
int Radius(const Item* type, int fallback);

// The spell's object made on the cell by the World, when it is of the class
// the spell expects; null otherwise (or without a World).
ItemEntity* CreateObject(const Item* type, const vec2<int>& cell);
template <class T>
T* Create(const Item* type, const vec2<int>& cell) {
    return dynamic_cast<T*>(CreateObject(type, cell));
}

}  // namespace SpellCast
