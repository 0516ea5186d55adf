// A registered collision object that answers a fixed first word at the
// cells it is given and 0 elsewhere; it registers on construction and
// leaves the registry when destroyed.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "objects/CollisionManager.h"

namespace collisiontest {

class CellObject : public CollisionObject {
public:
    CellObject(std::vector<vec2<int>> cells_, int32_t word_, int32_t tag_ = 0)
        : cells(std::move(cells_)), word(word_), tag(tag_) {}

    CollisionHit& TestCell(const vec2<int>& cell) override {
        hit = CollisionHit();
        for (const vec2<int>& c : cells)
            if (c == cell) hit.words[0] = word;
        hit.words[1] = tag;
        return hit;
    }

    std::vector<vec2<int>> cells;
    int32_t word;
    int32_t tag;
};

}  // namespace collisiontest
