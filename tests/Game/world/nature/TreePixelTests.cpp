// The shipped tree drawn by its block instance on a real OpenGL device, from
// the shipped archive: its crown stands over its base cell, higher for a
// taller stage, and the glowing tree's skin shows its bright berries. Needs
// a display; skipped without one.
#include <gtest/gtest.h>

#include <filesystem>

#include "PixelFixtures.h"
#include "data/BlockType.h"
#include "data/Scale.h"
#include "data/XmlLoader.h"
#include "framework/core/DrawHelper.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/media/SpineAnimator.h"
#include "session/Game.h"
#include "world/World.h"
#include "world/nature/TreeBlock.h"

namespace {

class TreePixels : public pixeltest::PixelTest {
protected:
    void PrepareFolder() override {
        std::filesystem::copy_file(TOLVANE_MAIN_PAK, std::filesystem::path(dir.path()) / "main.pak");
    }
    void TearDown() override {
        CurrentWorld = nullptr;
        level.Reset();
        NoLightingSwitch = false;
        Frustum::ClearInstance();
        XmlLoader::ClearInstance();
        SpineAnimator::ClearInstance();
        Scale::ClearInstance();
        DrawHelper::ClearInstance();
        FileSystemHelper::ClearInstance();
        PixelTest::TearDown();
    }

    // A 20 × 15 level of the shipped blocks with dirt on row 12, lit fully.
    void Make() {
        level = new World();
        level->blockSize = 40;
        level->gameMode = 1;
        level->viewportSize = vec2<int>(800, 600);
        CurrentWorld = level.Get();
        level->LoadBlocks("data/blocks.xml");
        level->InitGrid(20, 15);
        for (WorldCell& cell : level->cells) cell.flags = 0;
        const int dirt = level->FindBlockTypeIndex(HashStringBase<32>("dirt"));
        for (int x = 0; x < 20; ++x) level->SetBlock(x, 12, dirt, false);
        NoLightingSwitch = true;
    }

    // Leaf pixels (green well above red and blue) of one frame of the tree
    // standing on (9, 11), `stage` cells tall: their count and mean y.
    struct Leaves {
        int count = 0;
        float y = 0.0f;
        int bright = 0;
    };
    Leaves Shot(const char* name, int stage) {
        const int type = level->FindBlockTypeIndex(HashStringBase<32>(name));
        EXPECT_GE(type, 0) << name;
        for (int y = 0; y < 12; ++y) level->SetBlock(9, y, -1, false);
        for (int k = 0; k < stage; ++k) level->PlaceBlock(9, 11 - k, type, false);
        TreeBlock tree(vec2<int>(9, 11), type);
        // Past the mix into the standing animation.
        tree.Update(0.0f);
        tree.Update(0.5f);
        EXPECT_NE(tree.entity.Get(), nullptr) << name;
        EXPECT_EQ(tree.stage, stage);
        Frame([&] {
            engine->SetMaterial(1);
            engine->SetColor(255, 255, 255, 255);
            tree.Draw(vec2<float>(), tree.drawPass);
        });
        Leaves leaves;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                const uint32_t rgb = At(x, y);
                const int r = static_cast<int>((rgb >> 16) & 0xFF);
                const int g = static_cast<int>((rgb >> 8) & 0xFF);
                const int b = static_cast<int>(rgb & 0xFF);
                if (g > 60 && g > r + 25 && g > b + 10) {
                    ++leaves.count;
                    leaves.y += static_cast<float>(y);
                    if (g > 200 && r > 140) ++leaves.bright;
                }
            }
        if (leaves.count) leaves.y /= static_cast<float>(leaves.count);
        return leaves;
    }

    Ref<World> level;
};

TEST_F(TreePixels, TheCrownStandsOverTheBaseAndRisesWithTheStage) {
    Make();
    const Leaves low = Shot("tree", 1);
    const Leaves high = Shot("tree", 3);
    ASSERT_GT(low.count, 300);
    ASSERT_GT(high.count, 300);
    // The base cell's bottom edge lies at y 480: the crown is above it, and
    // at least a cell higher for two more stages.
    EXPECT_LT(low.y, 480.0f);
    EXPECT_GT(low.y - high.y, 40.0f);
    EXPECT_EQ(low.bright, 0);
    const Leaves glowing = Shot("glow_tree", 1);
    ASSERT_GT(glowing.count, 300);
    EXPECT_GT(glowing.bright, 5);
}

}  // namespace
