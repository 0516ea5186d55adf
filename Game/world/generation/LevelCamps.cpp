// The elf camps of the biome planet: the fortress in the central ice cave of
// a single or co-operative level, and the small elf caves of a competitive
// one. They work on the grid and through the world's object and creature
// factories and keep nothing of their own.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "creatures/Creature.h"
#include "data/PropertyKeywords.h"
#include "framework/core/EntityMessage.h"
#include "framework/core/Random.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engXml.h"
#include "monsters/MonstersManager.h"
#include "objects/ItemEntity.h"
#include "session/BBox.h"
#include "world/World.h"
#include "world/generation/LevelGenerator.h"

namespace {

int FindType(const World* world, const char* name) { return world->FindBlockTypeIndex(HashStringBase<32>(name)); }

Creature* MakeCreature(const char* kind, const vec2<int>& cell) {
    return MonstersManager::Instance()->CreateCreature(HashStringBase<32>(kind), &cell, 1);
}

// Null when no item type carries the property, so callers test the result before they signal it.
ItemEntity* MakeObject(World* world, int property, const vec2<int>& cell) {
    const Item* type = world->FindItemWithProperty(property);
    return type ? world->CreateEntity(type, cell) : nullptr;
}

// Cells outside the grid are dropped, which lets callers work out positions near the border
// without checking them.
void Place(World* world, int x, int y, int typeIndex) {
    if (world->IsInGrid(x, y)) world->PlaceBlock(x, y, typeIndex, true);
}

void ClearFg(World* world, int x, int y) {
    if (world->IsInGrid(x, y)) world->SetBlock(x, y, -1, true);
}

// Walks all the world's objects for one cell, so its cost grows with their number. Empty
// references are skipped.
bool OccupiedByObject(const World* world, const vec2<int>& cell) {
    for (const Ref<ItemEntity>& object : world->objects)
        if (object && object->OccupiesCell(cell)) return true;
    return false;
}

// Swaps each item with one at or before its own place, possibly itself. Lists of no or one item
// stay as they are.
template <class T>
void ShuffleForward(std::vector<T>& items) {
    for (int k = 1; k < static_cast<int>(items.size()); ++k)
        std::swap(items[static_cast<size_t>(k)], items[static_cast<size_t>(RandomRange(0, k))]);
}

}  // namespace

// The features keep their order in the list: results are read back from the spans by index. Starts
// are relative to the row's first cell, not world columns.
void SpreadSegments(int n, std::vector<CampFeature>& features) {
    // The framework's span layout is this very rule.
    std::vector<RandomSpan> spans;
    spans.reserve(features.size());
    for (const CampFeature& feature : features) spans.push_back(RandomSpan{feature.kind, feature.length, 0, 0});
    PlaceSpansRandomly(n, spans);
    for (size_t i = 0; i < features.size(); ++i) {
        features[i].start = spans[i].start;
        // lastEnd is the last cell the span may cover, so a span of 5 ending at 9 can start at 5
        // at the latest.
        features[i].latestStart = spans[i].lastEnd - spans[i].size + 1;
    }
}

// Returns the ice for a cell by its distance from the centre, as rings with one type each, or -1
// when the cell is to stay as it is.
int LevelGenerator::PickBiomeIceType(const vec2<int>& centre, const vec2<int>& cell, const BBox& box,
                                     int radius) const {
    (void)box;
    const World* grid = world ? world : CurrentWorld;
    // An empty type list must be turned away here, since the index limit below is its size minus
    // one.
    if (!grid || FrozenBlockTypes.empty() || radius <= 0) return -1;
    // The limit is drawn anew for each call, which makes the lower edge ragged. With a height of
    // 100, cells from row 91, 92 or 93 down are left alone.
    if (cell.y >= grid->height - RandomRange(0, 2) - 7) return -1;
    const int dx = cell.x - centre.x;
    const int dy = cell.y - centre.y;
    const int d2 = dx * dx + dy * dy;
    if (d2 >= radius * radius) return -1;
    // Dividing by radius + 1 keeps the ratio below one. With radius 9, four types and distance 5
    // the result is 5 / 10 * 4 = 2, the third type.
    const float at = std::sqrt(static_cast<float>(d2)) / static_cast<float>(radius + 1) *
                     static_cast<float>(FrozenBlockTypes.size());
    return FrozenBlockTypes[std::min(static_cast<size_t>(at), FrozenBlockTypes.size() - 1)];
}

// Builds from the bottom up in dependence, not in space: first the crystal's base and guards, then
// the shelves, which have to avoid the objects just made, then the features on those shelves, and
// finally loose warriors on cells remembered from the shelf scan.
void LevelGenerator::PlaceBiomeCamp(World* target, const vec2<int>& topLeft, const vec2<int>& bottomRight) {
    World* w = target;
    if (!w) return;
    const int left = topLeft.x;
    const int top = topLeft.y;
    const int right = bottomRight.x;
    const int bottom = bottomRight.y;
    // The centre comes from the world's width, not from the box passed in.
    const int cx = w->width / 2;

    const int platform = FindType(w, "ice_platform");
    const int platformLeft = FindType(w, "ice_platform_left");
    const int platformRight = FindType(w, "ice_platform_right");
    const int ice = FindType(w, "ice");
    const int staging = FindType(w, "ice_staging");
    const int stagingTop = FindType(w, "ice_staging_cont");
    const int base = FindType(w, "ice_biome3");
    const int fence = FindType(w, "elf_fence");
    const int torch = FindType(w, "torch_ice");
    const int flag = FindType(w, "elven_flag");
    const int shield = FindType(w, "elven_shield");

    if (ItemEntity* crystal = MakeObject(w, PROPERTY_BIOME1_CRYSTAL, vec2<int>(cx, bottom - 5)))
        crystal->OnSignal("clear");
    for (int i = 0; i < 2; ++i) MakeCreature("elf_witch", vec2<int>(cx, bottom - 5));
    // Two rows of base, 15 columns wide, directly below the row where the crystal, witches and
    // towers are put.
    for (int x = cx - 7; x <= cx + 7; ++x) {
        Place(w, x, bottom - 4, base);
        Place(w, x, bottom - 3, base);
    }
    for (int side : {-5, 5})
        if (ItemEntity* tower = MakeObject(w, PROPERTY_STAY_TOWER, vec2<int>(cx + side, bottom - 5)))
            tower->OnSignal("init");
    Creature* leftArcher = MakeCreature("elf_archer", vec2<int>(cx - 5, bottom - 7));
    Creature* rightArcher = MakeCreature("elf_archer", vec2<int>(cx + 5, bottom - 7));
    Place(w, cx - 6, bottom - 7, torch);
    Place(w, cx + 6, bottom - 7, torch);
    // The signal goes out only when both archers were made.
    if (leftArcher && rightArcher) {
        leftArcher->OnSignal("hold");
        rightArcher->OnSignal("hold");
    }

    // Shelves of ice platforms, row by row, each broken into segments by
    // what already stands there.
    const int mid = (bottom - top) / 2 + top;
    std::vector<CampRow> rows;
    std::vector<vec2<int>> standing;
    // Free cells on shelves with less than four rows above them go to low, the others to high.
    // Pens are given to the high ones alone.
    int low = 0;
    int high = 0;
    int y = top + 1;
    int gap = 0;
    // The column where the scan of the current row begins. It moves past an object when that
    // object has cut a segment off.
    int scanStart = left + 1;
    // False after such a cut: the next round then stays on the same row and keeps its gap instead
    // of moving down.
    bool newShelf = true;
    while (true) {
        if (newShelf) {
            gap = RandomRange(3, 5);
            y += gap;
            scanStart = left + 1;
        }
        // Stops above the base. The loop must end, since each round either goes down at least
        // three rows or starts further right in the same row.
        if (y >= bottom - 4) break;
        newShelf = true;
        const bool solid = std::abs(y - mid) <= 2;
        std::vector<int32_t> segment;
        const int firstColumn = scanStart;
        for (int x = firstColumn; x <= right - 1; ++x) {
            const vec2<int> cell(x, y);
            const bool occupied = OccupiedByObject(w, cell);
            if (w->GetBlockIndexAt(x, y) >= 0 || occupied) {
                // An object ends a segment that has begun. A plain block, or an object before the
                // first platform, is just passed over.
                if (occupied && !segment.empty()) {
                    scanStart = x + 1;
                    newShelf = false;
                    break;
                }
                continue;
            }
            int type = platform;
            // The five rows around the middle are made of ice. Elsewhere the end pieces are used
            // where the shelf meets something solid on the left or a block on the right.
            if (solid) type = ice;
            else if (segment.empty() && w->IsBlocked(x - 1, y, false, false, vec2<int>())) type = platformLeft;
            else if (w->GetBlockIndexAt(x + 1, y) >= 0) type = platformRight;
            Place(w, x, y, type);
            segment.push_back(x);
            if (x > firstColumn) standing.emplace_back(x, y - 1);
        }
        // The platforms of a short segment stay, but it is not recorded and so gets no features.
        if (segment.size() < 4) continue;
        CampRow row;
        row.y = y;
        row.cells = segment;
        row.gap = gap;
        row.first = segment.front();
        row.last = segment.back();
        row.freeCells = static_cast<int32_t>(segment.size());
        // The first recorded row gets no scaffold. Later ones get one, and a second if more than
        // 10 cells remain: 14 cells leave 12 after the first and 10 after the second.
        if (!rows.empty()) {
            row.features.push_back(CampFeature{CampFeature::SCAFFOLD, 2, 0, 0});
            row.freeCells -= 2;
            if (row.freeCells > 10) {
                row.features.push_back(CampFeature{CampFeature::SCAFFOLD, 2, 0, 0});
                row.freeCells -= 2;
            }
        }
        (gap >= 4 ? high : low) += row.freeCells;
        rows.push_back(row);
    }

    // Pens take at most 30 percent of all free cells, at eight cells each. With low = 20 and high
    // = 40 this is min(5, 2) = 2 pens, and (60 - 16) / 5 = 8 buildings.
    const int pens = std::min(high / 8, static_cast<int>(static_cast<float>(low + high) * 0.3f * 0.125f));
    const int buildings = (low + high - pens * 8) / 5;
    // Deals out one feature per row and round, so they spread over the shelves. It gives up when a
    // whole round places nothing, and can therefore hand out fewer than wanted.
    const auto give = [&rows](int wanted, int kind, int length, bool highOnly) {
        int given = 0;
        while (given < wanted) {
            bool any = false;
            for (CampRow& row : rows) {
                if (given >= wanted) break;
                // A row needs more free cells than the feature is long, so at least one cell stays
                // free.
                if ((highOnly && row.gap < 4) || row.freeCells <= length) continue;
                row.features.push_back(CampFeature{kind, length, 0, 0});
                row.freeCells -= length;
                ++given;
                any = true;
            }
            if (!any) break;
        }
    };
    // Pens go first because they need the longest stretch and a high shelf; buildings share what
    // is left.
    give(pens, CampFeature::PEN, 8, true);
    give(buildings, CampFeature::BUILDING, 5, false);

    for (CampRow& row : rows) {
        // The features were added by kind, so they are mixed before they get their places.
        ShuffleForward(row.features);
        SpreadSegments(static_cast<int>(row.cells.size()), row.features);
        for (const CampFeature& feature : row.features) {
            const int c = row.first + feature.start;
            const int ry = row.y;
            if (feature.kind == CampFeature::PEN) {
                // Four fenced captives in a row, then a tower in the fifth column with its archer
                // two rows above it and a torch at the archer's side.
                for (int i = 0; i < 4; ++i) {
                    Place(w, c + i, ry - 1, fence);
                    if (Creature* yeti = MakeCreature("yeti_biome", vec2<int>(c + i, ry - 1))) yeti->captive = true;
                }
                if (ItemEntity* tower = MakeObject(w, PROPERTY_STAY_TOWER, vec2<int>(c + 4, ry - 1)))
                    tower->OnSignal("init");
                Creature* archer = MakeCreature("elf_archer", vec2<int>(c + 4, ry - 3));
                ClearFg(w, c + 4, ry - 3);
                Place(w, RandomBelow(2) == 0 ? c + 3 : c + 5, ry - 3, torch);
                if (archer) archer->OnSignal("hold");
                // Opens the cell over the archer. On a shelf with a gap of 4 this cell belongs to
                // the shelf above.
                if (w->IsBlocked(c + 4, ry - 4, false, false, vec2<int>())) ClearFg(w, c + 4, ry - 4);
            } else if (feature.kind == CampFeature::SCAFFOLD) {
                // The top piece sits in the row of the shelf above. With ry = 40 and gap = 4 it is
                // at row 36, with staging in rows 37 to 39.
                Place(w, c, ry - row.gap, stagingTop);
                for (int k = 1; k < row.gap; ++k) Place(w, c, ry - k, staging);
            } else if (feature.kind == CampFeature::BUILDING) {
                MakeObject(w, PROPERTY_STD_BUILDING, vec2<int>(c + 1, ry - 1));
                if (RandomUnit() < 0.3f) {
                    const int x = RandomBelow(2) == 0 ? c - 1 : c + 3;
                    Place(w, x, ry - 2, RandomBelow(2) == 0 ? flag : shield);
                }
            }
        }
    }

    const int pairs = RandomRange(3, 5);
    if (!standing.empty()) {
        for (int i = 0; i < pairs; ++i) {
            // Cells are drawn with repetition, so pairs can share one. The test for an empty list
            // above protects this draw.
            const vec2<int> cell = *RandomItem(standing);
            ClearFg(w, cell.x, cell.y);
            Creature* yeti = MakeCreature("yeti_biome", cell);
            Creature* spearman = MakeCreature("elf_spearman", cell);
            // The spearman is told the yeti's id, so this needs both creatures to exist.
            if (yeti && spearman)
                spearman->HandleMessage("slave", EntityMessage::FromInt(static_cast<int32_t>(yeti->id)));
        }
    }
    const int archers = RandomRange(3, 5);
    if (!standing.empty()) {
        for (int i = 0; i < archers; ++i) {
            const vec2<int> cell = *RandomItem(standing);
            ClearFg(w, cell.x, cell.y);
            MakeCreature("elf_archer", cell);
        }
    }
}

// Turns the ground around the cave to ice, lays a floor with a row of fenced captives, and records
// the cave's centre as an area point.
void LevelGenerator::FillElfCave(World* target, const BBox& box, int floorRow) {
    World* w = target;
    if (!w) return;
    const int fence = FindType(w, "elf_fence");
    const int stone = FindType(w, "stone");
    // Half the longer side plus one, cut to a whole number: a box of 12 by 8 gives 7.
    const int r = static_cast<int>(std::max(box.size.x, box.size.y) * 0.5f + 1.0f);
    const vec2<int> centre(RoundHalfUp(box.centre.x), RoundHalfUp(box.centre.y));
    const float cx = box.centre.x;
    const float cy = box.centre.y;

    for (int i = centre.y - r - 1; static_cast<float>(i) < cy + static_cast<float>(r) + 1.0f; ++i)
        for (int j = static_cast<int>(cx - static_cast<float>(r) - 1.0f);
             static_cast<float>(j) < cx + static_cast<float>(r) + 1.0f; ++j) {
            const int t = PickBiomeIceType(centre, vec2<int>(j, i), box, r);
            if (t == -1 || !w->IsInGrid(j, i)) continue;
            const WorldCell* cell = w->CellAt(j, i);
            // Existing blocks alone are replaced, so the hollow of the cave stays open. Both
            // layers are read before either is written.
            const bool hasBack = cell->bg >= 0;
            const bool hasFront = cell->fg >= 0;
            if (hasBack) w->SetBackBlock(j, i, t);
            if (hasFront) w->SetBlock(j, i, t, true);
        }

    // Leaves a margin at the sides. A box 12 wide centred on column 50 gives h = 9 and the columns
    // 47 to 55.
    const int h = static_cast<int>(box.size.x) - 3;
    if (h > 0) {
        std::vector<int> columns;
        for (int k = 0; k < h; ++k)
            columns.push_back(static_cast<int>(static_cast<float>(k) + cx - static_cast<float>(h / 2) + 1.0f));
        // The whole floor is laid and two rows above it are emptied before the second loop sets
        // fences and captives.
        for (int x : columns) {
            ClearFg(w, x, floorRow - 1);
            ClearFg(w, x, floorRow);
            if (w->IsInGrid(x, floorRow + 1)) w->SetBlock(x, floorRow + 1, stone, true);
        }
        for (int x : columns) {
            Place(w, x, floorRow, fence);
            if (Creature* yeti = MakeCreature("yeti_biome", vec2<int>(x, floorRow))) yeti->captive = true;
        }
    }

    // Recorded even when the cave was too narrow for captives.
    AreaPointRecord point;
    point.x = centre.x;
    point.y = centre.y;
    point.active = 1;
    w->areaPoints.push_back(point);
}

// Collects at most one floor cell per cave, shuffles them and takes them greedily until enough are
// placed. Fewer than wanted result when the caves are few or too close together.
void LevelGenerator::PlaceZombieAmbushes(const engXmlNode& level) {
    World* w = world;
    if (!w) return;
    const int wanted = ReadChildValueInt(level, "params/zombieAmbushes", 0);
    // A second run of the generator does not add to the first one's points.
    w->zombieSpawnPoints.clear();
    if (wanted <= 0) return;
    // A point fires within 6 cells; it is kept out of the starts' reach and
    // apart from the other points so that each fires on its own.
    constexpr int kStartClearanceSq = 15 * 15;
    // Two reaches of 6 make 12, and a distance of exactly 12 is accepted.
    constexpr int kApartSq = 12 * 12;
    const uint32_t home = HashStringBase<32>("Sweet Home").hash;
    std::vector<vec2<int>> floors;
    for (const ZoneRecord& cave : w->zones) {
        // Flagged zones, the home zone and zones without a valid box offer no floor.
        if (cave.flag != 0 || cave.nameHash == home || !cave.box.valid) continue;
        // The lowest open cell of the cave's middle column that has ground under it.
        const int x = RoundHalfUp(cave.box.centre.x);
        // Rows grow downwards, so the scan starts at the bottom and its first hit is the lowest. A
        // cave with no such cell in this column is left out.
        for (int y = RoundHalfUp(cave.box.max.y); y >= RoundHalfUp(cave.box.min.y); --y) {
            const WorldCell* cell = w->CellAt(x, y);
            if (!cell || cell->fg >= 0 || !w->IsBlocked(x, y + 1, false, false, vec2<int>())) continue;
            floors.push_back(vec2<int>(x, y));
            break;
        }
    }
    // Without the shuffle the caves listed first would be favoured whenever there are more than
    // wanted.
    for (int k = static_cast<int>(floors.size()) - 1; k > 0; --k)
        std::swap(floors[static_cast<size_t>(k)], floors[static_cast<size_t>(RandomRange(0, k))]);
    const auto far = [](const vec2<int>& a, const vec2<int>& b, int limitSq) {
        const int dx = a.x - b.x;
        const int dy = a.y - b.y;
        return dx * dx + dy * dy >= limitSq;
    };
    int placed = 0;
    for (const vec2<int>& at : floors) {
        if (placed >= wanted) break;
        bool free = true;
        for (const vec2<int>& start : w->spawnCells) free = free && far(at, start, kStartClearanceSq);
        // Points accepted earlier in this loop count here, so the order of the floors decides
        // which of two close ones is kept.
        for (const SpawnPointRecord& other : w->zombieSpawnPoints)
            free = free && far(at, vec2<int>(other.x, other.y), kApartSq);
        if (!free) continue;
        SpawnPointRecord point;
        point.x = at.x;
        point.y = at.y;
        point.active = 1;
        w->zombieSpawnPoints.push_back(point);
        ++placed;
    }
}
