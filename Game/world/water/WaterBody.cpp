/*
 * Gathers the connected water around one sub-row, then takes units from its surface or adds units
 * to it. Collect has to come first, since it fills the lists and the level that Lower and Raise
 * work from. A unit mostly just sets or cancels a pending bit in one surface cell; the whole
 * surface moves by a sub-row when those cells are used up. The flood borrows its visited set and
 * queue from the owning Water, so two bodies of one Water cannot collect at once.
 */
#include "world/water/WaterBody.h"

#include <algorithm>

#include "world/World.h"
#include "world/water/Water.h"
#include "world/water/WaterGrid.h"

namespace {

// The two bits are not set together here: a unit meeting the opposite bit clears it instead of
// adding its own.
constexpr uint8_t RAISE_PENDING = 1;
constexpr uint8_t LOWER_PENDING = 2;

}  // namespace

// The byte belongs to the cell, so its five sub-rows share the bits. Null outside the map.
uint8_t* WaterBody::Marks(const vec2<int>& position) const {
    vec2<int> cell;
    if (!owner->CellOfSubRow(position.x, position.y, cell)) return nullptr;
    return &owner->Grid()->CellAt(cell.x, cell.y)->extra;
}

void WaterBody::Collect(const vec2<int>& from, bool downwardOnly) {
    start = from;
    filled.clear();
    surface.clear();
    capped.clear();
    minColumn = minSubRow = 99999;
    maxColumn = surfaceLevel = 0;
    const Water& water = *owner;
    // With start.y 20, a downward flood begins at 19 and refuses 20 and up; the other kind begins
    // at 20 and refuses 19 and below.
    const vec2<int> first = downwardOnly ? vec2<int>(start.x, start.y - 1) : start;
    WaterVisits& visited = owner->BeginFlood();
    visited.Visit(first);
    std::vector<vec2<int>>& queue = owner->floodQueue_;
    queue.assign(1, first);
    for (size_t next = 0; next < queue.size(); ++next) {
        const vec2<int> p = queue[next];
        if (!water.Filled(p.x, p.y)) continue;
        filled.push_back(p);
        minColumn = std::min(minColumn, p.x);
        maxColumn = std::max(maxColumn, p.x);
        minSubRow = std::min(minSubRow, p.y);
        const bool aboveBlocked = water.IsBlockedForWater(p.x, p.y + 1, p);
        if (aboveBlocked)
            capped.push_back(p);
        else if (!water.Filled(p.x, p.y + 1))
            surface.push_back(p);
        for (const vec2<int>& n : {vec2<int>(p.x - 1, p.y), vec2<int>(p.x + 1, p.y), vec2<int>(p.x, p.y + 1),
                                   vec2<int>(p.x, p.y - 1)}) {
            // The sub-row turns a neighbour away before the dearer tests;
            // all of them are pure, so their order changes nothing.
            if (downwardOnly ? n.y >= start.y : n.y < start.y) continue;
            if (visited.Visited(n)) continue;
            if (!water.Filled(n.x, n.y) || water.IsBlockedForWater(n.x, n.y, p)) continue;
            // Leaves out a film one sub-row thick: water at 10 with 9 blocked and 11 empty does
            // not join.
            if (!downwardOnly && water.IsBlockedForWater(n.x, n.y - 1, vec2<int>(0, 0)) &&
                !water.Filled(n.x, n.y + 1))
                continue;
            // Marked only once accepted, because blocking depends on the side water comes from: a
            // neighbour refused here may still be reached from another.
            visited.Visit(n);
            queue.push_back(n);
        }
    }
    if (surface.empty()) return;
    surfaceLevel = surface.front().y;
    for (const vec2<int>& p : surface)
        if (p.y != surfaceLevel) {
            Flatten();
            break;
        }
}

// Settles a surface found at several heights on the lowest one that water can rise from. With open
// tops at 12 and 15 the level becomes 12, and filled positions above it leave the body. If no top
// is open from nowhere, the lists stay as they are.
void WaterBody::Flatten() {
    const Water& water = *owner;
    int level = 99999;
    for (const vec2<int>& p : surface)
        if (!water.IsBlockedForWater(p.x, p.y + 1, vec2<int>(0, 0))) level = std::min(level, p.y);
    if (level == 99999) return;
    surfaceLevel = level;
    std::vector<vec2<int>> kept;
    surface.clear();
    for (const vec2<int>& p : filled) {
        if (p.y > surfaceLevel) continue;
        kept.push_back(p);
        if (p.y == surfaceLevel && !water.Filled(p.x, p.y + 1) && !water.IsBlockedForWater(p.x, p.y + 1, p))
            surface.push_back(p);
    }
    filled = std::move(kept);
}

// Returns the units taken, which may be fewer than n. With four surface cells, one already marked
// to lower, Lower(2) handles two and returns 2; a following Lower(1) handles the last and drops
// the level in that same call.
int WaterBody::Lower(int n) {
    std::vector<vec2<int>> unmarked;
    for (const vec2<int>& p : surface) {
        const uint8_t* marks = Marks(p);
        if (marks && !(*marks & LOWER_PENDING)) unmarked.push_back(p);
    }
    const size_t count = std::min(static_cast<size_t>(std::max(n, 0)), unmarked.size());
    for (size_t i = 0; i < count; ++i) {
        uint8_t* marks = Marks(unmarked[i]);
        if (*marks & RAISE_PENDING)
            *marks = static_cast<uint8_t>(*marks & ~RAISE_PENDING);
        else
            *marks = static_cast<uint8_t>(*marks | LOWER_PENDING);
    }
    if (count == unmarked.size()) LowerAll();
    return static_cast<int>(count);
}

void WaterBody::Empty(const vec2<int>& position) {
    owner->ClearSubLevel(position.x, position.y);
    if (uint8_t* marks = Marks(position)) *marks = static_cast<uint8_t>(*marks & ~(RAISE_PENDING | LOWER_PENDING));
}

void WaterBody::LowerAll() {
    for (const vec2<int>& p : surface) {
        Empty(p);
        if (owner->Filled(p.x, p.y + 1)) owner->AddActive(vec2<int>(p.x, p.y + 1));
    }
    --surfaceLevel;
    // When the level goes from 12 to 11, water under a ceiling at 12 is emptied too, while that at
    // 11 stays.
    for (const vec2<int>& p : capped)
        if (p.y > surfaceLevel) Empty(p);
}

int WaterBody::Raise(int n) {
    Water& water = *owner;
    std::vector<vec2<int>> unmarked;
    for (const vec2<int>& p : surface) {
        const uint8_t* marks = Marks(p);
        if (marks && ((*marks & LOWER_PENDING) || !(*marks & RAISE_PENDING))) unmarked.push_back(p);
    }
    int count = 0;
    const size_t handled = std::min(static_cast<size_t>(std::max(n, 0)), unmarked.size());
    for (size_t i = 0; i < handled; ++i, ++count) {
        uint8_t* marks = Marks(unmarked[i]);
        if (*marks & LOWER_PENDING)
            *marks = static_cast<uint8_t>(*marks & ~LOWER_PENDING);
        else
            *marks = static_cast<uint8_t>(*marks | RAISE_PENDING);
    }
    const std::vector<vec2<int>> level = filled;
    for (const vec2<int>& p : level) {
        if (p.y != surfaceLevel) continue;
        if (unmarked.empty() && count > n - 1) break;
        vec2<int> target;
        const int code = water.FindSpread(p, target);
        // Code 2 is a place to fall from; if it is filled already, no further unit goes there.
        if (code == 0 || (code == 2 && water.Filled(target.x, target.y))) continue;
        water.StartPour(false, target.x, target.y);
        // Over open or filled space the target only joins the pending list; otherwise it is filled
        // at once and made active.
        if (water.IsOpenSubRow(target.x, target.y - 1, target) || water.Filled(target.x, target.y - 1)) {
            water.AddPending(target);
        } else {
            water.SetSubLevel(target.x, target.y);
            water.AddActive(target);
        }
        ++count;
    }
    // Unlike Lower, the level moves only in a call that finds every surface cell already marked to
    // raise and no place to spread; that rise counts as one unit.
    if (unmarked.empty() && count == 0) {
        RaiseAll();
        ++start.y;
        count = 1;
    }
    return count;
}

void WaterBody::RaiseAll() {
    for (const vec2<int>& p : surface) {
        owner->SetSubLevel(p.x, p.y + 1);
        // The cleared bits are those of the old surface's cell: from sub-row 14 the new water at
        // 15 lies in the next cell up.
        if (uint8_t* marks = Marks(p)) *marks = static_cast<uint8_t>(*marks & ~(RAISE_PENDING | LOWER_PENDING));
    }
    ++surfaceLevel;
}
