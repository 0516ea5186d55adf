// World drawing through the Render layers: dark cells, blinks, plants,
// edge shading, craft-tree markers, trees, switched-on lamps, cracks and the
// corner colours reused between neighbouring cells.
#include <gtest/gtest.h>

#include "WorldFixtures.h"
#include "session/Effecter.h"
#include "session/Render.h"
#include "world/nature/BlocksManager.h"

namespace {

using worldtest::WorldTest;
using Color3 = TBaseColor3<int>;

// Each test lays out a small level, calls Draw and reads the entries it left in the Render
// singleton's layers. Layers are picked by number and hold entries with position, size, angle,
// image and four packed corner colours. The tests draw again and again and still expect single
// entries, so a Draw has to start from emptied layers. Viewport size, scroll and scale take effect
// through UpdateViewport, so it has to follow a change to them and come before the Draw.
class WorldDrawTest : public WorldTest {
protected:
    // Adds one block type for each special way of drawing: a plant, a tree, a lamp with a second
    // image and a block that can crack.
    WorldDrawTest() {
        LoadFixtureBlocks(
            "<block name='plant' file='gfx/plant' through='true' properties='plant'/>"
            "<block name='tree' file='gfx/tree' properties='tree,param1'/>"
            "<block name='lamp' file='gfx/lamp' file1='gfx/lamp_on' draw_layer='front' properties='switch'/>"
            "<block name='cracky' file='gfx/cracky' crack='true'/>");
        world->viewportSize = vec2<int>(400, 400);
    }
    // A map, revealed, under open day light, its view at the origin.
    void Level(const std::vector<std::string>& rows) {
        // UpdateViewport comes last because it works from the scroll and size set just above. Row
        // 20 keeps the horizon below the small maps used here, so their cells count as lying under
        // the open sky.
        Map(rows);
        world->horizonRow = 20;
        world->viewportSize = vec2<int>(400, 400);
        world->scroll = vec2<float>();
        world->UpdateViewport();
    }
    // Returns the live layer, not a copy, so the reference shows whatever the latest Draw put
    // there.
    const std::vector<RenderEntry>& Layer(int n) { return Render::Instance()->layers[n]; }
    // The entries of a layer whose top-left lies in the cell's square.
    std::vector<const RenderEntry*> At(int layer, int x, int y) {
        // The pointers aim into the layer's own storage and hold only until the next Draw. The
        // test for negative positions is needed because integer division rounds towards zero: an
        // entry at x = -20 gives -20 / 40 = 0 and would otherwise count as column 0.
        std::vector<const RenderEntry*> found;
        for (const RenderEntry& entry : Layer(layer))
            if (static_cast<int>(entry.position.x) / 40 == x && static_cast<int>(entry.position.y) / 40 == y &&
                entry.position.x >= 0 && entry.position.y >= 0)
                found.push_back(&entry);
        return found;
    }
};

// The same cell is drawn twice, just at the dark threshold and just above it. Dark means a single
// opaque black square without an image in layer 8 and nothing in the block layer 76; lit means
// exactly the reverse.
TEST_F(WorldDrawTest, DarkCellIsOneBlackSquareLitCellIsDrawn) {
    Level({"##",
           "##"});
    world->dayLight = 1;
    world->darkLevel = 1;
    world->horizonRow = 0;
    Scale::Instance()->factors[0] = 0.5f;  // one light query per cell
    // The scale factor was changed after Level had set up the view, so the view has to be worked
    // out again.
    world->UpdateViewport();
    world->Draw();
    ASSERT_EQ(At(8, 1, 1).size(), 1u);
    const RenderEntry& square = *At(8, 1, 1)[0];
    EXPECT_EQ(square.image, -1);
    EXPECT_EQ(square.colors[0], 0xff000000u);
    EXPECT_TRUE(At(76, 1, 1).empty());
    // A mean with one component of 2 is lit.
    world->dayLight = 2;
    world->ambientTint = Color3(255, 255, 255);
    world->darkLevel = 2;
    world->Draw();
    EXPECT_TRUE(At(8, 1, 1).empty());
    EXPECT_EQ(At(76, 1, 1).size(), 1u);
}

// A manager made while drawing would replace the running plant manager.
TEST_F(WorldDrawTest, DrawingWithoutABlockManagerMakesNone) {
    Level({"##",
           "##"});
    BlocksManager::ClearInstance();
    world->UpdateViewport();
    world->Draw();
    // PeekInstance only looks. A getter that creates the manager on demand would make this check
    // fail by itself.
    EXPECT_EQ(BlocksManager::PeekInstance(), nullptr);
}

// An even count of toggles paints the cell opaque red (0xffff0000), an odd one leaves its normal
// colour. The list is replaced for each case, so a single blink acts on the single cell.
TEST_F(WorldDrawTest, BlinkTurnsTheCellRedOnEvenToggles) {
    Level({"#"});
    for (const int toggles : {4, 3}) {
        world->blinks = {BlinkRecord{0, 0, 0.5f, toggles, 0}};
        world->Draw();
        ASSERT_EQ(Layer(76).size(), 1u);
        EXPECT_EQ(Layer(76)[0].colors[0] == 0xffff0000u, toggles % 2 == 0) << toggles;
    }
}

// The growth step is extra / 32 in whole numbers, and each step adds a third of a 40-unit cell. So
// 31 gives step 0 and draws nothing, 32 gives 13.33, 96 gives 3 steps or one full cell, and 255
// gives 7 steps or 93.33, more than two cells high.
TEST_F(WorldDrawTest, PlantsGrowByThirds) {
    legend['p'] = worldtest::MapSymbol{"plant", "", 0, 0};
    Level({"p"});
    const struct {
        uint8_t extra;
        float height;
    } cases[] = {{0, 0}, {31, 0}, {32, 40 * 0.33333334f}, {96, 3 * 40 * 0.33333334f}, {255, 7 * 40 * 0.33333334f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.extra));
        world->CellAt(0, 0)->extra = c.extra;
        world->Draw();
        if (c.height == 0) {
            EXPECT_TRUE(Layer(76).empty());
            continue;
        }
        ASSERT_EQ(Layer(76).size(), 1u);
        EXPECT_FLOAT_EQ(Layer(76)[0].size.y, c.height);
        // The plant stands on the bottom edge of its cell and grows upwards. At extra 255 its top
        // lies at 40 - 93.33 = -53.33, above the map, which is why the whole layer is read here
        // and not At, which passes over negative positions.
        EXPECT_FLOAT_EQ(Layer(76)[0].position.y, 40 - c.height);
    }
}

// The angle is 270 degrees times the shape and is not brought back below 360: shapes 1, 2 and 3
// give 270, 540 and 810.
TEST_F(WorldDrawTest, EdgeShadingTurnsByThreeQuarters) {
    Level({"b"});
    world->edgeImages = {EdgeImage{"edge0", 7}};
    for (const int shape : {1, 2, 3}) {
        world->CellAt(0, 0)->shape = static_cast<uint8_t>(shape);
        world->Draw();
        const RenderEntry* edge = nullptr;
        // Layer 8 also takes other entries, such as the black squares of dark cells, so the edge
        // is picked out by its texture number 7.
        for (const RenderEntry& entry : Layer(8))
            if (entry.image == 7) edge = &entry;
        ASSERT_NE(edge, nullptr) << shape;
        EXPECT_FLOAT_EQ(edge->angle, 270.0f * static_cast<float>(shape));
        // The top byte of a packed colour is alpha: the shading is partly transparent.
        EXPECT_EQ(edge->colors[0] >> 24, 150u);
    }
}

// A marker keeps the slot of its running effect in effectSlot, with -1 for none. Of the two
// records only the first starts an effect, so one slot is in use after the first Draw.
TEST_F(WorldDrawTest, CraftTreeMarkersStartAndStopTheirEffects) {
    Level({"...."});
    PutEffect("spell_light");
    world->rodadAreas = {RodadAreaRecord{1, 0, 7, -1, 1}, RodadAreaRecord{1, 0, 2, -1, 0}};
    world->Draw();
    ASSERT_EQ(Effecter::Instance()->slots.size(), 1u);
    EXPECT_TRUE(Effecter::Instance()->slots[0].looping);
    EXPECT_EQ(Effecter::Instance()->slots[0].layer, 93);
    EXPECT_EQ(world->rodadAreas[0].effectSlot, 0);
    // With the view moved 4000 units away and the game mode changed, the next Draw lets go of the
    // effect.
    world->scroll = vec2<float>(-4000, 0);
    world->gameMode = 0;
    world->Draw();
    EXPECT_EQ(world->rodadAreas[0].effectSlot, -1);
    // The slot is not removed at once. It stays in the list, marked as stopping, with a removal
    // time of 3, while the marker has already forgotten it.
    EXPECT_TRUE(Effecter::Instance()->slots[0].stopping);
    EXPECT_EQ(Effecter::Instance()->slots[0].removalTime, 3.0f);
}

// Layer 76 gets the tree's block image in two cases: outside play (mode 0), and in play when the
// scale is below the detail limit. In play at full detail the layer stays empty, since the tree
// manager is in charge of the tree.
TEST_F(WorldDrawTest, TreesOfTheTreeManagerAreNotDrawnInPlay) {
    legend['t'] = worldtest::MapSymbol{"tree", "", 0, 0};
    Level({"t"});
    world->Draw();
    EXPECT_TRUE(Layer(76).empty());
    world->gameMode = 0;
    world->Draw();
    EXPECT_EQ(Layer(76).size(), 1u);
    world->gameMode = 1;
    Scale::Instance()->factors[0] = 0.3f;  // below detail
    world->UpdateViewport();
    world->Draw();
    EXPECT_EQ(Layer(76).size(), 1u);
}

TEST_F(WorldDrawTest, SwitchedOnLampShowsItsSecondImage) {
    PutFile("gfx/lamp.png", "x");
    PutFile("gfx/lamp_on.png", "x");
    // The constructor loaded the lamp before its image files existed. The types are loaded again
    // now that both files are there, and the lamp pointer is fetched only after this load.
    LoadFixtureBlocks("<block name='lamp' file='gfx/lamp' file1='gfx/lamp_on' draw_layer='front' properties='switch'/>");
    legend['l'] = worldtest::MapSymbol{"lamp", "", CELL_OPEN, 0};
    legend['m'] = worldtest::MapSymbol{"lamp", "", CELL_MARK, 0};
    // Both cells hold the same lamp type. Only the first has CELL_OPEN, the flag that switches it
    // on; CELL_MARK on the second must not have that effect.
    Level({"lm"});
    const BlockType* lamp = world->FindBlockType(HashStringBase<32>("lamp"));
    ASSERT_TRUE(lamp->secondImage);
    world->Draw();
    ASSERT_EQ(At(18, 0, 0).size(), 1u);
    EXPECT_EQ(At(18, 0, 0)[0]->image, lamp->secondImage->GetTexture());
    ASSERT_EQ(At(18, 1, 0).size(), 1u);
    EXPECT_NE(At(18, 1, 0)[0]->image, lamp->secondImage->GetTexture());
    // The switched-on lamp gets no grass; the other one does.
    EXPECT_EQ(Layer(86).size(), 1u);
}

// The crack frame follows the share of work done: with 10 of 10 left there is no crack, at 30 %
// done the first frame shows, at half the second, and with nothing left the fourth.
TEST_F(WorldDrawTest, CracksFollowTheWorkOrder) {
    for (int n = 1; n <= 4; ++n) world->crackFrames.push_back(100 + n);
    legend['c'] = worldtest::MapSymbol{"cracky", "", CELL_ORDER, 0};
    Level({"c"});
    // The order table is filled by hand: index maps cell 0 to position 0, and keys maps that
    // position back to the cell. Replacing the orders vector below keeps both valid as long as it
    // holds one entry.
    world->cellOrders.index[0] = 0;
    world->cellOrders.keys.push_back(0);
    CellOrder order;
    order.workTotal = 10;
    const struct {
        float left;
        int frame;
    } cases[] = {{10, -1}, {7, 0}, {5, 1}, {0, 3}};
    for (const auto& c : cases) {
        order.workLeft = c.left;
        world->cellOrders.orders = {order};
        world->Draw();
        SCOPED_TRACE(c.left);
        if (c.frame < 0) {
            EXPECT_TRUE(Layer(81).empty());
        } else {
            ASSERT_EQ(Layer(81).size(), 1u);
            EXPECT_EQ(Layer(81)[0].image, 101 + c.frame);
        }
    }
    // The cell at the view's corner (position (0, 0)) shows its crack too;
    // neither work nor duration: the order counts as done.
    world->cellOrders.orders = {CellOrder()};
    world->Draw();
    ASSERT_EQ(Layer(81).size(), 1u);
    EXPECT_EQ(Layer(81)[0].image, 104);
}

// Corners run clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3 bottom left.
// That is why the cell's corners 0 and 1 equal corners 3 and 2 of the cell above.
TEST_F(WorldDrawTest, FineDetailReusesTheCornersOfTheCellAboveAndToTheLeft) {
    Level({"......",
           "......",
           "######",
           "######",
           "######"});
    world->horizonRow = 20;
    world->Draw();
    // Cell (2, 3): its top corners are (2, 2)'s bottom ones, its bottom-left
    // is (1, 3)'s bottom-right, and only its bottom-right is asked for.
    ASSERT_EQ(At(76, 2, 3).size(), 1u);
    const RenderEntry& cell = *At(76, 2, 3)[0];
    const RenderEntry& above = *At(76, 2, 2)[0];
    const RenderEntry& left = *At(76, 1, 3)[0];
    EXPECT_EQ(cell.colors[0], above.colors[3]);
    EXPECT_EQ(cell.colors[1], above.colors[2]);
    EXPECT_EQ(cell.colors[3], left.colors[2]);
    // The last unit inside cell (2, 3), which spans 80 to 119 across and 120 to 159 down: the
    // sample point is (119, 159).
    const float corner[2] = {3 * 40 - 1, 4 * 40 - 1};
    EXPECT_EQ(cell.colors[2], PackColor(DynamicLighting::LightColorAt(*world, corner, 0, TypeIndex("stone"))));
    // Fresh corners would differ: the sky is sampled inside each cell.
    Color3 fresh[4];
    world->CellCornerColors(vec2<int>(2, 3), 0, fresh);
    // Without this difference the equal colours above would prove nothing about reuse.
    EXPECT_NE(PackColor(fresh[0]), cell.colors[0]);
    // The first visible column gets all four from CellCornerColors.
    const RenderEntry& first = *At(76, 0, 3)[0];
    world->CellCornerColors(vec2<int>(0, 3), 0, fresh);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(first.colors[k], PackColor(fresh[k])) << k;
}

}  // namespace
