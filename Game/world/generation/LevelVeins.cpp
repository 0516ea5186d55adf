// The phases of a generated level that put material into the shaped
// terrain: the ore veins of the level file's block rules, with a spring and
// its basin where a vein ends in a water source, and rocks lying on the
// ground.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "framework/core/Random.h"
#include "framework/core/engLog.h"
#include "world/LevelPrism.h"
#include "world/World.h"
#include "world/generation/LevelGenerator.h"
#include "world/water/Water.h"

namespace {

// Gives the left end in x and the right end in y. Without a LevelPrism both are 0, and then the
// column loop of PlaceRockPatches runs from 4 to -5, that is, not at all.
vec2<int> RowBoundsAt(int row) {
    const LevelPrism* prism = LevelPrism::PeekInstance();
    return prism ? prism->RowBounds(row) : vec2<int>(0, 0);
}

bool HasOwnProperty(const BlockType* type, int id) { return type && type->properties.bits.Has(id); }

// Index 0 is a real block type, so the test is for 0 and above. A background block counts as well
// as a foreground one, and a cell the world does not have counts as empty.
bool HasAnyBlock(const World& world, int x, int y) {
    const WorldCell* cell = world.CellAt(x, y);
    return cell && (cell->fg >= 0 || cell->bg >= 0);
}

// The variant a rule puts over the parent type; -1 when it has none.
int VariantFor(const BlockRule& rule, int parent) {
    // The first pair that matches wins when a rule lists the same parent twice.
    for (const auto& [from, to] : rule.variants)
        if (from == parent) return to;
    return -1;
}

void LogVeins(const std::string& text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_WARNING, "LevelGenerator: " + text));
}

}  // namespace

// ---- Frontier ----------------------------------------------------------------

void LevelGenerator::ClearFrontier() {
    frontier.clear();
    frontierCursor = 0;
}

void LevelGenerator::PushFrontier(const vec2<int>& cell) { frontier.push_back(cell); }

// Walks the frontier in a circle, so a vein grows on all sides in turn instead of running off
// along one arm. An empty frontier yields (0, 0), which is also a real cell, so the caller has to
// test for empty first, as LayVeins does.
vec2<int> LevelGenerator::NextFrontier() {
    const int size = static_cast<int>(frontier.size());
    if (frontierCursor < 0 || frontierCursor >= size) return vec2<int>(0, 0);
    const vec2<int> cell = frontier[static_cast<size_t>(frontierCursor)];
    frontierCursor = frontierCursor + 1 < size ? frontierCursor + 1 : 0;
    return cell;
}

// Drops one entry equal to the cell; a second copy stays queued. A cell that is not queued changes
// nothing.
void LevelGenerator::RemoveFrontier(const vec2<int>& cell) {
    const auto found = std::find(frontier.begin(), frontier.end(), cell);
    if (found == frontier.end()) return;
    const int position = static_cast<int>(found - frontier.begin());
    frontier.erase(found);
    // Erasing shifts the later entries down by one, and the cursor follows them. With entry 2 just
    // drawn the cursor is 3; after the erase it is 2, which is the entry that used to be at 3, so
    // none is skipped.
    if (frontierCursor >= position && frontierCursor > 0) frontierCursor -= 1;
}

// ---- Vein growth -------------------------------------------------------------

int LevelGenerator::GapBeside(const vec2<int>& cell) const {
    // Measures how far the ground falls away in the columns left and right of the cell and keeps
    // the larger drop. For a cell in row 20 with first blocks in rows 21 and 25 beside it, the
    // result is 5. A column with no block below adds nothing.
    int gap = 0;
    for (const int x : {cell.x - 1, cell.x + 1}) {
        if (x < 0 || x >= world->width) continue;
        for (int y = std::max(cell.y, 0); y < world->height; ++y)
            if (HasAnyBlock(*world, x, y)) {
                gap = std::max(gap, y - cell.y);
                break;
            }
    }
    return gap;
}

// Queues the free neighbours of a vein cell, each by its own draw. The mask is read but not
// written here, so a cell can be queued twice before it is laid; LayVeins sorts that out with its
// own mask test.
bool LevelGenerator::GrowVein(const vec2<int>& cell, std::vector<uint8_t>& mask, const vec2<int>& size, int maxDrop) {
    static const vec2<int> kSteps[] = {vec2<int>(0, -1), vec2<int>(-1, 0), vec2<int>(1, 0), vec2<int>(0, 1)};
    bool grew = false;
    const int cells = size.x * size.y;
    for (const vec2<int>& step : kSteps) {
        const vec2<int> n(cell.x + step.x, cell.y + step.y);
        const int index = n.x + n.y * size.x;
        if (index < 0 || index >= cells || static_cast<size_t>(index) >= mask.size()) continue;
        if (NearStartPointInRow(n.x, n.y, clearance)) continue;
        if (mask[static_cast<size_t>(index)] != VEIN_FREE) continue;
        // The rule's dheight arrives as maxDrop: the vein does not spread to cells beside a
        // steeper fall.
        if (GapBeside(n) > maxDrop) continue;
        // Drawn last: a neighbour that cannot be taken costs no draw.
        if (RandomRange(0, 9) + 1 > 6) continue;
        PushFrontier(n);
        grew = true;
    }
    return grew;
}

// ---- Phase 5: veins ----------------------------------------------------------

void LevelGenerator::LayVeins() {
    // Drawn once for the whole phase, so the veins of all rules share the same chance of a back
    // block.
    const int backChance = RandomRange(25, 35);
    const int cellCount = width * height;
    const vec2<int> size(width, height);
    // One byte per cell, cleared for each seed attempt. It marks the cells of the current vein
    // alone, so a later vein may still replace blocks of an earlier one.
    std::vector<uint8_t> mask(static_cast<size_t>(std::max(cellCount, 0)), VEIN_FREE);
    Water* water = Water::Instance();
    const std::vector<vec2<int>>& starts = world->spawnCells;

    const auto holdsWater = [&](const vec2<int>& cell) { return water && water->StateAt(cell) > 0; };

    for (const BlockRule& rule : blockRules) {
        if (rule.points <= 0) continue;
        const BlockType* ore = world->GetBlockType(rule.typeIndex);
        // A name that resolved to nothing has no ore to lay.
        if (!ore && rule.variants.empty()) continue;
        // These three flags come from the rule's own type, not from the variant laid in a cell. A
        // rule with variants but no type of its own gets false for all three.
        const bool oreFalls = HasOwnProperty(ore, PROPERTY_CAN_FALL);
        const bool oreBack = HasOwnProperty(ore, PROPERTY_SAND) || HasOwnProperty(ore, PROPERTY_STONE);
        const bool oreOnTop = ore && ore->ontop;

        for (int k = 0; k < rule.points; ++k) {
            int redraws = 0;
            vec2<int> seed;
            int cells = 0;
            bool placed = false;
            // Draws row, column and cell count anew on each pass. A pass can be repeated only when
            // the rule drops its seed onto the ground, since that branch alone rejects seeds.
            while (!placed) {
                std::fill(mask.begin(), mask.end(), VEIN_FREE);
                int y = rule.surface ? horizon - 10 : RandomRange(rule.rangeTop, rule.rangeBottom);
                // Keeps the starting row at least 12 above the level's height: with height 200,
                // row 190 becomes 188.
                if (y + 12 >= height) y = height - 12;
                vec2<int> bounds = RowBoundsAt(y);
                bounds.x += 4;
                bounds.y -= 4;
                // Falling ore near the surface keeps a fixed distance of 10 from the start points,
                // other ore the general clearance.
                const int clear = y < horizon + 8 && oreFalls ? 10 : clearance;
                const int s = static_cast<int>(starts.size());
                // The range is shortened by the width of each start's zone, and the loop below
                // then shifts the column past the zones. With one start at 100 and clear 10, a
                // draw of 90 stays and 95 becomes 115. The shifts go in list order, so this relies
                // on the starts running from left to right.
                int x = bounds.x + RandomBelow(bounds.y - bounds.x - 2 * clear * s);
                for (const vec2<int>& start : starts)
                    if (x > start.x - clear) x += 2 * clear;
                cells = rule.countMin + RandomBelow(rule.countMax - rule.countMin);
                seed = vec2<int>(x, y);
                // A negative onblock lets the seed sink to the first block in its column, at the
                // latest to the last row.
                if (rule.onblock < 0) {
                    while (seed.y < height - 1 && !HasAnyBlock(*world, seed.x, seed.y)) ++seed.y;
                    const BlockType* top = world->GetBlockTypeAt(seed.x, seed.y);
                    if (holdsWater(seed) || HasOwnProperty(top, PROPERTY_GEN_PRIORITY)) {
                        // The limit ends the loop on a level where the ground offers no usable
                        // seed. Leaving with placed still false skips this vein, and the next one
                        // gets its own count.
                        if (++redraws >= MAX_VEIN_REDRAWS) {
                            LogVeins("vein " + std::to_string(k) + " of \"" + rule.name + "\" given up after " +
                                     std::to_string(redraws) + " seeds on water or protected blocks");
                            break;
                        }
                        continue;
                    }
                }
                placed = true;
            }
            if (!placed) continue;

            ClearFrontier();
            PushFrontier(seed);
            // Ends when the drawn number of cells is laid or no candidate is left, so a hemmed-in
            // vein stays smaller than its count.
            while (cells > 0 && !frontier.empty()) {
                const vec2<int> p = NextFrontier();
                const int index = p.x + p.y * width;
                const bool inGrid = index >= 0 && index < cellCount;
                const BlockType* t = inGrid ? world->GetBlockType(world->cells[static_cast<size_t>(index)].fg) : nullptr;
                // Picks the block to lay. With the variants {3 to 40}, a cell of type 3 gets 40,
                // and so does a type 7 whose parent is 3; a type with neither match is dropped. A
                // rule without variants lays its own type, even into an empty cell.
                int v = t ? VariantFor(rule, t->index) : -1;
                if (v < 0) {
                    if (rule.variants.empty()) v = rule.typeIndex;
                    else if (t && t->parent) v = VariantFor(rule, t->parent->index);
                }
                if (v < 0) {
                    RemoveFrontier(p);
                    continue;
                }
                // The grid test comes first because the mask below is read with the same index. A
                // cave god column of 50 keeps columns 48 to 52 free.
                const bool refused =
                    !inGrid || holdsWater(p) ||
                    (t && (HasOwnProperty(t, PROPERTY_GEN_PRIORITY) || t->index == gravestoneType ||
                           HasOwnProperty(t, PROPERTY_NO_BREAK))) ||
                    (caveGodColumn >= 0 && std::abs(p.x - caveGodColumn) < 3);
                if (refused) {
                    RemoveFrontier(p);
                    continue;
                }
                // A cell queued twice is laid and counted once; on its second turn it can still
                // spread.
                if (mask[static_cast<size_t>(index)] == VEIN_FREE) {
                    const int r = RandomBelow(100);
                    if ((r < backChance || oreBack) && !oreOnTop) world->SetBackBlock(p.x, p.y, v);
                    world->SetBlock(p.x, p.y, v, true);
                    // A count of 1 means this is the last cell of the vein, so a vein gets at most
                    // one spring, and none if it runs out of candidates earlier.
                    if (cells == 1 && HasOwnProperty(world->GetBlockType(v), PROPERTY_SPAWN_WATER)) {
                        // The spring pours into a small basin of water under it.
                        if (world->GetBlockType(v + 1)) world->SetBackBlock(p.x, p.y, v + 1);
                        // For a spring at (10, 20) the water cells are (9, 21), (10, 21), (11, 21)
                        // and (10, 22). The stones laid afterwards at (9, 22), (10, 23) and (11,
                        // 22) form the floor under them.
                        const vec2<int> basin[] = {vec2<int>(p.x - 1, p.y + 1), vec2<int>(p.x + 1, p.y + 1),
                                                   vec2<int>(p.x, p.y + 1), vec2<int>(p.x, p.y + 2)};
                        for (const vec2<int>& b : basin) SetFgInGrid(b.x, b.y, -1);
                        if (water)
                            for (const vec2<int>& b : basin) water->SetLevel(b, 5);
                        SetFgInGrid(p.x - 1, p.y + 2, stoneType);
                        SetFgInGrid(p.x, p.y + 3, stoneType);
                        SetFgInGrid(p.x + 1, p.y + 2, stoneType);
                    }
                    mask[static_cast<size_t>(index)] = VEIN_TAKEN;
                    cells -= 1;
                }
                // After the last cell there is no need to spread; what is left in the frontier is
                // cleared before the next vein.
                if (cells > 0) {
                    GrowVein(p, mask, size, rule.dheight);
                    RemoveFrontier(p);
                }
            }
        }
    }
}

// ---- Phase 6: rock patches ---------------------------------------------------

void LevelGenerator::PlaceRockPatches() {
    const vec2<int> bounds = RowBoundsAt(0);
    std::vector<vec2<int>> grey;
    std::vector<vec2<int>> sandy;
    // Leaves a margin at both ends of the row: bounds of 0 and 200 give columns 4 to 195.
    for (int x = bounds.x + 4; x <= bounds.y - 5; ++x) {
        if (NearStartPoint(x, clearance)) continue;
        int m = 0;
        while (m < height && !HasAnyBlock(*world, x, m)) ++m;
        if (m >= height) continue;
        const BlockType* t = world->GetBlockTypeAt(x, m);
        if (!t) continue;
        if (HasOwnProperty(t, PROPERTY_DIRT) || HasOwnProperty(t, PROPERTY_STONE))
            grey.emplace_back(x, m - 1);
        else if (HasOwnProperty(t, PROPERTY_SAND))
            sandy.emplace_back(x, m - 1);
    }
    // Sets about one rock for every 30 to 50 candidates. With 200 cells and a draw of 40 that
    // makes 5 rocks; a list shorter than the drawn number gets none.
    const auto scatter = [&](std::vector<vec2<int>>& cells, const char* rock) {
        if (cells.empty()) return;
        const int type = world->FindBlockTypeIndex(HashStringBase<32>(rock));
        const int k = static_cast<int>(cells.size()) / RandomRange(30, 50);
        for (int i = 0; i < k; ++i) {
            const vec2<int> cell = *RandomItemPlatform(cells);
            SetFgInGrid(cell.x, cell.y, type);
        }
    };
    scatter(grey, "rock_gray");
    scatter(sandy, "rock_sand");
}
