// The trees of a World. For now what block destruction asks of it: a
// rebuild at the next update and the removal of a tree's record, and a
// save section of that record; the trees' growth comes with the world
// simulation.
#pragma once

#include <map>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class World;
class engFile;

class Trees : public ReferenceCount {
public:
    explicit Trees(World* world_) : world(world_) {}
    Trees(const Trees&) = delete;
    Trees& operator=(const Trees&) = delete;

    // Forgets the tree at the cell and remembers when it went.
    void RemoveTreeAt(const vec2<int>& cell);

    // Its section of the World's save: a count, (cell index, time) pairs
    // and an end word. Load replaces the record; false on a short read or a
    // count the stream cannot hold.
    void Save(engFile& stream) const;
    bool Load(engFile& stream);

    World* world;
    // Set when the tree list must be rebuilt at the next update.
    bool rebuildPending = false;
    // Cell index -> game time of its tree's removal.
    std::map<int, float> removedAt;
};
