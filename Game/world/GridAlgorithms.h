// Cell-set and search routines over a World's grid that creatures, spells,
// spawners and level generation share: circles and discs, neighbour lists,
// breadth-first searches, a line-of-sight walk. They only read the grid.
// Output lists are appended to in a fixed order that callers rely on.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "framework/core/vec2.h"

class World;

// Visited cell indices of a search: a flat mark per index in 0..size - 1,
// an ordered set beside it for anything else (the neighbour lists reach
// past the grid).
class GridVisitedSet {
public:
    explicit GridVisitedSet(int size = 0) : flat_(size > 0 ? static_cast<size_t>(size) : 0, 0) {}
    bool Contains(int index) const {
        if (index >= 0 && static_cast<size_t>(index) < flat_.size()) return flat_[static_cast<size_t>(index)] != 0;
        return others_.count(index) != 0;
    }
    void Insert(int index) {
        if (index >= 0 && static_cast<size_t>(index) < flat_.size())
            flat_[static_cast<size_t>(index)] = 1;
        else
            others_.insert(index);
    }

private:
    std::vector<uint8_t> flat_;
    std::set<int> others_;
};

// Outline of a circle by midpoint stepping; axis cells come twice.
void GetCircleCells(const vec2<int>& centre, int r, std::vector<vec2<int>>& out);
// Filled disc: the centre column first, then rows per step (with repeats).
void GetDiscCells(const vec2<int>& centre, int r, std::vector<vec2<int>>& out);
// Rows firstRow..1, columns -1..1, the cell itself skipped; no bounds test.
void GridUnvisitedNeighbours(const World& world, const vec2<int>& cell, const GridVisitedSet& visited, int firstRow,
                             std::vector<vec2<int>>& out);
void GridUnvisitedNeighbourIndices(int index, int rowWidth, const GridVisitedSet& visited, std::vector<int>& out);
// The nearest cell to stand on (free over a solid cell, little water); the
// start when none is reachable.
vec2<int> GridFloodFill(const World& world, const vec2<int>& start);
// Up to count cells to stand on, sideways and downwards from the start.
void GridFloodFillFiltered(const World& world, const vec2<int>& start, int count, std::vector<vec2<int>>& out);
// Connected free cells (type -1) or cells of a foreground type, breadth
// first; count -1 has no limit.
void GridFloodCells(const World& world, const vec2<int>& start, int count, int typeIndex,
                    std::vector<vec2<int>>& out);
// Whether the line between the cells is clear.
bool GridLineWalk(const World* world, const vec2<int>& from, const vec2<int>& to);

// Where PickSurfaceSpawnCells may put a spawn.
struct SurfaceSpawnRule {
    bool useXRange = false;
    int xMin = 0;
    int xMax = 0;
    bool keepInside = true;
    bool avoidPoints = false;
    std::vector<vec2<int>> points;
    int pointRadius = 0;
    bool useRowRange = false;
    int rowMin = 0;
    int rowMax = 0;
    bool followPassability = false;
    bool avoidHouses = false;
    std::vector<int> groundTypes;
    // The ground's type, or its parent, has one of these property ids.
    std::vector<int> groundProperties;
};
