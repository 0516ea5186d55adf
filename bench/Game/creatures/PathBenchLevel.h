// What the path benchmarks share: a dwarf-sized agent with the agent's own
// moves and cell tests, a query, and the generated level after its set-up
// with its standable cells.
#pragma once

#include <cstdint>
#include <vector>

#include "creatures/AI.h"
#include "creatures/PathMaker.h"
#include "world/GeneratedLevel.h"

namespace pathbench {

class Walker : public AI {
public:
    explicit Walker(World* w) : AI(w, "walker") {
        health = maxHealth = 10.0f;
        width = 20;
        height = 46;
        fallHeight = 3;
    }
};

struct Query {
    vec2<int> start;
    vec2<int> goal;
};

struct Level {
    Level() {
        if (!generated.Generate()) return;
        world = generated.world.Get();
        world->FinishLevelSetup();
        Walker probe(world);
        standable.assign(static_cast<size_t>(world->width * world->height), 0);
        for (int y = 1; y < world->height - 1; ++y)
            for (int x = 1; x < world->width - 1; ++x)
                if (probe.IsWalkableCell(x, y, true, true) && !probe.IsCellBlocked(x, y, true, vec2<int>())) {
                    standable[static_cast<size_t>(x + y * world->width)] = 1;
                    cells.push_back(vec2<int>(x, y));
                }
        if (cells.empty()) generated.error = "the level has no standable cells";
    }
    bool Standable(int x, int y) const {
        return x > 0 && y > 0 && x < world->width && y < world->height &&
               standable[static_cast<size_t>(x + y * world->width)] != 0;
    }

    benchlevel::GeneratedLevel generated;
    World* world = nullptr;
    std::vector<uint8_t> standable;
    std::vector<vec2<int>> cells;
};

// A search run to its end, or given up with its fallback past limit
// expansions, with the frame's search count kept clear.
inline void SearchToEnd(PathMaker& maker, const vec2<int>& start, int limit) {
    for (;;) {
        PathMaker::searchesThisFrame = PathMaker::searchesLastFrame = 0;
        bool finished = false;
        maker.Calculate(finished, limit, start);
        if (finished) return;
        if (maker.iterationCount > limit) {
            maker.FailWithFallback();
            return;
        }
    }
}

}  // namespace pathbench
