// The trees of a World. For now what block destruction asks of it: a
// rebuild at the next update and the removal of a tree's record; the trees'
// growth comes with the world simulation.
#pragma once

#include <map>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class World;

class Trees : public ReferenceCount {
public:
    explicit Trees(World* world_) : world(world_) {}
    Trees(const Trees&) = delete;
    Trees& operator=(const Trees&) = delete;

    // Forgets the tree at the cell and remembers when it went.
    void RemoveTreeAt(const vec2<int>& cell);

    World* world;
    // Set when the tree list must be rebuilt at the next update.
    bool rebuildPending = false;
    // Cell index -> game time of its tree's removal.
    std::map<int, float> removedAt;
};
