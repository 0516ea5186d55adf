// The playable column range of each row of a generated level: below the
// surface the borders close in along rough walls, above it they curve
// inwards. A prism without rows contains every cell.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class engFile;

class LevelPrism : public ReferenceCount, public IInstance<LevelPrism> {
public:
    // The tallest prism a save may hold.
    static constexpr int32_t MAX_ROWS = 500;

    // Empty: no rows.
    LevelPrism() = default;
    // Drops the current prism; the next Instance() is an empty one.
    static void Reset() { ClearInstance(); }
    // size = (width, height) of the level; the walls run from start (one
    // row below the surface) to end at the bottom. The wall jitter draws on
    // the game's generator.
    LevelPrism(const vec2<int>& size, const vec2<int>& start, const vec2<int>& end);
    LevelPrism(const LevelPrism&) = delete;
    LevelPrism& operator=(const LevelPrism&) = delete;

    // True without row arrays or outside them; otherwise whether x lies
    // between the row's first and last column, inclusive.
    bool ContainsCell(const vec2<int>& cell) const;
    // (first, last) playable column of the row; (0, 0) without rows or for
    // a row outside them.
    vec2<int> RowBounds(int row) const;
    // Over the current prism; true when there is none.
    static bool Contains(const vec2<int>& cell) {
        const LevelPrism* prism = PeekInstance();
        return !prism || prism->ContainsCell(cell);
    }

    // int32 width, int32 height, then (unless both are 0) the first
    // columns and the last columns of every row.
    bool Save(engFile& stream) const;
    // A height of 0 or less leaves the prism empty; one above MAX_ROWS or
    // more rows than the stream holds is refused (false, a log line, the
    // prism left empty).
    bool Load(engFile& stream);

    std::vector<int32_t> firstColumn;
    std::vector<int32_t> lastColumn;
    int32_t width = 0;
    int32_t height = 0;
};

// Walks Bresenham's line from the cell to back towards the cell from and
// appends one point per step, from itself left out; each point's column
// drifts by -1..1 from the line (a random walk on the game's generator).
void JitteredLine(const vec2<int>& from, const vec2<int>& to, std::vector<vec2<int>>& out);

// The column at a row of the straight line through a and b: b.x above both,
// a.x below both. With a at the bottom margin and b at the surface margin it
// is the island's sea margin at that row.
int LineXAtRow(const vec2<int>& a, const vec2<int>& b, float row);
