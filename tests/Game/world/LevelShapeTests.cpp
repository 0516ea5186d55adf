// Shaping a new level: underground caves over the coarse records, repeated
// segments, the default level properties and the background set.
#include <gtest/gtest.h>

#include "WorldFixtures.h"
#include "data/Backgrounds.h"
#include "framework/core/Random.h"

#include <set>

namespace {

using worldtest::WorldTest;

// A coarse record covers two by two cells, so the 40 by 40 grid has 20 by 20 = 400 of them. The
// helpers below address, close and count these records.
class CavesTest : public WorldTest {
protected:
    CavesTest() {
        LoadFixtureBlocks();
        world->InitGrid(40, 40);
    }
    CoarseCell& Coarse(int cx, int cy) {
        // The product is formed before halving, as a row holds width / 2 records. For width 40,
        // record (5, 4) is 5 + 160 / 2 = 85. Nothing checks the range, so callers must stay inside
        // the grid.
        return world->coarseCells[static_cast<size_t>(cx + (cy * world->width) / 2)];
    }
    // A fresh grid starts with its records open. Carving tests close them first, so whatever is
    // open afterwards was opened by the cave.
    void EncloseAll() {
        for (CoarseCell& c : world->coarseCells) c.open = 0;
    }
    // A layer fits a record when the neighbours in mask are enclosed and those in emptyMask are
    // open.
    static UndergroundLayer Layer(std::vector<int32_t> ids, uint8_t mask, uint8_t emptyMask) {
        UndergroundLayer layer;
        layer.backgrounds = std::move(ids);
        layer.mask = mask;
        layer.emptyMask = emptyMask;
        return layer;
    }
    int OpenCount() const {
        int n = 0;
        // The open field is 0 or 1, so adding it up counts the open records.
        for (const CoarseCell& c : world->coarseCells) n += c.open;
        return n;
    }
};

TEST_F(CavesTest, NeighbourMasksAndTheLayerTheyChoose) {
    world->horizonRow = 0;
    Coarse(5, 4).open = 0;
    // The closed record lies directly above (5, 5), which makes 0x02 the bit of the upper
    // neighbour.
    EXPECT_EQ(world->CoarseNeighbourMask(5, 5), 0x02);
    // Outside the coarse grid counts as enclosed, above the surface as open.
    EXPECT_EQ(world->CoarseNeighbourMask(0, 5), 0x01 | 0x08 | 0x20);
    // Record row 4 starts at cell row 8, above a horizon of 10, so the closed record no longer
    // counts.
    world->horizonRow = 10;
    EXPECT_EQ(world->CoarseNeighbourMask(5, 5), 0x00);
    EXPECT_EQ(world->CoarseNeighbourMask(-1, 0), 0x00);
    world->horizonRow = 0;

    // With the mask at 0x02 both later layers fit, and the earlier one wins with 7. The layer
    // whose masks are both 0 stands first but is not chosen.
    world->undergroundLayers = {Layer({1}, 0, 0), Layer({7}, 0x02, 0x40), Layer({9}, 0x02, 0)};
    world->PickCaveTile(5, 5);
    EXPECT_EQ(Coarse(5, 5).background, 7);
    // Closing the record below as well sets 0x40. Layer 7 demands that neighbour open and drops
    // out, which leaves layer 9.
    Coarse(5, 6).open = 0;
    world->PickCaveTile(5, 5);
    EXPECT_EQ(Coarse(5, 5).background, 9);
    // A matching layer without images keeps the record's id.
    world->undergroundLayers.insert(world->undergroundLayers.begin(), Layer({}, 0x02, 0));
    world->PickCaveTile(5, 5);
    EXPECT_EQ(Coarse(5, 5).background, 9);
    // An enclosed record is left alone.
    Coarse(5, 5).background = 3;
    Coarse(5, 5).open = 0;
    world->PickCaveTile(5, 5);
    EXPECT_EQ(Coarse(5, 5).background, 3);
}

TEST_F(CavesTest, ACaveOfOneStepCarvesItsStartBlock) {
    EncloseAll();
    world->CarveCave(50.0f, vec2<int>(5, 5), 1);
    // A cave opens blocks of two by two records, with the start as the upper left one.
    for (const vec2<int> c : {vec2<int>(5, 5), vec2<int>(6, 5), vec2<int>(5, 6), vec2<int>(6, 6)}) {
        EXPECT_EQ(Coarse(c.x, c.y).open, 1);
        EXPECT_EQ(Coarse(c.x, c.y).lightColor, 0xFF49B9C9u);
    }
    EXPECT_EQ(OpenCount(), 4);
    ASSERT_EQ(world->boxes.size(), 1u);
    // The box is in cells: 2 * 5 - 4 = 6 to 2 * 5 + 6 = 16, a margin around the carved cells 10 to
    // 13.
    EXPECT_EQ(world->boxes[0].min, vec2<float>(6.0f, 6.0f));
    EXPECT_EQ(world->boxes[0].max, vec2<float>(16.0f, 16.0f));

    EncloseAll();
    world->boxes.clear();
    // With 0 as the first argument the cave does not grow, however many steps it is given.
    world->CarveCave(0.0f, vec2<int>(8, 8), 20);
    EXPECT_EQ(OpenCount(), 4);
    EXPECT_EQ(world->boxes.size(), 1u);

    EncloseAll();
    world->boxes.clear();
    // Row 99 is outside the 20 coarse rows. Such a start must neither carve nor leave an empty box
    // behind.
    world->CarveCave(100.0f, vec2<int>(0, 99), 5);
    EXPECT_EQ(OpenCount(), 0);
    EXPECT_TRUE(world->boxes.empty());
}

TEST_F(CavesTest, ACaveStaysInTheColumnsOfItsCoarseRows) {
    EncloseAll();
    // At the right edge every neighbour across the row end is passed over.
    world->CarveCave(100.0f, vec2<int>(19, 5), 30);
    // Records lie in one array, so column 20 of row 5 would be index 120, which is column 0 of row
    // 6. An unchecked step to the right would show up in this column.
    for (int cy = 0; cy < 20; ++cy) EXPECT_EQ(Coarse(0, cy).open, 0) << cy;
    // More than one block's worth of open records shows that the cave did grow, so the empty
    // column 0 is not just the result of a cave that stopped at once.
    EXPECT_GT(OpenCount(), 4);
}

TEST_F(CavesTest, CarvedBackgroundsOfEmptiedCells) {
    EncloseAll();
    const int back = TypeIndex("back");
    // The patch is wider than the reach of the cave, so that untouched cells have a background to
    // keep.
    for (int y = 8; y <= 16; ++y)
        for (int x = 8; x <= 16; ++x) {
            world->SetBackBlock(x, y, back);
            world->SetCellFlags(x, y, CELL_GEN_EMPTIED);
        }
    world->ClearCellFlags(12, 12, CELL_GEN_EMPTIED);
    // The start block covers cells 10 to 13 both ways. Clearing reaches one cell further, to row
    // 9, column 9 and column 14, but not to column 15. Cells not marked CELL_GEN_EMPTIED keep
    // their background.
    world->CarveCave(0.0f, vec2<int>(5, 5), 1);
    EXPECT_EQ(world->GetBackBlockIndexAt(world->CellIndex(11, 9)), -1);   // row 2cy - 1
    EXPECT_EQ(world->GetBackBlockIndexAt(world->CellIndex(10, 9)), back);  // left of it
    EXPECT_EQ(world->GetBackBlockIndexAt(world->CellIndex(9, 11)), -1);
    EXPECT_EQ(world->GetBackBlockIndexAt(world->CellIndex(12, 12)), back);  // not emptied
    EXPECT_EQ(world->GetBackBlockIndexAt(world->CellIndex(14, 12)), -1);
    EXPECT_EQ(world->GetBackBlockIndexAt(world->CellIndex(15, 12)), back);
}

TEST_F(CavesTest, ZonesGetCavesAndOneSeedGivesTheSameOnes) {
    world->InitGrid(160, 80);
    world->horizonRow = 20;
    world->undergroundLayers = {Layer({4, 5}, 0, 0), Layer({6}, 0x02, 0)};
    ZoneRecord ice;
    // The position (100, 60) halves to coarse (50, 30). The three caves of this zone start 12
    // columns apart around it, within three rows of row 30.
    ice.box = BBox(vec2<float>(100.0f, 60.0f), vec2<float>(10.0f, 10.0f));
    ice.nameHash = HashStringBase<32>("IceCave").hash;
    ZoneRecord plain;
    plain.box = BBox(vec2<float>(30.0f, 50.0f), vec2<float>(10.0f, 6.0f));
    plain.nameHash = HashStringBase<32>("hole").hash;
    world->zones = {ice, plain};
    LevelConfig::Instance()->pvp = true;

    // Seeds afresh on each call and returns the background and open state of all records, so two
    // runs can be compared in one step.
    auto generate = [&]() {
        SeedRandom(77u);
        world->GenerateUndergroundCaves();
        std::vector<std::pair<int, int>> out;
        for (const CoarseCell& c : world->coarseCells) out.emplace_back(c.background, c.open);
        return out;
    };
    const auto first = generate();
    // The boxes are copied now because the next call to generate works on the same world.
    const std::vector<BBox> boxes = world->boxes;
    EXPECT_EQ(generate(), first);
    // The loop below reads the first three boxes by index.
    ASSERT_GE(boxes.size(), 3u);
    // Above the surface nothing is filled.
    EXPECT_EQ(Coarse(3, 2).open, 1);
    EXPECT_EQ(Coarse(3, 2).background, -1);
    // Three caves from coarse x 38, 50 and 62, rows 27..33.
    for (int k = 0; k < 3; ++k) {
        const int sx = 38 + 12 * k;
        SCOPED_TRACE(sx);
        const BBox& box = boxes[static_cast<size_t>(k)];
        // The start row is random between 27 and 33, so the limits hold for any of them. For the
        // first cave the box must reach from column 72 or less to 82 or more. Growth can only
        // widen it.
        EXPECT_LE(box.min.x, 2 * sx - 4);
        EXPECT_GE(box.max.x, 2 * sx + 6);
        EXPECT_LE(box.min.y, 2 * 33 - 4);
        EXPECT_GE(box.max.y, 2 * 27 + 6);
        bool startOpen = false;
        // One of the seven possible start rows must be open in this column, whichever was drawn.
        for (int sy = 27; sy <= 33; ++sy) startOpen = startOpen || Coarse(sx, sy).open;
        EXPECT_TRUE(startOpen);
    }
    // Below the surface outside the caves: enclosed, dark, a first-layer id.
    EXPECT_EQ(Coarse(2, 38).open, 0);
    EXPECT_EQ(Coarse(2, 38).lightColor, 0xFF000000u);
    EXPECT_TRUE(Coarse(2, 38).background == 4 || Coarse(2, 38).background == 5);

    // Without layers nothing is filled; without zones no boxes.
    world->InitGrid(40, 40);
    world->undergroundLayers.clear();
    world->zones.clear();
    world->GenerateUndergroundCaves();
    EXPECT_TRUE(world->boxes.empty());
    // All 400 records of the new grid are still open, so without layers the filling step closed
    // nothing.
    EXPECT_EQ(OpenCount(), 400);
}

class SegmentsTest : public WorldTest {
protected:
    SegmentsTest() { LoadFixtureBlocks(); }
    // Columns named by letters: one block type per letter, row 0 only.
    void Row(const std::string& letters) {
        // The second row stays out of the comparison. Segment boxes built below cover row 0 alone.
        world->InitGrid(static_cast<int>(letters.size()), 2);
        for (size_t x = 0; x < letters.size(); ++x) world->CellAt(static_cast<int>(x), 0)->fg = Code(letters[x]);
    }
    // Letters map to type numbers from 0, so 'a' is 0 and '.' is an empty cell, -1. Letters()
    // reverses this.
    static int16_t Code(char c) { return c == '.' ? -1 : static_cast<int16_t>(c - 'a'); }
    std::string Letters() const {
        std::string out;
        // Reads the current width, not the original one, so columns added by arranging appear in
        // the text.
        for (int x = 0; x < world->width; ++x) {
            const int fg = world->CellAt(x, 0)->fg;
            out += fg < 0 ? '.' : static_cast<char>('a' + fg);
        }
        return out;
    }
    static SegmentRecord Segment(int x, int w, int first, int second, int number) {
        SegmentRecord s;
        s.min = vec2<int>(x, 0);
        // The upper corner is exclusive: x = 1 and w = 4 cover columns 1 to 4.
        s.max = vec2<int>(x + w, 1);
        s.first = first;
        s.second = second;
        s.number = number;
        return s;
    }
};

TEST_F(SegmentsTest, RepeatsCutsAndMoves) {
    // The level widens by count times band width. Three copies of a band of 4 make 8 + 12 = 20
    // columns, of which the copies need 8 more than before, so 4 stay empty at the end. A cut
    // moves the rest left without narrowing the level, which is why the old "gh" still stands at
    // the end.
    const struct {
        const char* name;
        std::string row;
        std::vector<SegmentRecord> segments;
        std::string after;
    } cases[] = {
        {"a lone grouped band of 4 three times", "abcdefgh", {Segment(1, 4, 3, 3, 0)}, "abcdebcdebcdefgh...."},
        {"count 0 cuts the band out", "abcdefgh", {Segment(1, 2, 0, 0, 0)}, "adefghgh"},
        {"negative counts are 0", "abcdefgh", {Segment(1, 2, -3, -1, 0)}, "adefghgh"},
        {"no group: only wider", "abcd", {Segment(1, 2, 2, 2, -1)}, "abcd...."},
        // Boxes a broken map can hold are left out; the good band still counts.
        {"reversed box", "abcdefgh", {Segment(5, -16777216, 100, 100, 0), Segment(1, 2, 0, 0, 1)}, "adefghgh"},
        {"box past the level", "abcd", {Segment(3, 2, 2, 2, 0)}, "abcd"},
        {"empty box", "abcd", {Segment(1, 0, 2, 2, 0)}, "abcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Row(c.row);
        world->segments = c.segments;
        world->ArrangeSegments();
        EXPECT_EQ(Letters(), c.after);
    }
}

TEST_F(SegmentsTest, NumbersRepeatWithinTheirRange) {
    std::set<int> widths;
    for (int i = 0; i < 40; ++i) {
        Row("abcdefgh");
        // The range is given backwards, 3 to 1, and must still work. A band one column wide adds 1
        // to 3 columns to 8, hence the widths 9, 10 and 11. Forty rounds make it practically
        // certain that each count turns up.
        world->segments = {Segment(2, 1, 3, 1, 0)};
        world->ArrangeSegments();
        widths.insert(world->width);
    }
    EXPECT_EQ(widths, (std::set<int>{9, 10, 11}));
}

TEST_F(SegmentsTest, AGroupKeepsOneMember) {
    // Seeds that make the second member the kept one, and the first.
    int keepSecond = -1, keepFirst = -1;
    // The group's choice follows the parity of the first number after seeding. The loop tries
    // seeds until it has one of each kind, so the test does not depend on fixed seeds.
    for (int seed = 1; seed < 50 && (keepSecond < 0 || keepFirst < 0); ++seed) {
        Platform::rand_seed(static_cast<uint32_t>(seed));
        (Platform::rand_int() % 2 ? keepSecond : keepFirst) = seed;
    }
    Row("abcdefgh");
    world->segments = {Segment(1, 2, 1, 1, 4), Segment(5, 2, 2, 2, 4)};
    // Seeding comes right before arranging, because any draw in between would shift the choice.
    Platform::rand_seed(static_cast<uint32_t>(keepSecond));
    world->ArrangeSegments();
    // bc is cut, fg lands twice at its place, its own cells emptied.
    EXPECT_EQ(Letters().substr(0, 9), "afgfgde..");
    Row("abcdefgh");
    Platform::rand_seed(static_cast<uint32_t>(keepFirst));
    // The segments are not set again: Row rebuilds just the grid, and arranging leaves
    // world->segments as it was.
    world->ArrangeSegments();
    EXPECT_EQ(Letters().substr(0, 8), "abcdeh..");
}

TEST_F(SegmentsTest, TheArrangedCopyTellsWhereEachSegmentEndedAndItsCount) {
    Row("abcdefgh");
    world->segments = {Segment(1, 4, 3, 3, 0), Segment(6, 1, 1, 1, -1)};
    world->ArrangeSegments();
    ASSERT_EQ(world->arrangedSegments.size(), 2u);
    EXPECT_EQ(world->arrangedSegments[0].repeatCount, 3);
    EXPECT_EQ(world->arrangedSegments[0].min.x, 1);
    EXPECT_EQ(world->arrangedSegments[0].max.x, 5);
    // Moved right past the two added copies of the band.
    EXPECT_EQ(world->arrangedSegments[1].repeatCount, 1);
    // The band of 4 gained two copies, so the later segment moves from 6 to 6 + 2 * 4 = 14.
    EXPECT_EQ(world->arrangedSegments[1].min.x, 14);
    EXPECT_EQ(world->arrangedSegments[1].max.x, 15);
    // Counts are written to the arranged copy. The source list stays untouched, so a level can be
    // arranged again from it.
    for (const SegmentRecord& s : world->segments) EXPECT_EQ(s.repeatCount, 0);

    // The kept second member of a group stands at the first member's place.
    for (int seed = 1; seed < 50; ++seed) {
        Row("abcdefgh");
        world->segments = {Segment(1, 2, 1, 1, 4), Segment(5, 2, 2, 2, 4)};
        Platform::rand_seed(static_cast<uint32_t>(seed));
        world->ArrangeSegments();
        ASSERT_EQ(world->arrangedSegments.size(), 2u);
        const SegmentRecord& first = world->arrangedSegments[0];
        const SegmentRecord& second = world->arrangedSegments[1];
        // Exactly one member may have a count, whichever the seed picked.
        EXPECT_TRUE((first.repeatCount == 0) != (second.repeatCount == 0)) << seed;
        const SegmentRecord& kept = first.repeatCount > 0 ? first : second;
        EXPECT_EQ(kept.min.x, 1) << seed;
        // The kept member brings its own count: 1 for the first, 2 for the second.
        EXPECT_EQ(kept.repeatCount, first.repeatCount > 0 ? 1 : 2) << seed;
    }
}

TEST_F(SegmentsTest, ALevelTooWideToReadBackIsRefused) {
    Row("abcd");
    // The band would widen the level to 4 + 2 * 250 = 504 columns. The refusal must come before
    // anything is changed, so the width and cells are those from Row, and one log line tells of
    // it.
    world->segments = {Segment(1, 2, 250, 250, 0)};
    world->ArrangeSegments();
    EXPECT_EQ(world->width, 4);
    EXPECT_EQ(Letters(), "abcd");
    EXPECT_EQ(log->CountContaining(L"Segments not arranged"), 1u);
}

TEST_F(SegmentsTest, LevelPropertiesAndTheBackgroundSet) {
    // The two planets differ in use. The one marked usual_medium gets a property after the reset,
    // the frost one does not.
    PutFile("data/templates.xml",
            "<templates><planets><planet id='3' name='green' use='usual_medium'/>"
            "<planet id='4' name='ice' use='frost'/></planets></templates>");
    // The constructor registers the object as the instance, which the next line already relies on.
    new PlanetTypes();
    PlanetTypes::Instance()->Load();
    // An old property and a compass target are planted to show that the reset clears both before
    // it sets the defaults.
    world->levelProperties.Set(HashStringBase<32>("old").hash, EntityMessage::FromInt(5));
    world->compassTargets.push_back(vec2<int>(1, 1));
    world->ResetLevelProperties();
    const TaggedValueMap& p = world->levelProperties;
    EXPECT_EQ(p.Find(HashStringBase<32>("old").hash), nullptr);
    EXPECT_TRUE(world->compassTargets.empty());
    ASSERT_NE(p.Find(HashStringBase<32>("planet_3").hash), nullptr);
    EXPECT_EQ(p.Find(HashStringBase<32>("planet_4").hash), nullptr);
    EXPECT_EQ(p.Get(HashStringBase<32>("min_radius_from_start")).kind, EntityMessage::KIND_INT);
    EXPECT_EQ(p.Get(HashStringBase<32>("ready")).kind, EntityMessage::KIND_BOOL);
    // The depth band is the pair of floats its readers take as from and to.
    const EntityMessage& band = p.Get(HashStringBase<32>("height_range"));
    EXPECT_EQ(band.kind, EntityMessage::KIND_POINT);
    EXPECT_EQ(band.GetPoint(), vec2<float>(5.0f, 80.0f));

    world->SetParallax(HashStringBase<32>("green"));
    EXPECT_EQ(world->parallaxName, HashStringBase<32>("green"));
    // The null entry is a marker. Loading the set again would change the list, so a size of 1
    // shows that a name differing just in case counts as the set already in place.
    Backgrounds::Instance()->layers.push_back(nullptr);
    world->SetParallax(HashStringBase<32>("GREEN"));
    EXPECT_EQ(Backgrounds::Instance()->layers.size(), 1u);  // not loaded again
    // The marker has to go before anything walks the layers and meets a null pointer.
    Backgrounds::Instance()->layers.clear();
}

}  // namespace
