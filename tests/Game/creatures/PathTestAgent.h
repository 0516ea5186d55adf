// A small agent for the path-search tests: it moves one cell up, down, left
// or right into any cell without a block (and into the search's goal cell),
// and can stand in every free cell. The search itself is what these tests
// look at, not the moves of a species.
#pragma once

#include <vector>

#include "creatures/AI.h"
#include "creatures/PathMaker.h"
#include "world/World.h"

namespace pathtest {

class GridAgent : public AI {
public:
    explicit GridAgent(World* w) : AI(w, "dwarf") {}

    bool Free(int x, int y) const {
        return x >= 0 && y >= 0 && x < world->width && y < world->height && world->GetBlockTypeAt(x, y) == nullptr;
    }
    void GetNeighbours(std::vector<PathPoint*>& out, PathPoint* node, PathPoint* goal, PathMaker* maker) override {
        (void)goal;
        static const vec2<int> steps[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const vec2<int>& d : steps) {
            const vec2<int> c = node->Cell() + d;
            if (Free(c.x, c.y) || c == maker->container->goal)
                out.push_back(maker->GetNode(c, maker->CellKey(c), node));
        }
        ++neighbourCalls;
    }
    bool IsWalkableCell(int x, int y, bool, bool) override { return Free(x, y); }
    bool IsCellBlocked(int x, int y, bool, const vec2<int>&) override { return !Free(x, y); }
    bool CanReach(const vec2<int>& c) override { return !Free(c.x, c.y); }
    void OnPathBuilt(std::vector<Ref<PathPoint>>& points) override { builtWith = points.size(); }

    int neighbourCalls = 0;
    size_t builtWith = 0;
};

}  // namespace pathtest
