/*
 * Keeps a register of the objects that can answer for a cell, and works out how far one moving box
 * has sunk into the cells around it. Objects join and leave the register through their own
 * constructor and destructor; a second list holds just those that may answer, and queries walk
 * only that one. CollideBody visits the nine cells around the body's cell, asks the pass rights
 * and the world whether each is closed, measures the overlap, and tries the diagonal blocks where
 * no closed cell was hit.
 */
#include "objects/CollisionManager.h"

#include <algorithm>
#include <cmath>

#include "creatures/AI.h"
#include "creatures/PassRights.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "framework/core/iqArray.h"
#include "session/BBox.h"
#include "world/World.h"

namespace {

// The side walls of the block in the body's own cell ("door" unless the
// door is open, and "collide"), mirrored with the cell.
int OwnCellWalls(const World& world, const vec2<int>& cell, const BlockType* type) {
    if (!type) return 0;
    const uint16_t flags = world.GetCellFlags(world.CellIndex(cell.x, cell.y));
    // An open cell loses its door walls but keeps the "collide" ones, so the two properties are
    // read apart.
    int walls = (flags & CELL_OPEN) ? 0 : type->properties.GetDirectionFlags(PROPERTY_DOOR);
    walls |= type->properties.GetDirectionFlags(PROPERTY_COLLIDE);
    if ((flags & CELL_MIRRORED) && (walls == DIRECTION_LEFT || walls == DIRECTION_RIGHT))
        walls ^= DIRECTION_LEFT | DIRECTION_RIGHT;
    return walls;
}

// An agent's third pass-rights list closes cells, its fourth opens them.
bool IsCellBlockedFor(const World& world, AI* agent, int x, int y, const vec2<int>& from) {
    const vec2<int> at(x, y);
    // The closing list is asked first and spares the world query when it applies. The opening list
    // comes last, so it overrides both of them.
    bool blocked = agent && agent->passRights[2] && agent->passRights[2]->CanPass(nullptr, at, from);
    if (!blocked) blocked = world.IsBlocked(x, y, false, false, from);
    if (blocked && agent && agent->passRights[3] && agent->passRights[3]->CanPass(nullptr, at, from)) blocked = false;
    return blocked;
}

}  // namespace

CollisionObject::CollisionObject(bool answers_) : answers(answers_) { CollisionManager::Instance()->Add(this); }

CollisionObject::~CollisionObject() {
    // Peeks instead of asking for the instance: an object that goes after the registry must not
    // create a new one just to leave it.
    if (CollisionManager* registry = CollisionManager::PeekInstance()) registry->Remove(this);
}

void CollisionManager::Add(CollisionObject* object) {
    // Null and an object already listed are ignored, so both lists hold an object at most once.
    if (!object || std::find(objects.begin(), objects.end(), object) != objects.end()) return;
    objects.push_back(object);
    if (object->answers) answering.push_back(object);
}

void CollisionManager::Remove(CollisionObject* object) {
    RemovePtrSwap(objects, object);
    // Keeps the order: the first answer wins.
    answering.erase(std::remove(answering.begin(), answering.end(), object), answering.end());
}

CollisionHit CollisionManager::QueryPoint(const vec2<int>& cell) const {
    for (CollisionObject* object : answering) {
        // The reference leads to the object's own record, but the return copies it, so a later
        // answer cannot change what the caller got.
        const CollisionHit& hit = object->TestCell(cell);
        if (hit.words[0] != 0) return hit;
    }
    return CollisionHit();
}

int32_t CollisionKindAt(const vec2<int>& cell) {
    const CollisionManager* registry = CollisionManager::PeekInstance();
    return registry ? registry->QueryPoint(cell).words[0] : 0;
}

bool CollideBody(const BBox& box, const vec2<int>& cell, vec2<float>& depth, vec2<int>& direction, World* world,
                 bool floorBelow, AI* agent, bool slopes, bool useRegistry) {
    if (!world) return false;
    // A solid object at the body's own cell closes the whole row below, whatever the world says
    // about those cells. Other kinds, KIND_BLOCKING included, do not.
    if (useRegistry && CollisionKindAt(cell) == CollisionManager::KIND_SOLID) floorBelow = true;
    const int size = world->blockSize;
    const float s = static_cast<float>(size);
    const BlockType* own = world->GetBlockTypeAt(cell.x, cell.y);
    const int walls = OwnCellWalls(*world, cell, own);
    const float offset = own ? own->properties.GetFloat(PROPERTY_OFFSET, 1.0f, 10.0f) : 0.0f;
    bool hit = false;
    // Rows run downwards with i and columns rightwards with j, so i == 1, j == 1 is the body's own
    // cell. The order matters because the first depth found on an axis is kept.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int x = cell.x + j - 1;
            const int y = cell.y + i - 1;
            const bool blocked = IsCellBlockedFor(*world, agent, x, y, cell);
            bool collided = false;
            if (blocked || (i == 2 && floorBelow)) {
                float left = static_cast<float>(x) * s;
                float top = static_cast<float>(y) * s;
                // A wall of the own cell's block stands inside it.
                if (j == 0 && (walls & DIRECTION_LEFT)) left += offset;
                // The whole cell box shifts, as its far edge is computed from this one. With
                // 40-pixel cells and an offset of 10, the closed right neighbour of column 2
                // begins at 110 instead of 120.
                if (j == 2 && (walls & DIRECTION_RIGHT)) left -= offset;
                if (i == 0 && (walls & DIRECTION_UP)) top += offset;
                if (i == 2 && (walls & DIRECTION_DOWN)) top -= offset;
                const float right = left + s;
                const float bottom = top + s;
                // Touching edges count as a hit with a depth of 0, so a body resting exactly on
                // the floor still reports one.
                if (!(box.max.x < left || box.min.x > right || box.max.y < top || box.min.y > bottom)) {
                    // Each axis takes the shorter way out: a box from 75 to 105 against a cell
                    // from 80 to 120 gives min(25, 45) = 25.
                    float px = std::min(box.max.x - left, right - box.min.x);
                    float py = std::min(box.max.y - top, bottom - box.min.y);
                    // The middle row resolves sideways and the cells straight above and below
                    // vertically. A corner keeps the axis with the smaller overlap: 12 across and
                    // 4 down leaves a vertical depth of 4. The direction points at the cell that
                    // was hit, -1 for left or above.
                    if (i == 1) {
                        direction.x = j == 0 ? -1 : 1;
                        py = 0.0f;
                    } else if (j == 1 || px > py) {
                        direction.y = i == 0 ? -1 : 1;
                        px = 0.0f;
                    } else if (py > px) {
                        direction.x = j == 0 ? -1 : 1;
                        py = 0.0f;
                    }
                    if (depth.x == 0.0f) depth.x = px;
                    if (depth.y == 0.0f) depth.y = py;
                    collided = true;
                }
            }
            // The agent walks up the slopes beside and below it.
            if (!collided && i >= 1 && agent && slopes) {
                const int align = GetDiagonalBlockAlign(vec2<int>(x, y), world->GetBlockTypeAt(x, y));
                if (align != 0) {
                    // The slope is a line from its low end to its high end, starting 3 pixels
                    // inside the cell and ending 1 pixel past it. Cell (2, 3) of 40 pixels,
                    // aligned right, gives (83, 160) to (121, 120).
                    const vec2<float> from = align == DIRECTION_RIGHT
                                                 ? vec2<float>(static_cast<float>(x * size + 3), (y + 1) * s)
                                                 : vec2<float>(static_cast<float>((x + 1) * size - 3), (y + 1) * s);
                    const vec2<float> to = align == DIRECTION_RIGHT
                                               ? vec2<float>(static_cast<float>((x + 1) * size + 1), y * s)
                                               : vec2<float>(static_cast<float>(x * size - 1), y * s);
                    vec2<float> slope;
                    if (box.IntersectSegment(from, to, slope)) {
                        // Only the vertical part is used, so a slope lifts the body and does not
                        // push it sideways. Crossing the line counts as a hit even if another cell
                        // has already set the depth.
                        if (slope.y != 0.0f && depth.y == 0.0f) {
                            depth.y = slope.y;
                            direction.y = 1;
                        }
                        collided = true;
                    }
                }
            }
            // The scan goes on after a hit, since a later cell may still supply the depth of the
            // other axis.
            hit = hit || collided;
        }
    return hit;
}
