// The build placement test: one table over its cases on small ASCII maps,
// the build masks it compares, the resource form, and block mirroring.
#include <gtest/gtest.h>

#include <functional>

#include "WorldFixtures.h"

namespace {

using worldtest::WorldTest;

// Fixture with a block or item for each placement rule that the table below tries. Objects are put
// straight into the world's list, so a case can set up states that a regular placement might
// refuse.
class BuildPlacementTest : public WorldTest {
protected:
    BuildPlacementTest() {
        PutFile("data/items.xml",
                "<items><item name='post' properties='dead_radius=1'/><item name='crate' properties='stayon'/>"
                "<item name='ghost' properties='stayon,user_entity'/><item name='store' properties='warehouse'/>"
                "<item name='arch' properties='nodig_under=2'/></items>");
        // The items are loaded before the blocks, because postblock and archblock name an item.
        world->LoadItems("data/items.xml");
        // A build mask is a square read row by row: 0 asks for an empty cell, 1 for a filled one,
        // and 8 accepts either. So hole and peg look at the centre alone, and any looks at
        // nothing.
        LoadFixtureBlocks(
            "<block name='wide' ontop='true' properties='wide'/>"
            "<block name='narrow' ontop='true' properties='narrow'/>"
            "<block name='hole' build_mask='888808888' build_mask_size='3'/>"
            "<block name='peg' build_mask='888818888' build_mask_size='3'/>"
            "<block name='any' build_mask='888888888' build_mask_size='3'/>"
            "<block name='sand' properties='can_fall'/>"
            "<block name='seed' properties='seed'/>"
            "<block name='shelf' backneed='true'/>"
            "<block name='postblock' item='post'/>"
            "<block name='archblock' item='arch' build_mask='8' build_mask_size='1' ontop='true'/>"
            "<block name='pool' properties='water'/>");
        legend['s'] = worldtest::MapSymbol{"seed", "", 0, 0};
        legend['w'] = worldtest::MapSymbol{"wide", "", 0, 0};
        legend['n'] = worldtest::MapSymbol{"narrow", "", 0, 0};
    }
    ItemEntity* Object(const char* item, const vec2<int>& cell) { return PutObject(*world, item, cell); }

public:
    // Static, so the table's setup functions can call it with just the World they are given. The
    // world's list owns the object; the returned pointer is good until that list is cleared.
    static ItemEntity* PutObject(World& w, const char* item, const vec2<int>& cell) {
        ItemEntity* object = new ItemEntity(w.FindItem(HashStringBase<32>(item)));
        object->cell = cell;
        w.objects.push_back(Ref<ItemEntity>(object));
        return object;
    }
};
using T = BuildPlacementTest;

TEST_F(BuildPlacementTest, CasesOfThePlacementTest) {
    // Some pairs mark a limit. A store at column 2 blocks column 1 but not column 0, so one free
    // column must lie between. A crate carries sand while it rests, but not while it falls or if
    // it is a user_entity.
    const struct Case {
        const char* name;
        std::vector<std::string> map;
        vec2<int> at;
        const char* type;
        // An empty string means that no back wall is placed along with the block.
        const char* back;
        // Runs after the map is drawn, for flags and objects that a map letter cannot express;
        // null if the case needs none.
        std::function<void(World&)> setup;
        bool ok;
        // 0 is success, 1 a missing back wall and 2 a blocked cell. 7 is the value set before the
        // call, so it shows a refusal that leaves the error untouched.
        int error;
        // Mostly the cell asked for, or the neighbour or ground cell in the way. A mask that
        // matches resets it to (0, 0), which is why the successful masked cases expect that and
        // not their own cell.
        vec2<int> blocked;
    } cases[] = {
        {"plain into an empty cell", {"...", "###"}, {1, 0}, "stone", "", nullptr, true, 0, {1, 0}},
        {"plain onto a block", {".#.", "###"}, {1, 0}, "stone", "", nullptr, false, 2, {1, 0}},
        {"tasked cell keeps the error", {"...", "###"}, {1, 0}, "stone", "",
         [](World& w) { w.SetCellFlags(1, 0, CELL_TASKED); }, false, 7, {1, 0}},
        {"warehouse gap", {"bbb", "###"}, {1, 0}, "stone", "",
         [](World& w) { w.warehouses.push_back(T::PutObject(w, "store", {2, 0})); }, false, 2, {1, 0}},
        {"warehouse away", {"bbbb", "####"}, {0, 0}, "stone", "",
         [](World& w) { w.warehouses.push_back(T::PutObject(w, "store", {2, 0})); }, true, 0, {0, 0}},
        {"dead radius 1 beside a block", {"..#", "###"}, {1, 0}, "postblock", "", nullptr, true, 0, {1, 0}},
        {"dead radius 1 over an object", {"...", "###"}, {1, 0}, "postblock", "",
         [](World& w) { T::PutObject(w, "crate", {1, 0}); }, false, 2, {1, 0}},
        {"wide beside a plain block", {"#bb", "###"}, {1, 0}, "wide", "", nullptr, false, 2, {0, 0}},
        {"wide beside a narrow block", {"nbn", "###"}, {1, 0}, "wide", "", nullptr, true, 0, {1, 0}},
        {"plain beside a wide block", {"bbw", "###"}, {1, 0}, "stone", "", nullptr, false, 2, {2, 0}},
        {"narrow beside a wide block", {"wbw", "###"}, {1, 0}, "narrow", "", nullptr, true, 0, {1, 0}},
        {"mask centre 0 on an empty cell", {"bbb", "###"}, {1, 0}, "hole", "", nullptr, true, 0, {0, 0}},
        {"mask centre 1 on an empty cell", {"bbb", "###"}, {1, 0}, "peg", "", nullptr, false, 2, {1, 0}},
        {"mask of 8s", {"bbb", "###"}, {1, 0}, "any", "", nullptr, true, 0, {0, 0}},
        {"falling block over an empty cell", {"...", "...", "###"}, {1, 0}, "sand", "", nullptr, false, 2, {1, 0}},
        {"falling block on a standing crate", {"...", "...", "###"}, {1, 0}, "sand", "",
         [](World& w) { T::PutObject(w, "crate", {1, 1}); }, true, 0, {1, 0}},
        {"falling block on a user's crate", {"...", "...", "###"}, {1, 0}, "sand", "",
         [](World& w) { T::PutObject(w, "ghost", {1, 1}); }, false, 2, {1, 0}},
        {"falling block on a falling crate", {"...", "...", "###"}, {1, 0}, "sand", "",
         [](World& w) { T::PutObject(w, "crate", {1, 1})->falling = 1; }, false, 2, {1, 0}},
        {"seed on its family", {"...", ".s.", "###"}, {1, 1}, "seed", "", nullptr, true, 0, {1, 1}},
        {"seed under a block", {".#.", ".s.", "###"}, {1, 1}, "seed", "", nullptr, false, 2, {1, 1}},
        {"seed on nothing", {"...", "...", "###"}, {1, 1}, "seed", "", nullptr, false, 2, {1, 1}},
        {"back wall needed in open air", {"...", "###"}, {1, 0}, "shelf", "", nullptr, false, 1, {1, 0}},
        {"back wall given", {"...", "###"}, {1, 0}, "shelf", "back", nullptr, true, 0, {1, 0}},
        {"back wall there", {".b.", "###"}, {1, 0}, "shelf", "", nullptr, true, 0, {1, 0}},
        {"second back wall refused", {".b.", "###"}, {1, 0}, "stone", "back", nullptr, false, 2, {1, 0}},
        {"plain over an object on a block", {".#.", "###"}, {1, 0}, "stone", "",
         [](World& w) { T::PutObject(w, "crate", {1, 0}); }, true, 0, {1, 0}},
        {"plain over an object on a back wall", {".b.", "###"}, {1, 0}, "stone", "",
         [](World& w) { T::PutObject(w, "crate", {1, 0}); }, false, 2, {1, 0}},
        {"water on a block", {".#.", "###"}, {1, 0}, "pool", "", nullptr, true, 0, {1, 0}},
        {"ground under a masked object", {"...", "#.#"}, {1, 0}, "archblock", "", nullptr, false, 2, {1, 1}},
        {"ground there for a masked object", {"...", "###"}, {1, 0}, "archblock", "", nullptr, true, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one world, so objects and warehouses of the previous case must go, or
        // its store would block this one.
        world->objects.clear();
        world->warehouses.clear();
        Map(c.map);
        world->buildError = 7;
        // Has to follow Map(), since the flags belong to the cells of the new map.
        if (c.setup) c.setup(*world);
        const int back = *c.back ? TypeIndex(c.back) : -1;
        EXPECT_EQ(world->CanPlaceBlockAt(c.at.x, c.at.y, TypeIndex(c.type), back), c.ok);
        EXPECT_EQ(world->buildError, c.error);
        EXPECT_EQ(world->buildBlockedCell, c.blocked);
    }
}

TEST_F(BuildPlacementTest, TheTopRowsAreClosedUnderAHighHorizon) {
    Map(std::vector<std::string>(12, "...."));
    // Neither 7 nor (9, 9) is a result these calls produce, so finding them afterwards proves that
    // the early refusal writes nothing.
    world->buildError = 7;
    world->buildBlockedCell = vec2<int>(9, 9);
    world->horizonRow = 11;
    // Water goes nearly anywhere, so the refusal comes from the row: with the horizon at 11, rows
    // 0 to 4 are closed.
    for (int y = 0; y < 5; ++y) EXPECT_FALSE(world->CanPlaceBlockAt(1, y, TypeIndex("pool"), -1)) << y;
    EXPECT_EQ(world->buildError, 7);
    EXPECT_EQ(world->buildBlockedCell, vec2<int>(9, 9));
    // One row less opens the same cells again, which puts the limit between 10 and 11.
    world->horizonRow = 10;
    EXPECT_TRUE(world->CanPlaceBlockAt(1, 0, TypeIndex("pool"), -1));
    // A cell outside the grid is refused with the blocked cell set.
    EXPECT_FALSE(world->CanPlaceBlockAt(1, 40, TypeIndex("stone"), -1));
    EXPECT_EQ(world->buildBlockedCell, vec2<int>(1, 40));
    // An index without a block type is refused even where the cell is free.
    EXPECT_FALSE(world->CanPlaceBlockAt(1, 1, 999, -1));
}

TEST_F(BuildPlacementTest, WaterResourcesGoAnywhereBelowTheTopRows) {
    LoadTables("<resource name='water' properties='water'/><resource name='rock' build='stone'/>");
    // The index is set by hand so that rock builds stone. Rock is the second resource in the
    // table, hence 1.
    world->resources[1].buildBlockIndex = TypeIndex("stone");
    Map({"....", "####"});
    world->buildError = 7;
    EXPECT_TRUE(world->CanPlaceResourceAt(1, 1, Resource("water")));
    // The map is 4 by 2, so this cell is far outside; water resources are accepted before any look
    // at the grid.
    EXPECT_TRUE(world->CanPlaceResourceAt(40, 40, Resource("water")));
    EXPECT_EQ(world->buildError, 0);
    // Row 1 is stone already, so the block that rock builds has no room there, while row 0 is
    // empty.
    EXPECT_FALSE(world->CanPlaceResourceAt(1, 1, Resource("rock")));
    EXPECT_TRUE(world->CanPlaceResourceAt(1, 0, Resource("rock")));
    EXPECT_FALSE(world->CanPlaceResourceAt(1, 0, -1));
    // The table has two resources, so 9 is past its end; like -1 it is refused rather than used as
    // an index.
    EXPECT_FALSE(world->CanPlaceResourceAt(1, 0, 9));
    world->horizonRow = 11;
    // The closed top rows come before the exception for water.
    EXPECT_FALSE(world->CanPlaceResourceAt(1, 1, Resource("water")));
}

TEST(BuildMasks, InvertAndMatch) {
    // Inverting swaps 0 and 1 and copies other values, so an 8 still accepts either state.
    EXPECT_EQ(InvertBuildMask({1, 0, 8, 3}), (std::vector<int32_t>{0, 1, 8, 3}));
    vec2<int> at(5, 5);
    // The side follows from the number of entries, 4 giving 2 by 2. Entry 1 is the first to
    // differ, 0 against 1, and lies at column 1, row 0. The 8 after it would have matched.
    EXPECT_TRUE(MatchBuildMask({1, 0, 8, 1}, {1, 1, 1, 1}, vec2<int>(0, 0), &at) == false);
    EXPECT_EQ(at, vec2<int>(1, 0));
    // An 8 on either side matches, so entries 1 and 2 pass. Success also writes the position, from
    // (1, 0) back to (0, 0).
    EXPECT_TRUE(MatchBuildMask({1, 0, 8, 1}, {1, 8, 0, 1}, vec2<int>(0, 0), &at));
    EXPECT_EQ(at, vec2<int>(0, 0));
    // Only the entries over b are compared.
    EXPECT_TRUE(MatchBuildMask({0, 0, 0, 1}, {1}, vec2<int>(1, 1), &at));
    // The one entry of b lies over entry 1 * 2 + 1 = 3 of a, and 0 against 1 fails. The position
    // is given in the coordinates of a.
    EXPECT_FALSE(MatchBuildMask({0, 0, 0, 0}, {1}, vec2<int>(1, 1), &at));
    EXPECT_EQ(at, vec2<int>(1, 1));
}

TEST_F(BuildPlacementTest, TheOccupancyMaskAddressesLinearly) {
    Map({"#..#",
         "....",
         "#..."});
    // The square around (1, 1) covers columns 0 to 2 of all three rows, "#..", "..." and "#..".
    // Around (0, 1), cell (-1, 1) becomes index 1 * 4 - 1 = 3, the stone at the end of row 0,
    // while (-1, 0) gives index -1 and counts as empty.
    EXPECT_EQ(world->BuildOccupancyMask(1, 1, 3), (std::vector<int32_t>{1, 0, 0, 0, 0, 0, 1, 0, 0}));
    // The column left of x = 0 is the previous row's last cell.
    EXPECT_EQ(world->BuildOccupancyMask(0, 1, 3), (std::vector<int32_t>{0, 1, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_TRUE(world->BuildOccupancyMask(1, 1, 0).empty());
}

// Fixture for blocks that turn towards a neighbour: align looks beside the block, and a door looks
// at the frames above and below it.
class MirrorTest : public WorldTest {
protected:
    MirrorTest() {
        // The gate faces right, so a frame that collides left makes it turn. The two frames differ
        // just in that side.
        LoadFixtureBlocks(
            "<block name='lean' properties='align=right'/>"
            "<block name='leanprop' properties='align=right,prop=dirt'/>"
            "<block name='vine' through='true' properties='creep_plant'/>"
            "<block name='jaw' properties='predator_plant'/>"
            "<block name='gate' properties='door=right'/>"
            "<block name='frame' properties='collide=left'/>"
            "<block name='frame2' properties='collide=right'/>");
        legend['l'] = worldtest::MapSymbol{"lean", "", 0, 0};
        legend['p'] = worldtest::MapSymbol{"leanprop", "", 0, 0};
        legend['v'] = worldtest::MapSymbol{"vine", "", 0, 0};
        legend['j'] = worldtest::MapSymbol{"jaw", "", 0, 0};
        legend['G'] = worldtest::MapSymbol{"gate", "", 0, 0};
        legend['f'] = worldtest::MapSymbol{"frame", "", 0, 0};
        legend['F'] = worldtest::MapSymbol{"frame2", "", 0, 0};
    }
    bool Mirrored(int x, int y) const { return world->TestCellFlag(x, y, CELL_MIRRORED); }
};

TEST_F(MirrorTest, AlignedBlocksAndDoorsTurn) {
    Map({"#l.l.jl.vl",
         "dp.p..fF..",
         "..G..G....",
         "......f..."});
    // Updates every cell, empty ones included, before any flag is read.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x) world->UpdateMirrorFlags(vec2<int>(x, y));
    // The block leans right by default and has stone on its left, so it has to turn.
    EXPECT_TRUE(Mirrored(1, 0));   // beside stone
    EXPECT_FALSE(Mirrored(3, 0));  // beside nothing
    EXPECT_FALSE(Mirrored(6, 0));  // a predator plant never counts
    EXPECT_FALSE(Mirrored(9, 0));  // nor a creeping one
    // With prop=dirt the neighbour must have that property; plain dirt to the left does.
    EXPECT_TRUE(Mirrored(1, 1));   // "prop": the neighbour's dirt
    EXPECT_FALSE(Mirrored(3, 1));
    EXPECT_FALSE(Mirrored(2, 2));  // the frame below... is at (2, 3)? no: none
    EXPECT_FALSE(Mirrored(5, 2));  // the frame above collides right
    Map({"..f.F.",
         "..G.G.",
         "....f."});
    // Updates just the two gates. The first has one frame above it; the second has a right one
    // above and a left one below, and the left one decides.
    world->UpdateMirrorFlags(vec2<int>(2, 1));
    world->UpdateMirrorFlags(vec2<int>(4, 1));
    EXPECT_TRUE(Mirrored(2, 1));  // the upper frame's collide carries left
    EXPECT_TRUE(Mirrored(4, 1));  // the lower one's does
    // A fixed orientation keeps its flag; cells outside and empty ones stay.
    world->SetCellFlags(2, 1, CELL_FIXED_ORIENTATION);
    // The frame above still collides left, so without the fixed flag the update would mirror the
    // gate again.
    world->ClearCellFlags(2, 1, CELL_MIRRORED);
    // This empty cell is marked by hand to show that updating the gate next to it leaves its flag
    // alone.
    world->SetCellFlags(3, 1, CELL_MIRRORED);
    world->UpdateMirrorFlags(vec2<int>(2, 1));
    EXPECT_FALSE(Mirrored(2, 1));
    EXPECT_TRUE(Mirrored(3, 1));
    // A cell outside the grid must be ignored; the call just has to return.
    world->UpdateMirrorFlags(vec2<int>(-1, -1));
}

}  // namespace
