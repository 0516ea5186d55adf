// The biome portal spell: a portal stands at the colony's home for a while and
// opens the multiplayer settings; clicking it offers to invite a friend. It
// closes itself once neither the dialog nor the lobby is busy, and never
// survives a saved game.
#pragma once

#include "objects/MTimeredSpell.h"

class SpineAnimationEntity;

class MPortalBiome : public MTimeredSpell {
public:
    static constexpr float DEFAULT_LIFETIME = 180.0f;
    static constexpr float CAST_LIFETIME = 60.0f;
    static constexpr int DEFAULT_RADIUS = 5;
    // The colony needs this many living dwarves to send some through.
    static constexpr int MIN_DWARVES = 6;

    explicit MPortalBiome(const Item* type);
    ~MPortalBiome() override;

    // Places the type's portal at the cell and opens the multiplayer
    // settings; false when refused (a hint bubble says why).
    static bool Cast(const vec2<int>& cell, const Item* type);
    // The portal that updated last; null once it is gone. The game expires
    // it when the player cancels the multiplayer settings.
    static MPortalBiome* Current();
    // How many portals exist, wherever they are held: the warehouse asks
    // every frame whether one is open, and none is the common answer.
    static int LiveCount() { return Counted::live; }

    bool Update(float dt) override;
    void DrawImages(const vec2<float>& scroll) override;
    void Render(const vec2<float>& scroll) override;
    // The point lies in the portal's cell.
    bool HitTest(const vec2<float>& point) const override;
    // A portal read from a saved game is gone at once.
    bool Load(engFile& stream) override;

    Ref<SpineAnimationEntity> spine;

private:
    // Counts copies too.
    struct Counted {
        Counted() { ++live; }
        Counted(const Counted&) { ++live; }
        Counted& operator=(const Counted&) = default;
        ~Counted() { --live; }
        static inline int live = 0;
    } counted;
};
