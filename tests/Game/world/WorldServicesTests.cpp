// The World's small services: doors, tables, the dig history, object
// queries, editor copies and the developer overlay.
#include <gtest/gtest.h>

#include "WorldFixtures.h"
#include "data/Scale.h"
#include "monsters/Worm.h"
#include "world/nature/Trees.h"

namespace {

using worldtest::WorldTest;

// ServicesTest gives the tests three table blocks of different capacity, a door with one sound for
// opening and one for closing, and a Water. A test that needs other resources or blocks loads them
// in its own body.
class ServicesTest : public WorldTest {
protected:
    ServicesTest() {
        // The table property comes in three forms, =1, bare and =2; the capacity test expects 5,
        // 12 and 9 places from them.
        LoadTables("<resource name='pie'/><resource name='board' properties='table=1'/>"
                   "<resource name='bigboard' properties='table'/><resource name='nailboard' properties='table=2'/>");
        PutFile("data/sounds.xml",
                "<sounds><sound name='creak' file='sfx/creak.ogg'/><sound name='slam' file='sfx/slam.ogg'/></sounds>");
        LoadFixtureBlocks("<block name='small' resource='board'/><block name='big' resource='bigboard'/>"
                          "<block name='odd' resource='nailboard'/>");
        PutFile("sfx/creak.ogg", "x");
        PutFile("sfx/slam.ogg", "x");
        Sounds::Instance()->startupSilence = 0.0f;
        BlockType* door = world->GetBlockType(TypeIndex("door"));
        door->sounds[SOUND_OPEN] = Sounds::Instance()->GetSound("creak");
        door->sounds[SOUND_CLOSE] = Sounds::Instance()->GetSound("slam");
        // The pointer is not kept here: the tests reach this object through Water::Instance().
        new Water();
    }
};

// The water cell (0, 0) is one of the eight neighbours of the door at (1, 1), so using the door
// wakes it. Two uses open and close the door, and the fixed-orientation flag is the reverse of the
// open flag.
TEST_F(ServicesTest, DoorsOpenAndCloseAndWakeTheirWater) {
    // Only the corner cell holds water: its five sub-rows wake.
    Map({"~..", ".D.", "###"});
    world->UseCell(1, 1);
    EXPECT_TRUE(world->TestCellFlag(1, 1, CELL_OPEN));
    EXPECT_FALSE(world->TestCellFlag(1, 1, CELL_FIXED_ORIENTATION));
    ASSERT_EQ(Sounds::Instance()->instances.size(), 1u);
    EXPECT_EQ(Sounds::Instance()->instances[0]->sound->name, HashStringBase<32>("creak"));
    // A reference, not a copy: the later size check sees what the second UseCell did to the list.
    const std::vector<vec2<int>>& woken = Water::Instance()->active;
    ASSERT_EQ(woken.size(), 5u);
    // Sub-rows count from the bottom of the map: three rows of five give 0 to 14, and the top row,
    // y = 0, has 10 to 14.
    EXPECT_EQ(woken.front(), vec2<int>(0, 10));
    EXPECT_EQ(woken.back(), vec2<int>(0, 14));
    world->UseCell(1, 1);
    EXPECT_FALSE(world->TestCellFlag(1, 1, CELL_OPEN));
    EXPECT_TRUE(world->TestCellFlag(1, 1, CELL_FIXED_ORIENTATION));
    EXPECT_EQ(Sounds::Instance()->instances.back()->sound->name, HashStringBase<32>("slam"));
    EXPECT_EQ(woken.size(), 5u) << "a woken sub-row is listed once";
    // A plain block is not used; around it only the eight neighbours wake.
    Water::Instance()->active.clear();
    world->UseCell(0, 2);
    EXPECT_TRUE(Water::Instance()->active.empty());
    world->AddWaterAround(1, 1);
    EXPECT_EQ(Water::Instance()->active.size(), 5u);
    Water::Instance()->active.clear();
    // Now the water cell is the centre, and its neighbours inside the grid, (1, 0), (0, 1) and (1,
    // 1), hold no water.
    world->AddWaterAround(0, 0);
    EXPECT_TRUE(Water::Instance()->active.empty()) << "the centre cell itself does not wake";
}

// Capacity follows from rows that shrink by one: 5, then 5 + 4 = 9, then 5 + 4 + 3 = 12. The loop
// fills a table, checks that one more pie is refused and goes on; the checks after it read the
// layout that the last table, "big", leaves behind.
TEST_F(ServicesTest, TablesHoldTheirCapacityInRows) {
    Map({"...", "###"});
    const int pie = Resource("pie");
    world->ChangeResourceAmount(pie, 20, true);
    const struct {
        const char* table;
        int capacity;
    } tables[] = {{"small", 5}, {"odd", 9}, {"big", 12}};
    for (const auto& t : tables) {
        SCOPED_TRACE(t.table);
        world->dynamicObjects.clear();
        // Earlier rounds use up stock: without this refill "big" would find 20 - 5 - 9 = 6 pies
        // for its 12 places.
        world->resources[static_cast<size_t>(pie)].stock = 20;
        world->SetBlock(1, 0, TypeIndex(t.table), false);
        for (int i = 0; i < t.capacity; ++i) EXPECT_TRUE(world->PutResourceOnTable(vec2<int>(1, 0), pie));
        EXPECT_FALSE(world->PutResourceOnTable(vec2<int>(1, 0), pie));
        // The refused pie costs no stock: "small" leaves 20 - 5 = 15.
        EXPECT_EQ(world->GetResourceAmount(pie), 20 - t.capacity);
        EXPECT_EQ(static_cast<int>(world->dynamicObjects.size()), t.capacity);
    }
    // Twelve lie in rows of 5, 4 and 3 from the newest.
    std::map<float, int> rows;
    for (const auto& object : world->dynamicObjects) {
        ++rows[object->position.y];
        EXPECT_EQ(object->drawLayer, 76);
    }
    // Checked before the lookups below, because operator[] on a map adds a missing key and would
    // change the count.
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[40.0f * 0.35f], 5);
    EXPECT_EQ(rows[40.0f * 0.35f - 5.0f], 4);
    EXPECT_EQ(rows[40.0f * 0.35f - 10.0f], 3);
    // The newest pie lies 5 units in from the left edge of the table's cell, which is at 1 * 40.
    EXPECT_EQ(world->dynamicObjects.back()->position.x, 40.0f + 5.0f);
    world->ArrangeTableObjects(vec2<int>(1, 0));
    // Placing left the pies on layer 76; arranging the cell afterwards lifts the first in the list
    // to 79.
    EXPECT_EQ(world->dynamicObjects[0]->drawLayer, 79);
    // No table, no stock: nothing.
    EXPECT_FALSE(world->PutResourceOnTable(vec2<int>(0, 0), pie));
    world->resources[static_cast<size_t>(pie)].stock = 0;
    EXPECT_FALSE(world->PutResourceOnTable(vec2<int>(1, 0), pie));
}

// With a window of 300, the call at 301 drops the record of time 0. At 302 the oldest, 100, is 202
// old and stays, so 100, 299, 301 and 302 remain.
TEST_F(ServicesTest, TheDigHistoryKeepsItsWindow) {
    world->InitGrid(10, 10);
    Worm::estimatedTime = 100.0f;
    const float times[] = {0.0f, 100.0f, 299.0f, 301.0f, 302.0f};
    for (float t : times) {
        GameClock = t;
        world->RecordDig(1, 2, 9);
    }
    // 301 - 0 > 300: one old record goes a call.
    ASSERT_EQ(world->digHistory.size(), 4u);
    EXPECT_EQ(world->digHistory[0].gameTime, 100.0f);
    // Cells are numbered row by row: 2 * 10 + 1 = 21 on a grid ten wide.
    EXPECT_EQ(world->digHistory[0].cellIndex, 21);
    // A longer worm estimate keeps more.
    Worm::estimatedTime = 500.0f;
    GameClock = 700.0f;
    world->RecordDig(1, 2, 9);
    // One out, one in: at 700 the record of time 100 is 600 old and goes as the new one is added.
    EXPECT_EQ(world->digHistory.size(), 4u);
    EXPECT_EQ(world->digHistory[0].gameTime, 299.0f);
    GameClock = 750.0f;
    world->RecordDig(1, 2, 9);
    // The record of 299 is now 451 old, past 300 but within what the estimate of 500 allows, so
    // nothing is dropped.
    EXPECT_EQ(world->digHistory.size(), 5u);
    // Both values outlive the test, so they are set back to keep a late clock or a wide window out
    // of the tests that follow.
    Worm::estimatedTime = 0.0f;
    GameClock = 0.0f;
}

// Both objects stand on one cell, and one is flagged as removed while the World still holds it.
// The queries differ in whether they heed that flag.
TEST_F(ServicesTest, ObjectQueries) {
    PutFile("data/items.xml", "<items><item name='chest' properties='warehouse'/><item name='stool'/></items>");
    world->LoadItems("data/items.xml");
    world->InitGrid(5, 5);
    ItemEntity* gone = world->CreateEntity(world->FindItem(HashStringBase<32>("chest")), vec2<int>(2, 2));
    ItemEntity* stool = world->CreateEntity(world->FindItem(HashStringBase<32>("stool")), vec2<int>(2, 2));
    ASSERT_TRUE(gone && stool);
    gone->removed = 1;
    // This query still returns the flagged chest; a caller that wants a live object has to look at
    // removed itself.
    EXPECT_EQ(world->FindEntityAtCell(vec2<int>(2, 2)), gone);
    std::vector<ItemEntity*> found;
    world->EntitiesAtCell(found, vec2<int>(2, 2));
    EXPECT_EQ(found, std::vector<ItemEntity*>{stool});
    found.clear();
    world->CollectEntitiesWithProperty(found, PROPERTY_WAREHOUSE);
    // The chest has the property, but its flag keeps it out of the list.
    EXPECT_TRUE(found.empty());
    world->ObjectsOfItem(found, HashStringBase<32>("Stool"));
    EXPECT_EQ(found, std::vector<ItemEntity*>{stool});
    EXPECT_EQ(world->ResourceName(0), "pie");
    // An index outside the table gives an empty name, so callers can show the result without a
    // range check.
    EXPECT_EQ(world->ResourceName(99), "");
    EXPECT_EQ(world->BlockTypeName(-1), "");
}

TEST_F(ServicesTest, SpecialTypesAndCopies) {
    Map({"d#.", "L.b"});
    world->InitSpecialBlocks();
    EXPECT_EQ(world->dirtType, TypeIndex("dirt"));
    EXPECT_EQ(world->lavaType, TypeIndex("lava"));
    // No sand block is loaded, and the index stays at -1; code that uses these fields has to allow
    // for that.
    EXPECT_EQ(world->sandType, -1);
    ASSERT_TRUE(world->houses && world->trees);
    world->CellAt(0, 0)->owner = 3;
    world->CopyRect(BlockRect{0, 0, 2, 2}, vec2<int>(1, 0));
    EXPECT_EQ(world->GetBlockIndexAt(1, 0), TypeIndex("dirt"));
    // Source and target overlap. Copied in place from left to right, (1, 1) would already hold the
    // block from (0, 1) when it is read for (2, 1), and this would not be -1.
    EXPECT_EQ(world->GetBlockIndexAt(2, 1), -1);  // the empty cell of (1, 1)
    EXPECT_EQ(world->CellAt(1, 0)->owner, 3);
    // Cells that would leave the grid are skipped.
    world->CopyRect(BlockRect{0, 0, 3, 2}, vec2<int>(2, 1));
    // Of the 3 by 2 source just (0, 0) has a target inside the grid: (1, 0) would go to x = 3 and
    // (0, 1) to y = 2.
    EXPECT_EQ(world->GetBlockIndexAt(2, 1), TypeIndex("dirt"));

    Ref<World> copy(new World());
    copy->CopyFrom(*world);
    EXPECT_EQ(copy->width, 3);
    EXPECT_EQ(copy->CellAt(1, 0)->fg, world->CellAt(1, 0)->fg);
    // CopyFrom leaves the owner behind, though it is 3 in the source; CopyRect above carried it
    // along.
    EXPECT_EQ(copy->CellAt(0, 0)->owner, 0);
    world->ExtendUsedArea(-4, 9);
    // The used area is not clamped to the 3 by 2 grid.
    EXPECT_EQ(world->GetUsedAreaMin().x, -4);
    EXPECT_EQ(world->GetUsedAreaMax().y, 9);
}

// Block types and resources refer to one another by pointer, so a copy has to redirect these links
// to its own objects. Copying a copy and then dropping the middle World brings out a link that
// still leads there.
TEST_F(ServicesTest, ACopyOwnsItsBlockTypes) {
    LoadTables("<resource name='plank' build='shelf'/><resource name='pie'/>",
               "<recipe name='plank' produce='plank' ingredients='pie-1'/>");
    PutEffect("glow");
    LoadFixtureBlocks("<block name='shelf' resource='plank' effect='glow'><childs><block name='low' resource='pie'/>"
                      "</childs></block>");
    Map({"d#", ".."});
    const int shelf = TypeIndex("shelf");
    const int low = TypeIndex("shelf_low");
    Ref<World> copy(new World());
    copy->CopyFrom(*world);
    Ref<World> second(new World());
    second->CopyFrom(*copy);
    // The middle World goes: what the second copy points at is its own.
    copy.Reset();
    ASSERT_EQ(second->blockTypes.size(), world->blockTypes.size());
    for (size_t i = 0; i < world->blockTypes.size(); ++i) {
        EXPECT_NE(second->blockTypes[i], world->blockTypes[i]);
        // Names and order match, so an index taken from the source, as shelf and low were, means
        // the same type in the copy.
        EXPECT_EQ(second->blockTypes[i]->name, world->blockTypes[i]->name);
    }
    BlockType* copiedShelf = second->GetBlockType(shelf);
    BlockType* copiedLow = second->GetBlockType(low);
    EXPECT_EQ(copiedLow->parent, copiedShelf);
    // The effect runs in an emitter of the copy's own.
    const BlockType* shelfType = world->GetBlockType(shelf);
    ASSERT_TRUE(shelfType->effectEmitter && copiedShelf->effectEmitter);
    EXPECT_NE(copiedShelf->effectEmitter.get(), shelfType->effectEmitter.get());
    EXPECT_EQ(copiedShelf->effectEmitter->GetDescription(), shelfType->effectEmitter->GetDescription());
    // The copied emitter is already running; nothing here starts it.
    EXPECT_EQ(copiedShelf->effectEmitter->GetState(), engParticleEmitterRef::PLAYING);
    ASSERT_EQ(copiedShelf->children.size(), 1u);
    EXPECT_EQ(copiedShelf->children[0], copiedLow);
    const int plank = Resource("plank");
    EXPECT_EQ(copiedShelf->primaryResource, &second->resources[static_cast<size_t>(plank)]);
    ASSERT_EQ(copiedLow->resources.size(), 1u);
    EXPECT_EQ(copiedLow->resources[0], &second->resources[static_cast<size_t>(Resource("pie"))]);
    EXPECT_EQ(second->resources[static_cast<size_t>(plank)].buildBlockType, copiedShelf);
    // A World without recipes keeps no pointer into another's.
    ASSERT_NE(world->resources[static_cast<size_t>(plank)].producingRecipe, nullptr);
    EXPECT_EQ(second->resources[static_cast<size_t>(plank)].producingRecipe, nullptr);
    EXPECT_EQ(second->GetBlockIndexAt(1, 0), TypeIndex("stone"));
}

TEST_F(ServicesTest, PlacedBlocksGrowTheUsedArea) {
    Map({".....", "..#..", "....."});
    world->ComputeUsedBounds();
    world->SetBlock(4, 2, TypeIndex("stone"), false);
    world->SetBackBlock(0, 1, TypeIndex("back"));
    // Emptying a cell, or a cell outside the grid, changes nothing.
    world->SetBlock(0, 0, -1, false);
    world->SetBackBlock(3, 7, TypeIndex("back"));
    // The area starts as the single cell (2, 1); the stone stretches it to (4, 2) and the
    // background to x = 0. Had the two calls without effect counted, the minimum y would be 0 and
    // the maximum y 7.
    EXPECT_EQ(world->GetUsedAreaMin(), vec2<int>(0, 1));
    EXPECT_EQ(world->GetUsedAreaMax(), vec2<int>(4, 2));
}

TEST_F(ServicesTest, TheOverlayDrawsOnlyWhatIsSwitchedOn) {
    Map({"...", "-..", "###"});
    world->CellAt(0, 1)->extra = 3;
    world->InitSpecialBlocks();
    // Drops the calls recorded during setup, so that what is counted comes from DrawOverlay.
    engine.engine.ClearCalls();
    world->DrawOverlay();
    EXPECT_TRUE(engine.engine.Calls().empty());
    world->showGrid = 1;
    world->viewSizeWorld = vec2<float>(120.0f, 120.0f);
    world->DrawOverlay();
    // The view of 120 by 120 covers 3 by 3 cells of 40, and four lines go round each of the nine.
    EXPECT_EQ(engine.engine.CallsNamed("DrawLine").size(), 4u * 9u);
    world->showGrid = 0;
    EXPECT_STREQ(World::WaterFlowMark(3), "-");
    EXPECT_STREQ(World::WaterFlowMark(1), "+");
    EXPECT_EQ(World::WaterFlowMark(4), nullptr);
}

}  // namespace
