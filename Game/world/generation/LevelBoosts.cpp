// Hidden chambers with a chest (the level's boosts) and, on the desert
// planet, the inside of every pyramid: a buried base, corridors with sand,
// vases and undead, trap shafts and a treasure chamber with its guardian
// spawner.
#include <algorithm>
#include <string>
#include <vector>

#include "creatures/Creature.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "framework/core/Random.h"
#include "framework/core/engXml.h"
#include "monsters/MonstersManager.h"
#include "objects/PyramidSpawnerEntity.h"
#include "world/LevelPrism.h"
#include "world/World.h"
#include "world/generation/LevelGenerator.h"
#include "world/water/Water.h"

namespace {

// 1 must be solid ground (the walls and the floor), 0 is carved; row 0 at
// the top, the chest stands on the floor in the middle.
constexpr int kChamberRows = 4;
// An odd width gives the chamber a middle column. For an anchor (x, y) on the floor row, mask cell
// (r, c) lies at (x + c - 2, y + r - 3), so the chest at (x, y - 1) is mask row 2, column 2.
constexpr int kChamberColumns = 5;
constexpr int kChamberMask[kChamberRows][kChamberColumns] = {
    {1, 0, 0, 0, 1},
    {1, 0, 0, 0, 1},
    {1, 0, 0, 0, 1},
    {1, 1, 1, 1, 1},
};

// The position in the list is the kind that gets stored, so "magic" gives 2. The order therefore
// has to agree with the numbering in BoostSpec. Unknown text falls back to the weapon kind.
int BoostKind(const std::string& text) {
    static const char* const kNames[] = {"weapon", "armor", "magic", "defend", "resource"};
    for (int i = 0; i < 5; ++i)
        if (text == kNames[i]) return i;
    return BoostSpec::WEAPON;
}

// Squared, so callers compare against squared limits and need no root. The products are taken in
// 64 bits, so they cannot overflow an int.
int64_t DistanceSq(int ax, int ay, int bx, int by) {
    const int64_t dx = ax - bx;
    const int64_t dy = ay - by;
    return dx * dx + dy * dy;
}

// The columns under a corridor from which trap shafts may hang.
struct ColumnRange {
    int from;
    int to;
};

// start is the leftmost cell of the corridor. An ordinary corridor has one range; one beside the
// treasure chamber has two, left and right of it.
struct Corridor {
    vec2<int> start;
    std::vector<ColumnRange> ranges;
};

}  // namespace

// Block names are resolved to indexes of the target world, so the specs are meaningful for that
// world alone. A level without a "boosts" group gives an empty list.
std::vector<BoostSpec> LevelGenerator::ReadBoosts(const engXmlNode& level, const World& target) {
    std::vector<BoostSpec> specs;
    const engXmlNode group = level.FirstChildElement("boosts");
    if (!group.IsValid()) return specs;
    for (engXmlNode e = group.FirstChildElement("boost"); e.IsValid(); e = e.NextSiblingElement()) {
        // Declared inside the loop so that one boost's attributes cannot carry over to the next.
        std::string kind = "weapon";
        std::string bg;
        std::string chest;
        e.GetAttribute("type", kind);
        e.GetAttribute("bg", bg);
        e.GetAttribute("chest", chest);
        specs.push_back(BoostSpec{BoostKind(kind), target.FindBlockTypeIndex(HashStringBase<32>(bg)),
                                  target.FindBlockTypeIndex(HashStringBase<32>(chest))});
    }
    return specs;
}

// Tries up to 100 random spots for each spec in each half. A spec that finds none is left out of
// that half without notice, so three specs give at most six chambers.
void LevelGenerator::PlaceBoosts(const engXmlNode& level) {
    if (!LevelConfig::Instance()->enableBoosts) return;
    const std::vector<BoostSpec> specs = ReadBoosts(level, *world);
    const LevelPrism* prism = LevelPrism::PeekInstance();
    // One chamber in the left half of the island, then one in the right.
    for (int pass = 0; pass < 2; ++pass)
        for (const BoostSpec& boost : specs)
            for (int attempt = 0; attempt < 100; ++attempt) {
                // The chamber reaches up to y - 3, so the offset of 4 keeps its top row below the
                // horizon row.
                const int y = RandomRange(horizon + 4, height - 10);
                // Without a prism each row is taken to span the whole grid.
                const vec2<int> bounds = prism ? prism->RowBounds(y) : vec2<int>(0, width - 1);
                // The chamber extends two columns to either side of x, so the margin of 3 keeps
                // the halves apart. With a width of 200 the left chambers end at column 99 at most
                // and the right ones begin at 101 at the least.
                const int x = pass == 0 ? RandomRange(bounds.x + 3, width / 2 - 3)
                                        : RandomRange(width / 2 + 3, bounds.y - 3);
                bool refused = false;
                // 121 is 11 squared: a spot less than 11 cells from a spawn cell is refused.
                for (const vec2<int>& start : world->spawnCells)
                    refused = refused || DistanceSq(x, y, start.x, start.y) < 121;
                // The walls and the floor have to be solid already. The cells to be carved are not
                // tested, so the chamber may run into an existing hollow from above.
                for (int r = 0; r < kChamberRows && !refused; ++r)
                    for (int c = 0; c < kChamberColumns && !refused; ++c)
                        refused = kChamberMask[r][c] == 1 &&
                                  !world->IsBlocked(x + c - 2, y + r - 3, false, false, vec2<int>());
                // The list also holds the chambers placed earlier in this call, which keeps them
                // at least 10 cells from one another.
                for (const RodadAreaRecord& spot : world->rodadAreas)
                    refused = refused || DistanceSq(x, y, spot.x, spot.y) < 100;
                if (refused) continue;

                for (int r = 0; r < kChamberRows; ++r)
                    for (int c = 0; c < kChamberColumns; ++c) {
                        // The side walls keep the blocks found there; the floor row alone is
                        // turned to granite.
                        if (kChamberMask[r][c] == 0) SetBoth(x + c - 2, y + r - 3, -1);
                        else if (r == kChamberRows - 1) SetBoth(x + c - 2, y + r - 3, graniteType);
                    }
                RodadAreaRecord spot;
                spot.x = x;
                spot.y = y - 1;
                spot.kind = boost.kind;
                spot.effectSlot = -1;
                spot.active = 1;
                world->rodadAreas.push_back(spot);
                // Has to follow the carving, which empties this same cell.
                world->SetBackBlock(x, y - 1, boost.bg);
                world->SetBlock(x, y - 1, boost.chest, true);
                break;
            }
}

// For each pyramid the steps build on one another: the left edge of every row is collected in
// stairs while the base is buried, corridors are cut at every fifth stair, the chamber is opened
// at the lowest suitable corridor, and the shafts are hung last from the recorded column ranges.
void LevelGenerator::BuildPyramidInteriors() {
    const int trapType = world->FindBlockTypeIndex(HashStringBase<32>("pyramid_trap"));
    const int trapRecType = world->FindBlockTypeIndex(HashStringBase<32>("pyramid_trap_rec"));
    const int vaseType = world->FindBlockTypeIndex(HashStringBase<32>("pyramid_vase"));
    const int columnType = world->FindBlockTypeIndex(HashStringBase<32>("collumn_pyramid"));
    Water* water = Water::PeekInstance();
    const HashStringBase<32> skeleton("skeleton");
    const HashStringBase<32> zombie("zombie");

    for (const GenArea& area : areas) {
        if (area.kind != GenArea::PYRAMID) continue;
        const int cx = area.centreX;
        const int y = area.y;
        const int w = area.width;
        const int h = area.height;
        const int left = area.left;

        // The box starts as a single point at the height of the apex and is widened by each buried
        // row. It is handed to the spawner at the end.
        vec2<int> boxMin(left, y - w / 2);
        vec2<int> boxMax = boxMin;
        std::vector<vec2<int>> stairs;
        // The left slope from the apex down to row y. The buried rows are appended after it, so
        // consecutive entries are one row apart all the way down.
        for (int n = w / 2; n >= 0; --n) stairs.emplace_back(left + n, y - n);

        // Fills count cells to the right of s, drains water from them, and extends both stairs and
        // the box.
        const auto buryRow = [&](const vec2<int>& s, int count) {
            stairs.push_back(s);
            for (int i = 0; i < count; ++i) {
                const vec2<int> cell(s.x + i, s.y);
                SetBoth(cell.x, cell.y, pyramidType);
                world->ClearCellFlags(cell.x, cell.y, 0x800);
                if (water && world->IsInGrid(cell.x, cell.y)) water->SetLevel(cell, 0);
                boxMin = vec2<int>(std::min(boxMin.x, cell.x), std::min(boxMin.y, cell.y));
                boxMax = vec2<int>(std::max(boxMax.x, cell.x), std::max(boxMax.y, cell.y));
            }
        };
        vec2<int> s(left - 1, y + 1);
        int c = w + 4;
        // Each row starts one column further left and is two cells wider, which keeps the centre
        // in place. With w = 21 and h = 40 the widths run 25, 27 and so on to 39, eight rows.
        for (; c <= h; c += 2, s = vec2<int>(s.x - 1, s.y + 1)) buryRow(s, c);
        const int turnRow = s.y;
        // Now each row loses two cells on either side. In the same example the widths run from 41
        // down to 9, and 5 is no longer above h / 5 = 8.
        for (; c > h / 5; c -= 4, s = vec2<int>(s.x + 2, s.y + 1)) buryRow(s, c);

        std::vector<Corridor> corridors;
        int treasureRow = -1;
        const int stairCount = static_cast<int>(stairs.size());
        // Five entries are five rows, so four rows lie between two corridors. With 30 stairs k
        // takes the values 4, 9, 14, 19 and 24.
        for (int k = 4; k < stairCount - 4; k += 5) {
            const vec2<int> p = stairs[static_cast<size_t>(k)];
            // a and b are the cells left standing at the left and right end of the corridor.
            int a = RandomRange(3, 5);
            int b = RandomRange(3, 5);
            // From the turn on the edge moves in by two columns a row instead of one, so one more
            // cell is left at both ends.
            if (p.y >= turnRow) {
                ++a;
                ++b;
            }
            // The first corridor opens onto the slope on one side.
            if (k == 4) {
                if (RandomSign() >= 1) b = 0;
                else a = 0;
            }
            // The row is mirrored about cx and has (cx - p.x) * 2 + 2 cells. With cx = 100, p.x =
            // 90, a = 3 and b = 4 the corridor has 15 cells, columns 93 to 107.
            const int length = (cx - p.x) * 2 + 2 - a - b;
            const vec2<int> start(p.x + a, p.y);
            for (int i = 0; i < length; ++i) {
                const vec2<int> cell(start.x + i, p.y);
                // About four cells in five are filled with sand; the others are emptied and get a
                // creature.
                if (RandomUnit() < 0.8f) {
                    world->SetBlock(cell.x, cell.y, sandType, true);
                } else {
                    world->SetBlock(cell.x, cell.y, -1, true);
                    MonstersManager::Instance()->CreateCreature(RandomBelow(2) == 0 ? skeleton : zombie, &cell, 1);
                }
            }
            // A narrow row can leave no length, and then there are no end cells to set. The vases
            // replace what the loop put there, and an end that opens onto the slope gets none.
            if (length > 0) {
                if (a > 0) world->SetBlock(start.x, p.y, vaseType, true);
                if (b > 0) world->SetBlock(start.x + length - 1, p.y, vaseType, true);
            }
            Corridor corridor{start, {}};
            // Near the bottom the middle columns are left out so that no shaft cuts into the
            // chamber. With h = 45 the chamber is 13 wide, t is 6, and the ranges stop at cx - 7
            // and resume at cx + 7. Two corridors can pass this test, as with 24 stairs at k = 14
            // and 19; the later one sets treasureRow.
            if (k >= stairCount - 10) {
                const int t = static_cast<int>(h * 0.3) / 2;
                corridor.ranges.push_back(ColumnRange{start.x + 1, cx - t - 1});
                corridor.ranges.push_back(ColumnRange{cx + t + 1, start.x + length - 1});
                treasureRow = p.y;
            } else {
                corridor.ranges.push_back(ColumnRange{start.x + 1, start.x + length - 1});
            }
            corridors.push_back(corridor);
        }

        const int q = static_cast<int>(h * 0.3);
        if (q > 0 && treasureRow >= 0) {
            const int row = treasureRow;
            std::vector<vec2<int>> columnCells;
            PyramidSpawnerEntity* spawner = nullptr;
            for (int i = 0; i < q; ++i) {
                const int x = cx - q / 2 + i;
                // The inner columns are dug one row deeper, so the two outermost remain as a rim.
                // Objects stand in that deeper row.
                const bool inner = 0 < i && i < q - 1;
                for (int r = row - 2; r <= row; ++r) world->SetBlock(x, r, -1, true);
                if (inner) world->SetBlock(x, row + 1, -1, true);
                const vec2<int> below(x, row + 1);
                // With q = 13 the spawner stands at i = 7 and the treasury at i = 4, while columns
                // may come from i = 1, 2 and 9 to 11, clear of both.
                if (i == q / 2 + 1) {
                    spawner = dynamic_cast<PyramidSpawnerEntity*>(
                        world->CreateEntity(world->FindItemWithProperty(PROPERTY_PYRAMID_SPAWNER), below));
                } else if (i == q / 2 - 2) {
                    world->CreateEntity(world->FindItem(HashStringBase<32>("pyramid_treasury")), below);
                } else if (inner && (i < q / 2 - 3 || i > q / 2 + 2)) {
                    columnCells.emplace_back(x, row);
                }
            }
            const int n = static_cast<int>(columnCells.size());
            // Two to four columns, or fewer when there are not enough cells. With n = 0 the count
            // is 0, so no item is drawn from the empty list.
            const int columns = RandomRange(std::min(n, 2), std::min(n, 4));
            for (int i = 0; i < columns; ++i) {
                // Cells are drawn with repetition, so the number of visible columns can be lower
                // than the count.
                const vec2<int> p = *RandomItem(columnCells);
                for (int dy : {0, -1, -2, 1}) world->PlaceBlock(p.x, p.y + dy, columnType, true);
            }
            if (spawner) spawner->SetTreasury(q, boxMin.x, boxMin.y, boxMax.x - boxMin.x, boxMax.y - boxMin.y);
        }

        // Trap shafts hang between consecutive corridors where their ranges
        // overlap; one of them reaches a row deeper.
        for (size_t j = 0; j + 1 < corridors.size(); ++j) {
            std::vector<ColumnRange> overlaps;
            for (const ColumnRange& upper : corridors[j].ranges)
                for (const ColumnRange& lower : corridors[j + 1].ranges) {
                    // The columns shared by both corridors: 10 to 30 and 14 to 40 give 14 to 30.
                    const ColumnRange both{std::max(upper.from, lower.from), std::min(upper.to, lower.to)};
                    if (both.from <= both.to) overlaps.push_back(both);
                }
            if (overlaps.empty()) continue;
            int total = 0;
            for (const ColumnRange& o : overlaps) total += o.to - o.from;

            std::vector<int> offsets;
            // Offsets count along the overlaps laid end to end, without the gaps between them.
            const int first = RandomBelow(std::min(6, total));
            offsets.push_back(first);
            int at = std::max(first, RandomRange(4, 6));
            // Each round picks a place up to five cells past at and then moves at on by at least
            // five. With total = 16, first = 2 and at = 5, drawing r = 3 gives 8 and moves at to
            // 10; r = 1 then gives 11.
            while (at < total) {
                const int r = RandomBelow(6);
                if (at + r >= total) break;
                offsets.push_back(at + r);
                at = at + 1 + std::max(r, RandomRange(4, 6));
            }
            const int deeper = RandomBelow(static_cast<int>(offsets.size()));
            const int rowJ = corridors[j].start.y;
            for (size_t t = 0; t < offsets.size(); ++t) {
                int x = overlaps[0].from + offsets[t];
                // Turns the offset into a world column by jumping the gaps. With overlaps 10 to 20
                // and 30 to 40, offset 14 gives 24, which is past 20, so 10 is added and the shaft
                // hangs at 34.
                for (size_t i = 0; i + 1 < overlaps.size(); ++i)
                    if (x > overlaps[i].to) x += overlaps[i + 1].from - overlaps[i].to;
                // The next corridor is five rows down. Three rows leave one row as its roof; the
                // fourth replaces that roof too.
                const int depth = static_cast<int>(t) == deeper ? 4 : 3;
                for (int d = 1; d <= depth; ++d) world->SetBlock(x, rowJ + d, d == 1 ? trapRecType : trapType, true);
            }
        }
    }
}
