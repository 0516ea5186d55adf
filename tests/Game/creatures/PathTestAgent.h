// A small agent for the path-search tests, and the fixture they share: a
// World from an ASCII map with its water, the search quota of the tests
// ("pathcalccount" 10, "pathcalciterations" 200) and frame-by-frame runs.
// The agent moves one cell up, down, left or right into any cell without a
// block (and into the search's goal cell), and can stand in every free cell:
// the search itself is what these tests look at, not the moves of a species.
#pragma once

#include <utility>

#include <string>
#include <vector>

#include "WorldFixtures.h"
#include "creatures/AI.h"
#include "creatures/PathMaker.h"
#include "data/Config.h"
#include "session/Messager.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace pathtest {

// Walks free cells of the grid, four ways; Base is the agent class it
// stands on.
template <class Base>
class GridAgentOf : public Base {
public:
    template <class... Args>
    explicit GridAgentOf(Args&&... args) : Base(std::forward<Args>(args)...) {}
    using Base::world;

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
    }
    bool IsWalkableCell(int x, int y, bool, bool) override { return Free(x, y); }
    bool IsCellBlocked(int x, int y, bool, const vec2<int>&) override { return !Free(x, y); }
    bool CanReach(const vec2<int>& c) override { return !Free(c.x, c.y); }
    void OnPathBuilt(std::vector<Ref<PathPoint>>& points) override { builtWith = points.size(); }

    size_t builtWith = 0;
};

class GridAgent : public GridAgentOf<AI> {
public:
    explicit GridAgent(World* w) : GridAgentOf<AI>(w, "dwarf") {}
};

class PathWorldTest : public worldtest::WorldTest {
protected:
    PathWorldTest() {
        LoadFixtureBlocks();
        Config::Instance()->pathcalccount = 10;
        Config::Instance()->pathcalciterations = 200;
        PathMaker::searchesThisFrame = PathMaker::searchesLastFrame = 0;
    }
    ~PathWorldTest() override {
        PathMaker::searchesThisFrame = PathMaker::searchesLastFrame = 0;
        PathOpenList::literal = false;
        Config::ClearInstance();
        Messager::ClearInstance();
    }
    void Level(const std::vector<std::string>& rows) {
        Map(rows);
        new Water();
    }
    // Runs the search frame after frame until it ends; false when it did not.
    static bool RunToEnd(PathMaker& maker, const vec2<int>& start, bool* found = nullptr) {
        for (int frame = 0; frame < 500; ++frame) {
            PathMaker::StartFrame();
            bool finished = false;
            const bool result = maker.Calculate(finished, 200, start);
            if (finished) {
                if (found) *found = result;
                return true;
            }
        }
        return false;
    }
    // A maker for the agent with a fresh request.
    static Ref<PathMaker> Request(GridAgent& agent, const vec2<int>& goal, uint8_t flags = 1) {
        Ref<PathContainer> path(new PathContainer);
        path->SetRequest(goal, flags);
        return Ref<PathMaker>(new PathMaker(&agent, path.Get()));
    }
};

}  // namespace pathtest
