/*
 * Finds ground for young trees, plants them and raises them over time. Cast collects candidate
 * places through FindPlaces, which scans visible columns outwards from the cast, then draws places
 * and tree kinds at random and records each tree both in the spell and in the World's tree list.
 * From then on Update calls Grow at a fixed interval, and Grow adds one block to each tree still
 * below its height. The expired flag is Grow's verdict that nothing was left to do, and Update
 * removes the spell once its effect has faded too.
 */
#include "objects/MForest.h"

#include <algorithm>
#include <cstdlib>

#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/Random.h"
#include "framework/media/engParticleEmitterRef.h"
#include "world/World.h"
#include "world/WorldObjectList.h"
#include "world/nature/BlocksManager.h"
#include "world/nature/Trees.h"
#include "world/water/Water.h"

namespace {

// A cell outside the grid counts as empty.
bool HasAnyBlock(const World& world, int x, int y) {
    const WorldCell* cell = world.IsInGrid(x, y) ? world.CellAt(x, y) : nullptr;
    return cell && (cell->fg >= 0 || cell->bg >= 0);
}

// The home and the shop keep their own and their neighbouring columns free.
bool IsKeptFree(const World& world, int x) {
    // With the home in column 20, columns 19 to 21 are refused.
    return std::abs(x - world.trackedCell.x) <= 1 || std::abs(x - world.shopCell.x) <= 1;
}

bool IsStoodOn(const World& world, const vec2<int>& cell) {
    for (ItemEntity* object : world.objects.At(cell))
        if (object && object->OccupiesCell(cell)) return true;
    return false;
}

// The first place down the column from the row: the ground under the first
// run of empty cells that a tree kind accepts. Rows from the horizon down
// are not searched.
bool ScanColumn(const World& world, int x, int fromRow, MForest::Place& place) {
    const Trees* trees = world.trees.Get();
    if (!trees || x < 0 || x >= world.width) return false;
    const Water* water = Water::PeekInstance();
    int row = std::max(fromRow, 0);
    // Each pass handles one stretch of empty cells. Starting at row 10 with the first block at row
    // 14, ground is 14 and the tree would stand at 13; if no kind accepts it, the search goes on
    // from row 15.
    while (row < world.horizonRow && row < world.height) {
        // Stops on the last row even if that is empty, so ground stays inside the grid.
        int ground = row;
        while (ground < world.height - 1 && !HasAnyBlock(world, x, ground)) ++ground;
        const vec2<int> above(x, ground - 1);
        const bool free =
            !HasAnyBlock(world, above.x, above.y) && !(water && water->HasLevel(above, 2)) && !IsStoodOn(world, above);
        if (free) {
            // The ground must carry one of the properties the tree's block type lists; types that
            // no longer exist are passed over.
            for (const auto& [typeIndex, maxHeight] : trees->maxHeights) {
                const BlockType* type = world.GetBlockType(typeIndex);
                if (!type) continue;
                const std::vector<int32_t>& props = type->properties.FindValue(PROPERTY_PROPS).propertyIds;
                if (!world.CellHasPropertyIn(x, ground, props, true)) continue;
                const bool listed =
                    std::any_of(place.kinds.begin(), place.kinds.end(),
                                [typeIndex = typeIndex](const auto& k) { return k.first == typeIndex; });
                if (!listed) place.kinds.emplace_back(typeIndex, maxHeight);
            }
        }
        if (!place.kinds.empty()) {
            place.cell = above;
            return true;
        }
        row = ground + 1;
    }
    return false;
}

}  // namespace

MForest::MForest(const Item* type) : MTimeredSpell(type) { drawLayer = SpellCast::DRAW_LAYER; }

std::vector<MForest::Place> MForest::FindPlaces(const vec2<int>& cell) {
    std::vector<Place> places;
    World* world = CurrentWorld;
    if (!world) return places;
    const Frustum* view = Frustum::Instance();
    // Past both edges of the grid no column holds a place, seen or not.
    for (int d = 0; cell.x - d >= 0 || cell.x + d < world->width; ++d) {
        bool anySearched = false;
        const int columns[2] = {cell.x - d, cell.x + d};
        // At distance 0 both entries are the same column, which must not yield its place twice.
        for (int i = 0; i < (d == 0 ? 1 : 2); ++i) {
            const int x = columns[i];
            if (IsKeptFree(*world, x)) continue;
            if (!view->IsCellVisible(vec2<int>(x, cell.y))) continue;
            anySearched = true;
            Place place;
            if (ScanColumn(*world, x, cell.y - SCAN_ABOVE, place)) places.push_back(std::move(place));
        }
        if (!anySearched) break;
    }
    return places;
}

bool MForest::Cast(const Item* type, const vec2<int>& cell, bool quiet) {
    World* world = CurrentWorld;
    if (!type || !world) return false;
    std::vector<Place> places = FindPlaces(cell);
    if (!quiet) {
        if (static_cast<int>(places.size()) < MIN_PLACES) return SpellCast::Refuse(cell, "NoTreePlace");
        SpellCast::PlaySound("spell_forest_long", cell);
    }
    MForest* forest = SpellCast::Create<MForest>(type, cell);
    if (!forest) return false;

    const int count = static_cast<int>(type->GetFloat(PROPERTY_COUNT, 0.0f, static_cast<float>(DEFAULT_COUNT)));
    // The number of places caps the count: 3 places and a count of 5 plant 3 trees.
    const int n = std::min(static_cast<int>(places.size()), count);
    BlocksManager* blocks = BlocksManager::PeekInstance();
    int planted = 0;
    // Each pass erases the place it drew, so the loop ends and no place is used twice; round rises
    // only when a tree is planted.
    for (int round = 0; round < n && !places.empty();) {
        const size_t pick = static_cast<size_t>(RandomRange(0, static_cast<int>(places.size()) - 1));
        Place& place = places[pick];
        if (place.kinds.empty()) {
            places.erase(places.begin() + static_cast<std::ptrdiff_t>(pick));
            continue;
        }
        const auto& [typeIndex, maxHeight] =
            place.kinds[static_cast<size_t>(RandomRange(0, static_cast<int>(place.kinds.size()) - 1))];
        TreeRecord tree;
        tree.x = place.cell.x;
        tree.y = place.cell.y;
        // A maximum of 6 gives 2 to 6; a maximum of 1 gives exactly 1, because the lower bound
        // follows it down.
        tree.maxHeight = RandomRange(std::min(maxHeight, 2), maxHeight);
        tree.height = 1;
        tree.typeIndex = typeIndex;
        // The erase invalidates place, typeIndex and maxHeight, which refer into the list. The
        // steps below must read from tree alone.
        places.erase(places.begin() + static_cast<std::ptrdiff_t>(pick));
        forest->trees.push_back(tree);
        if (world->trees) world->trees->AddTree(tree);
        // The instance first: the tree's first stage then plays its growth.
        if (blocks) blocks->GetOrCreate(vec2<int>(tree.x, tree.y), tree.typeIndex, false);
        world->PlaceBlock(tree.x, tree.y, tree.typeIndex, true);
        ++planted;
        ++round;
    }
    return planted > 0;
}

bool MForest::Update(float dt) {
    MTimeredSpell::Update(dt);
    growthTimer -= dt;
    if (growthTimer < 0.0f) {
        // Restarted in full rather than carried over, so a long frame still causes a single growth
        // step.
        growthTimer = GROWTH_INTERVAL;
        Grow();
    }
    if (expired && EffectFadedOut()) removed = 1;
    return true;
}

void MForest::Grow() {
    // Assumed finished until a tree proves otherwise. A tree that gains its last block, or is
    // found obstructed, still clears the flag in this step, so the forest expires one step later
    // at the earliest.
    expired = 1;
    World* world = CurrentWorld;
    if (!world) return;
    for (TreeRecord& tree : trees) {
        if (tree.height >= tree.maxHeight || !world->GetBlockType(tree.typeIndex)) continue;
        expired = 0;
        // A tree rooted at row 20 with height 3 fills rows 20, 19 and 18, so the next block goes
        // to row 17.
        const int row = tree.y - tree.height;
        if (HasAnyBlock(*world, tree.x, row)) {
            // Something was built above: the tree stays as it is.
            tree.maxHeight = tree.height;
            continue;
        }
        WorldCell* top = world->IsInGrid(tree.x, row) ? world->CellAt(tree.x, row) : nullptr;
        const WorldCell* below = world->IsInGrid(tree.x, row + 1) ? world->CellAt(tree.x, row + 1) : nullptr;
        // Taken from the trunk cell beneath before the block is placed.
        if (top && below) top->variants = below->variants;
        world->PlaceBlock(tree.x, row, tree.typeIndex, false);
        ++tree.height;
    }
}
