#include "monsters/CampSites.h"

#include <cstdlib>

#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "objects/CollisionManager.h"
#include "session/Game.h"
#include "world/LevelPrism.h"
#include "world/World.h"
#include "world/houses/Houses.h"
#include "world/water/Water.h"

namespace {

// A camp keeps this many columns clear of the shop, and ten beyond a
// house's radius.
constexpr int SHOP_CLEARANCE = 3;
constexpr int HOUSE_CLEARANCE = 10;
// Water this deep drowns a camp.
constexpr int DEEP_WATER = 3;

bool NearShop(const World& world, int x) { return std::abs(x - world.shopCell.x) <= SHOP_CLEARANCE; }

bool NearHouse(const House& house, int x) { return std::abs(house.centre.x - x) - house.radius < HOUSE_CLEARANCE; }

bool DeepWaterAt(const vec2<int>& cell) { return Water::Instance()->HasLevel(cell, DEEP_WATER); }

// The row above the first cell of the column that blocks a mover; the
// bottom row when none does.
int SurfaceRowAt(const World& world, int x) {
    for (int y = 0; y < world.height; ++y)
        if (world.IsBlocked(x, y, false, false, vec2<int>(0, 0))) return y - 1;
    return world.height - 1;
}

// The closed sides of a cell's block: its "collide" mask, else its "door"
// mask unless the door stands open.
int ClosedSides(const World& world, const WorldCell* cell) {
    const BlockType* type = cell ? world.GetBlockType(cell->fg) : nullptr;
    if (!type) return 0;
    const int collide = type->properties.GetDirectionFlags(PROPERTY_COLLIDE);
    if (collide != 0) return collide;
    if (cell->flags & CELL_OPEN) return 0;
    return type->properties.GetDirectionFlags(PROPERTY_DOOR);
}

// Whether a body falling down the column stops above the cell.
bool StopsFall(const World& world, int x, int y) {
    const WorldCell* cell = world.CellAt(x, y);
    const BlockType* type = cell ? world.GetBlockType(cell->fg) : nullptr;
    const bool door = type && type->properties.bits.Has(PROPERTY_DOOR);
    if (x == 0 && y == 1)
        // The cell above is the no-cell point: no side rules.
        return type && !type->through && !(door && (cell->flags & CELL_OPEN));
    if (type && !door && !type->through) return true;
    if (const CollisionManager* collisions = CollisionManager::PeekInstance())
        if (collisions->QueryPoint(vec2<int>(x, y)).words[0] == CollisionManager::KIND_BLOCKING) return true;
    if (y > 0 && (ClosedSides(world, world.CellAt(x, y - 1)) & DIRECTION_DOWN)) return true;
    return (ClosedSides(world, cell) & DIRECTION_UP) != 0;
}

// Opens three rows over four columns around the site and closes the open
// cells of the row beneath them, so the camp stands on level ground.
void LevelAround(World& world, const vec2<int>& site) {
    const bool host = Game::InNetworkServer();
    for (int c = site.x - 2; c <= site.x + 1; ++c) {
        if (c < 0 || c >= world.width) continue;
        for (int row = site.y - 2; row <= site.y; ++row)
            if (world.IsInGrid(c, row)) world.SetBlock(c, row, -1, true);
        const int floor = site.y + 1;
        if (!world.IsInGrid(c, floor) || world.IsBlocked(c, floor, false, false, vec2<int>(0, 0))) continue;
        world.PlaceBlock(c, floor, 0, true);
        const int index = world.CellIndex(c, floor);
        // No water, marked as changed for the water pass.
        world.CellAt(c, floor)->water = 0x80;
        if (host) Water::Instance()->SetCellMark(index, 0x80);
        world.timedMarkers[index] = GameClock;
        world.ClearCellFlags(c, floor + 1, CELL_MARK | CELL_SNOW_SURFACE);
    }
}

}  // namespace

std::vector<CampRun> FindFlatCampRuns(int32_t distance) {
    std::vector<CampRun> runs;
    const World* world = CurrentWorld;
    if (!world) return runs;
    const LevelPrism* prism = LevelPrism::PeekInstance();
    const vec2<int> band = prism ? prism->RowBounds(world->horizonRow) : vec2<int>(0, 0);
    const vec2<int> start = world->trackedCell;
    const Houses* houses = world->houses.Get();
    for (const int s : {1, -1}) {
        CampRun run;
        int previous = start.x;
        for (int64_t k = 0; previous > band.x && previous < band.y; ++k) {
            const int64_t column = start.x + s * (static_cast<int64_t>(distance) + k);
            // The band may reach past the grid: the search ends at its edge.
            if (column < 0 || column >= world->width) break;
            const int x = static_cast<int>(column);
            previous = x;
            bool blocked = NearShop(*world, x);
            if (!blocked && houses)
                for (const Ref<House>& house : houses->houses)
                    if (house && !house->dead && NearHouse(*house, x)) blocked = true;
            if (blocked) {
                run.clear();
                continue;
            }
            const vec2<int> candidate(x, SurfaceRowAt(*world, x));
            if (DeepWaterAt(candidate)) {
                run.clear();
                continue;
            }
            if (run.empty() || run.back().y == candidate.y)
                run.push_back(candidate);
            else
                run.assign(1, candidate);
            if (run.size() == 3) {
                runs.push_back(run);
                break;
            }
        }
    }
    return runs;
}

std::vector<vec2<int>> FindCampSite(int32_t from, int32_t to) {
    World* world = CurrentWorld;
    if (!world) return {};
    const int step = from < to ? 1 : -1;
    const vec2<int> start = world->trackedCell;
    // The houses around the start cell keep the camp away.
    std::vector<const House*> homes;
    if (world->houses)
        for (const Ref<House>& house : world->houses->houses) {
            if (!house || house->dead) continue;
            const int64_t dx = house->centre.x - start.x;
            const int64_t dy = house->centre.y - start.y;
            const int64_t r = house->radius;
            if (dx * dx + dy * dy <= r * r) homes.push_back(house.Get());
        }
    // Neighbouring columns share their ground rows: each is found once.
    int cachedColumn = 0;
    int cachedRows[3] = {0, 0, 0};
    bool cached = false;
    auto groundRows = [&](int x, int rows[3]) {
        for (int i = 0; i < 3; ++i) {
            const int column = x - 1 + i;
            const int offset = cached ? column - (cachedColumn - 1) : -1;
            rows[i] = offset >= 0 && offset < 3 ? cachedRows[offset] : GroundRowAt(column);
        }
        cachedColumn = x;
        for (int i = 0; i < 3; ++i) cachedRows[i] = rows[i];
        cached = true;
    };
    vec2<int> site(0, 0);
    for (int64_t column = from; column != to; column += step) {
        const int x = static_cast<int>(column);
        if (std::abs(x - start.x) <= 2 || NearShop(*world, x)) continue;
        bool nearHome = false;
        for (const House* house : homes) nearHome = nearHome || NearHouse(*house, x);
        if (nearHome) continue;
        int rows[3];
        groundRows(x, rows);
        if (DeepWaterAt(vec2<int>(x, rows[0])) || DeepWaterAt(vec2<int>(x, rows[1])) ||
            DeepWaterAt(vec2<int>(x, rows[2])))
            continue;
        site = vec2<int>(x, (rows[0] + rows[1] + rows[2]) / 3);
        if (std::abs(rows[1] - rows[2]) <= 1) break;
    }
    if (site.IsZero()) return {};
    LevelAround(*world, site);
    return {site};
}

int32_t GroundRowAt(int32_t x) {
    const World* world = CurrentWorld;
    if (!world) return 0;
    // Outside the grid nothing stops a fall.
    if (x < 0 || x >= world->width) return world->height - 1;
    for (int n = 0; n < world->height; ++n)
        if (StopsFall(*world, x, n)) return n - 1;
    return world->height - 1;
}
