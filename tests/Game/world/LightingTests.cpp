// Sky light, the static light tree and the dynamic lighting, on small maps.
#include <gtest/gtest.h>

#include "WorldFixtures.h"

namespace {

using worldtest::WorldTest;
using Color3 = TBaseColor3<int>;

Color3 Grey(int v) { return Color3(v, v, v); }

class LightingTest : public WorldTest {
protected:
    LightingTest() { LoadFixtureBlocks(); }

    // Takes the position in cells and derives the centre in world units. With blocks of 40, cell
    // 10 has its centre at 10 * 40 + 20 = 420.
    StaticLight Light(int x, int y, int radius, int kind = STATIC_LIGHT_BLOCK) const {
        StaticLight light;
        light.x = x;
        light.y = y;
        light.radius = radius;
        light.kind = kind;
        light.color = Color3(255, 255, 255);
        light.centreX = static_cast<float>(x * world->blockSize + world->blockSize / 2);
        light.centreY = static_cast<float>(y * world->blockSize + world->blockSize / 2);
        return light;
    }
};

// A light with a position the test can move. It takes part in the dynamic sum from construction
// and leaves the list when destroyed, so its scope decides how long it shines.
class TestLight : public DLight {
public:
    TestLight(int radius, vec2<float> at) : DLight(radius, 1.0f, Color3(255, 255, 255)), position(at) {}
    vec2<float> GetLightPosition() const override { return position; }
    vec2<float> position;
};

TEST_F(LightingTest, SkyFallsOffOverThreeRowsBelowAnOpening) {
    Map({".......",
         "#######",
         "#######",
         "#######",
         "#######",
         "#######",
         "#######",
         "#######"});
    // A horizon below the last map row keeps all rows above it, so just the distance to the
    // opening counts.
    world->horizonRow = 10;
    const struct {
        int y;
        Color3 light;
    } cases[] = {{1, Grey(255)}, {2, Grey(118)}, {3, Grey(59)}, {4, Grey(36)}, {5, Grey(35)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(world->AmbientLightAtCell(vec2<int>(3, c.y)), c.light);
    }
    // The sky light follows the day.
    world->dayLight = 200;
    // The falloff is scaled by the day light in whole numbers: 200 * 118 / 255 = 92.
    EXPECT_EQ(world->AmbientLightAtCell(vec2<int>(3, 2)), Grey(200 * 118 / 255));
    // A cell on the outer edge has no open neighbour.
    vec2<int> open;
    EXPECT_FALSE(world->FindOpenNeighbour(vec2<int>(0, 1), &open));
    EXPECT_FALSE(world->FindOpenNeighbour(vec2<int>(3, 0), &open));
    NoLightingSwitch = true;
    EXPECT_EQ(world->AmbientLightAtCell(vec2<int>(3, 5)), Grey(255));
}

TEST_F(LightingTest, WaterOfFiveSubLevelsClosesAnOpening) {
    world->horizonRow = 10;
    for (const char water : {'~', '-'}) {
        SCOPED_TRACE(water);
        const std::string row(5, water);
        Map({".....", row, "#####", "#####"});
        world->horizonRow = 10;
        // The cell lies right under the water row. Under '~' the nearest opening is row 0, two
        // rows up, which gives the 118 of the second row in the sky test. Under '-' the water row
        // itself still counts as open.
        EXPECT_EQ(world->AmbientLightAtCell(vec2<int>(2, 2)), water == '~' ? Grey(118) : Grey(255));
    }
}

TEST_F(LightingTest, DeepCellsTakeTheirCoarseColourOrTheDarkLevel) {
    std::vector<std::string> rows(12, "########");
    rows[8] = "##....##";
    rows[9] = "##....##";
    Map(rows);
    world->horizonRow = 0;
    // The colour is packed with red above green above blue, so 0xff102030 reads back as 0x10,
    // 0x20, 0x30.
    for (CoarseCell& coarse : world->coarseCells) coarse.lightColor = 0xff102030;
    // Open coarse records light the cave with their colour; near the
    // surface the day light counts instead.
    EXPECT_EQ(world->AmbientLightAtCell(vec2<int>(2, 8)), Color3(0x10, 0x20, 0x30));
    EXPECT_EQ(world->CoarseLightColor(vec2<int>(2, 4)), Grey(255));
    world->coarseCells[4 * 4 + 1].open = 0;  // the record of (2..3, 8..9)
    // With its record closed, the cell falls back to the dark level of 35 and the packed colour is
    // ignored.
    EXPECT_EQ(world->CoarseLightColor(vec2<int>(2, 8)), Grey(35));
    // With horizonRow 0 every unrevealed cell below row 0 is dark.
    world->CellAt(4, 9)->flags |= CELL_UNREVEALED;
    EXPECT_EQ(world->AmbientLightAtCell(vec2<int>(4, 9)), Grey(35));
    world->CellAt(4, 1)->flags |= CELL_UNREVEALED;
    EXPECT_EQ(world->AmbientLightAtCell(vec2<int>(4, 1)), Grey(35));
}

TEST_F(LightingTest, AClosedCoarseRecordDeepDownEndsTheSearch) {
    std::vector<std::string> rows(16, "........");
    rows[12] = "##.#####";
    rows[13] = "###.####";
    rows[14] = "########";
    Map(rows);
    world->horizonRow = 0;
    vec2<int> open;
    // (2, 13): its first neighbour (1, 12) lies in coarse record (0, 6).
    EXPECT_TRUE(world->FindOpenNeighbour(vec2<int>(2, 13), &open));
    // The row above is searched first, from left to right, so (2, 12) is found before the open
    // cell (3, 13) on the right.
    EXPECT_EQ(open, vec2<int>(2, 12));
    world->coarseCells[static_cast<size_t>(6 * 4 + 0)].open = 0;
    EXPECT_FALSE(world->FindOpenNeighbour(vec2<int>(2, 13), &open));
    // After a failed search the result holds the cell where it ended, here the first neighbour.
    // Callers have to look at the return value before they use it.
    EXPECT_EQ(open, vec2<int>(1, 12));
}

TEST_F(LightingTest, EnclosureTests) {
    world->InitGrid(5, 5);  // odd sizes: 6 coarse records
    world->horizonRow = 2;
    EXPECT_FALSE(world->IsEnclosedCell(1, 1));   // above the horizon
    EXPECT_TRUE(world->IsEnclosedCell(-1, 3));   // outside
    EXPECT_FALSE(world->IsEnclosedCell(1, 3));   // record 2, open
    // (4, 4) reaches record (5 / 2) × 2 + 2 = 6, past the array: enclosed.
    EXPECT_TRUE(world->IsEnclosedCell(4, 4));
    // Cell (1, 3) and coarse record (0, 1) both lead to index 2 at this odd width: (5 / 2) * 1 + 0
    // and (5 * 1) / 2 + 0.
    world->coarseCells[2].open = 0;
    EXPECT_TRUE(world->IsEnclosedCell(1, 3));
    EXPECT_FALSE(world->IsEnclosedCoarse(0, 0));
    EXPECT_TRUE(world->IsEnclosedCoarse(2, 1));  // cx >= width / 2
    EXPECT_TRUE(world->IsEnclosedCoarse(0, 1));  // record (5 × 1) / 2 + 0 = 2
}

TEST_F(LightingTest, TreeShapeAndMargins) {
    world->InitGrid(40, 40);
    // Lights in unrevealed cells give nothing, so the area is revealed before the tree is queried.
    world->RevealAround(vec2<int>(20, 20), 30);
    // No lights: a null root; every query black.
    world->RebuildStaticLights();
    EXPECT_EQ(world->staticLights.root, nullptr);
    const float point[2] = {100, 100};
    EXPECT_EQ(world->staticLights.LightAt(point), Grey(0));

    // Radii 8 then 4 in one leaf: max(max(0, 4) + 1, 2) + 1 = 6.
    world->staticLightRecords = {Light(2, 2, 8), Light(3, 3, 4)};
    world->RebuildStaticLights();
    QuadTreeNode* node = world->staticLights.root;
    ASSERT_NE(node, nullptr);
    // The order of the records matters: with the two lights swapped, the same formula would give
    // max(max(0, 2) + 1, 4) + 1 = 5.
    EXPECT_EQ(node->margin, 6);
    // Follows the first child present at each level down to a leaf. The break leaves the inner
    // loop, and the outer one then tests the new node.
    while (node && !node->leaf)
        for (QuadTreeNode* child : node->children)
            if (child) {
                node = child;
                break;
            }
    ASSERT_NE(node, nullptr);
    // A leaf holds indices into staticLightRecords, not copies, so the tree has to be rebuilt when
    // that list changes.
    EXPECT_EQ(node->records, (std::vector<int>{0, 1}));
    EXPECT_EQ(node->margin, 6);

    // A grid of 10 × 10 or smaller is one leaf.
    world->InitGrid(10, 10);
    world->staticLightRecords = {Light(9, 9, 2)};
    world->RebuildStaticLights();
    ASSERT_NE(world->staticLights.root, nullptr);
    EXPECT_TRUE(world->staticLights.root->leaf);
}

TEST_F(LightingTest, LightsOnALeafBorderCountTwice) {
    world->InitGrid(200, 200);
    for (WorldCell& cell : world->cells) cell.flags = 0;
    world->staticLightRecords = {Light(100, 55, 1)};
    // Full strength is 200, so a quarter gives 50. Counted twice that is 100, well under the limit
    // of 255, where clipping would hide the second share.
    world->staticLightRecords[0].intensity = 0.25f;  // strength 50
    world->RebuildStaticLights();
    // Held by both leaves that share column 100: the centre gets 2 × 50.
    const float centre[2] = {100 * 40 + 20, 55 * 40 + 20};
    EXPECT_EQ(world->staticLights.LightAt(centre), Grey(100));
}

TEST_F(LightingTest, UnrevealedLightsWaitAndThenRevealAround) {
    world->InitGrid(30, 30);
    world->horizonRow = 5;
    world->staticLightRecords = {Light(10, 10, 3), Light(20, 10, 3, STATIC_LIGHT_LAVA)};
    world->RebuildStaticLights();
    const float at[2] = {10 * 40 + 20, 10 * 40 + 20};
    EXPECT_EQ(world->staticLights.LightAt(at), Grey(0));
    // A query that finds the cell unrevealed must not mark the light as seen, or it would miss its
    // chance to reveal later.
    EXPECT_EQ(world->staticLightRecords[0].seen, 0);
    world->CellAt(10, 10)->flags = 0;
    // The query has a side effect: the first time it meets the light in a revealed cell, it marks
    // it seen and reveals the cells within its radius of 3. Row 13 is reached, row 14 is not.
    EXPECT_EQ(world->staticLights.LightAt(at), Grey(200));
    EXPECT_EQ(world->staticLightRecords[0].seen, 1);
    EXPECT_FALSE(world->TestCellFlag(10, 13, CELL_UNREVEALED));
    EXPECT_TRUE(world->TestCellFlag(10, 14, CELL_UNREVEALED));
    // Lava glow does not reveal.
    world->CellAt(20, 10)->flags = 0;
    const float lava[2] = {20 * 40 + 20, 10 * 40 + 20};
    EXPECT_EQ(world->staticLights.LightAt(lava), Grey(200));
    // This cell is two rows from the lava, inside its radius of 3, and stays unrevealed all the
    // same.
    EXPECT_TRUE(world->TestCellFlag(20, 12, CELL_UNREVEALED));
    vec2<int> nearest;
    EXPECT_TRUE(world->staticLights.NearestLight(world->staticLights.root, vec2<int>(19, 11), nearest));
    EXPECT_EQ(nearest, vec2<int>(20, 10));
}

TEST_F(LightingTest, WindowsShineWithTheDayAboveTheHorizonAndDarkBelow) {
    world->InitGrid(20, 20);
    for (WorldCell& cell : world->cells) cell.flags = 0;
    world->horizonRow = 10;
    world->dayLight = 180;
    world->staticLightRecords = {Light(3, 5, 2, STATIC_LIGHT_WINDOW), Light(15, 15, 2, STATIC_LIGHT_WINDOW)};
    world->RebuildStaticLights();
    const float above[2] = {3 * 40 + 20, 5 * 40 + 20};
    const float below[2] = {15 * 40 + 20, 15 * 40 + 20};
    // The same kind of light gives the day light of 180 above the horizon and the dark level of 35
    // below it.
    EXPECT_EQ(world->staticLights.LightAt(above), Grey(180));
    EXPECT_EQ(world->staticLights.LightAt(below), Grey(35));
    // Corners: the four exact corners of the lamp's cell.
    Color3 corners[4];
    world->staticLights.AddCornerLights(world->staticLights.root, vec2<int>(3, 5), corners);
    // Light falls off with the squared distance. A corner is 20 and 20 units from the centre, so
    // 400 + 400 = 800, and the radius of two cells gives 80 * 80 = 6400. That makes 180 - 22.5,
    // cut to 157.
    const int k = static_cast<int>(180.0f - 800.0f * 180.0f / 6400.0f);
    for (const Color3& corner : corners) EXPECT_EQ(corner, Grey(k));
}

TEST_F(LightingTest, DynamicLightsAndTheirShortcuts) {
    Map({"........",
         "........",
         "...L....",
         "........",
         "XXXXXXXX",
         "XXXXXXXX",
         "XXXXXXXX",
         "XXXXXXXX"});
    world->horizonRow = 1;
    world->lavaType = TypeIndex("lava");
    // With day light and dark level at 0, whatever the checks below measure comes from the dynamic
    // lights and the special cases.
    world->dayLight = 0;
    world->darkLevel = 0;
    const float p[2] = {100, 60};
    EXPECT_EQ(DynamicLighting::LightColorAt(*world, p, 0, -1), Grey(0));
    // One glowing object two cells away: a = 0.78 × (1 - 4/16) = 0.585.
    DynamicEntity* glow = world->CreateDroppedResource(-1, -1);
    glow->scrollGlow = true;
    glow->position = vec2<float>(p[0] + 80, p[1]);
    // 0.585 * 255 is 149.2, cut to 149.
    EXPECT_EQ(DynamicLighting::LightColorAt(*world, p, 0, -1), Grey(149));
    DynamicEntity* second = world->CreateDroppedResource(-1, -1);
    second->scrollGlow = true;
    second->position = vec2<float>(p[0], p[1]);
    // The second object sits on the point itself and adds 0.78 * 255, about 199. Together they
    // pass 255, and the sum is held there.
    EXPECT_EQ(DynamicLighting::SumDynamicLights(*world, p), Grey(255));
    world->dynamicObjects.clear();
    // A DLight of radius 2 exactly two cells away adds nothing; nearer it does.
    {
        TestLight light(2, vec2<float>(p[0], p[1] + 80));
        EXPECT_EQ(DynamicLighting::SumDynamicLights(*world, p), Grey(0));
        light.position = vec2<float>(p[0], p[1] + 40);
        // One cell away at radius 2 leaves 1 - 1/4 of the full 200, which is 150.
        EXPECT_EQ(DynamicLighting::SumDynamicLights(*world, p), Grey(150));
    }
    EXPECT_TRUE(DynamicLighting::Instance()->lights.empty());
    // Lava is white whatever else; an unrevealed deep cell (1, 1, 1).
    EXPECT_EQ(DynamicLighting::LightColorAt(*world, p, 0, world->lavaType), Grey(255));
    // Height 260 is the middle of row 6, so this is the centre of cell (2, 6), below the horizon
    // at row 1.
    const float deep[2] = {100, 260};
    EXPECT_EQ(DynamicLighting::LightColorAt(*world, deep, CELL_UNREVEALED, -1), Grey(1));
    // A cell's light follows the flags and type it is asked with, not the
    // cell's own.
    const struct {
        vec2<int> cell;
        int flags;
        int type;
        int grey;
    } cells[] = {{{2, 1}, 0, -1, 0},
                 {{2, 1}, 0, world->lavaType, 255},
                 {{2, 6}, 0, -1, 0},
                 {{2, 6}, CELL_UNREVEALED, -1, 1}};
    for (const auto& c : cells)
        EXPECT_EQ(world->LightColorAtCell(c.cell, c.flags, c.type), Grey(c.grey)) << c.cell.x << "," << c.cell.y;
    // Without flags and type the cell's own are used. It is revealed, so it is black and not the 1
    // of an unrevealed one.
    EXPECT_EQ(world->LightColorAtCell(vec2<int>(2, 6)), Grey(0));
    Color3 corners[4];
    world->CellCornerColors(vec2<int>(2, 6), CELL_UNREVEALED, corners);
    for (const Color3& corner : corners) EXPECT_EQ(corner, Grey(1));
    // Cell (3, 2) is the lava on the map. No type is passed here, so the white corners follow from
    // the cell itself.
    world->CellCornerColors(vec2<int>(3, 2), 0, corners);
    for (const Color3& corner : corners) EXPECT_EQ(corner, Grey(255));
    // The editor sees everything white.
    world->gameMode = 0;
    EXPECT_EQ(DynamicLighting::LightColorAt(*world, deep, CELL_UNREVEALED, -1), Grey(255));
}

TEST_F(LightingTest, CursorLightFadesOverTwoCells) {
    world->InitGrid(10, 10);
    for (WorldCell& cell : world->cells) cell.flags = 0;
    world->dayLight = 0;
    world->darkLevel = 0;
    // The cursor position is in world units, not cells. Full strength here is 150, and 80 units
    // away, two cells, nothing is left.
    world->cursorLight = vec2<int>(200, 200);
    const float at[2] = {200, 200};
    const float far[2] = {280, 200};
    EXPECT_EQ(DynamicLighting::SumDynamicLights(*world, at), Grey(150));
    EXPECT_EQ(DynamicLighting::SumDynamicLights(*world, far), Grey(0));
    FreeCameraMode = true;
    EXPECT_EQ(DynamicLighting::SumDynamicLights(*world, at), Grey(0));
    // The global is switched back before the next check, which would otherwise be black because of
    // the free camera and prove nothing about the cursor.
    FreeCameraMode = false;
    // A default position stands for no cursor light.
    world->cursorLight = vec2<int>();
    EXPECT_EQ(DynamicLighting::SumDynamicLights(*world, at), Grey(0));
}

}  // namespace
