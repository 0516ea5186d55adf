// The first phases of a generated level: block types and land layers, the
// level's prism, the plan of surface areas, the frame of sea, granite,
// layers and lava, and the pass that builds the surface column by column.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "data/BlockType.h"
#include "data/Config.h"
#include "data/Item.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "framework/core/Random.h"
#include "session/Game.h"
#include "world/LevelPrism.h"
#include "world/World.h"
#include "world/generation/LevelGenerator.h"
#include "world/water/Water.h"

// Builds the raw terrain of a level in steps that share the generator's members. Block types, land
// layers and the prism are looked up first, since the later steps read them. The planners then
// reserve column ranges in areas, leaving each area's row open. BuildFrame fills the level from
// the horizon down, and SurfacePass walks over it from coast to coast, fixing each area's row on
// arrival and shaping it. The frame must come before the surface, because it would fill in ponds
// already dug. FrozenBlockTypes is filled for planet 5 only and orders that planet's blocks from
// the centre outwards.
std::vector<int> FrozenBlockTypes;

namespace {

constexpr uint16_t CELL_FLAG_PYRAMID_CLEAR = 0x800;

// Removes the values in [from, to) from a sorted candidate list.
void RemoveRange(std::vector<int>& candidates, int from, int to) {
    // Compares with to exclusively, so the column to itself stays a candidate. The order of the
    // rest is kept.
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [&](int x) { return x >= from && x < to; }),
                     candidates.end());
}

// The list must not be empty, since the result is dereferenced at once; the planners test that in
// their loop conditions.
int EnginePick(const std::vector<int>& candidates) { return *RandomItemPlatform(candidates); }

int RangeDraw(const IntRange& range) { return RandomRange(range.low, range.high); }

bool IsChainKind(int kind) { return kind == GenArea::MOUNTAIN || kind == GenArea::HILL; }

}  // namespace

// On planet 5 the cells of a central disc take their type from their distance to the centre; other
// cells fall through to the ordinary land layers. Inside the disc's reach each call draws a random
// number, so two calls for one cell may differ near the bottom edge.
int LevelGenerator::LayerBlockAt(const vec2<int>& cell, const std::vector<int>& layers) const {
    const LevelConfig* config = LevelConfig::Instance();
    const int r = config->biome1FrozenRadius;
    if (config->planetId == 5 && r > 0 && !FrozenBlockTypes.empty()) {
        const int e = RandomRange(0, 2);
        const int dy = cell.y - world->height / 2;
        const int dx = cell.x - world->width / 2;
        const int d2 = dy * dy + dx * dx;
        // The random e frays the bottom edge: rows up to height - 10 always pass this test, rows
        // height - 9 and height - 8 pass by chance, and lower ones do not.
        if (cell.y < world->height - e - 7 && d2 < r * r) {
            // Spreads the list over the radius. With radius 99 and 5 types, a cell 40 away gives
            // 40 / 100 * 5 = 2, so the third type.
            const float at = std::sqrt(static_cast<float>(d2)) / static_cast<float>(r + 1) *
                             static_cast<float>(FrozenBlockTypes.size());
            const size_t i = std::min(static_cast<size_t>(at), FrozenBlockTypes.size() - 1);
            return FrozenBlockTypes[i];
        }
    }
    return world->LandTypeAt(cell, layers);
}

// Tests the same disc as LayerBlockAt, centre included, but draws its own random bottom edge, so
// the two can disagree in the two frayed rows.
bool LevelGenerator::InFrozenRing(const vec2<int>& cell) const {
    const LevelConfig* config = LevelConfig::Instance();
    if (config->planetId != 5) return false;
    const int r = config->biome1FrozenRadius;
    const int e = RandomRange(0, 2);
    const int dy = cell.y - world->height / 2;
    const int dx = cell.x - world->width / 2;
    return cell.y < world->height - e - 7 && dy * dy + dx * dx < r * r;
}

// Writes the back layer and the front layer alike. Callers pass -1 to leave a cell empty in both,
// as for ponds and the cave god's shaft.
void LevelGenerator::SetBoth(int x, int y, int typeIndex) {
    world->SetBackBlock(x, y, typeIndex);
    world->SetBlock(x, y, typeIndex, true);
}

// Must run before the other steps. A type the world lacks is expected to give a negative index,
// which BuildFrame and SurfacePass test for dirt, stone and granite.
void LevelGenerator::LookUpTypesAndLayers() {
    const auto find = [this](const char* name) { return world->FindBlockTypeIndex(HashStringBase<32>(name)); };
    dirtType = find("dirt");
    stoneType = find("stone");
    sandType = find("sand");
    graniteType = find("granite");
    lavaType = find("lava");
    stalactiteType = find("dirt_stalactite");
    stalagmiteType = find("dirt_stalagmite");
    wheatType = find("wheat");
    seaUpType = find("sea_up");
    seaType = find("sea");
    seaDownType = find("sea_down");
    gravestoneType = find("gravestone");
    iceType = find("ice");
    rootsType = find("dirt_roots");
    pyramidType = find("pyramid");

    const LevelConfig* config = LevelConfig::Instance();
    landLayers = world->BlockTypesWithProperty(PROPERTY_LAND);
    // Zero or less means no limit. The cut comes before planet 1 loses its first layer, so a limit
    // of 4 leaves 3 layers there.
    if (config->maxLandLayers > 0 && config->maxLandLayers < static_cast<int>(landLayers.size()))
        landLayers.resize(static_cast<size_t>(config->maxLandLayers));
    if (config->planetId == 1 && landLayers.size() >= 2) landLayers.erase(landLayers.begin());
    if (config->planetId == 5) FrozenBlockTypes = world->BlockTypesWithAllProperties({PROPERTY_ICE, PROPERTY_BIOME1});

    // The pointer is not kept here; BuildFrame fetches the prism through PeekInstance. The two
    // points describe the slanting coast from just under the horizon to the last row.
    new LevelPrism(vec2<int>(width, height), vec2<int>(config->coastline.high, horizon + 1),
                   vec2<int>(config->coastline.low, height - 1));
}

// The margin counts inclusively on both sides: an area over columns 50 to 60 with a margin of 5
// blocks 45 to 65.
bool LevelGenerator::FreeOfAreas(int x, int margin) const {
    for (const GenArea& area : areas)
        if (x >= area.left - margin && x <= area.right + margin) return false;
    return true;
}

// The order is a ranking. Chains, oases, ponds and graveyards choose only centres free of what is
// already in areas, so whatever is planned earlier keeps its ground.
void LevelGenerator::PlanAreas() {
    areas.clear();
    // Stays -1 until SurfacePass has set up the cave god's column.
    caveGodColumn = -1;
    const LevelConfig* config = LevelConfig::Instance();
    if (config->planetId == 1) PlanPyramids();
    if (config->underground && !config->isBiome) PlanCaveGodSite();
    if ((landscape == 1 || landscape == 2) && horizon > 0) PlanChains();
    if (placement.oasis > 0.0f && horizon > 0) PlanOases();
    if (horizon > 0) PlanPonds();
    if (horizon > 0) PlanGraveyards();
}

// Places one or two pyramids on a randomly chosen side, counting inland from the coast. Each gets
// a slot of 2 * r columns, wider than the pyramid itself.
void LevelGenerator::PlanPyramids() {
    const int count = width < 300 ? 1 : 2;
    const int dir = RandomSign();
    int x0 = LevelConfig::Instance()->coastline.high + RandomRange(6, 10);
    for (int i = 0; i < count; ++i) {
        const int half = i == 0 ? RandomRange(11, 14) : RandomRange(7, 10);
        const int w = 2 * half;
        const int r = i == 0 ? RandomRange(18, 20) : 14;
        const int h = 2 * r;
        // With x0 = 28 and r = 19 the centre is column 47, or 353 when mirrored in a level 400
        // wide.
        const int cx = dir > 0 ? width - (x0 + r) : x0 + r;
        // The row is 0 for now; SurfacePass fills it in. The height stored here does not shape the
        // pyramid, whose top follows from its half width.
        areas.push_back(GenArea{GenArea::PYRAMID, cx, 0, w, h, 0, cx - w / 2, cx + w / 2});
        x0 += h + RandomRange(6, 10);
    }
}

// Draws the centre from weighted columns: the coasts and the surroundings of the first start and
// the shop weigh 0, the others 1.
void LevelGenerator::PlanCaveGodSite() {
    const IntRange coast = LevelConfig::Instance()->coastline;
    std::vector<float> weights(static_cast<size_t>(width), 1.0f);
    // Only columns of the grid are weighted: a start or shop near an edge
    // would otherwise reach before or past the vector.
    const auto set = [&](int a, int b) {
        for (int x = std::max(a, 0); x < std::min(b, width); ++x) weights[static_cast<size_t>(x)] = 0.0f;
    };
    set(0, coast.low + 7);
    set(width - coast.high - 7, width);
    const int start = world->spawnCells.empty() ? 0 : world->spawnCells.front().x;
    set(start - 10, start + 10);
    set(world->shopCell.x - 10, world->shopCell.x + 10);
    const int cx = PickWeightedIndex(weights);
    // Covers seven columns, cx - 3 to cx + 3. The steps in SurfacePass count from the right edge
    // and depend on this width.
    areas.push_back(GenArea{GenArea::CAVE_GOD, cx, 0, 6, 6, 0, cx - 3, cx + 3});
}

// Plans groups of two or three overlapping hills or mountains. Only the first one's centre comes
// from the candidate list; the others are set beside it and checked against the coasts alone.
void LevelGenerator::PlanChains() {
    const Config* tuning = Config::Instance();
    const LevelConfig* config = LevelConfig::Instance();
    const int coast = config->coastline.high;
    const int mb = tuning->mountainbase.high;
    const int span = 2 * mb;
    const int gapMin = static_cast<int>(config->mountainsSpace.low);
    const int gapMax = static_cast<int>(config->mountainsSpace.high);
    // One chain takes up the mean gap plus twice the widest mountain base. With gaps of 40 to 80,
    // a base of 60, width 1000 and coast 50, that is 180 columns, so 900 / 180 = 5 chains.
    const int divisor = (gapMin + gapMax) / 2 + span;
    if (divisor <= 0) return;
    const int chains = (width - 2 * coast) / divisor;

    std::vector<int> candidates;
    for (int x = coast + mb; x < width - coast - mb; ++x)
        if (!NearStartPoint(x, span) && FreeOfAreas(x, mb)) candidates.push_back(x);

    for (int k = 0; k < chains && !candidates.empty(); ++k) {
        const int n = RandomRange(2, 3);
        const int x = EnginePick(candidates);
        const int gap = RandomRange(gapMin, gapMax);
        int dir = RandomSign();
        int previousWidth = 0;
        int previousCentre = x;
        for (int j = 0; j < n; ++j) {
            int kind = GenArea::HILL;
            // Landscape 1 makes the first chain all mountains and the later ones all hills;
            // landscape 2 tosses a coin for each member.
            if (landscape == 1) kind = k == 0 ? GenArea::MOUNTAIN : GenArea::HILL;
            else kind = RandomRange(0, 1) == 0 ? GenArea::HILL : GenArea::MOUNTAIN;
            int w = 0;
            int h = 0;
            if (kind == GenArea::MOUNTAIN) {
                w = RangeDraw(tuning->mountainbase);
                h = RangeDraw(tuning->mountainmaxheight);
            } else {
                w = RangeDraw(tuning->hillbase);
                h = RangeDraw(tuning->hillmaxheight);
                // Keeps hills no higher than half their base: a base of 20 cuts a height of 15 to
                // 10. Mountains may be steeper.
                if (w < 2 * h) h = w / 2;
            }
            // The profile divides by the half width squared.
            if (w < 2) break;
            int cx = x;
            if (j > 0) {
                const int p = RandomRange(20, 30);
                // Lets neighbours overlap by p percent of each width. Widths 40 and 60 with p = 25
                // give 20 + 30 - 10 - 15 = 25 columns between centres, where 50 would only make
                // them touch.
                const int off = previousWidth / 2 + w / 2 - p * previousWidth / 100 - p * w / 100;
                const auto outside = [&](int c) { return coast >= c - w / 2 || c + w / 2 >= width - coast; };
                cx = previousCentre + dir * off;
                if (outside(cx)) {
                    // Only the second member may change sides. For the third, the other side is
                    // already taken by the first.
                    if (j > 1) break;
                    dir = -dir;
                    cx = previousCentre + dir * off;
                    if (outside(cx)) break;
                }
            }
            const GenArea area{kind, cx, 0, w, h, 0, cx - w / 2, cx + w / 2};
            areas.push_back(area);
            // Widened by the gap, so that later chains do not centre close to this member.
            RemoveRange(candidates, area.left - gap, area.right + gap);
            previousWidth = w;
            previousCentre = cx;
        }
    }
}

// Turns a percentage of the width into a number of oases, dividing by the greatest width: 10
// percent of 1000 columns at 30 each gives 3.
void LevelGenerator::PlanOases() {
    const int coast = LevelConfig::Instance()->coastline.high;
    const int oasisMax = placement.oasisMax;
    if (oasisMax <= 0) return;
    const float total = static_cast<float>(width) * placement.oasis * 0.01f;
    const int n = static_cast<int>(total / static_cast<float>(oasisMax));
    if (n < 1) return;
    std::vector<int> candidates;
    for (int x = coast + oasisMax / 2; x < width - oasisMax / 2 - coast; ++x)
        if (!NearStartPoint(x, oasisMax) && FreeOfAreas(x, oasisMax / 2)) candidates.push_back(x);
    float placed = 0.0f;
    for (int count = 0; count < n && placed < total && !candidates.empty(); ++count) {
        const int w = RandomRange(placement.oasisMin, oasisMax);
        const int x = EnginePick(candidates);
        // Removes enough that even the widest neighbour stays clear. With oasisMax 30, an oasis 20
        // wide at column 200 ends at 210, and the next centre is 240 or beyond, so its left edge
        // is 225 at the nearest.
        RemoveRange(candidates, x - oasisMax - w / 2, x + w / 2 + oasisMax);
        areas.push_back(GenArea{GenArea::OASIS, x, 0, w, 0, 0, x - w / 2, x + w / 2});
        placed += static_cast<float>(w);
    }
}

// Spaces ponds as PlanOases spaces oases, but takes the count from the mean width: an area of 6
// percent of 1000 columns and widths from 10 to 20 give 60 / 15 = 4 ponds.
void LevelGenerator::PlanPonds() {
    const LevelConfig* config = LevelConfig::Instance();
    const int coast = config->coastline.high;
    const IntRange pondWidth = config->waterPondsWidth;
    const IntRange pondHeight = config->waterPondsHeight;
    const float divisor = static_cast<float>((pondWidth.low + pondWidth.high) / 2);
    if (divisor <= 0.0f) return;
    const int n = static_cast<int>(static_cast<float>(config->waterPondsArea * width / 100) / divisor);
    const int wMax = pondWidth.high;
    std::vector<int> candidates;
    for (int x = coast + wMax / 2; x < width - wMax / 2 - coast; ++x)
        if (!NearStartPoint(x, wMax) && FreeOfAreas(x, wMax / 2)) candidates.push_back(x);
    for (int i = 0; i < n && !candidates.empty(); ++i) {
        const int h = RangeDraw(pondHeight);
        const int w = RangeDraw(pondWidth);
        const int x = EnginePick(candidates);
        RemoveRange(candidates, x - wMax - w / 2, x + w / 2 + wMax);
        areas.push_back(GenArea{GenArea::POND, x, 0, w, h, 0, x - w / 2, x + w / 2});
    }
}

void LevelGenerator::PlanGraveyards() {
    const LevelConfig* config = LevelConfig::Instance();
    const Game* game = Game::PeekInstance();
    // Without a Game instance the level counts as single-player.
    const int count = config->underground || (game && game->multiplayer) ? 0 : config->graveyards;
    if (count <= 0) return;
    const int coast = config->coastline.high;
    const int base = RangeDraw(config->minGraves);
    const int start = world->spawnCells.empty() ? 0 : world->spawnCells.front().x;
    const int shop = world->shopCell.x;
    std::vector<int> candidates;
    int near = -1;
    for (int x = base + coast; x < width - base - coast; ++x) {
        const int d = std::abs(start - x);
        // The distance kept from the shop and from other areas grows with the distance to the
        // start: one more column for each tenth of the level's width.
        const int reach = base + static_cast<int>(d * (1.0 / (0.1 * width))) + 1;
        if (d >= 34) {
            if (std::abs(shop - x) >= reach && FreeOfAreas(x, reach)) candidates.push_back(x);
        } else {
            // Remembers the last candidate before the 34-column zone around the start, or -1 if
            // there is none.
            near = static_cast<int>(candidates.size()) - 1;
        }
    }
    for (int g = 0; g < count && !candidates.empty(); ++g) {
        const int i = RandomBelow(static_cast<int>(candidates.size()));
        const int x = candidates[static_cast<size_t>(i)];
        // Graveyards grow away from the start. In a level 1000 wide, one 450 columns off is 450 /
        // 200 = 2 wider than base.
        const int size = i == near ? base : static_cast<int>(std::abs(start - x) / (width * 0.2)) + base;
        const GenArea area{GenArea::GRAVEYARD, x, 0, size, 0, 0, x - size / 2, x + size / 2};
        areas.push_back(area);
        RemoveRange(candidates, area.left - 5, area.right + 5);
    }
}

// Fills the level row by row from the prism's border columns. Does nothing in a world without
// dirt.
void LevelGenerator::BuildFrame() {
    if (dirtType < 0) return;
    const LevelConfig* config = LevelConfig::Instance();
    const LevelPrism* prism = LevelPrism::PeekInstance();
    // Without a prism, or for a row outside it, the border falls back to the level's own edge.
    const auto left = [&](int r) {
        return prism && r >= 0 && r < static_cast<int>(prism->firstColumn.size()) ? prism->firstColumn[r] : 0;
    };
    const auto right = [&](int r) {
        return prism && r >= 0 && r < static_cast<int>(prism->lastColumn.size()) ? prism->lastColumn[r] : width - 1;
    };

    // Above the horizon only the coasts are built: granite outside the border, then dirt from the
    // border inwards with a ragged edge of up to two extra columns.
    for (int r = config->coastlineLimit; r < horizon; ++r) {
        const int L = left(r);
        const int R = right(r);
        const int a = RandomBelow(3);
        const int b = RandomBelow(3);
        for (int x = 0; x <= L + a; ++x) SetBoth(x, r, x < L ? graniteType : dirtType);
        for (int x = R - b; x < width; ++x) SetBoth(x, r, x > R ? graniteType : dirtType);
    }

    int prevL = left(horizon);
    int prevR = right(horizon);
    for (int r = horizon; r < height; ++r) {
        const int L = left(r);
        const int R = right(r);
        int eL = RandomBelow(3);
        int eR = RandomBelow(3);
        if (r != height - 1) {
            // The border reaches one column short of the next row's and the
            // previous row's border.
            const int nextL = left(r + 1);
            const int nextR = right(r + 1);
            // Example: with L = 10, the next row's border at 15 and eL = 1, the gap is 4, so eL
            // becomes 4. Granite then covers 10 to 14 and meets column 15 without a hole.
            if (nextL - eL - L > 1) eL += nextL - eL - L - 1;
            if (prevL - eL - L > 1) eL = prevL - L - 1;
            if ((R - nextR) - eR > 1) eR = R - nextR - 1;
            if (R - eR - prevR > 1) eR += R - eR - prevR - 1;
        }
        for (int x = L; x <= L + eL; ++x) SetBoth(x, r, graniteType);
        for (int x = R - eR; x <= R; ++x) SetBoth(x, r, graniteType);

        int outside = seaType;
        if (config->noSea) outside = graniteType;
        else if (r == horizon) outside = seaUpType;
        else if (r == height - 1) outside = seaDownType;
        for (int x = 0; x < L; ++x) world->SetBlock(x, r, outside, true);
        for (int x = R + 1; x < width; ++x) world->SetBlock(x, r, outside, true);

        for (int x = L + eL + 1; x <= R - eR - 1; ++x) {
            // The lowest three rows are lava in both layers.
            if (r > height - 4) {
                SetBoth(x, r, lavaType);
                continue;
            }
            world->SetBackBlock(x, r, LayerBlockAt(x, r));
            // Rows height - 7 to height - 4 get a back layer only, which leaves an open space
            // above the lava. The row above them is filled at random, so that the ceiling is
            // uneven.
            if (r >= height - 7) continue;
            if (r == height - 8 && RandomBelow(2) == 0) continue;
            world->SetBlock(x, r, LayerBlockAt(x, r), true);
        }
        prevL = L;
        prevR = R;
    }
}

namespace {

// The state of the surface pass inside one area.
struct AreaWork {
    // Mountains and hills.
    int dirtHeight = 0;
    // Row of the ground where the chain began. Offsets count from here, and negative ones go up.
    int base = 0;
    // Lowest row the chain's surface may sink to; reaching it right of the centre ends the chain.
    int limit = 0;
    // How far the body reaches below base, in percent of the height above it.
    int rock = 0;
    bool hasPrevious = false;
    // Offset of the column built last, which limits the step to the next one.
    int previous = 0;
    bool leftDirt = false;
    bool rightDirt = false;
    // Where each flank crosses the dirt line, dirtHeight rows above base. Dressing starts there
    // and works down to base.
    vec2<int> leftPoint;
    vec2<int> rightPoint;
    // Chains overlapping this one on the left and on the right. A flank covered by one of them is
    // not dressed.
    const GenArea* before = nullptr;
    const GenArea* after = nullptr;
    // Ponds, pyramids and cave-god sites.
    int bed = 0;
    // Highest row to fill for a pyramid, or to clear for a cave-god site.
    int top = 0;
};

}  // namespace

// Walks the columns between the coasts with ground as the current surface row. Each column is a
// start or shop zone, free terrain, or part of the current area; afterwards the rows from ground
// down are filled. Rows grow downwards, so lowering ground's value raises the land.
void LevelGenerator::SurfacePass() {
    const LevelConfig* config = LevelConfig::Instance();
    const Config* tuning = Config::Instance();
    const int coast = config->coastline.high;
    const bool cold = config->temperatureClass == 0;
    const bool hasDepth = placement.depthMin != 0 || placement.depthMax != 0;
    int ground = horizon;
    // The surface row of the last free column or of the current area's start. It stays put while
    // an area moves ground.
    int walk = horizon;
    GenArea* current = nullptr;
    AreaWork work;
    // Chains the pass was sent back to.
    std::vector<const GenArea*> jumpedTo;

    // Replaces front stone with land blocks, row by row from the dirt line to base. The starting
    // column drifts outwards by 0.3 a row, and each row runs outwards until it leaves the stone.
    // The back layer stays stone.
    const auto dressFlank = [&](vec2<int> point, float step, int direction) {
        float f = 0.0f;
        for (int y = point.y; y <= work.base; ++y, f += step)
            for (int x = point.x + static_cast<int>(f);
                 stoneType >= 0 && world->IsInGrid(x, y) && world->GetBlockIndexAt(x, y) == stoneType; x += direction)
                world->SetBlock(x, y, LayerBlockAt(x, y), true);
    };

    for (int x = coast; x <= width - coast - 1; ++x) {
        // A chain is not interrupted by areas that begin inside it; other kinds give way to a new
        // area at its left column.
        if (!current || !IsChainKind(current->kind)) {
            for (GenArea& area : areas)
                if (area.left == x) {
                    current = &area;
                    area.y = ground;
                    walk = ground;
                    // An area whose first column falls in a start zone
                    // starts from the ground, not from the last area's state.
                    work = AreaWork();
                    work.bed = ground + 1;
                    work.top = ground;
                    break;
                }
        }

        int jumpTo = -1;
        const int startIndex = StartPointIndexNear(x, clearance);
        // Chains that end lower than they began can leave the ground below
        // the horizon, where the frame has filled every row: a start or a
        // shop there would stand inside the rock, so it stands on the
        // frame's top instead.
        const int standRow = std::min(ground, horizon) - 1;
        // Start and shop columns skip both the free walk and the area shaping, so ground stays
        // level across them.
        if (startIndex >= 0) {
            world->spawnCells[static_cast<size_t>(startIndex)].y = standRow;
        } else if (std::abs(world->shopCell.x - x) <= clearance) {
            world->shopCell.y = standRow;
        } else if (!current) {
            const int s = RandomBelow(3);
            const int d = RandomBelow(3) - 1;
            // A step that would leave the band from horizon - 5 to horizon is replaced by one back
            // towards it, or by none. With horizon and ground at 100, a try for 102 ends at 98 or
            // 100.
            const int t = ground + d * s;
            if (t > horizon) ground += (RandomBelow(2) - 1) * s;
            else if (t < horizon - 5) ground += RandomBelow(2) * s;
            else ground = t;
            walk = ground;
        } else {
            GenArea& A = *current;
            switch (A.kind) {
                case GenArea::MOUNTAIN:
                case GenArea::HILL: {
                    const bool mountain = A.kind == GenArea::MOUNTAIN;
                    // The left column only sets up the state; shaping starts one column later.
                    if (x == A.left) {
                        work.dirtHeight = RangeDraw(tuning->mountaindirtheight);
                        work.base = ground;
                        work.limit = A.y + RandomBelow(5) - 2;
                        work.rock = RangeDraw(tuning->mountainrockbase);
                        int stop = A.left;
                        // A chain ending in this one's left half counts as the left neighbour. The
                        // search for the right neighbour goes on from where that one ends.
                        for (int c = A.centreX; c >= A.left && !work.before; --c)
                            for (const GenArea& other : areas)
                                if (&other != &A && IsChainKind(other.kind) && other.right == c) {
                                    work.before = &other;
                                    stop = c;
                                    break;
                                }
                        for (int c = stop; c <= A.right && !work.after; ++c)
                            for (const GenArea& other : areas)
                                if (&other != &A && IsChainKind(other.kind) && other.left == c) {
                                    work.after = &other;
                                    break;
                                }
                        break;
                    }
                    const int half = A.width / 2;
                    const int dx = x - half - A.left;
                    // A parabola with a jitter of one row either way: full height at the centre,
                    // zero at the edges. For height 20 and half width 10 it gives -20 at the
                    // centre and -15 five columns away.
                    int off = RandomBelow(3) +
                              static_cast<int>(static_cast<float>(dx * dx) *
                                                   (static_cast<float>(A.height) / static_cast<float>(half * half)) -
                                               static_cast<float>(A.height)) -
                              1;
                    const int e = mountain ? tuning->mountainelevation.high : tuning->hillelevation.high;
                    if (!work.hasPrevious) work.previous = off;
                    // Limits the step between neighbouring columns, so the jitter and steep
                    // profiles cannot make cliffs higher than e rows.
                    if (std::abs(work.previous - off) > e) off = work.previous + (off > work.previous ? e : -e);
                    if (work.base + off >= work.limit) off = work.limit - work.base;
                    const int top = work.base + off;
                    // With off = -20 and rock = 30 the body reaches 6 rows below base. Once off is
                    // clearly positive, only the surface row is built.
                    const int bottom = work.base + (off * work.rock / 100 > 0 ? off : off * work.rock / -100);
                    for (int y = top; y <= bottom; ++y) {
                        if (mountain && y == work.base - work.dirtHeight) {
                            // On the left, the last column that climbs through the dirt line
                            // counts. On the right, it is the first whose top lies exactly on it.
                            // Both need previous to hold the last column's offset, so it is
                            // updated after this loop.
                            if (x < A.centreX && -work.previous < work.dirtHeight) {
                                work.leftDirt = true;
                                work.leftPoint = vec2<int>(x, y);
                            } else if (x > A.centreX && work.dirtHeight >= -off && !work.rightDirt) {
                                work.rightDirt = true;
                                work.rightPoint = vec2<int>(x, y);
                            }
                        }
                        SetBoth(x, y, mountain ? stoneType : LayerBlockAt(x, y));
                    }
                    work.previous = off;
                    work.hasPrevious = true;
                    // The chain ends by height, not at its right column: the parabola keeps
                    // falling beyond the edge until it meets the limit.
                    if (x > A.centreX && work.base + off >= work.limit) {
                        if (work.leftDirt && !work.before) dressFlank(work.leftPoint, -0.3f, -1);
                        if (work.rightDirt && !work.after) dressFlank(work.rightPoint, 0.3f, 1);
                        ground = work.limit;
                        current = nullptr;
                        // Overlapping chains go on at the next one's left
                        // column, once for each: two chains sharing a left
                        // column would otherwise hand the pass back and
                        // forth for ever.
                        if (work.after &&
                            std::find(jumpedTo.begin(), jumpedTo.end(), work.after) == jumpedTo.end()) {
                            jumpedTo.push_back(work.after);
                            jumpTo = work.after->left;
                        }
                    }
                    break;
                }
                case GenArea::POND: {
                    // The pond closes one column after its right edge, which brings ground back up
                    // to the row where it began.
                    if (x == A.right + 1) {
                        ground = A.y;
                        current = nullptr;
                        break;
                    }
                    if (x == A.left) {
                        work.bed = ground + 1;
                    } else if (x == A.right) {
                        // Both edge columns have their bed one row under the surface, which gives
                        // the pond shallow banks.
                        work.bed = A.y + 1;
                    } else if (x + 1 == A.centreX && work.bed - A.height < A.y) {
                        work.bed += 1;
                    } else {
                        // The bed sinks by 0 or 1 up to the centre and rises by 0 or 1 after it.
                        // The two tests below keep it between the surface and the pond's depth.
                        int s = x < A.centreX ? RandomBelow(2) : RandomBelow(2) - 1;
                        if (x <= A.centreX || s != 0) {
                            if (s > 0 && work.bed + s > A.y + A.height) s = 0;
                            if (s < 0 && work.bed + s <= A.y) s = 0;
                        } else if (work.bed - A.y >= A.left + A.width - x && work.bed - 1 > A.y) {
                            // Forces a rise when as many rows as columns remain: 5 rows deep with
                            // 5 columns left must climb now to come out at the right bank.
                            s = -1;
                        }
                        work.bed += s;
                    }
                    for (int y = A.y; y <= work.bed; ++y) SetBoth(x, y, cold ? iceType : -1);
                    const int stoneRows = RandomBelow(2);
                    // Starts on the bed row itself, replacing what was just cleared there. The
                    // stone has to be in place before the water, whose downward run stops at the
                    // first blocked level.
                    for (int y = work.bed; y <= work.bed + stoneRows; ++y) SetBoth(x, y, stoneType);
                    // Moves below the stone, so that the common fill at the end does not bury the
                    // pond.
                    ground = work.bed + stoneRows + 1;
                    if (!cold) {
                        Water* water = Water::Instance();
                        // Water has five levels to a row, counted from the bottom of the world.
                        // With height 200 and the surface at row 95 it starts at (199 - 95) * 5 +
                        // 4 = 524.
                        for (int sub = (height - 1 - A.y) * 5 + 4; sub >= 0; --sub) {
                            if (water->IsBlockedForWater(x, sub, vec2<int>())) break;
                            water->SetSubLevel(x, sub);
                        }
                    }
                    break;
                }
                case GenArea::GRAVEYARD:
                    // ground is not changed here, so the graveyard lies flat at the height where
                    // it began.
                    world->SetBlock(x, ground - 1, gravestoneType, true);
                    if (x == A.right) current = nullptr;
                    break;
                case GenArea::OASIS:
                    world->SetBlock(x, ground - 1, LayerBlockAt(x, ground - 1), true);
                    if (x == A.right) current = nullptr;
                    break;
                case GenArea::PYRAMID: {
                    if (x == A.right + 1) {
                        current = nullptr;
                        break;
                    }
                    if (x == A.left) {
                        A.y = ground;
                        work.top = ground;
                        ground += 1;
                    }
                    for (int y = work.top; y <= ground; ++y) {
                        SetBoth(x, y, pyramidType);
                        world->ClearCellFlags(x, y, CELL_FLAG_PYRAMID_CLEAR);
                    }
                    // The top rises one row per column up to the centre and falls after it, so a
                    // half width of 12 makes the pyramid 12 rows high.
                    if (x < A.centreX) work.top -= 1;
                    if (x > A.centreX) work.top += 1;
                    break;
                }
                case GenArea::CAVE_GOD: {
                    if (x == A.left) {
                        work.top = ground;
                        break;
                    }
                    if (x < A.right) {
                        // Steps down two rows a column while above the horizon, then sets the
                        // floor to horizon + 1. That column comes just before the altar's, so
                        // altar and god stand on the horizon row.
                        if (x < A.right - 3 && ground < horizon) {
                            ground += 2;
                        } else if (x == A.right - 2) {
                            for (int property : {PROPERTY_GOD_ALTAR, PROPERTY_CAVE_GOD})
                                if (const Item* item = world->FindItemWithProperty(property))
                                    world->CreateEntity(item, vec2<int>(x, ground - 1));
                            caveGodColumn = x;
                        } else if (x >= A.right - 3) {
                            ground = horizon + 1;
                        }
                    }
                    // Opens everything from the old surface to the new floor, back layer included.
                    for (int y = work.top; y <= ground - 1; ++y) SetBoth(x, y, -1);
                    if (x == A.right) current = nullptr;
                    break;
                }
                default: current = nullptr; break;
            }
        }

        // Under the ground: the placement rule's material along the walked
        // surface, the land layers elsewhere.
        const int depth = RandomRange(placement.depthMin, placement.depthMax);
        // Filling stops at the horizon, since the frame covers the rows below, unless the
        // placement rule reaches deeper.
        const int bottom = hasDepth ? std::max(horizon, ground + depth) : horizon;
        for (int y = ground; y < bottom; ++y) {
            // Leaves the granite border of the frame intact.
            if (graniteType >= 0 && world->GetBlockIndexAt(x, y) == graniteType) continue;
            // With ground and walk at 95, depth 3 and horizon 100, rows 95 to 98 get the rule's
            // block and row 99 a land layer.
            if (hasDepth && std::abs(y - walk) <= depth) SetBoth(x, y, placement.blockIndex);
            else SetBoth(x, y, LayerBlockAt(x, y));
        }

        // Done after the fill, so the chain's last column is complete. The loop's own increment
        // then lands on the next chain's left column.
        if (jumpTo >= 0) x = jumpTo - 1;
    }
}
