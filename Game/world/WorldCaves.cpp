// Underground caves of a new level: the enclosed dark fill of the coarse
// records, caves carved around the level's zones, and the edge and floor
// images of the carved records. The random draws follow a fixed order, so
// one seed gives the same caves.
#include <algorithm>
#include <cmath>
#include <set>

#include "data/LevelConfig.h"
#include "data/ValueRange.h"
#include "framework/core/Random.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"

namespace {

constexpr uint32_t kCaveLight = 0xFF49B9C9u;
constexpr uint32_t kEnclosedLight = 0xFF000000u;

// The list must not be empty. A single entry uses no random draw, so adding a second image to a
// list shifts all the draws after it.
int PickId(const std::vector<int32_t>& ids) {
    return ids[static_cast<size_t>(ids.size() == 1 ? 0 : RandomRange(0, static_cast<int>(ids.size()) - 1))];
}

// Rows of the background clearing around a carved 2 × 2 block: row offset
// from 2cy, first and last column offset from 2cx.
const int kClearing[6][3] = {{-1, 1, 2}, {0, 0, 3}, {1, -1, 4}, {2, -1, 4}, {3, 0, 3}, {4, 1, 2}};

}  // namespace

// Bits run row by row from the upper left, skipping the centre: above is bit 1, left bit 3, right
// bit 4, below bit 6. Enclosed records above and to the left alone give 2 + 8 = 10.
uint8_t World::CoarseNeighbourMask(int cx, int cy) const {
    static const int kOffsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    uint8_t mask = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (IsEnclosedCoarse(cx + kOffsets[bit][0], cy + kOffsets[bit][1])) mask |= static_cast<uint8_t>(1 << bit);
    return mask;
}

void World::PickCaveTile(int cx, int cy) {
    if (IsEnclosedCoarse(cx, cy)) return;
    // For an even width this is the same index as cy * w2 + cx in CarveCave: width 200 and record
    // (5, 3) give 305 either way.
    const int k = cx + (cy * width) / 2;
    if (k < 0 || k >= (height * width) / 4 || static_cast<size_t>(k) >= coarseCells.size()) return;
    const uint8_t d = CoarseNeighbourMask(cx, cy);
    for (const UndergroundLayer& layer : undergroundLayers) {
        // All bits of mask must be enclosed and all bits of emptyMask open. The first layer that
        // fits wins, so the order of undergroundLayers matters.
        if (layer.mask == 0 || (d & layer.mask) != layer.mask || (d & layer.emptyMask) != 0) continue;
        // A layer without images leaves the record as it is.
        if (!layer.backgrounds.empty())
            coarseCells[static_cast<size_t>(k)].background = static_cast<int16_t>(PickId(layer.backgrounds));
        return;
    }
}

// Spreads from start, in coarse cells, to random neighbours, each taken with the given chance in
// percent. Count limits the blocks processed, not the records opened: each block opens up to 2 × 2
// records, and blocks overlap. The cave may end sooner when no neighbour is taken.
void World::CarveCave(float chance, const vec2<int>& start, int count) {
    const float p = chance * 0.01f;
    const int w2 = width / 2;
    const int total = (height / 2) * w2;
    if (w2 <= 0) return;
    GridVisitedSet visited(total);
    std::vector<int> queue;
    size_t front = 0;
    const int s = start.y * w2 + start.x;
    visited.Insert(s);
    queue.push_back(s);
    std::vector<int> carved;
    std::set<int> carvedSet;
    bool used = false;
    vec2<float> boxMin, boxMax;
    std::vector<int> neighbours;

    auto carve = [&](int index) {
        if (index < 0 || index >= total || static_cast<size_t>(index) >= coarseCells.size()) return;
        CoarseCell& record = coarseCells[static_cast<size_t>(index)];
        record.background = -1;
        record.open = 1;
        record.lightColor = kCaveLight;
        // The set stops duplicates while the list keeps the order of carving, which PickCaveTile
        // later follows with its random draws.
        if (carvedSet.insert(index).second) carved.push_back(index);
    };
    auto grow = [&](float x, float y) {
        if (!used) {
            boxMin = boxMax = vec2<float>(x, y);
        } else {
            boxMin = vec2<float>(std::min(boxMin.x, x), std::min(boxMin.y, y));
            boxMax = vec2<float>(std::max(boxMax.x, x), std::max(boxMax.y, y));
        }
    };

    do {
        const int i = queue[front++];
        // An index outside the grid uses up none of count. If start is such an index, the queue
        // runs dry, used stays false and no box is added.
        if (i < 0 || i >= total) continue;
        --count;
        const int cy = i / w2;
        const int cx = i % w2;
        // The block's right column and neighbours across a row end belong
        // to other rows of the coarse grid: they are not carved.
        carve(i);
        if (cx + 1 < w2) carve(i + 1);
        carve(i + w2);
        if (cx + 1 < w2) carve(i + w2 + 1);
        // The box is in block cells, twice the coarse ones, with a margin around the carved block:
        // cx 10 gives columns 16 to 26.
        grow(static_cast<float>(2 * cx - 4), static_cast<float>(2 * cy - 4));
        used = true;
        grow(static_cast<float>(2 * cx + 6), static_cast<float>(2 * cy + 6));
        for (const auto& row : kClearing) {
            const int y = 2 * cy + row[0];
            for (int x = 2 * cx + row[1]; x <= 2 * cx + row[2]; ++x)
                if (IsInGrid(x, y) && (cells[static_cast<size_t>(CellIndex(x, y))].flags & CELL_GEN_EMPTIED))
                    SetBackBlock(x, y, -1);
        }
        neighbours.clear();
        GridUnvisitedNeighbourIndices(i, w2, visited, neighbours);
        // Shuffles the neighbours, so that no direction is favoured when count cuts the spread
        // short.
        for (size_t k = 1; k < neighbours.size(); ++k)
            std::swap(neighbours[k], neighbours[static_cast<size_t>(RandomBelow(static_cast<int>(k) + 1))]);
        for (int n : neighbours) {
            if (n < 0 || n >= total) continue;
            const float r = RandomUnit();
            // The column test stops a step across a row end: with w2 100, indices 199 and 200 are
            // adjacent but 99 columns apart. A neighbour that fails is not marked as visited and
            // may be drawn again from another block.
            if (r >= p || std::abs(n % w2 - cx) > 1) continue;
            visited.Insert(n);
            queue.push_back(n);
        }
    } while (count > 0 && front < queue.size());

    if (!used) return;
    BBox box;
    box.SetMinMax(boxMin, boxMax);
    boxes.push_back(box);
    // Edge images wait until the whole cave is open, since each choice depends on which neighbours
    // are still enclosed.
    for (int index : carved) PickCaveTile(index % w2, index / w2);
}

void World::GenerateUndergroundCaves() {
    const int w2 = width / 2;
    if (!undergroundLayers.empty() && !undergroundLayers[0].backgrounds.empty()) {
        const int last = std::min(w2 * (height / 2), static_cast<int>(coarseCells.size()));
        // Starts at the horizon in coarse records: width 200 and horizon row 20 give index 1000,
        // which is coarse row 10. The fill must come before the carving, because it closes each
        // record it touches.
        for (int i = std::max((w2 * horizonRow) / 2, 0); i < last; ++i) {
            CoarseCell& record = coarseCells[static_cast<size_t>(i)];
            record.background = static_cast<int16_t>(PickId(undergroundLayers[0].backgrounds));
            record.open = 0;
            record.lightColor = kEnclosedLight;
        }
    }
    boxes.clear();
    const uint32_t iceCave = HashStringBase<32>("iceCave").hash;
    for (const ZoneRecord& zone : zones) {
        const vec2<float> centre = zone.box.centre;
        const vec2<float> size = zone.box.size;
        if (zone.nameHash == iceCave) {
            const int X = RoundHalfUp(centre.x);
            const int Y = RoundHalfUp(centre.y);
            if (LevelConfig::Instance()->pvp) {
                for (int k = 0; k < 3; ++k) {
                    // Each draw has its own statement because C++ does not fix the order in which
                    // arguments are evaluated; drawing inside the call could change the caves for
                    // a seed.
                    const int n = RandomBelow(6) + 10;
                    const int o = RandomBelow(7);
                    // Three caves side by side, 12 coarse columns apart: X 100 gives columns 38,
                    // 50 and 62. The row varies by up to 3 either way.
                    CarveCave(40.0f, vec2<int>(X / 2 - 12 + 12 * k, o + Y / 2 - 3), n);
                }
            } else {
                const int n = RandomBelow(6) + 15;
                CarveCave(50.0f, vec2<int>(X / 2, Y / 2), n);
            }
            continue;
        }
        if (RandomUnit() < 0.3f) continue;
        // The start lies in the middle 80 percent of the zone. A size of 20 gives gw 16, so x runs
        // from 8 left of the centre to 7 right of it.
        const int gw = RoundHalfUp(size.x * 0.8f);
        const int gh = RoundHalfUp(size.y * 0.8f);
        // A range below 1 takes no draw and leaves the offset at 0. The row is drawn before the
        // column, and swapping them would change the caves of a seed.
        const int oy = gh >= 1 ? RandomBelow(gh) : 0;
        const int ox = gw >= 1 ? RandomBelow(gw) : 0;
        const int x = RoundHalfUp(centre.x - static_cast<float>(gw) / 2.0f + static_cast<float>(ox));
        const int y = RoundHalfUp(centre.y - static_cast<float>(gh) / 2.0f + static_cast<float>(oy));
        const int n = RandomBelow(3) + 4;
        CarveCave(50.0f, vec2<int>(x / 2, y / 2), n);
    }
}
