// The light spell: an object whose type carries a light, standing on a cell
// for a while. The light itself is the World's, made from the type as for
// any lit object; the spell places the object and ends it.
#pragma once

#include "objects/MTimeredSpell.h"

class MLight : public MTimeredSpell {
public:
    static constexpr float DEFAULT_LIFETIME = 60.0f;
    static constexpr int DEFAULT_RADIUS = 5;

    explicit MLight(const Item* type);

    // The cast on a cell; false (with the "TooFar" hint) on a blocked cell
    // or one with nothing revealed within the type's "radius", unless in
    // developer mode.
    static bool Cast(const vec2<int>& cell, const Item* type);

    // Gone once its lifetime has run out.
    bool Update(float dt) override;
};
