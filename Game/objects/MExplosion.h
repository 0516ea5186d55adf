// The explosion spell: half a second after the cast it blasts the disc of
// "radius" cells, breaks what stands there, throws what the blast dropped and
// wounds the creatures in range by at most half their health.
#pragma once

#include <vector>

#include "objects/MTimeredSpell.h"

class World;

class MExplosion : public MTimeredSpell {
public:
    static constexpr int DEFAULT_RADIUS = 5;
    static constexpr float DEFAULT_ATTACK = 10.0f;
    // Seconds from the cast to the blast.
    static constexpr float FUSE_TIME = 0.5f;
    // Pixels per second of what the blast drops.
    static constexpr float THROW_SPEED = 130.0f;
    // Casts from this one on unlock the achievement.
    static constexpr int ACHIEVEMENT_CASTS = 10;
    static constexpr int ACHIEVEMENT_INDEX = 35;
    // A type bit no keyword sets: an object whose type carries it is only
    // hurt by the blast (a fifth of its health left), never broken.
    static constexpr int PROPERTY_BLAST_HARDENED = 74;

    explicit MExplosion(const Item* type) : MTimeredSpell(type) { drawLayer = SpellCast::DRAW_LAYER; }

    // Sets the fuse; false without a type, and silently on an unrevealed cell.
    static bool Cast(const vec2<int>& cell, const Item* type);

    // Explodes once the fuse is spent, and goes.
    bool Update(float dt) override;
    // Never drawn: the smoke is an effect of its own.
    void Render(const vec2<float>&) override {}
    void Explode();

    // The farthest column, either way, from which a "nodig_under" object of
    // the World's types protects the row below it.
    static int ShieldReach(const World& world);
    // A "nodig_under" object protects the cell; found through the objects
    // filed by cell within the reach.
    static bool IsShielded(const World& world, const vec2<int>& cell, int reach);
    // The objects standing on the cell, in list order.
    static void CollectStanding(const World& world, const vec2<int>& cell, std::vector<Ref<ItemEntity>>& out);
    // The same two answers by walking the whole object list.
    static bool IsShieldedLinear(const World& world, const vec2<int>& cell);
    static void CollectStandingLinear(const World& world, const vec2<int>& cell, std::vector<Ref<ItemEntity>>& out);

    // Explosion casts of this program run, over every game.
    static inline int castCount = 0;
};
