// The phases of a generated level that hollow out the island: floating
// islands in the sky, winding tunnels, the caves with their contents, and on
// the biome planet obsidian veins and mine rails.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "creatures/Creature.h"
#include "data/BlockType.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "framework/core/Random.h"
#include "framework/core/engLog.h"
#include "monsters/MonstersManager.h"
#include "session/BBox.h"
#include "world/LevelPrism.h"
#include "world/World.h"
#include "world/generation/LevelGenerator.h"
#include "world/water/Water.h"

namespace {

// Tunnels in a row that dig nothing before the phase gives up: a level
// description can leave no tunnel anything to dig.
constexpr int kMaxIdleTunnels = 100;

int FindType(const World* world, const char* name) { return world->FindBlockTypeIndex(HashStringBase<32>(name)); }

// The half size is doubled back, so an odd size loses a cell: a width of 7 gives a half of 3 and a
// box 6 wide.
BBox CentredBox(const vec2<int>& centre, const vec2<int>& half) {
    return BBox(vec2<float>(static_cast<float>(centre.x), static_cast<float>(centre.y)),
                vec2<float>(static_cast<float>(2 * half.x), static_cast<float>(2 * half.y)));
}

// Without a level prism both bounds are 0, so a caller that uses the left bound as a margin gets
// no margin at all.
vec2<int> RowBoundsAt(int row) {
    const LevelPrism* prism = LevelPrism::PeekInstance();
    return prism ? prism->RowBounds(row) : vec2<int>(0, 0);
}

void LogGenerator(const std::string& text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_WARNING, "LevelGenerator: " + text));
}

}  // namespace

// Compares centre distances with half the summed sizes on both axes. Boxes that merely touch count
// as overlapping: two boxes 10 wide with centres 10 apart collide, while 11 apart they are free of
// each other.
bool LevelGenerator::BoxOverlapsAny(const BBox& box, const std::vector<BBox>& boxes) {
    for (const BBox& other : boxes) {
        const float dx = std::fabs(box.centre.x - other.centre.x);
        const float dy = std::fabs(box.centre.y - other.centre.y);
        if (dx <= (box.size.x + other.size.x) * 0.5f && dy <= (box.size.y + other.size.y) * 0.5f) return true;
    }
    return false;
}

// Cells outside the grid are skipped without notice, so the shapes drawn through these helpers may
// run over the level's edge.
void LevelGenerator::SetBothInGrid(int x, int y, int typeIndex) {
    if (world->IsInGrid(x, y)) SetBoth(x, y, typeIndex);
}

void LevelGenerator::SetFgInGrid(int x, int y, int typeIndex) {
    if (world->IsInGrid(x, y)) world->SetBlock(x, y, typeIndex, true);
}

void LevelGenerator::SetBgInGrid(int x, int y, int typeIndex) {
    if (world->IsInGrid(x, y)) world->SetBackBlock(x, y, typeIndex);
}

// ---- Fly islands -------------------------------------------------------------

void LevelGenerator::PlaceFlyIslands() {
    islands.clear();
    const LevelConfig* config = LevelConfig::Instance();
    const IntRange hr = config->flyIslandsHeight;
    const IntRange wr = config->flyIslandsWidth;
    // The configured area is a percentage of the level's cells: a 200 by 100 level with a value of
    // 5 gives 1000 cells.
    const float area = static_cast<float>(width) * config->flyIslandsArea * static_cast<float>(height) * 0.01f;
    // Average height times average width. Heights 4 to 8 and widths 10 to 20 give 12 * 30 / 4 = 90
    // cells per island, so 1000 cells make 11 islands. A zero divisor means no islands.
    const int divisor = (hr.low + hr.high) * (wr.low + wr.high) / 4;
    const int n = divisor > 0 ? static_cast<int>(area / static_cast<float>(divisor)) : 0;

    std::vector<FlyIsland> planned;
    for (int i = 0; i < n; ++i) {
        FlyIsland island;
        island.size.x = RandomRange(wr.low, wr.high);
        island.size.y = RandomRange(hr.low, hr.high);
        planned.push_back(island);
    }
    world->ComputeUsedBounds();

    std::vector<BBox> placed;
    for (FlyIsland& island : planned) {
        const vec2<int> half(island.size.x / 2, island.size.y / 2);
        // The row is drawn once per island; the 20 attempts below vary just the column.
        const int y = RandomRange(island.size.y, horizon - 15);
        for (int attempt = 0; attempt < 20; ++attempt) {
            const vec2<int> bounds = RowBoundsAt(y);
            // The range leaves 2 * half.x + 10 columns spare on the right, exactly the shift on
            // the next line. With width 200, a left bound of 10 and a half of 8, x is 18 to 155;
            // shifted by 26 it reaches 181, and the island's right edge 189, still 10 columns from
            // the end.
            int x = RandomBelow(width - 2 * bounds.x - 4 * half.x - 10) + half.x + bounds.x;
            // One shift is enough: a centre less than half.x + 5 from the tracked column ends up
            // more than half.x + 5 to its right. It comes before the overlap test so that the
            // final position is the one tested.
            if (std::abs(x - world->trackedCell.x) < half.x + 5) x += 2 * half.x + 10;
            const BBox box = CentredBox(vec2<int>(x, y), half);
            // An island that collides on all 20 attempts is never added to the list, so fewer
            // islands than planned may appear.
            if (BoxOverlapsAny(box, placed)) continue;
            island.centre = vec2<int>(x, y);
            placed.push_back(box);
            islands.push_back(island);
            break;
        }
    }

    const int rootsDown = FindType(world, "dirt_roots_down");
    std::vector<int> hanging = {FindType(world, "down_roots1"), FindType(world, "down_roots2"),
                                FindType(world, "down_roots3")};
    for (const FlyIsland& island : islands) {
        const int cx = island.centre.x;
        const int w = island.size.x;
        const int h = island.size.y;
        const int hw = w / 2;
        const int base = island.centre.y + h * 30 / 200 - h / 2;
        // Caps how high the underside may rise, from 2 rows above base to 2 rows below it in
        // offset terms, drawn once for the whole island.
        const int limit = RandomBelow(5) + base - 2;
        // An island under 2 columns has no curve.
        const float k = hw > 0 ? static_cast<float>(h) * 0.5f / static_cast<float>(hw * hw) : 0.0f;
        const int left = cx - hw;
        bool hasPrevious = false;
        int previous = 0;
        for (int x = left; x <= cx + hw; ++x) {
            const int d = x - left - hw;
            // A parabola gives the underside as a negative offset, deepest in the middle. With h =
            // 20 and hw = 10, k is 0.1: the middle starts at -11 and the ends at -1, before 0 to 2
            // rows of noise are added.
            int off = static_cast<int>(static_cast<float>(d * d) * k - static_cast<float>(h) * 0.5f) - 1;
            off += RandomBelow(3);
            // Limits the step between neighbouring columns to 2 rows: after -4, a drawn -9 becomes
            // -6. The cap that follows cannot widen the step, because the previous offset was
            // capped by the same limit.
            if (hasPrevious && std::abs(previous - off) > 2) off = off > previous ? previous + 2 : previous - 2;
            if (base + off >= limit) off = limit - base;
            // The upper side rises by 30 percent of the depth below base. An offset of -10 gives q
            // = 3, so the dirt runs from base - 3 to base + 10.
            const int q = (-30 * off) / 100;
            const int top = base - (q < 0 ? off : q);
            const int bottom = base - off;
            for (int y = bottom; y >= top; --y) SetBothInGrid(x, y, dirtType);
            // Must follow the dirt fill: the roots replace the foreground of the lowest row, and
            // the hanging roots go one row beneath it.
            SetFgInGrid(x, bottom, rootsDown);
            SetFgInGrid(x, bottom + 1, *RandomItem(hanging));
            previous = off;
            hasPrevious = true;
        }
    }
}

// ---- Tunnels -----------------------------------------------------------------

void LevelGenerator::DigTunnel(vec2<int> cell, int dir, int length, float& total, float budget) {
    // Digs column by column to the right, clearing ext cells upwards from y0 and then moving y0 by
    // dir * dy. Dug rows are added to the caller's total, so several tunnels share one budget.
    const LevelConfig* config = LevelConfig::Instance();
    const int liana = FindType(world, "biome1_liana");
    const int lianaFrozen = FindType(world, "biome1_liana_frozen");
    const bool biome = config->planetId == 5;
    // Here row is the cell above the one to be dug, row + 1. Digging is refused beneath a tree as
    // well as into one, and a cell without a block type also ends the tunnel, so it does not run
    // on through space that is already open.
    const auto blocksTunnel = [&](int x, int row) {
        if (!world->IsInGrid(x, row) || !world->IsInGrid(x, row + 1)) return true;
        const BlockType* above = world->GetBlockTypeAt(x, row);
        if (above && above->HasPropertyOrParent(PROPERTY_TREE)) return true;
        const BlockType* below = world->GetBlockTypeAt(x, row + 1);
        if (!below || below->properties.bits.Has(PROPERTY_NO_BREAK) ||
            below->properties.bits.Has(PROPERTY_GEN_PRIORITY) || below->HasPropertyOrParent(PROPERTY_TREE))
            return true;
        return world->GetCellActionCode(vec2<int>(x, row), 1) == 0;
    };

    int x = cell.x;
    int y0 = cell.y;
    int steps = 0;
    int previousDy = 0;
    // The length does not change in the loop; this test just turns away lengths below 1, and the
    // returns inside end the tunnel.
    while (length >= 1) {
        int ext = RandomRange(2, 3);
        // Going down, a column must be taller than the last drop to share a row with its left
        // neighbour. This needs the previous dy, so it has to run before previousDy is updated.
        if (dir > 0 && previousDy >= ext) ext = previousDy + 1;
        const int dy = RandomBelow(3);
        // Going up, the column must be taller than the coming rise. With ext = 2 and dy = 2 it
        // would clear y0 - 1 and y0 while the next starts at y0 - 2; raising ext to 3 joins them.
        if (dir < 0 && dy >= ext) ext = dy + 1;
        previousDy = dy;

        bool ended = false;
        bool lastSkipped = false;
        for (int i = 0; i < ext; ++i) {
            const int row = y0 - 1 - i;
            // Cells near a start point are left standing. If the topmost cell of a column is one
            // of them, the tunnel ends after this column.
            if (NearStartPointInRow(x, row, 3)) {
                lastSkipped = true;
                continue;
            }
            lastSkipped = false;
            if (blocksTunnel(x, row)) {
                ended = true;
                break;
            }
            const BlockType* above = world->GetBlockTypeAt(x, row);
            // A block that can fall would drop into the cell about to be emptied, so it is first
            // swapped for the ordinary block of its layer.
            if (above && above->properties.bits.Has(PROPERTY_CAN_FALL))
                world->SetBlock(x, row, LayerBlockAt(x, row), true);
            world->SetBlock(x, row + 1, -1, true);
            if (config->movesEmpty) world->SetBackBlock(x, row + 1, -1);
            world->SetCellFlags(x, row + 1, CELL_GEN_CLEARED);
        }
        // A column that breaks off returns before it is counted, even if its lower cells were
        // already dug. A tunnel that stops in its first column therefore counts as idle in
        // DigTunnels.
        if (ended || lastSkipped) return;

        // The draw yields 1 to 100, so the test passes for 1 to 29, a 29 percent chance. The
        // stalactite takes the foreground of the ceiling cell, just above the highest dug cell.
        if (!config->movesNoStalactites && RandomBelow(100) + 1 < 30) SetFgInGrid(x, y0 - ext, stalactiteType);
        // A liana hangs in the highest dug cell, one row below the stalactite's, and needs a
        // blocking ceiling to hang from.
        if (biome && world->IsBlocked(x, y0 - ext, false, false, vec2<int>()) && RandomUnit() < 0.7f) {
            const vec2<int> at(x, y0 - ext + 1);
            SetFgInGrid(at.x, at.y, InFrozenRing(at) ? lianaFrozen : liana);
        }
        x += 1;
        y0 += dir * dy;
        total += static_cast<float>(ext);
        steps += 1;
        // The budget is checked after a full column, so it can be overshot by at most 2 rows, a
        // column being no taller than 3.
        if (!(total < budget && steps < length)) return;
    }
}

void LevelGenerator::DigTunnels() {
    const LevelConfig* config = LevelConfig::Instance();
    // Integer arithmetic before the conversion: movesArea 3 on a 200 by 100 level gives 600 dug
    // rows summed over the columns.
    const float budget = static_cast<float>(config->movesArea * height * width / 100);
    float total = 0.0f;
    int idle = 0;
    while (total < budget) {
        const float before = total;
        const int y0 = RandomRange(horizon, height - 4);
        const vec2<int> bounds = RowBoundsAt(y0);
        const int x = RandomRange(bounds.x, bounds.y);
        const int dir = RandomSign();
        const int length = RandomRange(config->movesLength.low, config->movesLength.high);
        DigTunnel(vec2<int>(x, y0), dir, length, total, budget);
        // One finished column resets the count, so the phase gives up only after an unbroken
        // series of idle tunnels.
        if (total > before) {
            idle = 0;
        } else if (++idle >= kMaxIdleTunnels) {
            LogGenerator(std::to_string(kMaxIdleTunnels) + " tunnels in a row dug nothing; the tunnels end at " +
                         std::to_string(static_cast<int>(total)) + " of " + std::to_string(static_cast<int>(budget)) +
                         " rows");
            break;
        }
    }
}

// ---- Caves -------------------------------------------------------------------

void LevelGenerator::PlanCaves() {
    caves.clear();
    const LevelConfig* config = LevelConfig::Instance();
    const IntRange hr = config->caveHeight;
    const IntRange wr = config->caveWidth;
    const int area = config->caveArea * height * width / 100;
    const int divisor = (hr.low + hr.high) * (wr.low + wr.high) / 4;
    const int n = divisor > 0 ? static_cast<int>(static_cast<float>(area) / static_cast<float>(divisor)) : 0;
    // Leaves the centre at its default; PlaceCaves takes a zero centre to mean that a position
    // must still be found.
    const auto unplaced = [](int w, int h) {
        CaveSpec cave;
        cave.size = vec2<int>(w, h);
        return cave;
    };

    if (config->underground) {
        if (!config->isBiome) {
            for (int i = 0; i < 3; ++i) {
                // The width is drawn in its own statement because C++ leaves the order of
                // evaluating function arguments open; two draws inside one call could swap between
                // compilers.
                const int w = RandomRange(16, wr.high);
                caves.push_back(unplaced(w, RandomRange(10, hr.high)));
            }
        } else if (!config->pvp) {
            for (const char* name : {"cave_goblin_barrac", "cave_goblin_farm", "cave_goblin_grave"}) {
                const int w = RandomRange(wr.high - 2, wr.high + 2);
                CaveSpec cave = unplaced(w, RandomRange(hr.high - 2, hr.high + 2));
                cave.name = HashStringBase<32>(name).hash;
                // Only the first of the three gets a fixed place, halfway between horizon and
                // bottom: horizon 40 and height 100 give row 70.
                if (caves.empty()) cave.centre = vec2<int>(width / 2, horizon + (height - horizon) / 2);
                caves.push_back(cave);
            }
        }
    }

    // A level without sky drops the caves planned above and starts its list again, beginning with
    // those around the start points.
    if (horizon <= 0) {
        caves.clear();
        if (!config->pvp) {
            // The start cells are changed in place through the reference. The cave's centre must
            // equal the moved cell exactly, because CarveListedCave later finds the start that
            // belongs to a cave by comparing the two.
            for (vec2<int>& start : world->spawnCells) {
                start.y = RandomRange(10, height * 30 / 100 + 10);
                const int w = RandomRange(7, 12);
                CaveSpec cave = unplaced(w, RandomRange(4, 8));
                cave.centre = start;
                caves.push_back(cave);
            }
        }
        if (config->planetId == 5 && config->pvp) {
            const int w = width - RandomRange(10, 14);
            CaveSpec ice = unplaced(w, RandomRange(7, 9));
            ice.centre = vec2<int>(width / 2, height / 2 - 14);
            ice.name = HashStringBase<32>("iceCave").hash;
            ice.clearBackground = true;
            caves.push_back(ice);
            const int count = RandomRange(5, 6);
            for (int i = 0; i < count; ++i) {
                const int ew = RandomRange(8, 9);
                CaveSpec elf = unplaced(ew, RandomRange(5, 6));
                elf.name = HashStringBase<32>("elfCave").hash;
                caves.push_back(elf);
            }
        } else if (config->planetId == 5) {
            const int w = RandomRange(26, 28);
            CaveSpec ice = unplaced(w, RandomRange(33, 35));
            // This exact centre is what CarveListedCave tests before it places the biome camp, so
            // the two must change together.
            ice.centre = vec2<int>(width / 2, height / 2);
            ice.name = HashStringBase<32>("iceCave").hash;
            caves.push_back(ice);
        }
    }

    if (config->underground) {
        const int count = RandomRange(5, 7);
        for (int i = 0; i < count; ++i) {
            const int w = RandomRange(10, 12);
            CaveSpec cave = unplaced(w, RandomRange(9, 12));
            cave.flat = true;
            caves.push_back(cave);
        }
    }

    // The special caves above count towards n; if they already reach it, no ordinary caves are
    // added.
    while (static_cast<int>(caves.size()) < n) {
        const int w = RandomRange(wr.low, wr.high);
        CaveSpec cave = unplaced(w, RandomRange(hr.low, hr.high));
        cave.flooded = RandomUnit() <= config->caveWithStoneRatio;
        caves.push_back(cave);
    }
}

void LevelGenerator::PlaceCaves() {
    const LevelConfig* config = LevelConfig::Instance();
    const IntRange coast = config->coastline;
    std::vector<BBox> placed;
    std::vector<CaveSpec> kept;
    for (CaveSpec& cave : caves) {
        // The border is added on both sides of both caves, so the overlap test keeps placed caves
        // at least about two borders apart.
        const vec2<int> half(cave.size.x / 2 + config->caveBorder, cave.size.y / 2 + config->caveBorder);
        // A fixed cave is accepted without an overlap test. PlanCaves lists fixed caves before the
        // ones that need a place, so the latter steer around them.
        if (!cave.centre.IsZero()) {
            placed.push_back(CentredBox(cave.centre, half));
            kept.push_back(cave);
            continue;
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            const int y = RandomRange(config->caveUpBorder + cave.size.y / 2 + horizon, height - cave.size.y / 2 - 11);
            // The coast margin slopes between coast.high at the horizon and coast.low at the
            // bottom row. The margin is taken at whichever edge of the box lies where the coast is
            // wider: with 20 above and 5 below, that is the top edge.
            const int edge = coast.high > coast.low ? y - half.y : y + half.y;
            const vec2<int> bottomMargin(coast.low, height - 1);
            const vec2<int> surfaceMargin(coast.high, horizon);
            const int margin = LineXAtRow(bottomMargin, surfaceMargin, static_cast<float>(edge)) + 1;
            // Keeps the box, border included, inside the margin on both sides: x runs from half.x
            // + margin to width - half.x - margin - 1.
            const int x = RandomBelow(width - 2 * (half.x + margin)) + half.x + margin;
            const BBox box = CentredBox(vec2<int>(x, y), half);
            if (BoxOverlapsAny(box, placed)) continue;
            cave.centre = vec2<int>(x, y);
            placed.push_back(box);
            kept.push_back(cave);
            break;
        }
    }
    // Caves that found no free place in 100 attempts are dropped here, so carving sees only caves
    // with a centre.
    caves = kept;
}

void LevelGenerator::MakeCaves() {
    PlanCaves();
    PlaceCaves();
    world->zones.clear();
    for (const CaveSpec& cave : caves) CarveListedCave(cave);
}

// Carves one cave column by column, each with its ceiling, stone and floor, then adds the
// contents. The contents need the average floor row, which is known only after the last column.
void LevelGenerator::CarveListedCave(const CaveSpec& cave) {
    const LevelConfig* config = LevelConfig::Instance();
    const bool biome = config->planetId == 5;
    Water* water = Water::Instance();
    const int cx = cave.centre.x;
    const int cy = cave.centre.y;
    const int w = cave.size.x;
    const int h = cave.size.y;
    const int left = cx - w / 2;
    const int right = cx + w / 2;
    const int liana = FindType(world, "biome1_liana");
    const int lianaFrozen = FindType(world, "biome1_liana_frozen");
    const uint16_t carvedFlag = cave.flooded ? CELL_GEN_EMPTIED_ALT : CELL_GEN_EMPTIED;
    // Both marks are removed from floor cells, since an earlier cave may have left either one
    // there. Veins and rails stop at cells marked CELL_GEN_EMPTIED.
    const uint16_t floorFlags = CELL_GEN_EMPTIED | CELL_GEN_EMPTIED_ALT;

    const int floorDepth = RandomRange(config->caveDirtFloor.low, config->caveDirtFloor.high);
    BBox box;
    ZoneRecord record;
    record.flag = cave.flooded ? 1 : 0;
    record.nameHash = cave.name;
    int cellCount = 0;
    int floorSum = 0;
    bool hasPrevious = false;
    int previousTop = 0;
    int previousBottom = 0;

    for (int x = left; x <= right; ++x) {
        const int hw = w / 2;
        // A cave under 2 columns is a plain slot of its height.
        const float u = hw > 0 ? static_cast<float>(x - cx) / static_cast<float>(hw) : 0.0f;
        // Half the height of an ellipse at this column. With w = 20 and h = 12, six columns from
        // the centre u is 0.6, the root 0.8, and 4.8 is cut to 4 rows. The max keeps rounding from
        // putting a negative number under the root.
        const int hh = static_cast<int>(std::sqrt(std::max(0.0f, 1.0f - u * u)) * static_cast<float>(h / 2));
        int top = cy - hh;
        int bottom = cave.flat ? cy + 2 : cy + hh;
        // Walls stay smooth: a column's top keeps within 2 rows, its bottom
        // within 1 row, of the previous column's.
        const int topMove = RandomBelow(3) - 1;
        // Only the random move is dropped when it would stray too far. The step of the ellipse
        // itself stays, so a tall cave can still jump by more than 2 rows near its ends.
        if (!hasPrevious || std::abs(top + topMove - previousTop) <= 2) top += topMove;
        if (!cave.flat) {
            const int bottomMove = RandomBelow(3) - 1;
            if (!hasPrevious || std::abs(bottom + bottomMove - previousBottom) <= 1) bottom += bottomMove;
        }
        hasPrevious = true;
        previousTop = top;
        previousBottom = bottom;

        floorSum += bottom;
        for (int y = top; y < bottom; ++y) {
            if (!world->IsInGrid(x, y)) continue;
            water->SetLevel(vec2<int>(x, y), 0);
            world->SetBlock(x, y, -1, true);
            if (cave.clearBackground) world->SetBackBlock(x, y, -1);
            world->SetCellFlags(x, y, carvedFlag);
            if (cave.flat) world->SetCellFlags(x, y, CELL_GEN_MARK);
            // Only carved cells inside the grid extend the box, so a cave wholly outside it leaves
            // the box invalid.
            box.AddPoint(vec2<float>(static_cast<float>(x), static_cast<float>(y)));
            ++cellCount;
        }

        const int ceiling = LayerBlockAt(x, top - 1);
        // One draw per column serves both ends, so in a dry cave a stalactite and a stalagmite
        // stand in the same column.
        const bool drawn = RandomBelow(100) + 1 < config->caveStalactite;
        if (drawn && !biome) {
            int stalactite = stalactiteType;
            // The ceiling's block type may name its own stalactite in its parameters; a missing or
            // empty name keeps the level's default.
            if (const BlockType* type = world->GetBlockType(ceiling)) {
                const auto named = type->params.index.find(HashStringBase<32>("stalactite"));
                if (named != type->params.index.end()) {
                    const std::string& name = type->params.values[static_cast<size_t>(named->second)];
                    if (!name.empty()) stalactite = world->FindBlockTypeIndex(HashStringBase<32>(name));
                }
            }
            SetBgInGrid(x, top - 1, ceiling);
            SetFgInGrid(x, top - 1, stalactite);
        } else if (biome && world->IsBlocked(x, top - 1, false, false, vec2<int>())) {
            SetFgInGrid(x, top, InFrozenRing(vec2<int>(x, top)) ? lianaFrozen : liana);
        }

        const int stoneRows = RandomBelow(3);
        // Lays 1 to 3 rows of stone starting at the floor row itself. A dry cave then covers the
        // first of them with sand or the layer's block.
        for (int y = bottom; y <= bottom + stoneRows; ++y) {
            SetBothInGrid(x, y, stoneType);
            if (world->IsInGrid(x, y)) world->ClearCellFlags(x, y, floorFlags);
        }

        if (cave.flooded) {
            // Fills sub-rows from the centre row towards lower indices and stops at the first one
            // that blocks water. The column's blocks must already be in place, since they decide
            // where the fill ends.
            for (int s = water->CellBottomSubRow(x, cy).y + 3; s > 0; --s) {
                if (water->IsBlockedForWater(x, s, vec2<int>())) break;
                water->SetSubLevel(x, s);
            }
        } else if (RandomBelow(floorDepth) < floorDepth) {
            const bool sand = RandomBelow(2) == 1;
            const int floor = sand && !biome ? sandType : LayerBlockAt(x, bottom);
            SetBothInGrid(x, bottom, floor);
            // Stalagmites are not put on sand. One takes the foreground of the floor row itself,
            // with the floor block kept behind it.
            if (drawn && floor != sandType && !biome) {
                SetBgInGrid(x, bottom, floor);
                SetFgInGrid(x, bottom, stalagmiteType);
            }
            if (world->IsInGrid(x, bottom)) world->ClearCellFlags(x, bottom, floorFlags);
        }
    }
    // The column count is at least 1, even for a cave of width 0, so the division cannot fail.
    const int floorRow = floorSum / (right - left + 1);
    record.first = floorRow;
    record.second = cellCount;
    record.box = box;

    // Contents, in their order.
    if (cave.flat) FurnishDragonCave(cave, left, right, floorRow);
    const bool pvp = config->pvp;
    if (biome && !pvp && cx == width / 2 && cy == height / 2)
        PlaceBiomeCamp(world, vec2<int>(cx - w / 2, cy - h / 2), vec2<int>(cx + w / 2, cy + h / 2));
    const bool iceCave = cave.name == HashStringBase<32>("iceCave").hash;
    // An invalid box has no usable limits, hence the check before the loop reads them.
    if (pvp && iceCave && box.valid)
        for (float x = box.min.x; x < box.max.x; x += 4.0f)
            world->RevealCell(vec2<int>(static_cast<int>(x), cy + RandomBelow(3) - 1), 4);
    if (pvp && cave.name == HashStringBase<32>("elfCave").hash) FillElfCave(world, box, floorRow);
    if (pvp && iceCave) {
        // All start points move to this cave's floor but keep their columns. Around each, 5
        // columns are cleared 2 rows high, with stone laid beneath as footing.
        for (vec2<int>& start : world->spawnCells) {
            start.y = floorRow;
            for (int x = start.x - 2; x <= start.x + 2; ++x) {
                SetFgInGrid(x, floorRow - 1, -1);
                SetFgInGrid(x, floorRow, -1);
                SetFgInGrid(x, floorRow + 1, stoneType);
            }
        }
    } else {
        for (vec2<int>& start : world->spawnCells) {
            // Matches the start cell that PlanCaves used as this cave's centre. The cell's row is
            // then lowered to the floor, and the record's name is replaced before the record is
            // stored below.
            if (start != cave.centre) continue;
            start.y = floorRow;
            for (int x = start.x - 2; x <= start.x + 2; ++x) {
                SetFgInGrid(x, floorRow, -1);
                SetFgInGrid(x, floorRow + 1, stoneType);
            }
            record.nameHash = HashStringBase<32>("Sweet Home").hash;
            break;
        }
    }
    // Flat caves are left out of the stored records; FurnishDragonCave adds their centre to the
    // compass targets instead.
    if (!cave.flat) world->AddCaveBox(record);
}

void LevelGenerator::FurnishDragonCave(const CaveSpec& cave, int left, int right, int floorRow) {
    world->compassTargets.push_back(cave.centre);
    const int skeleton = FindType(world, "dragon_cave_skeleton");
    // Skeletons cover the whole inner floor first; the nest and the toki are then placed over some
    // of them, so this must come before the slots.
    for (int x = left + 1; x <= right - 1; ++x) SetFgInGrid(x, floorRow - 1, skeleton);

    std::vector<CampFeature> slots;
    slots.push_back(CampFeature{0, 5, 0, 0});
    if (RandomUnit() < 0.3f) slots.push_back(CampFeature{1, 3, 0, 0});
    // Shuffles by swapping each slot with one at or before it. With two slots, either order is
    // equally likely; with one, the loop does not run.
    for (int k = 1; k < static_cast<int>(slots.size()); ++k)
        std::swap(slots[static_cast<size_t>(k)], slots[static_cast<size_t>(RandomRange(0, k))]);
    // The length is the number of inner columns, left + 1 to right - 1, the same span the
    // skeletons cover.
    SpreadSegments(right - left - 1, slots);

    const int nest = FindType(world, "dragon_cave_nest");
    const int toki = FindType(world, "tricky_toki");
    const int deepDirt = FindType(world, "dirt4");
    for (const CampFeature& slot : slots) {
        if (slot.kind == 0) {
            for (int i = 1; i <= 3; ++i) {
                if (world->IsInGrid(left + slot.start + i, floorRow - 1))
                    world->PlaceBlock(left + slot.start + i, floorRow - 1, nest, true);
                // The nest lies on the dragons' deep dirt: digging it out
                // wakes the little dragons.
                if (deepDirt >= 0 && world->IsInGrid(left + slot.start + i, floorRow))
                    world->SetBlock(left + slot.start + i, floorRow, deepDirt, true);
            }
        } else if (world->IsInGrid(left + slot.start + 2, floorRow - 1)) {
            world->PlaceBlock(left + slot.start + 2, floorRow - 1, toki, true);
        }
    }
    // A flat cave's floor lies at centre row + 2 in all its columns, so this is the centre row,
    // one above the skeletons.
    const vec2<int> guard(cave.centre.x, floorRow - 2);
    MonstersManager::Instance()->CreateCreature(HashStringBase<32>("dragon_guard"), &guard, 1);
}

// ---- Obsidian veins and mine rails -------------------------------------------

void LevelGenerator::LayObsidianVeins() {
    const int obsidian = FindType(world, "obsidian_ground");
    // One vein per 100 cells plus 0 to 29 more: a 200 by 100 level gets 200 to 229 attempts.
    const int count = RandomBelow(30) + height * width / 100;
    for (int n = 0; n < count; ++n) {
        const int y = RandomBelow(height);
        const vec2<int> bounds = RowBoundsAt(y);
        const int x = RandomRange(bounds.x + 3, bounds.y - 3);
        const bool horizontal = RandomBelow(2) == 1;
        const int dir = RandomSign();
        const int length = RandomRange(4, 10);
        for (int i = 0; i < length; ++i) {
            const vec2<int> cell = horizontal ? vec2<int>(x + i * dir, y) : vec2<int>(x, y + i * dir);
            // A vein ends at the first cell it may not replace and does not resume beyond it; if
            // that is its first cell, nothing is laid.
            if (!world->IsInGrid(cell.x, cell.y) || world->CellHasProperty(cell.x, cell.y, PROPERTY_NO_BREAK) ||
                world->TestCellFlag(cell.x, cell.y, CELL_GEN_EMPTIED))
                break;
            SetBoth(cell.x, cell.y, obsidian);
        }
    }
}

// Lays horizontal lines of supports broken by short rail sections, choosing the ice or wooden
// variant cell by cell, so one line can change material where it crosses the frozen radius.
void LevelGenerator::LayMineRails() {
    const auto find = [this](const char* name) { return FindType(world, name); };
    const int iceStolb = find("biome1_ice_stolb");
    const int iceRail = find("biome1_ice_stolb_rail");
    const int iceRailLeft = find("biome1_ice_stolb_rail_left");
    const int iceRailRight = find("biome1_ice_stolb_rail_right");
    const int iceTrolley = find("biome1_ice_stolb_vagonetka");
    const int trunk = find("biome1_lesa_trunk");
    const int trunkLeft = find("biome1_lesa_left");
    const int trunkRight = find("biome1_lesa_right");
    const int trunkRail = find("biome1_lesa_trunk_rail");
    const int trunkRailLeft = find("biome1_lesa_trunk_rail_left");
    const int trunkRailRight = find("biome1_lesa_trunk_rail_right");
    const int trunkTrolley = find("biome1_lesa_trunk_vagonetka");
    const int radius = LevelConfig::Instance()->biome1FrozenRadius;

    const int count = RandomBelow(10) + height * width / 300;
    for (int n = 0; n < count; ++n) {
        const int y = RandomBelow(height);
        const vec2<int> bounds = RowBoundsAt(y);
        const int x0 = RandomRange(bounds.x + 3, bounds.y - 3);
        const int length = RandomRange(8, 15);
        int run = 0;
        int runStart = -1;
        for (int i = 0; i < length; ++i) {
            const int x = x0 + i;
            // A line runs only through solid ground.
            if (!world->IsInGrid(x, y) || world->CellHasProperty(x, y, PROPERTY_NO_BREAK) ||
                world->TestCellFlag(x, y, CELL_GEN_EMPTIED) || !world->IsBlocked(x, y - 1, false, false, vec2<int>()) ||
                !world->IsBlocked(x, y + 1, false, false, vec2<int>()))
                break;
            // The random part roughens the lower border of the ice. At height 100, rows up to 90
            // always pass, 91 and 92 sometimes, and 93 onwards never.
            const bool belowEdge = y < height - RandomBelow(3) - 7;
            const int dx = x - width / 2;
            const int dy = y - height / 2;
            // Compares squared distances from the level's centre, which avoids a square root.
            const bool ice = belowEdge && dx * dx + dy * dy < radius * radius;
            world->SetBlock(x, y, -1, true);
            world->SetBackBlock(x, y, -1);
            if (run <= 0 && RandomUnit() < 0.2f) {
                run = RandomRange(2, 5);
                // Shortens the section so that the line's last cell stays free for its end
                // support. With length 10 and i = 7, a drawn 4 becomes 2 and covers cells 7 and 8.
                // On the last cell it becomes 0 and no section starts.
                if (run >= length - i) run = length - i - 1;
                runStart = i;
            }
            if (run >= 1) {
                int type = ice ? iceRail : trunkRail;
                // A section of 4 sees run fall from 4 to 1 and gets left, middle, middle, right.
                // The start is tested first, so a section of one cell gets the left piece.
                if (i == runStart) type = ice ? iceRailLeft : trunkRailLeft;
                else if (run == 1) type = ice ? iceRailRight : trunkRailRight;
                world->PlaceBlock(x, y, type, true);
            } else {
                int type = ice ? iceStolb : trunk;
                if (i == 0) type = ice ? iceStolb : trunkLeft;
                else if (i == length - 1) type = ice ? iceStolb : trunkRight;
                else if (RandomUnit() < 0.1f) type = ice ? iceTrolley : trunkTrolley;
                world->SetBlock(x, y, type, true);
            }
            // Also counts down outside a section and goes below zero, which is why a new section
            // starts on run <= 0 and not on zero alone.
            run -= 1;
        }
    }
}
