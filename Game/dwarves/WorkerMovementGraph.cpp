// The dwarf's movement graph: which neighbouring cells its path search may
// step to from a node, and the cell tests the search and the walk share.
#include <cstdlib>

#include "creatures/PathContainer.h"
#include "creatures/PathMakers.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "objects/CollisionManager.h"
#include "objects/ElevatorEntity.h"
#include "objects/MHorn.h"
#include "session/Game.h"
#include "world/World.h"
#include "world/WorldCell.h"
#include "world/water/Water.h"

namespace {

// Bits of a path node's moveFlags. The first two record on which side a vertical move has a wall
// to hold, the third a climbable surface or ladder. GetNeighbours reads them from the node it
// expands and writes them to the nodes it makes.
constexpr int kHeldLeft = 1;
constexpr int kHeldRight = 2;
constexpr int kClimbSurface = 4;
constexpr int kDangerousWater = 8;
constexpr int kLinkStep = 0x10;

bool HasDiagonal(const World& world, int x, int y) {
    const BlockType* type = world.GetBlockTypeAt(x, y);
    return type && type->HasPropertyOrParent(PROPERTY_DIAGONAL);
}

bool IsClimbable(const World& world, const vec2<int>& at) {
    return world.CellHasAnyProperty(at.x, at.y, true, {PROPERTY_TREE, PROPERTY_CAN_CLIMB});
}

// The lowest sub-row of the cell above holds water or can take it.
bool WaterGoesOnAbove(const Water& water, const World& world, const vec2<int>& at) {
    // A cell has five sub-rows, counted from the bottom of the world. With height 100 and at.y 40
    // the cell owns 295 to 299, and the cell above begins at 300.
    const int subRow = 5 * (world.height - at.y);
    return water.TestSubLevel(at.x, subRow, false) || water.CanFlowInto(at.x, subRow);
}

}  // namespace

// Appends to out the nodes reachable from node in one step: first the linked cells of the request,
// then those of the eight surrounding cells that pass the rule for their direction. The rules look
// at the parent and at the flags and fall count of the node, so whether a step is allowed depends
// on how the node was reached.
void Worker::GetNeighbours(std::vector<PathPoint*>& out, PathPoint* node, PathPoint* goal, PathMaker* maker) {
    if (!node || !world || !maker) return;
    const World& w = *world;
    const Water& water = *Water::Instance();
    const vec2<int> cur = node->Cell();
    const vec2<int> none;
    const bool hasGoal = goal != nullptr;
    const vec2<int> goalCell = hasGoal ? goal->Cell() : vec2<int>();
    // A blocked goal can be the last cell of a path but not a passage to further cells.
    if (hasGoal && cur == goalCell && IsCellBlocked(cur.x, cur.y, false, none)) return;
    // Null for another kind of maker, which then gets neither links nor beware zones.
    PathWorker* request = dynamic_cast<PathWorker*>(maker);

    // Links of the request.
    if (request && !request->links.empty())
        if (const std::vector<vec2<int>>* linked = request->LinksAt(w.CellIndex(cur.x, cur.y))) {
            // In a siege, links that lead away from home are left out unless siegeFlags[0] is set.
            const bool nearHomeOnly = AIManager::InSiege() && !siegeFlags[0];
            for (const vec2<int>& to : *linked) {
                if (nearHomeOnly && !AIManager::Instance()->IsNearHome(to)) continue;
                if (!w.IsInGrid(to.x, to.y)) continue;
                PathPoint* made = maker->GetNode(to, w.CellIndex(to.x, to.y), node);
                if (!made) continue;
                // Added to the bits the node has, while the grid steps below overwrite moveFlags.
                made->moveFlags |= kLinkStep;
                out.push_back(made);
            }
        }

    // The start node is its own parent: it has none.
    const PathPoint* par = node->parent && node->parent != node ? node->parent : nullptr;
    const int flags = node->moveFlags;
    // Rows counted as free fall on the way here; any value but zero forbids a step up.
    const int fall = node->moveData;
    // Without a container the request counts as bit 1 alone. Bit 1 accepts a goal cell the dwarf
    // can walk in, bit 2 also one it can merely reach from the cell beside it.
    const uint8_t requestFlags = maker->container ? maker->container->flags : 1;
    const bool stand = IsWalkableCell(cur.x, cur.y, true, false);
    const bool parStand = par && IsWalkableCell(par->x, par->y, true, false);
    const bool ladder = IsLadderAt(cur.x, cur.y);
    const bool solid = CanHoldAt(cur.x, cur.y, true);
    const bool slopeBelow = HasDiagonal(w, cur.x, cur.y + 1);
    const int slopeCur = GetDiagonalBlockAlign(cur);
    const int wCur = water.StateAt(cur);
    const bool deep = water.DepthAt(cur, 3) == 3 || water.IsWaterBlockAt(cur);
    const bool normalJob = job != AIAction::Attack && job != AIAction::Escape;
    // Beware zones are ignored while escaping, while any horn is live and during a siege.
    const bool avoidZones =
        request && avoidBeware && job != AIAction::Escape && MHorn::live.empty() && !AIManager::InSiege();
    const bool endangered = health < escapeAloneHealth;
    const auto blocked = [this](int x, int y, const vec2<int>& from) { return IsCellBlocked(x, y, false, from); };

    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            const vec2<int> t(cur.x + dx, cur.y + dy);
            if (t.x < 0 || t.y < 0 || t.x >= w.width || t.y >= w.height) continue;
            int fallStep = 0;

            if (avoidZones) {
                bool met = false;
                // The callback answers false at the first zone that covers the cell, so that met
                // keeps the hit.
                request->ForEachBewareInColumn(t.x, [&](const BewareRecord& record) {
                    met = IsInBewareReach(record, t, record.reach);
                    flags2[1] = met;
                    return !met;
                });
                if (met) continue;
            }

            // A weak dwarf already in water, under a cap, is about to enter a full cell with more
            // water above. The step is still allowed, but its node gets marked.
            bool dangerous = false;
            if (endangered && water.StateAt(t) >= 5 && WaterGoesOnAbove(water, w, t) && wCur > 0)
                dangerous = water.IsCappedAbove(cur);

            const bool isGoal = hasGoal && t == goalCell;
            // The goal has a second chance: a cell that CanEnterCell refuses is still tried if the
            // world allows the move between the two cells.
            if (!CanEnterCell(t.x, t.y, cur) && !(isGoal && w.CanMoveBetween(cur, t, false, true))) continue;
            // Past a dangerous step the path may go on only through cells whose water continues
            // above. The mark is handed on below, so this holds for the rest of the path.
            if ((flags & kDangerousWater) && !WaterGoesOnAbove(water, w, t)) continue;

            const auto tWalk = [&] { return IsWalkableCell(t.x, t.y, true, true); };
            bool accept = false;
            if (dx == 0 && dy < 0) {
                // Up: the first rule that decides ends the test.
                if (fall != 0)
                    accept = false;
                else if (slopeCur != 0 || wCur > 1)
                    accept = true;
                else if (isGoal && (stand || slopeBelow))
                    accept = true;
                else if (ladder)
                    accept = true;
                else if ((stand || slopeBelow) && tWalk())
                    accept = true;
                else if (maker->retryCount < 2 && slopeBelow)
                    accept = false;
                else if (stand &&
                         (IsWalkableCell(t.x + 1, t.y, true, false) || IsWalkableCell(t.x - 1, t.y, true, false)))
                    accept = true;
                else if (solid && !IsClimbUpStep(par, node) && (!par || par->y >= cur.y))
                    accept = true;
                else if (IsClimbable(w, cur))
                    accept = true;
                else {
                    // A jump up and onward in the direction of travel. With the parent at (11,20)
                    // and the node at (10,20), the step up to (10,19) is accepted if (9,19) is
                    // walkable.
                    bool sideStep = false;
                    // Without standing here, the jump may still start from the neighbouring cell
                    // just left, if that is walkable, has free space above it and no slope
                    // beneath.
                    const bool fromSide = par && par->y == cur.y && par->x != cur.x;
                    if (stand || (fromSide && IsWalkableCell(par->x, par->y, false, true) &&
                                  !blocked(par->x, par->y - 1, none) && !HasDiagonal(w, par->x, par->y + 1))) {
                        if (par && par->x > cur.x)
                            sideStep = IsWalkableCell(t.x - 1, t.y, false, true);
                        else if (par && par->x < cur.x)
                            sideStep = IsWalkableCell(t.x + 1, t.y, false, true);
                    }
                    if (sideStep)
                        accept = true;
                    else {
                        // Climbing between walls. From the ground or deep water either wall will
                        // do. In mid-climb it must be a wall already held, or the one opposite the
                        // standing parent the dwarf came from: coming from the right, it catches
                        // the left wall.
                        const bool l = blocked(cur.x - 1, cur.y, cur);
                        const bool r = blocked(cur.x + 1, cur.y, cur);
                        if (stand || deep)
                            accept = l || r;
                        else
                            accept = (l && (flags & kHeldLeft)) || (r && (flags & kHeldRight)) ||
                                     (l && parStand && par->x > cur.x) || (r && parStand && par->x < cur.x);
                    }
                }
            } else if (dx == 0) {
                // Down.
                if (stand)
                    accept = true;
                else if (fall == 0 && (IsWalkableCell(t.x, t.y, false, true) || CanHoldAt(t.x, t.y, true) ||
                                       IsClimbable(w, t) || HasWallBeside(node, t)))
                    accept = true;
                else {
                    // Reached without footing here and with no hold to take in the cell below, or
                    // with a fall already begun. A fall of 3 becomes 4 and passes; a fall of 4
                    // becomes 5 and needs water below. The step off a standing cell is not
                    // counted.
                    fallStep = fall + 1;
                    if (fallStep < 5)
                        accept = true;
                    else
                        for (int y = t.y; y < w.height; ++y) {
                            // Looks down the column until something blocks it: a cell with water
                            // up to level 5 before that makes the long fall acceptable.
                            if (w.IsBlocked(t.x, y, false, false, vec2<int>(t.x, y - 1))) break;
                            if (water.HasLevel(vec2<int>(t.x, y), 5)) {
                                accept = true;
                                break;
                            }
                        }
                }
            } else if (dy == 0) {
                // Sideways.
                const bool falling = !stand && fall != 0 && par && par->moveData != 0;
                // Two fall nodes in a row rule out a sideways step, even to the goal. After a
                // single counted row the dwarf can still reach for the side.
                bool decided = falling;
                // Swimming at the surface: no water above, and water below or enough in this cell.
                // It needs no footing at the side.
                if (!decided && wCur > 0 && water.StateAt(vec2<int>(cur.x, cur.y - 1)) == 0 &&
                    (water.StateAt(vec2<int>(cur.x, cur.y + 1)) > 0 || wCur > 2))
                    decided = accept = true;
                if (!decided && isGoal) {
                    // A goal that fails here is not refused yet; it goes on to the ordinary
                    // sideways rules.
                    if ((requestFlags & 1) && tWalk())
                        decided = accept = true;
                    else if (stand && ((requestFlags & 2) || IsCellBlocked(t.x, t.y, true, cur)))
                        decided = accept = true;
                }
                if (!decided) {
                    // Tells whether the cell at the side offers footing: a walkable cell or a
                    // ladder. The first, wider test is for a standing dwarf on normal work and
                    // excludes cells that are only permeable.
                    bool climbOff = false;
                    if (stand && normalJob && tWalk() &&
                        !w.CellHasAnyProperty(t.x, t.y, true, {PROPERTY_PATH_PERMEABLE}))
                        climbOff = true;
                    else if (IsWalkableCell(t.x, t.y, false, true) || IsLadderAt(t.x, t.y))
                        climbOff = true;
                    if (!climbOff && !stand) {
                        // Neither footing there nor standing here: the dwarf must be in a water
                        // block, or its parent must lie on a slope that matches the direction, 8
                        // for left and 16 for right.
                        if (water.IsWaterBlockAt(cur))
                            accept = true;
                        else
                            accept = par && GetDiagonalBlockAlign(par->Cell()) == (dx < 0 ? 8 : 16);
                    } else if (!climbOff) {
                        // A gap to jump.
                        if (par && (par->x != cur.x || par->y <= cur.y))
                            accept = true;
                        else {
                            // From (10,20) to the right the landing column is 12: (12,21) must
                            // support the dwarf and (12,20) must not be a support itself.
                            const int landX = cur.x + 2 * dx;
                            accept = IsSupportCell(landX, cur.y + 1, vec2<int>(landX, cur.y)) &&
                                     !IsSupportCell(landX, cur.y, none);
                        }
                    } else if (!par || par->x != cur.x || par->y <= cur.y || parStand) {
                        accept = true;
                    } else {
                        // Straight up a wall: off it only on the side it holds.
                        if (par->moveFlags & kClimbSurface)
                            accept = true;
                        else if (dx < 0)
                            accept = (flags & kHeldLeft) || ((flags & kHeldRight) && blocked(cur.x + 1, cur.y, cur));
                        else
                            accept = (flags & kHeldRight) || ((flags & kHeldLeft) && blocked(cur.x - 1, cur.y, cur));
                        // Last chance for a climb that began in water: the parent's cell is deep
                        // enough to push off from.
                        if (!accept) accept = water.StateAt(par->Cell()) > 2;
                    }
                }
            } else if (dy < 0) {
                // Diagonally up.
                if (isGoal && stand && wCur < 3 && !(blocked(t.x, cur.y, cur) && blocked(cur.x, cur.y - 1, cur)) &&
                    ((requestFlags & 2) || blocked(t.x, t.y, cur)))
                    accept = true;
                else {
                    // Align 8 rises to the left and 16 to the right, so a step up to the left
                    // needs 8 here. The target must not slope the opposite way.
                    const int slopeT = GetDiagonalBlockAlign(t);
                    accept = dx < 0 ? (slopeCur == 8 && slopeT != 16) : (slopeCur == 16 && slopeT != 8);
                }
            } else {
                // Diagonally down.
                if (isGoal && stand && !blocked(t.x, cur.y, cur) && ((requestFlags & 2) || blocked(t.x, t.y, cur)))
                    accept = true;
                else {
                    // The mirror of the upward case: down to the left follows a slope that rises
                    // to the right, 16.
                    const int slopeT = GetDiagonalBlockAlign(t);
                    accept = dx < 0 ? (slopeCur == 16 && slopeT != 8) : (slopeCur == 8 && slopeT != 16);
                }
            }
            if (!accept) continue;

            PathPoint* made = maker->GetNode(t, w.CellIndex(t.x, t.y), node);
            if (!made) continue;
            int madeFlags = 0;
            if (dx == 0) {
                // Going up, the walls beside the cell being left count; going down, those beside
                // the cell being entered.
                const vec2<int> b = dy < 0 ? cur : t;
                const bool l = blocked(b.x - 1, b.y, b);
                const bool r = blocked(b.x + 1, b.y, b);
                if (dy < 0) {
                    // A climb that starts from the ground, from deep water or from a standing
                    // parent at the side takes every hold it finds. Otherwise a hold lasts only
                    // while it is unbroken: held on both sides (3), with the left wall ending,
                    // leaves 2.
                    if (stand || deep || (parStand && par->x != cur.x))
                        madeFlags = (l ? kHeldLeft : 0) | (r ? kHeldRight : 0) | (solid || ladder ? kClimbSurface : 0);
                    else
                        madeFlags = (l && (flags & kHeldLeft) ? kHeldLeft : 0) |
                                    (r && (flags & kHeldRight) ? kHeldRight : 0) |
                                    ((solid || ladder) && (flags & kClimbSurface) ? kClimbSurface : 0);
                } else if (par && par->x != cur.x) {
                    // First row down after a sideways step: the wall on the side the dwarf came
                    // from is the ledge it has just left, so it can be held. The far wall counts
                    // only if the cell before was closed on the side it came from or, for the
                    // other hand, its mirror.
                    if (l && (par->x < cur.x || blocked(cur.x + 1, cur.y, cur))) madeFlags |= kHeldLeft;
                    if (r && (par->x > cur.x || blocked(cur.x - 1, cur.y, cur))) madeFlags |= kHeldRight;
                } else {
                    madeFlags =
                        (l && (flags & kHeldLeft) ? kHeldLeft : 0) | (r && (flags & kHeldRight) ? kHeldRight : 0);
                }
            }
            // Hands the water mark on to each node made from a marked one.
            if (dangerous || (flags & kDangerousWater)) madeFlags |= kDangerousWater;
            // Sideways and diagonal steps arrive with madeFlags free of holds, so the next climb
            // has to find its own.
            made->moveFlags = madeFlags;
            made->moveData += fallStep;
            out.push_back(made);
        }
}

// With permeable set, a path-permeable cell counts as free unless the dwarf is escaping. The start
// must have water less than 3 deep, and a move upward also needs a walkable start.
bool Worker::IsCellBlocked(int x, int y, bool permeable, const vec2<int>& from) {
    if (!world) return true;
    if (permeable && job != AIAction::Escape && world->CellHasAnyProperty(x, y, true, {PROPERTY_PATH_PERMEABLE})) {
        if (Water::Instance()->DepthAt(from, 3) < 3 && (y >= from.y || IsWalkableCell(from.x, from.y, permeable, true)))
            return false;
    }
    return world->IsBlocked(x, y, false, false, from);
}

// Adds water and elevators to the base test. At water level 3, flag1 false asks for a diver helm
// already worn, while flag1 true accepts one that is available.
bool Worker::IsWalkableCell(int x, int y, bool flag1, bool flag2) {
    const Water& water = *Water::Instance();
    const vec2<int> at(x, y);
    // A weak dwarf waiting for a path to a taken item gets no deep cell at all, helm or not.
    if (job == AIAction::WaitForPath && state == AIAction::WaitForPath && taken && taken->item &&
        health < escapeAloneHealth)
        if (water.HasLevel(at, 3)) return false;
    if (water.HasLevel(at, 3)) {
        if (!flag1) return CanBreatheUnderWater() && AI::IsWalkableCell(x, y, flag1, flag2);
        if (!canBreathe || !IsHelmAvailable()) return false;
    }
    // An elevator is footing by itself, without the base test, except for fighting or escaping.
    if (flag1 && job != AIAction::Attack && job != AIAction::Escape && ElevatorEntity::FindAt(at)) return true;
    return AI::IsWalkableCell(x, y, flag1, flag2);
}

bool Worker::IsAtGoal() {
    if (!path) return false;
    const vec2<int> foot = GetFootCell();
    // Squared distance: an offset of (2,1) gives 5 and counts as there, (2,2) gives 8 and does
    // not.
    if (directControl) return (foot - path->goal).LengthSquared() <= 5;
    return path->IsAtGoal(foot);
}

bool Worker::IsPathUnderWater() const {
    if (!path) return false;
    const Water& water = *Water::Instance();
    if ((path->flags & 1) && !(path->flags & 2)) return water.HasLevel(path->goal, 3);
    // With bit 2 the dwarf stops beside the goal, so the last point but one is tested; the count
    // check keeps that index valid.
    if ((path->flags & 2) && path->PointCount() > 1) {
        const PathPoint* last = path->points[static_cast<size_t>(path->PointCount() - 2)].Get();
        return last && water.HasLevel(last->Cell(), 3);
    }
    return false;
}

bool Worker::CanBreatheUnderWater() const {
    if (!canBreathe || !world) return false;
    // Slot 0 holds a resource index, negative when empty. Unlike the available helm, this one must
    // be worn.
    const int helm = equipment[0];
    if (helm < 0 || helm >= static_cast<int>(world->resources.size())) return false;
    return world->resources[static_cast<size_t>(helm)].properties.bits.Has(PROPERTY_DIVER_HELM);
}

// Counts open rows under the dwarf's cell. A limit of -1 runs to the first blocked cell or the
// bottom of the world; other limits stop after that many rows and use the block, collision and
// door tests below. Zero gives 0.
int Worker::CountFreeRowsBelow(int limit) {
    if (!world) return 0;
    const World& w = *world;
    const int r0 = cell.y;
    int row = r0;
    if (limit == -1) {
        while (row + 1 < w.height && !w.IsBlocked(cell.x, row + 1, false, false, vec2<int>(cell.x, row))) ++row;
        return row - r0;
    }
    while (limit > 0 && row + 1 < w.height) {
        const int next = row + 1;
        const BlockType* type = w.GetBlockTypeAt(cell.x, next);
        const bool door = type && type->HasPropertyOrParent(PROPERTY_DOOR);
        // An empty cell has no type and passes; a door is left to the open flag below.
        if (type && !door && !type->through) break;
        if (CollisionKindAt(vec2<int>(cell.x, next)) == CollisionManager::KIND_BLOCKING) break;
        if (door && !w.TestCellFlag(cell.x, next, CELL_OPEN)) break;
        row = next;
        --limit;
    }
    return row - r0;
}

// Checks rows only: the caller has already picked the records for the column. Reach 4 covers up to
// 3 rows above or below the record, and a blocked cell on the way ends it.
bool Worker::IsInBewareReach(const BewareRecord& record, const vec2<int>& at, int reach) const {
    if (!world) return false;
    const int d = at.y - record.y;
    if (std::abs(d) >= reach) return false;
    if (d == 0) return true;
    const int step = d > 0 ? 1 : -1;
    // The walk begins on the record's row in the column of the tested cell, and each step is
    // tested from the row before it.
    vec2<int> previous(at.x, record.y);
    for (int i = 1; i <= reach - 1; ++i) {
        const vec2<int> next(at.x, record.y + i * step);
        if (world->IsBlocked(next.x, next.y, false, false, previous)) return false;
        if (next.y == at.y) return true;
        previous = next;
    }
    return false;
}
