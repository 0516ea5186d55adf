/*
 * Answers questions about the cell grid: the cells of circles and discs, floods from a start cell,
 * whether a straight line is passable, and the World's searches for dark, hidden and surface
 * cells. The floods go breadth first and enter a cell in a visited set as they queue it, so it is
 * not queued twice. CollectDarkBackgroundCells marks where light may reach before it measures any,
 * and the spawn searches rest on SurfaceRowAt, which finds the top of a column. Functions with an
 * output list append to it and do not clear it.
 */
#include "world/GridAlgorithms.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

#include "data/BlockType.h"
#include "data/Scale.h"
#include "framework/core/Random.h"
#include "objects/DynamicEntity.h"
#include "session/Game.h"
#include "world/DynamicLighting.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

// Passed as the from cell where a cell is judged by itself and not as a step from a neighbour.
const vec2<int> kNoOrigin(0, 0);

bool IsFree(const World& world, const vec2<int>& cell, const vec2<int>& from) {
    return !world.IsBlocked(cell.x, cell.y, false, false, from);
}

// The midpoint stepping shared by circles and discs; visit(x, y) per step.
template <class Visit>
void MidpointSteps(int r, Visit visit) {
    // Walks a quarter circle from (0, r) down to y = 0, with err choosing a step in x, in y or in
    // both. For r = 2 the visits are (0,2), (1,2), (2,1) and (2,0). A radius of 0 gives one visit,
    // a negative one none.
    int x = 0;
    int y = r;
    int err = 2 - 2 * r;
    while (y >= 0) {
        // The last diagonal step can carry x one past the radius, as with r = 2, where it becomes
        // 3 before the visit at y = 0.
        x = std::min(x, r);
        visit(x, y);
        if (err < 0 && 2 * (err + y) - 1 <= 0) {
            ++x;
            err += 2 * x + 1;
        } else if (err > 0 && 2 * (err - x) - 1 > 0) {
            --y;
            err += 2 * y + 1;
        } else {
            ++x;
            err += 2 * (x - y);
            --y;
        }
    }
}

}  // namespace

// Mirrors each step into the four quadrants. Steps on an axis mirror onto themselves, so those
// cells are listed twice; for radius 2 that is the four cells straight above, below, left and
// right of the centre. Radius 1 gives the centre alone.
void GetCircleCells(const vec2<int>& c, int r, std::vector<vec2<int>>& out) {
    if (r == 1) {
        out.push_back(c);
        return;
    }
    MidpointSteps(r, [&](int x, int y) {
        out.emplace_back(c.x + x, c.y + y);
        out.emplace_back(c.x + x, c.y - y);
        out.emplace_back(c.x - x, c.y + y);
        out.emplace_back(c.x - x, c.y - y);
    });
}

void GetDiscCells(const vec2<int>& c, int r, std::vector<vec2<int>>& out) {
    if (r == 1) {
        out.push_back(c);
        return;
    }
    // The middle column is listed here once, which is why the rows below start at k = 1.
    for (int y = c.y - r; y <= c.y + r; ++y) out.emplace_back(c.x, y);
    MidpointSteps(r, [&](int x, int y) {
        // Fills the row out to x on both sides. Steps that share a row fill it again: for r = 3
        // both (2,2) and (3,2) occur, so the inner cells of those rows are listed twice.
        for (int k = 1; k <= x; ++k) {
            out.emplace_back(c.x + k, c.y + y);
            out.emplace_back(c.x - k, c.y + y);
            // The middle row is its own mirror image and would be listed twice without this test.
            if (y > 0) {
                out.emplace_back(c.x - k, c.y - y);
                out.emplace_back(c.x + k, c.y - y);
            }
        }
    });
}

// A firstRow of -1 lists up to eight neighbours, 0 leaves out the row above and lists up to five.
// The grid's edges are not tested here, so a caller has to drop the cells outside, as
// GridFloodFillFiltered does.
void GridUnvisitedNeighbours(const World& world, const vec2<int>& cell, const GridVisitedSet& visited, int firstRow,
                             std::vector<vec2<int>>& out) {
    for (int dy = firstRow; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            const vec2<int> n(cell.x + dx, cell.y + dy);
            if (!visited.Contains(world.CellIndex(n.x, n.y))) out.push_back(n);
        }
}

void GridUnvisitedNeighbourIndices(int index, int rowWidth, const GridVisitedSet& visited, std::vector<int>& out) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            // Plain index arithmetic without an edge test: with rows of 100 cells, index 205 has
            // 104 to 106, 204, 206 and 304 to 306 around it, but for index 200 the left neighbour
            // comes out as 199, the end of the row above.
            const int n = index + dy * rowWidth + dx;
            if (!visited.Contains(n)) out.push_back(n);
        }
}

// Finds a free cell above a solid one, with a water level below 3, that takes the fewest steps
// from the start, diagonals included. When none can be reached the start comes back, so a caller
// that needs certainty has to test the result itself.
vec2<int> GridFloodFill(const World& world, const vec2<int>& start) {
    GridVisitedSet visited(world.width * world.height);
    std::deque<vec2<int>> queue;
    visited.Insert(world.CellIndex(start.x, start.y));
    queue.push_back(start);
    while (!queue.empty()) {
        const vec2<int> cell = queue.front();
        queue.pop_front();
        if (world.IsFreeAboveSolid(cell) && Water::Instance()->PrismLevelAt(cell) < 3) return cell;
        // The unvisited neighbours row by row from the upper left, as
        // GridUnvisitedNeighbours lists them, without the list: this is the
        // hot loop of the search.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const vec2<int> n(cell.x + dx, cell.y + dy);
                // Cells past an edge would be read from the neighbouring row.
                if ((dx == 0 && dy == 0) || !world.IsInGrid(n.x, n.y)) continue;
                const int index = world.CellIndex(n.x, n.y);
                // Passability is asked for the step from cell to n. A refused cell is not marked
                // as visited, so it can still be entered from another side.
                if (visited.Contains(index) || !IsFree(world, n, cell)) continue;
                visited.Insert(index);
                queue.push_back(n);
            }
    }
    return start;
}

// Collects up to count free cells that have a blocked cell beneath them, nearest first. Unlike
// GridFloodFill it spreads through blocked cells as well, so it finds hollows that are cut off
// from the start. A count of 0 or less collects nothing.
void GridFloodFillFiltered(const World& world, const vec2<int>& start, int count, std::vector<vec2<int>>& out) {
    GridVisitedSet visited(world.width * world.height);
    std::deque<vec2<int>> queue;
    visited.Insert(world.CellIndex(start.x, start.y));
    queue.push_back(start);
    std::vector<vec2<int>> neighbours;
    size_t found = 0;
    while (!queue.empty() && found < static_cast<size_t>(std::max(count, 0))) {
        const vec2<int> cell = queue.front();
        queue.pop_front();
        if (IsFree(world, cell, kNoOrigin) && world.IsBlocked(cell.x, cell.y + 1, false, false, cell)) {
            out.push_back(cell);
            ++found;
        }
        neighbours.clear();
        // First row 0 leaves out the row above, so the search spreads sideways and down and does
        // not rise above the start's row.
        GridUnvisitedNeighbours(world, cell, visited, 0, neighbours);
        for (const vec2<int>& n : neighbours) {
            if (!world.IsInGrid(n.x, n.y)) continue;
            visited.Insert(world.CellIndex(n.x, n.y));
            queue.push_back(n);
        }
    }
}

// Collects the connected area around the start, going through the four sides and not the corners.
// A typeIndex of -1 takes free cells, another value the cells with that block index. A count of -1
// sets no limit; other negative counts collect nothing.
void GridFloodCells(const World& world, const vec2<int>& start, int count, int typeIndex,
                    std::vector<vec2<int>>& out) {
    GridVisitedSet visited(world.width * world.height);
    std::deque<vec2<int>> queue;
    visited.Insert(world.CellIndex(start.x, start.y));
    queue.push_back(start);
    size_t found = 0;
    while (!queue.empty()) {
        if (count != -1 && found >= static_cast<size_t>(std::max(count, 0))) break;
        const vec2<int> cell = queue.front();
        queue.pop_front();
        // Matters for the start alone, since the neighbours are tested before they are queued.
        if (!world.IsInGrid(cell.x, cell.y)) continue;
        const bool accepted = typeIndex == -1 ? IsFree(world, cell, kNoOrigin)
                                              : world.GetBlockIndexAt(cell.x, cell.y) == typeIndex;
        // A refused cell does not spread, which keeps the flood inside one area; if the start is
        // refused, the result is empty.
        if (!accepted) continue;
        out.push_back(cell);
        ++found;
        const vec2<int> sides[4] = {{cell.x, cell.y - 1}, {cell.x, cell.y + 1}, {cell.x - 1, cell.y}, {cell.x + 1, cell.y}};
        for (const vec2<int>& n : sides) {
            if (!world.IsInGrid(n.x, n.y)) continue;
            const int index = world.CellIndex(n.x, n.y);
            if (visited.Contains(index)) continue;
            visited.Insert(index);
            queue.push_back(n);
        }
    }
}

// Follows the line cell by cell and fails at the first obstacle. The from cell is not tested by
// itself, and equal ends succeed even when that cell is blocked.
bool GridLineWalk(const World* world, const vec2<int>& from, const vec2<int>& to) {
    if (!world) return false;
    if (from == to) return true;
    if (from.x < 0 || from.y < 0 || to.x < 0 || to.y < 0) return false;
    const int dx = std::abs(to.x - from.x);
    const int dy = std::abs(to.y - from.y);
    const int sx = from.x < to.x ? 1 : -1;
    const int sy = from.y < to.y ? 1 : -1;
    // Holds twice the usual line error, so the updates add and subtract doubled distances. From
    // (0,0) to (3,1) it starts at 4 and the walk goes through (1,0), (2,1) and (3,1).
    int err = 2 * (dx - dy);
    int x = from.x;
    int y = from.y;
    while (x != to.x || y != to.y) {
        const vec2<int> previous(x, y);
        // Both tests below must use the error from before the step; after the x update err has
        // already changed.
        const int e = err;
        if (e > -dy) {
            err -= 2 * dy;
            x += sx;
        }
        if (e < dx) {
            err += 2 * dx;
            y += sy;
        }
        const vec2<int> next(x, y);
        // On a diagonal step these are the two cells at the corner: one free cell is enough to
        // slip past, two blocked ones stop the line.
        if (world->IsBlocked(x, previous.y, false, false, kNoOrigin) &&
            world->IsBlocked(previous.x, y, false, false, kNoOrigin))
            return false;
        if (world->IsBlocked(x, y, false, false, previous)) return false;
        // After a step in x that had e within dy of dx, a cell directly above or below the new one
        // must be free too. From (0,0) to (3,1) the first step has e = 4 against dx = 3 and dy =
        // 1, so (1,1) is tested along with (1,0).
        if (e > -dy && std::abs(e - dx) <= dy) {
            const int side = e == dx ? sy : (e - dx > 0 ? 1 : (e - dx < 0 ? -1 : 0));
            if (world->IsBlocked(x, y + side, false, false, next)) return false;
        }
    }
    return true;
}

bool World::IsFreeAboveSolid(const vec2<int>& cell) const {
    return IsFree(*this, cell, kNoOrigin) && IsBlocked(cell.x, cell.y + 1, false, false, kNoOrigin);
}

// Tells whether a cell near or above the horizon offers footing and touches the open, meaning a
// free neighbour without a back wall.
bool World::IsOpenStandCell(const vec2<int>& cell) const {
    if (cell.y > horizonRow + 1) return false;
    // The cell's own footing first: the tests only ask, so their order is
    // free, and it fails at once in the ground and in the air of a scan.
    const BlockType* type = GetBlockTypeAt(cell.x, cell.y);
    // A ladder cell needs neither to be free nor to have ground below it.
    if (!type || !type->properties.bits.Has(PROPERTY_LADDER)) {
        if (!IsFree(*this, cell, kNoOrigin)) return false;
        const BlockType* below = GetBlockTypeAt(cell.x, cell.y + 1);
        // A block with stayon set carries a stander even if it does not block movement.
        if (!(below && below->stayon) && !IsBlocked(cell.x, cell.y + 1, false, false, kNoOrigin)) return false;
    }
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            const vec2<int> n(cell.x + dx, cell.y + dy);
            if (!IsFree(*this, n, kNoOrigin)) continue;
            // The grid test has to stand first, because an index made from a cell outside would
            // read another row. A free neighbour past the edge counts as open.
            if (!IsInGrid(n.x, n.y) || GetBackBlockIndexAt(CellIndex(n.x, n.y)) < 0 || !GetBackBlockTypeAt(n.x, n.y))
                return true;
        }
    return false;
}

namespace {

bool InActiveHouse(const World& world, const vec2<int>& cell) {
    return world.houses && world.houses->FindHouseAt(cell) != nullptr;
}

bool IsBlack(const TBaseColor3<int>& light) { return light.r == 0 && light.g == 0 && light.b == 0; }

}  // namespace

// Every light reaches a bounded disc. The scan marks the cells any light may
// reach and measures only those; the others are black. Marking leaves out
// nothing the measure would count, so the cells and their order are the
// measure's own.
namespace {

// Marks of the scan's mask: a light may reach the cell; a lamp never
// measured may be measured there.
constexpr uint8_t kMayBeLit = 1;
constexpr uint8_t kUnmeasured = 2;

void MarkLightReach(std::vector<uint8_t>& mask, int width, int height, int cx, int cy, int radius) {
    // Marks a square one cell wider than the radius, so that rounding the light to its cell loses
    // nothing: radius 4 at column 10 marks columns 5 to 15. Marking too much costs a measurement,
    // marking too little would report a lit cell as dark. The clamp to the grid's larger side
    // keeps the sums below from overflowing on a huge radius.
    const int r = std::clamp(radius, 0, std::max(width, height)) + 1;
    const int y0 = std::max(cy - r, 0), y1 = std::min(cy + r, height - 1);
    const int x0 = std::max(cx - r, 0), x1 = std::min(cx + r, width - 1);
    for (int y = y0; y <= y1; ++y) {
        uint8_t* row = mask.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = x0; x <= x1; ++x) row[x] |= kMayBeLit;
    }
}

// Far points (and no number) land well outside any grid.
int CellOfPixel(float v, int blockSize) {
    // Floor puts pixels left of the grid in negative cells: with 16-pixel blocks -8 gives -1,
    // where truncation would give 0. The clamp comes before the cast, as a float beyond the range
    // of int has no defined result.
    const float c = std::floor(v / static_cast<float>(blockSize));
    return std::isfinite(c) ? static_cast<int>(std::clamp(c, -1.0e6f, 1.0e6f)) : -1000000;
}

// Whether every lamp's share is at least black, so that a point lit by one is
// lit by all: then the first lit share answers a darkness question.
bool LampsOnlyAdd(const World& world, const std::vector<StaticLight>& records) {
    if (world.dayLight < 0 || world.darkLevel < 0) return false;
    // The intensity tests are negated so that a value that is not a number also gives false.
    for (const StaticLight& light : records)
        if (light.color.r < 0 || light.color.g < 0 || light.color.b < 0 || !(light.intensity >= 0.0f) ||
            !(light.intensity <= 1.0e6f))
            return false;
    return true;
}

// Walks the tree down to its leaves and marks the widened square of a leaf that holds at least one
// record not yet seen. Both marks are set, so those cells are measured and measured without
// stopping early.
void MarkUnmeasuredLeaves(std::vector<uint8_t>& mask, int width, int height, const std::vector<StaticLight>& records,
                          const QuadTreeNode* node) {
    if (!node) return;
    if (!node->leaf) {
        for (const QuadTreeNode* child : node->children) MarkUnmeasuredLeaves(mask, width, height, records, child);
        return;
    }
    bool unmeasured = false;
    for (int index : node->records)
        if (index >= 0 && static_cast<size_t>(index) < records.size() && !records[static_cast<size_t>(index)].seen)
            unmeasured = true;
    if (!unmeasured) return;
    // The leaf's own margin plus one cell, so that cells at the rim, from which the leaf may still
    // be asked, are included.
    const int m = node->margin + 1;
    const int x0 = std::max(static_cast<int>(std::floor(node->x1)) - m, 0);
    const int x1 = std::min(static_cast<int>(std::ceil(node->x2)) + m, width - 1);
    const int y0 = std::max(static_cast<int>(std::floor(node->y1)) - m, 0);
    const int y1 = std::min(static_cast<int>(std::ceil(node->y2)) + m, height - 1);
    for (int y = y0; y <= y1; ++y) {
        uint8_t* row = mask.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = x0; x <= x1; ++x) row[x] |= kMayBeLit | kUnmeasured;
    }
}

}  // namespace

// Collects revealed cells with a back wall and no front block that no light reaches and no house
// covers, from rowOffset rows above the horizon down to the last row but one. Measuring has an
// effect of its own, since the first look at a lamp reveals cells around it.
void World::CollectDarkBackgroundCells(int rowOffset, std::vector<vec2<int>>& out) {
    if (cells.empty() || blockSize <= 0) return;
    const int first = std::max(horizonRow - rowOffset, 0);
    if (first >= height - 1) return;
    const float b = static_cast<float>(blockSize);
    // Kept between calls to save the allocation. It is one buffer for the whole program, so calls
    // must not overlap.
    static std::vector<uint8_t> lit;
    {
        // Clears the marks of the previous call as well as fitting the mask to this world.
        lit.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        // A lamp never measured before is measured (and reveals cells around
        // it) at any point its leaf of the lights' tree is asked about, lit
        // or not: those points are measured as the plain walk does.
        MarkUnmeasuredLeaves(lit, width, height, staticLightRecords, staticLights.FreshRoot());
        for (const StaticLight& light : staticLightRecords)
            MarkLightReach(lit, width, height, CellOfPixel(light.centreX, blockSize),
                           CellOfPixel(light.centreY, blockSize), light.radius);
        // Glowing objects reach four cells: those listed now, and those the
        // list would take in were it rebuilt.
        for (const Ref<DynamicEntity>& object : dynamicObjects)
            if (object && object->scrollGlow)
                MarkLightReach(lit, width, height, CellOfPixel(object->position.x, blockSize),
                               CellOfPixel(object->position.y, blockSize), 4);
        // A stale list is rebuilt before it is read.
        if (!GlowListDirty)
            for (const DynamicEntity* object : DynamicLighting::GlowingObjects())
                MarkLightReach(lit, width, height, CellOfPixel(object->position.x, blockSize),
                               CellOfPixel(object->position.y, blockSize), 4);
        // Lights that are switched off are marked too; this only adds measurements, and SumLights
        // then skips them.
        if (const DynamicLighting* lighting = DynamicLighting::PeekInstance())
            for (const DLight* light : lighting->lights) {
                const vec2<float> q = light->GetLightPosition();
                MarkLightReach(lit, width, height, CellOfPixel(q.x, blockSize), CellOfPixel(q.y, blockSize),
                               light->radius);
            }
        // The cursor's light reaches two cells.
        if (!FreeCameraMode && !cursorLight.IsZero()) {
            // Must stay the same conversion, and the same reach of two cells, as in
            // SumDynamicLights, or cells lit by the cursor would count as black.
            const float zoom = Scale::Instance()->GetZoom();
            MarkLightReach(lit, width, height,
                           CellOfPixel(static_cast<float>(cursorLight.x) / zoom - scroll.x, blockSize),
                           CellOfPixel(static_cast<float>(cursorLight.y) / zoom - scroll.y, blockSize), 2);
        }
    }
    // Where no lamp waits for its first measure, stopping early skips no
    // lamp's first look (which reveals around it).
    const bool lampsOnlyAdd = LampsOnlyAdd(*this, staticLightRecords);
    for (int y = first; y <= height - 2; ++y) {
        const WorldCell* row = cells.data() + static_cast<size_t>(CellIndex(0, y));
        const uint8_t* marks = lit.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            const WorldCell& cell = row[x];
            if ((cell.flags & CELL_UNREVEALED) || GetBlockType(cell.fg) || !GetBlockType(cell.bg)) continue;
            if (marks[x]) {
                // Light is measured at the middle of the cell: with 16-pixel blocks column 3 gives
                // 56.
                const float point[2] = {static_cast<float>(x) * b + b * 0.5f, static_cast<float>(y) * b + b * 0.5f};
                // Both sums are clamped to 0..255 a component, so the cell is
                // lit when either is; the lamps are always measured (a first
                // measure reveals around the lamp), the moving lights only
                // where the lamps leave the cell black.
                const bool stopWhenLit = lampsOnlyAdd && !(marks[x] & kUnmeasured);
                if (!IsBlack(staticLights.LightAt(point, stopWhenLit))) continue;
                if (!IsBlack(DynamicLighting::SumDynamicLights(*this, point))) continue;
            }
            // A cell without marks is black without measuring and comes straight here.
            if (InActiveHouse(*this, vec2<int>(x, y))) continue;
            out.emplace_back(x, y);
        }
    }
}

// Collects the stand cells at the surface whose middle is out of view and which keep their
// distance from living houses and from trackedCell.
void World::CollectHiddenSurfaceCells(int distance, std::vector<vec2<int>>& out) {
    const float b = static_cast<float>(blockSize);
    const Frustum* frustum = Frustum::Instance();
    // Squared in 64 bits, so that a large distance does not overflow.
    const int64_t d2 = int64_t{distance} * distance;
    // No stand cell lies more than one row below the surface.
    const int lastRow = std::min(height - 1, horizonRow + 1);
    for (int y = 0; y <= lastRow; ++y)
        for (int x = 0; x < width; ++x) {
            const vec2<int> cell(x, y);
            if (!IsOpenStandCell(cell)) continue;
            const float point[2] = {static_cast<float>(x) * b + b * 0.5f, static_cast<float>(y) * b + b * 0.5f};
            if (frustum->IsPointVisible(point)) continue;
            bool nearHouse = false;
            if (houses)
                for (const Ref<House>& house : houses->houses) {
                    if (!house || house->dead) continue;
                    const float hy = static_cast<float>(house->centre.y - y);
                    const float hx = static_cast<float>(house->centre.x - x);
                    const float r = static_cast<float>(house->radius);
                    // A cell is refused while its squared distance to the house is below distance
                    // squared plus radius squared. With distance 10 and radius 5 the limit is 125:
                    // 11 cells away (121) is refused, 12 (144) is kept.
                    if (hy * hy - r * r + hx * hx < static_cast<float>(d2)) nearHouse = true;
                }
            if (nearHouse) continue;
            const int64_t hx = x - trackedCell.x;
            const int64_t hy = y - trackedCell.y;
            // A cell exactly at the distance is kept.
            if (hx * hx + hy * hy < d2) continue;
            out.push_back(cell);
        }
}

// Goes down the column to the first cell that counts as ground: a blocked one with
// followPassability, otherwise one with a front block or a back wall. If a column has no ground
// the result is at least height, so test the row before using it as a cell.
int World::SurfaceRowAt(int x, bool followPassability) const {
    int y = usedArea[0].y - 1;
    while (y < height) {
        // The walk starts one row above the used area, which can lie outside the grid; such rows
        // are passed over.
        if (IsInGrid(x, y)) {
            if (followPassability) {
                if (IsBlocked(x, y, false, false, kNoOrigin)) break;
            } else if (GetBlockType(cells[static_cast<size_t>(CellIndex(x, y))].fg) ||
                       GetBlockType(cells[static_cast<size_t>(CellIndex(x, y))].bg)) {
                break;
            }
        }
        ++y;
    }
    return y;
}

bool World::IsNearHomeColumn(int x) const {
    return std::abs(x - trackedCell.x) <= 1 || std::abs(x - shopCell.x) <= 1;
}

// Works in two passes: the columns that meet the rule each give the cell above their surface, then
// cells are drawn from these at random without repeats. Fewer than count cells may come out.
void World::PickSurfaceSpawnCells(int count, const SurfaceSpawnRule& rule, std::vector<vec2<int>>& out) {
    std::vector<vec2<int>> candidates;
    for (int x = 0; x < width; ++x) {
        if (IsNearHomeColumn(x)) continue;
        if (rule.useXRange) {
            const bool inside = x >= rule.xMin && x <= rule.xMax;
            // With keepInside the columns of the range are kept, without it those outside.
            if (inside != rule.keepInside) continue;
        }
        const int row = SurfaceRowAt(x, rule.followPassability);
        if (row >= height) continue;
        if (rule.useRowRange && (row < rule.rowMin || row > rule.rowMax)) continue;
        if (!rule.groundTypes.empty() &&
            std::find(rule.groundTypes.begin(), rule.groundTypes.end(), GetBlockIndexAt(x, row)) ==
                rule.groundTypes.end())
            continue;
        if (!rule.groundProperties.empty()) {
            const BlockType* ground = GetBlockTypeAt(x, row);
            bool fits = false;
            // One matching property is enough, and a column without a ground type fails.
            for (int id : rule.groundProperties) fits = fits || (ground && ground->HasPropertyOrParent(id));
            if (!fits) continue;
        }
        const vec2<int> above(x, row - 1);
        if (rule.avoidHouses && InActiveHouse(*this, above)) continue;
        candidates.push_back(above);
    }
    for (int draw = 0; draw < count && !candidates.empty();) {
        const size_t pick = static_cast<size_t>(RandomBelow(static_cast<int>(candidates.size())));
        const vec2<int> cell = candidates[pick];
        // The last candidate fills the gap; order is of no matter here because the picks are
        // random.
        candidates[pick] = candidates.back();
        candidates.pop_back();
        // A cell below the horizon is thrown away without using up a draw.
        if (cell.y > horizonRow) continue;
        // Counted before the test of the points, so a cell refused for lying near one still uses
        // up a draw.
        ++draw;
        bool nearPoint = false;
        if (rule.avoidPoints)
            for (const vec2<int>& p : rule.points) {
                const int64_t dx = cell.x - p.x;
                const int64_t dy = cell.y - p.y;
                if (dx * dx + dy * dy < int64_t{rule.pointRadius} * rule.pointRadius) nearPoint = true;
            }
        if (!nearPoint) out.push_back(cell);
    }
}

// Cuts the surface into level stretches of length columns, listed as the cells above the ground. A
// column near home or one with another ground type ends the stretch; a typeIndex of -1 accepts any
// type.
void World::FindFlatSurfaceRuns(int typeIndex, int length, std::vector<std::vector<vec2<int>>>& runs) {
    std::vector<vec2<int>> run;
    int previousRow = -1;
    for (int x = 0; x < width; ++x) {
        if (IsNearHomeColumn(x)) {
            run.clear();
            previousRow = -1;
            continue;
        }
        const int row = SurfaceRowAt(x, false);
        if (typeIndex != -1 && GetBlockIndexAt(x, row) != typeIndex) {
            run.clear();
            previousRow = -1;
            continue;
        }
        // A change of height drops the cells gathered so far, and the present column then begins a
        // new run.
        if (row != previousRow) run.clear();
        run.emplace_back(x, row - 1);
        previousRow = row;
        if (static_cast<int>(run.size()) >= length) {
            runs.push_back(run);
            run.clear();
            previousRow = -1;
            // Together with the loop's own step this leaves one column free between runs: on level
            // ground from column 10, length 3 gives 10 to 12 and then 14 to 16.
            ++x;
        }
    }
}
