// The collection spell: every loose resource lying within a radius of the
// cell goes into the colony's stock at once, and its icon spirals into the
// spell's centre, turning and fading, while the spell's effect plays.
#pragma once

#include <vector>

#include "objects/MTimeredSpell.h"
#include "session/Sprite.h"

class MCollect : public MTimeredSpell {
public:
    static constexpr float DEFAULT_LIFETIME = 60.0f;
    static constexpr int DEFAULT_RADIUS = 5;
    // The icons' flight without a "time".
    static constexpr float DEFAULT_FLIGHT = 5.0f;

    struct Icon {
        Ref<Sprite> sprite;
        float x = 0.0f;
        float y = 0.0f;
    };

    explicit MCollect(const Item* type);

    // Gathers round the cell; false (with the "TooFar" hint) on a blocked
    // or unrevealed cell.
    static bool Cast(const vec2<int>& cell, const Item* type);
    // Takes every free, visible dynamic object within the type's "radius"
    // into the stock and sends its icon flying into the spell.
    void Collect();

    // Once expired the effect fades out and the spell goes with it.
    bool Update(float dt) override;
    // The icons over the spell's own drawing.
    void Render(const vec2<float>& offset) override;
    // Stored as finished: the icons are not kept, so a loaded collection
    // (and this one) ends at its next update.
    bool Save(engFile& stream) const override;

    std::vector<Icon> icons;
};
