// The shipped tree drawn by its block instance on a real OpenGL device, from
// the shipped archive: its crown stands over its base cell, higher for a
// taller stage, and the glowing tree's skin shows its bright berries. Needs
// a display; skipped without one. And trees in the real game's own frame:
// a grown tree taller than the skeleton's stages wears its crown over its
// trunk, as every grown tree of a generated level does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "PixelFixtures.h"
#include "PlayingGamePixelFixture.h"
#include "data/BlockType.h"
#include "data/Scale.h"
#include "data/XmlLoader.h"
#include "framework/core/DrawHelper.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/media/SpineAnimator.h"
#include "session/Game.h"
#include "ui/MiniMap.h"
#include "world/World.h"
#include "world/nature/BlocksManager.h"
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

class TreeInPlayPixels : public gametest::PlayingGamePixelTest {
protected:
    ~TreeInPlayPixels() override { MiniMap::ClearInstance(); }
};

// Past the six stages the tree plays no animation and shows the skeleton's
// setup pose: that pose must be a whole tree.
TEST_F(TreeInPlayPixels, ATreeTallerThanItsStagesWearsItsCrownOverItsTrunk) {
    Load();
    Play();
    MiniMap::Instance()->shown = false;
    World& w = *game->world;
    NoLightingSwitch = true;
    const vec2<int> floor = HollowRoom(11, 10);
    ASSERT_GE(floor.x, 0) << "no rock for the room";
    for (int y = floor.y - 9; y <= floor.y + 2; ++y)
        for (int x = floor.x - 4; x <= floor.x + 8; ++x) w.ClearCellFlags(x, y, CELL_UNREVEALED);
    const struct {
        const char* type;
        int x;
    } trees[] = {{"tree", floor.x}, {"glow_tree", floor.x + 4}};
    constexpr int kHeight = 7;
    for (const auto& t : trees) {
        const int type = w.FindBlockTypeIndex(HashStringBase<32>(t.type));
        ASSERT_GE(type, 0) << t.type;
        for (int k = 0; k < kHeight; ++k) w.PlaceBlock(t.x, floor.y - k, type, false);
        BlocksManager::Instance()->GetOrCreate(vec2<int>(t.x, floor.y), type, true);
        auto* tree = dynamic_cast<TreeBlock*>(BlocksManager::Instance()->GetAt(vec2<int>(t.x, floor.y)));
        ASSERT_NE(tree, nullptr) << t.type;
    }
    const float b = static_cast<float>(w.blockSize);
    const vec2<float> base = w.CellCenter(vec2<int>(floor.x + 2, floor.y));
    const vec2<float> view(base.x, base.y - 3.5f * b);
    for (int i = 0; i < 30; ++i) {
        w.CenterViewOn(view);
        Step(1);
    }
    for (const auto& t : trees) {
        auto* tree = dynamic_cast<TreeBlock*>(
            BlocksManager::Instance()->GetAt(vec2<int>(t.x, floor.y)));
        ASSERT_NE(tree, nullptr) << t.type;
        EXPECT_EQ(tree->stage, kHeight) << t.type;
        ASSERT_NE(tree->entity.Get(), nullptr) << t.type;
    }
    const std::vector<uint8_t> frame = Frame();

    // Leaf pixels (green well over red and blue) of each column from two
    // cells over the floor to the room's ceiling, and the glowing berries.
    for (const auto& t : trees) {
        const vec2<float> centre = w.CellCenter(vec2<int>(t.x, floor.y));
        const vec2<float> p = InWindow(vec2<float>(centre.x - b, centre.y + 0.5f * b - static_cast<float>(kHeight) * b));
        const vec2<float> q = InWindow(vec2<float>(centre.x + b, centre.y + 0.5f * b - 2.0f * b));
        ASSERT_GE(p.x, 0.0f) << t.type << " is not in the window";
        ASSERT_GE(p.y, 0.0f) << t.type << " is not in the window";
        ASSERT_LE(q.x, static_cast<float>(width)) << t.type;
        ASSERT_LE(q.y, static_cast<float>(height)) << t.type;
        int leaves = 0, bright = 0;
        for (int y = static_cast<int>(p.y); y < static_cast<int>(q.y); ++y)
            for (int x = static_cast<int>(p.x); x < static_cast<int>(q.x); ++x) {
                const size_t at = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
                const int r = frame[at], g = frame[at + 1], bl = frame[at + 2];
                if (g > 60 && g > r + 25 && g > bl + 10) {
                    ++leaves;
                    if (g > 200 && r > 140) ++bright;
                }
            }
        EXPECT_GT(leaves, 300) << t.type << ": no crown over the trunk";
        if (std::string(t.type) == "glow_tree") {
            EXPECT_GT(bright, 5) << "the glowing crown's berries";
        } else {
            EXPECT_EQ(bright, 0);
        }
    }
}

}  // namespace
