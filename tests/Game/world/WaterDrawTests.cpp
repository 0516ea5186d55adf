// The two water passes on small fixture columns: which picture and which
// rows each fifth takes, the insets of blocks water shares, skipped cells,
// and the strips of a moving sub-level.
#include <gtest/gtest.h>

#include "WorldFixtures.h"
#include "session/Render.h"

namespace {

class WaterDrawTest : public worldtest::WorldTest {
protected:
    WaterDrawTest() {
        LoadFixtureBlocks(WaterBlockWithLayers() +
                          "<block name='grate' file='gfx/stone' properties='collide=up,offset=10'/>");
        legend['W'] = worldtest::MapSymbol{"", "", 0, 0x9f};
        legend['w'] = worldtest::MapSymbol{"", "", 0, 0x83};
        legend['G'] = worldtest::MapSymbol{"grate", "", 0, 0x9f};
        legend['V'] = worldtest::MapSymbol{"", "back", 0, 0x9f};
        legend['U'] = worldtest::MapSymbol{"", "", CELL_UNREVEALED, 0x9f};
        legend['e'] = worldtest::MapSymbol{"", "", 0, 0x80};
        world->viewportSize = vec2<int>(800, 600);
        world->UpdateViewport();
    }
    // The grid's set-up makes a new water; the type is set after it.
    void UseWaterType() { Water::Instance()->waterBlock = TypeIndex("water"); }
    void Frame() {
        UseWaterType();
        // The small grid seen from its top-left corner, unclamped.
        world->scroll = vec2<float>(0, 0);
        world->horizonRow = world->height - 1;
        Render::Instance()->Clear();
        world->DrawWaterLevels();
        world->DrawWaterSurface();
    }
    // The texture of water image n.
    int Image(int n) { return Block("water")->layers[static_cast<size_t>(n)].firstImage->GetTexture(); }
    const std::vector<RenderEntry>& Levels() { return Render::Instance()->layers[7]; }
    const std::vector<RenderEntry>& Surface() { return Render::Instance()->layers[88]; }
    // (image, row) of each layer-7 strip of the column, top to bottom.
    std::vector<std::pair<int, int>> LevelStrips(int x) {
        std::vector<std::pair<int, int>> out;
        for (const RenderEntry& entry : Levels()) {
            if (static_cast<int>(entry.position.x) / 40 != x) continue;
            int image = -1;
            for (int n = 0; n < 11; ++n)
                if (Image(n) == entry.image) image = n;
            out.emplace_back(image, static_cast<int>(entry.uv[1] * 5.0f + 0.5f));
            EXPECT_TRUE(entry.lit);
        }
        return out;
    }
};

using Strips = std::vector<std::pair<int, int>>;

TEST_F(WaterDrawTest, FullColumnUnderACeilingTakesTheSurfaceBandThenTheBody) {
    Map({"#####",
         "##W##",
         "##W##",
         "#####"});
    Frame();
    EXPECT_EQ(LevelStrips(2), (Strips{{9, 0}, {9, 1}, {9, 2}, {9, 3}, {9, 4}, {10, 0}, {10, 1}, {10, 2}, {10, 3}, {10, 4}}));
    // The surface pass: the top fifth under the stone takes a closed edge.
    ASSERT_EQ(Surface().size(), 10u);
    EXPECT_EQ(Surface()[0].image, Image(7));
    EXPECT_EQ(Surface()[1].image, Image(3));
    EXPECT_EQ(Surface()[5].image, Image(4));
}

TEST_F(WaterDrawTest, SurfaceFromEmptyFifthsAndFromNowhere) {
    Map({".....",
         ".....",
         "#w#W#",
         "#####"});
    Frame();
    // Two bottom fifths: the surface lies just below the lowest empty one.
    EXPECT_EQ(LevelStrips(1), (Strips{{9, 0}, {9, 1}}));
    // Open above, no surface remembered or found: base + 9, depth 5.
    EXPECT_EQ(LevelStrips(3), (Strips{{10, 0}, {10, 1}, {10, 2}, {10, 3}, {10, 4}}));
}

TEST_F(WaterDrawTest, SharedBlockInsetShortensTheTopStrips) {
    Map({"#####",
         "##G##",
         "#####"});
    Frame();
    // f = 8 and the water starts 10 px below the top: the first fifth goes,
    // the second keeps 6 px.
    ASSERT_EQ(Surface().size(), 4u);
    EXPECT_FLOAT_EQ(Surface()[0].position.y, 40 + 10);
    EXPECT_FLOAT_EQ(Surface()[0].size.y, 6);
    EXPECT_FLOAT_EQ(Surface()[1].position.y, 40 + 16);
}

TEST_F(WaterDrawTest, SeaUnrevealedAndBackgroundCells) {
    Map({"#####",
         "#VUW#",
         "#WWW#",
         "#####"});
    LevelPrism* prism = LevelPrism::Instance();
    prism->firstColumn = {0, 0, 2, 0};
    prism->lastColumn = {4, 4, 4, 4};
    world->horizonRow = 2;
    world->scroll = vec2<float>(0, 0);
    UseWaterType();
    Render::Instance()->Clear();
    world->DrawWaterLevels();
    world->DrawWaterSurface();
    // Row 2 column 1 is sea (outside the prism on the horizon row): never
    // drawn; the unrevealed cell neither; the walled cell in the surface
    // pass only.
    auto columns = [](const std::vector<RenderEntry>& entries) {
        std::vector<int> out;
        for (const RenderEntry& entry : entries) {
            const int column = static_cast<int>(entry.position.x) / 40;
            const int row = static_cast<int>(entry.position.y) / 40;
            if (out.empty() || out.back() != column * 10 + row) out.push_back(column * 10 + row);
        }
        return out;
    };
    EXPECT_EQ(columns(Levels()), (std::vector<int>{22, 31, 32}));
    EXPECT_EQ(columns(Surface()), (std::vector<int>{11, 31, 22, 32}));
}

TEST_F(WaterDrawTest, MovingFifthsGrowFromBelowOrAboveAndFollowTheTime) {
    Map({"#####",
         "#eee#",
         "#####"});
    world->CellAt(1, 1)->water = 0x87;  // arriving fifth 2 sits on water
    world->CellAt(2, 1)->water = 0x84;  // arriving fifth 2 over nothing
    UseWaterType();
    Water* water = Water::Instance();
    const float f = 8.0f;
    struct Case {
        uint8_t oldMask, newMask;
        float remaining;
        float top, height;  // of the changing strip, relative to the cell top
    };
    const Case cases[] = {
        {0x03, 0x07, 0.09f, 2 * f + f * 0.5f, f * 0.5f},  // grows upwards
        {0x00, 0x04, 0.09f, 2 * f, f * 0.5f},              // grows downwards
        {0x01, 0x00, 0.18f, 40 - f, f},                     // leaving bottom, q = 1
        {0x00, 0x01, 0.0f, 40 - f, f},                      // arriving bottom, q = 0
    };
    for (const Case& c : cases) {
        water->transitions = {WaterTransition{3, 1, c.oldMask, c.newMask, c.remaining}};
        world->CellAt(3, 1)->water = static_cast<uint8_t>(0x80 | c.newMask | (c.newMask & 0x04 ? 0x03 & c.oldMask : 0));
        Frame();
        std::vector<const RenderEntry*> strips;
        for (const RenderEntry& entry : Surface())
            if (static_cast<int>(entry.position.x) / 40 == 3) strips.push_back(&entry);
        ASSERT_FALSE(strips.empty()) << int(c.oldMask) << " " << int(c.newMask);
        const RenderEntry* changing = nullptr;
        for (const RenderEntry* entry : strips)
            if (entry->size.y != f || c.height == f) changing = entry;
        ASSERT_NE(changing, nullptr);
        EXPECT_FLOAT_EQ(changing->position.y - 40, c.top) << int(c.oldMask) << " " << int(c.newMask);
        EXPECT_FLOAT_EQ(changing->size.y, c.height) << int(c.oldMask) << " " << int(c.newMask);
    }
    // The other ends: a left bottom fifth is gone, an arriving one has no height.
    for (const WaterTransition& move : {WaterTransition{3, 1, 0x01, 0x00, 0.0f}, WaterTransition{3, 1, 0x00, 0x01, 0.18f}}) {
        water->transitions = {move};
        Frame();
        for (const RenderEntry& entry : Surface())
            if (static_cast<int>(entry.position.x) / 40 == 3) {
                EXPECT_NEAR(entry.size.y, 0.0f, 1e-3f);
            }
    }
}

TEST_F(WaterDrawTest, MissingImagesDrawNothing) {
    Block("water")->layers.resize(9);
    Map({"#####",
         "##W##",
         "#####"});
    Frame();
    EXPECT_TRUE(Levels().empty());
    EXPECT_EQ(Surface().size(), 5u);
    Block("water")->layers.clear();
    Frame();
    EXPECT_TRUE(Surface().empty());
}

}  // namespace
