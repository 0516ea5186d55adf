// The playable column range of each row of the level. For now its cell
// test; the prism itself comes with the level's generation.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class LevelPrism : public ReferenceCount, public IInstance<LevelPrism> {
public:
    LevelPrism() = default;
    LevelPrism(const LevelPrism&) = delete;
    LevelPrism& operator=(const LevelPrism&) = delete;

    // True without row arrays or outside them; otherwise whether x lies
    // between the row's first and last column, inclusive.
    bool ContainsCell(const vec2<int>& cell) const;
    // Over the current prism; true when there is none.
    static bool Contains(const vec2<int>& cell) {
        const LevelPrism* prism = PeekInstance();
        return !prism || prism->ContainsCell(cell);
    }

    std::vector<int32_t> firstColumn;
    std::vector<int32_t> lastColumn;
};
