// The level's registry of world objects that make cells solid without a
// block (a lift's platform, a tower's top), and the collision of one moving
// body with the cells, slopes and objects around it.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class AI;
class BBox;
class World;

// What an object answers for a cell: the first word is KIND_SOLID where it
// makes the cell solid (other values mark kinds of their own, KIND_BLOCKING
// closes the cell to movers); the other two are the object's own.
struct CollisionHit {
    int32_t words[3] = {0, 0, 0};
};

class CollisionObject {
public:
    // Joins the current registry (made if there is none). The derived parts
    // are still being built then: nothing they run may query the registry.
    // An object that never answers a cell (answers false) is listed but
    // left out of the questions, which then cost nothing for it.
    explicit CollisionObject(bool answers = true);
    CollisionObject(const CollisionObject&) = delete;
    CollisionObject& operator=(const CollisionObject&) = delete;
    // Leaves the current registry, so no object outlives its entry.
    virtual ~CollisionObject();
    // The object's own record, unchanged unless the object fills it.
    virtual CollisionHit& TestCell(const vec2<int>& cell) {
        (void)cell;
        return hit;
    }

    CollisionHit hit;
    const bool answers;
};

class CollisionManager : public ReferenceCount, public IInstance<CollisionManager> {
public:
    // A first word that makes a cell solid ground.
    static constexpr int KIND_SOLID = 1;
    // A first word that closes a cell to movers.
    static constexpr int KIND_BLOCKING = 15;

    CollisionManager() = default;
    CollisionManager(const CollisionManager&) = delete;
    CollisionManager& operator=(const CollisionManager&) = delete;

    // Once each, in order of registration.
    void Add(CollisionObject* object);
    // The last entry takes the removed one's place.
    void Remove(CollisionObject* object);
    // The first non-zero answer in registration order; three zero words
    // when no object answers.
    CollisionHit QueryPoint(const vec2<int>& cell) const;

    // Not owned: each object leaves as it goes.
    std::vector<CollisionObject*> objects;
    // Those of the objects that may answer, in the same order.
    std::vector<CollisionObject*> answering;
};

// The first word the current registry answers for the cell; 0 without one.
int32_t CollisionKindAt(const vec2<int>& cell);

// Collides a moving body's box with the blocked cells around its cell: true
// on a hit, with the depth on each axis (the first cell to give one wins;
// the caller clears both) and the direction to push back. floorBelow makes
// the row under the body solid, as does a registered object solid in the
// body's own cell when useRegistry is set; an agent's pass rights open and
// close cells, the walls of the block in its own cell stand inside that
// cell, and with slopes the agent walks up the diagonal blocks beside and
// below it.
bool CollideBody(const BBox& box, const vec2<int>& cell, vec2<float>& depth, vec2<int>& direction, World* world,
                 bool floorBelow, AI* agent, bool slopes, bool useRegistry);
