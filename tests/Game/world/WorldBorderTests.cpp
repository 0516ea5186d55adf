// The borders World::Draw queues: which sides of a cell get a decoration,
// through which border and on which layer, over small grids.
#include <gtest/gtest.h>

#include <map>

#include "WorldFixtures.h"
#include "data/Border.h"
#include "data/Scale.h"
#include "session/Render.h"

namespace {

class WorldBorderTest : public worldtest::WorldTest {
protected:
    WorldBorderTest() {
        PutFile("gfx/rim.png", "png");
        PutFile("data/borders.xml",
                "<borders><border name='rim' align='1234' align_front='1234'><files><file path='gfx/rim'/></files></border>"
                "<border name='wall' align_back='1234'><files><file path='gfx/rim'/></files></border>"
                "<border name='sway' auto_animate='true' align_back='1'><files><file path='gfx/rim'/></files></border>"
                "<border name='row' row_animate='true' align='1'><files><file path='gfx/rim'/></files></border>"
                "<border name='snow_surface' align='1'><files><file path='gfx/rim'/></files></border>"
                "<border name='ground' align_back='1'><files><file path='gfx/rim'/></files></border></borders>");
        LoadTables("");
        LoadBlocks("<block name='rock' border='rim'/><block name='glass' border='rim' draw_layer='front'/>"
                   "<block name='deep' border='rim' draw_layer='front_a2'/><block name='wall' border='wall'/>"
                   "<block name='hedge' border='sway'/><block name='reed' border='row'/><block name='plain'/>"
                   "<block name='dirt' border='ground'/>");
        world->InitSpecialBlocks();
        world->snowBorder = Borderer::Instance()->Find(HashStringBase<32>("snow_surface"));
    }
    // One character per cell: the foreground block by its initial, '.'
    // none; every cell revealed under the day sky.
    void Level(const std::vector<std::string>& rows, const std::vector<std::string>& backs = {}) {
        world->InitGrid(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
        const std::map<char, const char*> names = {{'r', "rock"}, {'g', "glass"}, {'d', "deep"}, {'w', "wall"},
                                                   {'h', "hedge"}, {'e', "reed"}, {'p', "plain"}};
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x) {
                WorldCell& cell = *world->CellAt(static_cast<int>(x), static_cast<int>(y));
                cell.flags = 0;
                if (rows[y][x] != '.') cell.fg = static_cast<int16_t>(Block(names.at(rows[y][x]))->index);
                if (!backs.empty() && backs[y][x] != '.')
                    cell.bg = static_cast<int16_t>(Block(names.at(backs[y][x]))->index);
            }
        world->horizonRow = 20;
        world->viewportSize = vec2<int>(400, 400);
        world->scroll = vec2<float>();
        world->UpdateViewport();
    }
    void Draw() {
        Render::Instance()->Clear();
        world->Draw();
    }
    // The angles of the border pictures queued on a layer, which name the
    // sides: 0 top, 180 bottom, 90 left, -90 right. The blocks here have no
    // pictures of their own.
    std::vector<float> Angles(int layer) {
        std::vector<float> angles;
        for (const RenderEntry& entry : Render::Instance()->layers[layer])
            if (!entry.drawable && entry.image >= 0) angles.push_back(entry.angle);
        return angles;
    }
    size_t Drawers(int layer) {
        size_t count = 0;
        for (const RenderEntry& entry : Render::Instance()->layers[layer]) count += entry.drawable ? 1 : 0;
        return count;
    }
};

TEST_F(WorldBorderTest, SidesFollowTheDrawLayersOfTheNeighbours) {
    // Blocks of the normal layer draw on 76, front ones on 18, "front_a2"
    // on 24; the front sides go one layer up.
    const int normal = LayerForKind(DRAW_LAYER_NORMAL);
    const int front = LayerForKind(DRAW_LAYER_FRONT);
    const int deep = LayerForKind(DRAW_LAYER_FRONT_A + 2);
    const struct {
        const char* what;
        std::vector<std::string> map;
        std::map<int, std::vector<float>> layers;
    } cases[] = {
        {"a normal block gets all four", {"r"}, {{normal, {0, 180, 90, -90}}}},
        // The glass beside the rock gets its left side, not the one beside
        // the other glass; grid edges give nothing.
        {"front beside normal and front", {"rgg"}, {{normal, {0, 180, 90, -90}}, {front, {90}}}},
        // The deep block draws over the lower glass through the front bit.
        {"front beside lower front and open", {"gd."}, {{deep, {-90}}, {deep + 1, {90}}}},
        {"front among equals", {"ggg", "ggg", "ggg"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Level(c.map);
        Draw();
        for (int layer : {normal, normal + 1, front, front + 1, deep, deep + 1}) {
            const auto expected = c.layers.find(layer);
            EXPECT_EQ(Angles(layer), expected == c.layers.end() ? std::vector<float>{} : expected->second) << layer;
        }
    }
}

TEST_F(WorldBorderTest, BackgroundsSnowGrassAndAnimatedBorders) {
    Level({"r.e", "..."}, {"ww.", "h.."});
    world->CellAt(0, 0)->flags |= CELL_SNOW_SURFACE;
    world->CellAt(2, 0)->flags |= CELL_MARK;
    world->CellAt(0, 1)->flags |= CELL_MARK;
    Draw();
    // Of the walls only (1, 0) is open: below and to the right.
    EXPECT_EQ(Angles(8), (std::vector<float>{180, -90}));
    EXPECT_EQ(Drawers(11), 1u);  // the auto-animated hedge behind (0,1)
    EXPECT_EQ(Drawers(12), 1u);  // grass behind (0,1)
    EXPECT_EQ(Angles(86), (std::vector<float>{0}));  // snow on (0,0)
    EXPECT_EQ(Drawers(86), 1u);  // a grass drawer on the reed
    EXPECT_EQ(Drawers(87), 1u);  // the row-animated reed

    // Without fine detail only the background borders go; without detail
    // none at all.
    Scale::Instance()->factors[5] = 0.5f;
    Scale::Instance()->index = 5;
    world->UpdateViewport();
    Draw();
    EXPECT_TRUE(Angles(LayerForKind(DRAW_LAYER_NORMAL)).empty());
    EXPECT_EQ(Drawers(87), 0u);
    EXPECT_EQ(Angles(8).size(), 2u);
    Scale::Instance()->index = 3;
    world->UpdateViewport();
    Draw();
    for (int layer = 0; layer < Render::LAYER_COUNT; ++layer) {
        EXPECT_TRUE(Angles(layer).empty()) << layer;
        EXPECT_EQ(Drawers(layer), 0u) << layer;
    }
}

TEST_F(WorldBorderTest, TheGroundLineBelowTheHorizonTakesTheDirtBorder) {
    Level({"...", "..."}, {"...", "w.."});
    for (int x = 0; x < 2; ++x) world->CellAt(x, 1)->flags = CELL_UNREVEALED;  // (2, 1) stays revealed
    world->horizonRow = 0;
    Draw();
    // Row 1 without a background block: cells 1 and 2, in black and grey.
    std::vector<const RenderEntry*> ground;
    for (const RenderEntry& entry : Render::Instance()->layers[6])
        if (entry.image >= 0) ground.push_back(&entry);
    ASSERT_EQ(ground.size(), 2u);
    EXPECT_EQ(ground[0]->colors[0], PackColor(TBaseColor3<int>(0, 0, 0)));
    EXPECT_EQ(ground[1]->colors[2], PackColor(TBaseColor3<int>(30, 30, 30)));
    EXPECT_FLOAT_EQ(ground[1]->position.x, 80.0f);
    EXPECT_FLOAT_EQ(ground[1]->angle, 0.0f);
    world->horizonRow = 1;  // no row below the grid's last
    Draw();
    EXPECT_TRUE(Angles(6).empty());
}

}  // namespace
