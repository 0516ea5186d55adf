/*
 * Keeps an inclusive first and last column for each row and tells whether a cell lies between
 * them. The constructor lays down straight sides, a jittered wall and a curved top, each
 * overwriting rows set earlier, so their order shapes the result. Save and Load carry the two
 * tables through a stream; while they are empty, every cell counts as inside.
 */
#include "world/LevelPrism.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"

LevelPrism::LevelPrism(const vec2<int>& size, const vec2<int>& start, const vec2<int>& end)
    : width(size.x), height(std::max(size.y, 0)) {
    const int w = width;
    const int h = height;
    firstColumn.assign(static_cast<size_t>(h), 0);
    lastColumn.assign(static_cast<size_t>(h), 0);
    auto set = [&](int row, int first, int last) {
        if (row < 0 || row >= h) return;
        firstColumn[static_cast<size_t>(row)] = first;
        lastColumn[static_cast<size_t>(row)] = last;
    };
    for (int row = 0; row < std::min(start.y, h); ++row) set(row, start.x, w - start.x);
    for (int row = std::max(end.y, 0); row < h; ++row) set(row, end.x, w - end.x - 1);

    // The wall: a jittered line from start down to end.
    std::vector<vec2<int>> wall;
    JitteredLine(end, start, wall);
    // The right side mirrors the left: in a width of 100, column 20 gives 20 to 79. When several
    // points share a row, the last one stays.
    for (const vec2<int>& point : wall) set(point.y, point.x, w - point.x - 1);

    // The curved top; a start on row 0 has no rows above it to curve (and
    // would divide by zero), one on the last rows none below to write.
    if (start.y >= 1 && start.y < h - 1) {
        const float d = static_cast<float>(start.y) * 1.8f;
        for (int i = start.y + 1; i >= 1; --i) {
            // v runs from 0 at row start.y + 1 to about -0.56 at row 1, so asin stays defined.
            // With start (5, 10), d is 18: row 11 keeps column 5, while row 1 gets 5 + 18 - 14 =
            // 9, narrowing the top.
            const float v = static_cast<float>(i - start.y - 1) / d;
            const int f = static_cast<int>((static_cast<float>(start.x) + d) -
                                           static_cast<float>(static_cast<int>(std::cos(std::asin(v)) * d)));
            set(i, f, w - f - 1);
        }
        set(0, firstColumn[1], lastColumn[1]);
    }
}

bool LevelPrism::ContainsCell(const vec2<int>& cell) const {
    if (firstColumn.empty() || lastColumn.empty()) return true;
    // Rows beyond the tables count as inside, whereas RowBounds gives (0, 0) for them.
    if (cell.y < 0 || static_cast<size_t>(cell.y) >= firstColumn.size() ||
        static_cast<size_t>(cell.y) >= lastColumn.size())
        return true;
    const size_t row = static_cast<size_t>(cell.y);
    return firstColumn[row] <= cell.x && cell.x <= lastColumn[row];
}

void JitteredLine(const vec2<int>& from, const vec2<int>& to, std::vector<vec2<int>>& out) {
    const int dx = std::abs(from.x - to.x);
    const int dy = std::abs(from.y - to.y);
    const int stepX = to.x < from.x ? 1 : -1;
    const int stepY = to.y < from.y ? 1 : -1;
    int x = to.x;
    int y = to.y;
    int error = 2 * (dx - dy);
    int jitter = 0;
    while (x != from.x || y != from.y) {
        jitter = std::clamp(jitter + RandomRange(0, 2) - 1, -1, 1);
        // The jitter shifts just the emitted point, not x, so the walk still lands on from, which
        // is itself not emitted.
        out.emplace_back(x + jitter, y);
        // Both tests use the error from before the step, so one pass can move diagonally.
        const int previous = error;
        if (previous > -dy) {
            error -= 2 * dy;
            x += stepX;
        }
        if (previous < dx) {
            error += 2 * dx;
            y += stepY;
        }
    }
}

// Interpolates the column at a row: a (10, 20), b (4, 8) and row 14 give 7. Rows below both y
// values take b.x and rows above both take a.x, which suits a b with the smaller y.
int LineXAtRow(const vec2<int>& a, const vec2<int>& b, float row) {
    const float ay = static_cast<float>(a.y);
    const float by = static_cast<float>(b.y);
    if (row < ay && row < by) return b.x;
    if (row > ay && row > by) return a.x;
    // On a flat line the row lies on it: its end b.
    if (a.y == b.y) return b.x;
    return static_cast<int>((row - by) * static_cast<float>(a.x - b.x) / (ay - by) + static_cast<float>(b.x));
}

vec2<int> LevelPrism::RowBounds(int row) const {
    if (row < 0 || static_cast<size_t>(row) >= firstColumn.size() || static_cast<size_t>(row) >= lastColumn.size())
        return vec2<int>(0, 0);
    return vec2<int>(firstColumn[static_cast<size_t>(row)], lastColumn[static_cast<size_t>(row)]);
}

bool LevelPrism::Save(engFile& stream) const {
    bool ok = WriteInt32(stream, width);
    ok = WriteInt32(stream, height) && ok;
    if (width == 0 && height == 0) return ok;
    for (const std::vector<int32_t>* columns : {&firstColumn, &lastColumn})
        for (int32_t row = 0; row < height; ++row)
            ok = WriteInt32(stream, static_cast<size_t>(row) < columns->size() ? (*columns)[row] : 0) && ok;
    return ok;
}

bool LevelPrism::Load(engFile& stream) {
    firstColumn.clear();
    lastColumn.clear();
    width = 0;
    height = 0;
    int32_t w = 0;
    int32_t h = 0;
    if (!ReadInt32(stream, &w) || !ReadInt32(stream, &h)) return false;
    if ((w == 0 && h == 0) || h <= 0) return true;
    const int64_t remaining = int64_t{stream.GetSize()} - stream.Tell();
    // Each row takes two 4-byte values; checking in 64 bits before allocating keeps a damaged
    // height from claiming huge memory.
    if (h > MAX_ROWS || int64_t{h} * 8 > remaining) {
        engLog::Instance()->Write(engLog::Message(
            engLog::LEVEL_ERROR, "LevelPrism::Load() " + std::to_string(h) + " rows refused (at most " +
                                     std::to_string(MAX_ROWS) + ", as many as the save holds)"));
        return false;
    }
    std::vector<int32_t> first(static_cast<size_t>(h));
    std::vector<int32_t> last(static_cast<size_t>(h));
    for (std::vector<int32_t>* columns : {&first, &last})
        for (int32_t& column : *columns)
            if (!ReadInt32(stream, &column)) return false;
    // The tables are replaced only once both are read in full, so a failure leaves the prism
    // empty.
    firstColumn = std::move(first);
    lastColumn = std::move(last);
    width = w;
    height = h;
    return true;
}
