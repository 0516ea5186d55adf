// The spawner of glowing crystals and mushrooms underground, and now and
// then of a seasonal pumpkin near the surface.
#include <algorithm>
#include <cmath>

#include "data/BlockType.h"
#include "data/LevelConfig.h"
#include "framework/core/MathHelpers.h"
#include "framework/core/Random.h"
#include "quests/PrizeManager.h"
#include "session/Game.h"
#include "world/World.h"
#include "world/houses/Houses.h"
#include "world/nature/BlocksManager.h"
#include "world/nature/CreepPlantsManager.h"
#include "world/water/Water.h"

namespace {

const char* const kCrystalNames[] = {"quartz", "pink_crystal", "grey_mushroom", "pink_mushroom", "needle_crystal"};

bool InHouse(World& world, const vec2<int>& cell) { return world.houses && world.houses->FindHouseAt(cell); }

// The block appears two seconds later; its instance and light exist at once.
void PlaceCrystal(World& world, const vec2<int>& q) {
    std::vector<int> types;
    for (const char* name : kCrystalNames) types.push_back(world.FindBlockTypeIndex(HashStringBase<32>(name)));
    const int t = *RandomItemPlatform(types);

    // A move that starts and ends in the same cell serves as the delay: the record carries the
    // type and hands the block over when its two seconds are up.
    MovingBlockRecord delayed;
    delayed.fromX = delayed.toX = q.x;
    delayed.fromY = delayed.toY = q.y;
    delayed.duration = 2.0f;
    delayed.typeIndex = t;
    world.movingBlocks.push_back(delayed);

    // The second call empties the cell again, so that until the delay ends only the record, the
    // instance and the light stand for the crystal.
    world.SetBlock(q.x, q.y, t, true);
    world.SetBlock(q.x, q.y, -1, false);
    if (BlocksManager* blocks = BlocksManager::PeekInstance()) blocks->GetOrCreate(q, t, false);

    const BlockType* type = world.GetBlockType(t);
    if (!type) return;
    StaticLight light = world.MakeStaticLight(q.x, q.y, STATIC_LIGHT_BLOCK,
                                              static_cast<int>(type->properties.GetFloat(PROPERTY_LIGHT, 1.0f, 4.0f)),
                                              type->properties.GetColor(), 1.0f);
    // Switched on from the start.
    light.seen = 1;
    world.staticLightRecords.push_back(light);
    world.RebuildStaticLights();
}

// The circle includes its edge: with a distance of 5, maxD2 is 25, so an offset of (3, 4) counts
// and (4, 4) does not.
int CountNear(const std::vector<vec2<int>>& cells, const vec2<int>& q, int maxD2) {
    int n = 0;
    for (const vec2<int>& e : cells) {
        const int dx = e.x - q.x, dy = e.y - q.y;
        if (dx * dx + dy * dy <= maxD2) ++n;
    }
    return n;
}

}  // namespace

void CreepPlantsManager::ResetCrystalTimer() {
    crystalTimer = static_cast<float>(LevelConfig::Instance()->crystalAndMushroomsTimer);
}

// Makes one attempt: it picks a random origin at least 15 rows below the horizon and searches
// outwards ring by ring, so the block lands close to the origin. The first fitting cell ends the
// search. The timer is already reset by then, so an attempt that runs out of rings waits a full
// interval.
void CreepPlantsManager::SpawnCrystalsAndMushrooms(float dt) {
    if (Game* game = Game::PeekInstance())
        if (game->IsNetworkClient()) return;
    crystalTimer -= dt;
    if (crystalTimer > 0.0f) return;
    World* world = CurrentWorld;
    if (!world) return;
    const LevelConfig& level = *LevelConfig::Instance();

    const int horizon = world->horizonRow;
    vec2<int> origin(world->width < 1 ? 0 : RandomRange(0, world->width - 1), RandomRange(horizon + 15, world->height - 1));
    // A house postpones the attempt by a frame, not by an interval.
    if (InHouse(*world, origin)) return;
    ResetCrystalTimer();
    const int maxD2 = level.crystalAndMushroomsDistance * level.crystalAndMushroomsDistance;

    // One attempt in twenty; the 10 is just one of twenty equally likely values.
    bool pumpkin = RandomRange(0, 19) == 10;
    std::vector<vec2<int>> earlier;
    if (pumpkin) {
        const int pumpkinType = world->FindBlockTypeIndex(HashStringBase<32>("pumpkin"));
        if (const BlockType* type = world->GetBlockType(pumpkinType)) {
            const float bound = type->properties.GetFloat(PROPERTY_COUNT, 1.0f, 0.0f);
            // Once the prize state has reached the bound, the attempt turns back into an ordinary
            // one and needs the list of earlier crystals for the spacing test.
            if (static_cast<float>(PrizeManager::Instance()->state) >= bound) {
                pumpkin = false;
                if (BlocksManager* blocks = BlocksManager::PeekInstance()) blocks->CollectCellsWithProperty(PROPERTY_CRYST_MUSH_OBJ, earlier);
            } else {
                // Moves the search to the surface: with the horizon at row 60, the origin lies in
                // rows 50 to 69.
                origin = vec2<int>(RandomBelow(world->width), horizon - 10 + RandomRange(0, 19));
            }
        }
    } else {
        if (BlocksManager* blocks = BlocksManager::PeekInstance()) blocks->CollectCellsWithProperty(PROPERTY_CRYST_MUSH_OBJ, earlier);
    }

    Water* water = Water::PeekInstance();
    std::vector<vec2<int>> extents, ring;
    for (int r = 1; r <= level.crystalAndMushroomsIterMax; ++r) {
        ring.clear();
        CollectRingCells(origin, r, ring, extents);
        for (const vec2<int>& q : ring) {
            // Rings are not clipped to the map, so this test has to come before the lookups that
            // follow.
            if (!world->IsInGrid(q.x, q.y)) continue;
            if (world->GetBlockTypeAt(q.x, q.y)) continue;
            if (water && water->HasLevel(q, 1)) continue;
            if (world->FindEntityAtCell(q)) continue;
            if (world->TestCellFlag(q.x, q.y + 1, CELL_ORDER)) continue;
            if (InHouse(*world, q)) continue;
            const BlockType* below = world->GetBlockTypeAt(q.x, q.y + 1);
            if (pumpkin) {
                if (std::abs(q.y - horizon) > 10 || !below) continue;
                const bool ground = below->properties.bits.Has(PROPERTY_DIRT) ||
                                    below->properties.bits.Has(PROPERTY_SNOW) ||
                                    below->properties.bits.Has(PROPERTY_SAND);
                if (ground && !world->IsBlocked(q.x, q.y - 1, false, false, q)) {
                    // The attempt is over here whether or not the pumpkin was placed.
                    PrizeManager::Instance()->TryPlacePumpkin(q);
                    return;
                }
            }
            // A type derived directly from a dirt type counts as dirt ground as well.
            const BlockType* belowParent = below ? world->GetBlockType(below->parentIndex) : nullptr;
            if (!below || !(below->properties.bits.Has(PROPERTY_DIRT) ||
                            (belowParent && belowParent->properties.bits.Has(PROPERTY_DIRT))))
                continue;
            // Origins may lie far deeper than this limit. With the horizon at 60 only rows down to
            // 89 qualify, so an origin at row 120 needs a ring that reaches 31 rows up.
            if (q.y >= horizon + 30) continue;
            // One close neighbour is allowed, two are not.
            if (CountNear(earlier, q, maxD2) >= 2) continue;
            PlaceCrystal(*world, q);
            return;
        }
    }
}

// Walks a quarter circle in steps of two degrees and mirrors each row to the left, the right and
// upwards. Rows above the origin are added only while they stay below the horizon. Calls must come
// with the radius growing by one, since extents remembers just the previous disc.
void CollectRingCells(const vec2<int>& origin, int radius, std::vector<vec2<int>>& out, std::vector<vec2<int>>& extents) {
    if (radius <= 1) {
        out.push_back(origin);
        return;
    }
    const World* world = CurrentWorld;
    const int horizon = world ? world->horizonRow : 0;
    std::vector<vec2<int>> rows;
    const float r = static_cast<float>(radius);
    for (int k = 0; k <= 44; ++k) {
        const float a = static_cast<float>(2 * k);
        const int dx = static_cast<int>(std::floor(SinDeg(90.0f - a) * r + 0.5f));
        const int dy = static_cast<int>(std::floor(SinDeg(a) * r + 0.5f));
        // The first angle of a row gives its widest extent.
        if (std::any_of(rows.begin(), rows.end(), [&](const vec2<int>& e) { return e.y == dy; })) continue;
        rows.push_back(vec2<int>(dx, dy));
        auto previous = std::find_if(extents.begin(), extents.end(), [&](const vec2<int>& e) { return e.y == dy; });
        const int t = previous != extents.end() ? previous->x : 0;
        auto add = [&](int x) {
            out.push_back(vec2<int>(x, origin.y + dy));
            if (dy > 0 && origin.y - dy > horizon) out.push_back(vec2<int>(x, origin.y - dy));
        };
        // Only the part beyond the previous width is new. At radius 3 the middle row reaches 3 and
        // the previous disc reached 2, which leaves the offsets -3 and +3. A row the previous disc
        // did not have is added whole.
        if (t > 0) {
            for (int x = origin.x - dx; x <= origin.x - t - 1; ++x) add(x);
            for (int x = origin.x + t + 1; x <= origin.x + dx; ++x) add(x);
        } else {
            for (int x = origin.x - dx; x <= origin.x + dx; ++x) add(x);
        }
    }
    extents = std::move(rows);
}
