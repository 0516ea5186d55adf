// The compass spell: an arrow on the cell that spins at random for a while,
// then points at the nearest unexplored area the level marked, or else at a
// vampire guard still holding its recipes.
#pragma once

#include <cstdint>
#include <optional>

#include "objects/MTimeredSpell.h"
#include "session/Sprite.h"

class World;

class MCompas : public MTimeredSpell {
public:
    static constexpr float DEFAULT_LIFETIME = 180.0f;
    // Seconds of spinning before the arrow looks for a target.
    static constexpr float SEARCH_DELAY = 10.0f;
    // The arrow's alpha once faded in; below it the spin goes on beside the fade.
    static constexpr int ARROW_ALPHA = 150;
    // Seconds of one turn of the arrow.
    static constexpr float TURN_TIME = 0.7f;
    // A flagged area counts as unexplored above this share of hidden cells.
    static constexpr float UNEXPLORED_SHARE = 0.8f;
    // Saves before this version hold neither targetFound nor angle.
    static constexpr int32_t SAVE_VERSION_ANGLE = 76;

    explicit MCompas(const Item* type);

    // Places the compass; false, with the "TooFar" hint, on an unrevealed cell.
    static bool Cast(const vec2<int>& cell, const Item* type);

    // The nearest compass point of the World whose area is still unexplored;
    // the points examined before it leave the World's list for good.
    std::optional<vec2<int>> FindTarget();

    bool Update(float dt) override;
    void DrawImages(const vec2<float>& scroll) override;
    void Render(const vec2<float>& scroll) override;
    bool Save(engFile& stream) const override;
    bool Load(engFile& stream) override;

    bool targetFound = false;
    Ref<Sprite> arrow;
    float searchTime = 0.0f;
    // Degrees; 0 points straight down.
    int32_t angle = 0;
    float arrowScale = 1.0f;

private:
    // The type's "effect_scale", read once: the arrow draws at it times
    // arrowScale.
    float effectScale = 0.0f;

    // Starts the arrow's turn to the angle.
    void Turn();
    // Aims at the cell; a cell on the compass's own keeps the angle.
    void PointAt(const vec2<int>& target);
};

// The flagged area (cells carrying CELL_GEN_MARK, joined through their eight
// neighbours) that holds the cell is mostly unrevealed: more than 80 % of it.
// False when the cell is off the grid or not flagged.
bool IsUnexploredArea(const World& world, const vec2<int>& cell);
