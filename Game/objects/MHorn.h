// The horn spell that calls the dwarves. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include <algorithm>
#include <vector>

#include "objects/MTimeredSpell.h"

class MHorn : public ItemEntity {
public:
    explicit MHorn(const Item* type) : ItemEntity(type) { live.push_back(this); }

    // The cast on a cell; true when the spell took effect.
    static bool Cast(const vec2<int>& cell, const Item* type) {
        return SpellCast::Create<MHorn>(type, cell) != nullptr;
    }
    ~MHorn() override { live.erase(std::remove(live.begin(), live.end(), this), live.end()); }
    MHorn(const MHorn&) = delete;
    MHorn& operator=(const MHorn&) = delete;

    // Horns in being, oldest first: while one sounds the dwarves gather at
    // the first and ignore what they avoid.
    static inline std::vector<MHorn*> live;
};
