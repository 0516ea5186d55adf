// The horn spell that calls the dwarves: while a horn stands they gather at
// it. It stays until the player closes it with the close button its layout
// shows while it is selected, or casts the horn again.
#pragma once

#include <algorithm>
#include <vector>

#include "objects/MTimeredSpell.h"

class engLayoutObject;

class MHorn : public MTimeredSpell {
public:
    static constexpr float DEFAULT_LIFETIME = 180.0f;

    explicit MHorn(const Item* type);
    ~MHorn() override { live.erase(std::remove(live.begin(), live.end(), this), live.end()); }
    MHorn(const MHorn&) = delete;
    MHorn& operator=(const MHorn&) = delete;

    // Takes every horn away; on another cell than theirs a new horn stands
    // there. False when the cast only took a horn away or the cell is not
    // revealed ("TooFar").
    static bool Cast(const vec2<int>& cell, const Item* type);

    // Finds the layout's "close" object once the layout is built.
    bool Precache() override;
    // The close button shows only while the horn is selected.
    void Render(const vec2<float>& offset) override;
    // A left press goes to the layout; true when the layout took it.
    bool HandleCommand(int kind, int x, int y) override;
    // One layout event a frame; a click of "close" removes the horn. The
    // lifetime ends nothing.
    bool Update(float dt) override;

    // The layout's "close" object; null without one.
    engLayoutObject* closeButton = nullptr;

    // Horns in being, oldest first: while one sounds the dwarves gather at
    // the first and ignore what they avoid.
    static inline std::vector<MHorn*> live;
};
