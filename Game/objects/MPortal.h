// The portal spell. For now it is built from its item type, is listed while
// it lives and knows the cells of its linked ends; its behaviour comes with
// its own subsystem.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CacheContainer.h"
#include "objects/MTimeredSpell.h"

class AI;

class MPortal : public ItemEntity, public CacheContainer<MPortal> {
public:
    explicit MPortal(const Item* type) : ItemEntity(type) {}

    // The cast on a cell; true when the spell took effect.
    static bool Cast(const vec2<int>& cell, const Item* type) {
        return SpellCast::Create<MPortal>(type, cell) != nullptr;
    }

    // Someone goes through; the spell's own reaction comes with it.
    virtual void OnPass(AI* passer) { (void)passer; }

    const std::vector<vec2<int>>& GetExitCells() const { return exitCells; }

    bool IsAtCell(const vec2<int>& at) override { return at == GetCell(); }
    // The live portal standing on the cell, or null.
    static MPortal* FindAt(const vec2<int>& at) { return FindAtCell(at); }
    // Open and linked to another end.
    bool IsUsable() const { return !closing && !exitCells.empty(); }
    // Where a passer comes out: the first linked end. Only for a usable portal.
    vec2<int> GetExit() const { return exitCells.front(); }

    // Set where the portals are linked.
    std::vector<vec2<int>> exitCells;
    // Closing portals take no one through.
    uint8_t closing = 0;
};
