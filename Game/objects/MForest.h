// The forest spell: young trees planted on bare ground in the visible
// columns around the cast, grown one block at a time up to their own
// heights. The forest ends once none of its trees can grow any more.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "framework/core/vec2.h"
#include "objects/MTimeredSpell.h"
#include "world/nature/Trees.h"

class MForest : public MTimeredSpell {
public:
    // Seconds between two growth steps.
    static constexpr float GROWTH_INTERVAL = 2.5f;
    // Trees planted when the type names no "count".
    static constexpr int DEFAULT_COUNT = 5;
    // The player's cast wants at least this many places.
    static constexpr int MIN_PLACES = 3;
    // The scan of a column starts this many rows above the cast.
    static constexpr int SCAN_ABOVE = 10;

    // A free cell over ground some tree kinds accept, with those kinds as
    // (block type, maximum height), each type once.
    struct Place {
        vec2<int> cell;
        std::vector<std::pair<int32_t, int32_t>> kinds;
    };

    explicit MForest(const Item* type);

    // Plants the forest of the item type around the cell. quiet is the
    // world's own planting: no minimum of places and no sound. True when a
    // tree was planted.
    static bool Cast(const Item* type, const vec2<int>& cell, bool quiet);
    // The places around the cell where a tree may be planted, ring of
    // columns by ring of columns while a column of the ring is on screen.
    static std::vector<Place> FindPlaces(const vec2<int>& cell);

    bool Update(float dt) override;

    // The trees it planted, as the World's tree list keeps them: the
    // lowest cell, the height to reach, the height reached, the type.
    std::vector<TreeRecord> trees;
    float growthTimer = GROWTH_INTERVAL;

private:
    void Grow();
};
