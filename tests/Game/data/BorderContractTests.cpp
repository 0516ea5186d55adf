// The world's side choice for borders, run by the contract driver over a
// small grid into the render queue.
#include <gtest/gtest.h>

#include <map>

#include "BorderContract.h"
#include "DataFixtures.h"

namespace {

class BorderContractTest : public datatest::DataTest {
protected:
    BorderContractTest() {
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
        world->blockSize = 40;
    }
    // One character per cell: the foreground block by its initial, '.' none.
    void Map(const std::vector<std::string>& rows, const std::vector<std::string>& backs = {}) {
        world->InitGrid(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
        const std::map<char, const char*> names = {{'r', "rock"}, {'g', "glass"}, {'d', "deep"}, {'w', "wall"},
                                                   {'h', "hedge"}, {'e', "reed"}, {'p', "plain"}};
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x) {
                WorldCell& cell = *world->CellAt(static_cast<int>(x), static_cast<int>(y));
                if (rows[y][x] != '.') cell.fg = static_cast<int16_t>(Block(names.at(rows[y][x]))->index);
                if (!backs.empty() && backs[y][x] != '.')
                    cell.bg = static_cast<int16_t>(Block(names.at(backs[y][x]))->index);
            }
    }
    void Queue(int horizonRow = -2) {
        Render::Instance()->Clear();
        bordercontract::QueueBorders(*world, *Render::Instance(), 0, 0, world->width, world->height,
                                     Borderer::Instance()->Find(HashStringBase<32>("snow_surface")), horizonRow);
    }
    // The angles queued on a layer, which name the sides: 0 top, 180
    // bottom, 90 left, -90 right.
    std::vector<float> Angles(int layer) {
        std::vector<float> angles;
        for (const RenderEntry& entry : Render::Instance()->layers[layer])
            if (!entry.drawable) angles.push_back(entry.angle);
        return angles;
    }
    size_t Drawers(int layer) { return Render::Instance()->layers[layer].size(); }
};

TEST_F(BorderContractTest, SidesFollowTheDrawLayersOfTheNeighbours) {
    constexpr int L = bordercontract::kBlockLayer;
    const struct {
        const char* what;
        std::vector<std::string> map;
        std::vector<float> plain;
        std::vector<float> front;
    } cases[] = {
        {"a normal block gets all four", {"r"}, {0, 180, 90, -90}, {}},
        // The glass beside the rock gets its left side, not the one beside
        // the other glass; grid edges give nothing.
        {"front beside normal and front", {"rgg"}, {0, 180, 90, -90, 90}, {}},
        // The deep block draws over the lower glass through the front bit.
        {"front beside lower front and open", {"gd."}, {-90}, {90}},
        {"front among equals", {"ggg", "ggg", "ggg"}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Map(c.map);
        Queue();
        EXPECT_EQ(Angles(L), c.plain);
        EXPECT_EQ(Angles(L + 1), c.front);
    }
}

TEST_F(BorderContractTest, BackgroundsSnowGrassAndAnimatedBorders) {
    Map({"r.e", "..."}, {"ww.", "h.."});
    world->CellAt(0, 0)->flags |= CELL_SNOW_SURFACE;
    world->CellAt(2, 0)->flags |= CELL_MARK;
    world->CellAt(0, 1)->flags |= CELL_MARK;
    Queue();
    // Of the walls only (1, 0) is open: below and to the right.
    EXPECT_EQ(Angles(8), (std::vector<float>{180, -90}));
    EXPECT_EQ(Drawers(11), 1u);  // the auto-animated hedge behind (0,1)
    EXPECT_EQ(Drawers(12), 1u);  // grass behind (0,1)
    EXPECT_EQ(Angles(86), (std::vector<float>{0}));  // snow on (0,0)
    EXPECT_EQ(Drawers(86), 2u);  // and a grass drawer on the reed
    EXPECT_EQ(Drawers(87), 1u);  // the row-animated reed

    // Without fine detail only the front borders go; without detail all.
    Scale::Instance()->factors[5] = 0.5f;
    Scale::Instance()->index = 5;
    Queue();
    EXPECT_TRUE(Angles(bordercontract::kBlockLayer).empty());
    EXPECT_EQ(Drawers(87), 0u);
    EXPECT_EQ(Angles(8).size(), 2u);
    Scale::Instance()->index = 3;
    Queue();
    for (const auto& layer : Render::Instance()->layers) EXPECT_TRUE(layer.empty());
}

TEST_F(BorderContractTest, TheGroundLineBelowTheHorizonTakesTheDirtBorder) {
    Map({"...", "..."}, {"...", "w.."});
    world->CellAt(2, 1)->flags = 0;  // revealed; the others stay unrevealed
    Queue(0);
    // Row 1 without a background block: cells 1 and 2, in black and grey.
    const auto& ground = Render::Instance()->layers[6];
    ASSERT_EQ(ground.size(), 2u);
    EXPECT_EQ(ground[0].colors[0], PackColor(TBaseColor3<int>(0, 0, 0)));
    EXPECT_EQ(ground[1].colors[2], PackColor(TBaseColor3<int>(30, 30, 30)));
    EXPECT_FLOAT_EQ(ground[1].position.x, 80.0f);
    EXPECT_FLOAT_EQ(ground[1].angle, 0.0f);
    Queue(1);  // no row below the grid's last
    EXPECT_TRUE(Render::Instance()->layers[6].empty());
}

}  // namespace
