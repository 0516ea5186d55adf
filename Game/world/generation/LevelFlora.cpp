// The phases of a generated level that dress it: wheat fields and trees of
// the vegetation template, crystals and mushrooms in the underground, and
// the snow cover of a cold level's surface.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform.h"
#include "data/BlockType.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "framework/core/Random.h"
#include "world/World.h"
#include "world/WorldCell.h"
#include "world/generation/LevelGenerator.h"
#include "world/nature/Trees.h"
#include "world/water/Water.h"

namespace {

// The wheat stage a sown field starts with.
constexpr uint8_t kSownStage = 32;

// Cells off the grid count as empty, so a caller may probe a neighbour without its own bounds
// check. A negative fg or bg means that the layer holds no block.
bool HasAnyBlock(const World& world, int x, int y) {
    const WorldCell* cell = world.IsInGrid(x, y) ? world.CellAt(x, y) : nullptr;
    return cell && (cell->fg >= 0 || cell->bg >= 0);
}

// Unlike HasAnyBlock this ignores the background, so a cell with just a back wall counts as free.
bool HasForeground(const World& world, int x, int y) {
    const WorldCell* cell = world.IsInGrid(x, y) ? world.CellAt(x, y) : nullptr;
    return cell && cell->fg >= 0;
}

// The parent is asked too, so a variant of a dirt type passes as dirt. False off the grid and
// where the cell has no block type.
bool GroundIsDirt(const World& world, int x, int y) {
    const BlockType* ground = world.IsInGrid(x, y) ? world.GetBlockTypeAt(x, y) : nullptr;
    return ground && ground->HasPropertyOrParent(PROPERTY_DIRT);
}

// Callers ask this before appending, which keeps one entry per type, holding the value of the
// first item that named it.
bool ListsType(const std::vector<std::pair<int32_t, int32_t>>& table, int type) {
    return std::any_of(table.begin(), table.end(), [&](const auto& entry) { return entry.first == type; });
}

// The cast to unsigned keeps the remainder from going negative. count must be above 0. This draws
// from the Platform generator, so swapping it for RandomBelow would change the level a pair of
// fixed seeds gives.
int EnginePick(size_t count) { return static_cast<int>(static_cast<unsigned>(Platform::rand_int()) % count); }

}  // namespace

// Keeps b's offset from its parent and applies it to a's parent. With a = 12 under parent 10 and b
// = 25 under parent 20, the result is 25 + 10 - 20 = 15, the fifth type after a's parent. Without
// a world both lookups are null and b comes back.
int LevelGenerator::VariantIndex(int a, int b) const {
    const BlockType* typeA = world ? world->GetBlockType(a) : nullptr;
    const BlockType* typeB = world ? world->GetBlockType(b) : nullptr;
    if (!typeA || !typeB) return b;
    if (!world->GetBlockType(typeA->parentIndex)) return a;
    // Families imported from one list keep their children in the same order.
    if (world->GetBlockType(typeB->parentIndex)) return b + typeA->parentIndex - typeB->parentIndex;
    return typeA->parentIndex;
}

void LevelGenerator::PlaceFieldsAndTrees() {
    if (!world->trees) world->trees = new Trees(world);
    Trees& trees = *world->trees;
    // The table is rebuilt below from the types that get planted, so entries of an earlier run
    // must go.
    trees.maxHeights.clear();

    // Fields: wheat over runs of exactly w flat dirt-topped columns.
    for (const VegetationItem& item : vegetation) {
        // ReadVegetation gives 0 to 0 for a missing width, which marks an item that is no field.
        if (item.widthMin == 0 && item.widthMax == 0) continue;
        for (int k = 0; k < item.points; ++k) {
            const int w = RandomRange(item.widthMin, item.widthMax);
            if (w < 1 || dirtType < 0) continue;
            // The runs are searched again for each point, because the wheat sown for the previous
            // one has changed the surface.
            std::vector<std::vector<vec2<int>>> runs;
            world->FindFlatSurfaceRuns(dirtType, w, runs);
            if (runs.empty()) continue;
            for (const vec2<int>& cell : runs[static_cast<size_t>(EnginePick(runs.size()))]) {
                world->PlaceBlock(cell.x, cell.y, wheatType, true);
                world->SetCellExtraBits(kSownStage, world->CellIndex(cell.x, cell.y));
            }
        }
    }

    // Trees: each item's candidates are the free cells above ground it may
    // stand on, between its height above and its depth below the horizon.
    std::vector<size_t> order;
    // Without a maximum depth property the limit becomes the bottom of the grid: with height 100
    // and horizon 30, below is 70, deep is 100 and bottom is 99.
    const float below = static_cast<float>(height - horizon);
    for (size_t i = 0; i < vegetation.size(); ++i) {
        VegetationItem& item = vegetation[i];
        item.cells.clear();
        if (item.heightMin == 0 && item.heightMax == 0) continue;
        // The item enters the order once per point even if its type is unknown; its cell list then
        // stays empty and the planting loop skips it.
        for (int k = 0; k < item.points; ++k) order.push_back(i);
        const BlockType* type = world->GetBlockType(item.typeIndex);
        if (!type) continue;
        const std::vector<int32_t>& allowed = type->properties.FindValue(PROPERTY_PROPS).propertyIds;
        const int high = static_cast<int>(type->properties.GetFloat(PROPERTY_MAX_HEIGHT, 8.0f, 0.0f));
        const int deep = static_cast<int>(type->properties.GetFloat(PROPERTY_MAX_DEEP, below, 0.0f) +
                                          static_cast<float>(horizon));
        const int top = std::max(0, horizon - high);
        // The scan stops before bottom, so y + 1, the ground cell, is still a row of the grid.
        const int bottom = std::min(deep, height - 1);
        for (int x = 0; x < width; ++x) {
            // Leaves out the column of the shop and of each start cell, and the columns directly
            // beside them.
            if (NearStartPoint(x, 2)) continue;
            for (int y = top; y < bottom; ++y) {
                if (HasAnyBlock(*world, x, y) || !HasAnyBlock(*world, x, y + 1)) continue;
                if (world->CellHasPropertyIn(x, y + 1, allowed, true)) item.cells.emplace_back(x, y);
            }
        }
    }
    // A Fisher-Yates shuffle from the end, so that items listed first in the template don't get
    // first choice of cells that several items share.
    for (size_t i = order.size(); i >= 2; --i)
        std::swap(order[i - 1], order[static_cast<size_t>(static_cast<unsigned>(Platform::rand_int()) % i)]);

    for (size_t entry : order) {
        VegetationItem& item = vegetation[entry];
        if (item.cells.empty()) continue;
        // Taken by value, since the erasing below also hits the list it comes from.
        const vec2<int> cell = item.cells[static_cast<size_t>(RandomBelow(static_cast<int>(item.cells.size())))];
        // The cell leaves the lists of all items, so no two trees get the same base. Neighbouring
        // cells stay available.
        for (VegetationItem& other : vegetation) {
            const auto found = std::find(other.cells.begin(), other.cells.end(), cell);
            if (found != other.cells.end()) other.cells.erase(found);
        }
        // h is the height to plant now and maxH this tree's own limit. For a range of 4 to 9 with
        // h drawn as 6, maxH falls between 6 and 9.
        const int h = RandomRange(item.heightMin, item.heightMax);
        const int maxH = RandomRange(h, item.heightMax);
        if (!ListsType(trees.maxHeights, item.typeIndex)) trees.maxHeights.emplace_back(item.typeIndex, item.heightMax);
        // On dirt, about half the trees turn the ground cell into the roots variant of that
        // ground's own family.
        if (GroundIsDirt(*world, cell.x, cell.y + 1) && RandomBelow(2) == 1)
            world->PlaceBlock(cell.x, cell.y + 1, VariantIndex(world->GetBlockIndexAt(cell.x, cell.y + 1), rootsType),
                              true);
        // The trunk grows up from its base and stops under the first
        // occupied cell, so the recorded base always holds the tree.
        int placed = 0;
        // At most h blocks: from row 20 with h = 4 the trunk takes rows 20, 19, 18 and 17. placed
        // is lower when the grid's top or a foreground block cuts it short.
        for (int y = cell.y; y > cell.y - h && y >= 0 && !HasForeground(*world, cell.x, y); --y) {
            world->PlaceBlock(cell.x, y, item.typeIndex, true);
            ++placed;
        }
        trees.AddTree(TreeRecord{cell.x, cell.y, maxH, placed, item.typeIndex});
    }
}

void LevelGenerator::PlaceCrystalsAndMushrooms() {
    const LevelConfig* config = LevelConfig::Instance();
    // A ratio of 0 or less would divide by zero: nothing to place.
    if (config->crystalAndMushroomsRatio <= 0) return;
    std::vector<int> types;
    for (const char* name : {"quartz", "pink_crystal", "grey_mushroom", "pink_mushroom", "needle_crystal"})
        types.push_back(world->FindBlockTypeIndex(HashStringBase<32>(name)));
    // One plant per ratio cells of the whole grid, sky included: 350 by 100 with a ratio of 500
    // asks for 70.
    const int n = (height * width) / config->crystalAndMushroomsRatio;

    const Water* water = Water::PeekInstance();
    std::vector<vec2<int>> candidates;
    // Starts five rows under the horizon and ends one row above the last, so that the ground row
    // below a candidate exists.
    for (int x = 0; x < width; ++x)
        for (int y = std::max(0, horizon + 5); y < height - 1; ++y) {
            if (HasForeground(*world, x, y) || !GroundIsDirt(*world, x, y + 1)) continue;
            if (water && water->HasLevel(vec2<int>(x, y), 1)) continue;
            // A biome's ambush waits on that floor; a crystal there would bury it.
            if (std::any_of(world->zombieSpawnPoints.begin(), world->zombieSpawnPoints.end(),
                            [x, y](const SpawnPointRecord& p) { return p.x == x && p.y == y; }))
                continue;
            candidates.emplace_back(x, y);
        }

    const int count = std::min(n, static_cast<int>(candidates.size()));
    // Squared distances are compared, in 64 bits so that the products don't overflow. For a
    // distance of 8 the limit is 64: an offset of (6, 5) gives 61 and is refused, (8, 1) gives 65
    // and passes.
    const int64_t d2 = int64_t{config->crystalAndMushroomsDistance} * config->crystalAndMushroomsDistance;
    std::vector<vec2<int>> placed;
    for (int pass = 0; pass < count && !candidates.empty(); ++pass) {
        // Draws until one cell fits. A refused cell is dropped for good, which loses nothing:
        // placed just grows, so a cell too near now stays too near. Running out of candidates ends
        // the placing below count.
        while (!candidates.empty()) {
            const size_t i = static_cast<size_t>(RandomBelow(static_cast<int>(candidates.size())));
            const vec2<int> cell = candidates[i];
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
            const bool apart = std::all_of(placed.begin(), placed.end(), [&](const vec2<int>& p) {
                const int64_t dx = cell.x - p.x;
                const int64_t dy = cell.y - p.y;
                return dx * dx + dy * dy > d2;
            });
            if (!apart) continue;
            world->SetBlock(cell.x, cell.y, types[static_cast<size_t>(EnginePick(types.size()))], true);
            placed.push_back(cell);
            break;
        }
    }
}

void LevelGenerator::CoverWithSnow() {
    const vec2<int> noOrigin;
    for (int x = 0; x < width; ++x) {
        // l becomes the first blocked row from the top: 0 when the top cell is blocked, height
        // when the column is open all the way down.
        int l = 0;
        if (!world->IsBlocked(x, 0, false, false, noOrigin))
            for (l = 1; l < height && !world->IsBlocked(x, l, false, false, noOrigin); ++l) {
            }
        if (world->IsSnowSurfaceCell(x, l)) world->SetCellFlags(x, l, CELL_SNOW_SURFACE);
    }
}

// Refills the table from the template without generating a level. The reader needs just its world,
// for type lookups and percentage points. Here the template's items are all listed, while
// PlaceFieldsAndTrees lists the types it planted.
void World::RestoreTreeMaxHeights() {
    if (!trees) trees = new Trees(this);
    std::vector<VegetationItem> items;
    LevelGenerator reader;
    reader.world = this;
    reader.ReadVegetation(LevelConfig::Instance()->vegetationTemplate, items);
    trees->maxHeights.clear();
    for (const VegetationItem& item : items)
        if (!ListsType(trees->maxHeights, item.typeIndex)) trees->maxHeights.emplace_back(item.typeIndex, item.heightMax);
}
