// The portal spell. For now it is built from its item type and knows the
// cells of its linked ends; its behaviour comes with its own subsystem.
#pragma once

#include <vector>

#include "objects/ItemEntity.h"

class AI;

class MPortal : public ItemEntity {
public:
    explicit MPortal(const Item* type) : ItemEntity(type) {}

    // Someone goes through; the spell's own reaction comes with it.
    virtual void OnPass(AI* passer) { (void)passer; }

    const std::vector<vec2<int>>& GetExitCells() const { return exitCells; }

    // Set where the portals are linked.
    std::vector<vec2<int>> exitCells;
};
