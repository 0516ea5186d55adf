// The shipped tree drawn by its block instance on a real OpenGL device, from
// the shipped archive: its crown stands over its base cell, higher for a
// taller stage, and the glowing tree's skin shows its bright berries. Needs
// a display; skipped without one. And trees in the real game's own frame:
// every tree of the generated level that the skeleton's six stages show
// stands over its whole column with its crown on top, a tree that grows
// plays its growth and stands again at its new height, one that grows past
// the stages stands again at once and keeps swaying, and a tree taller than
// the stages still wears its crown over its trunk.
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
#include "world/nature/Trees.h"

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

    // The loaded level in play, lit alike everywhere, without the minimap.
    World& StartInPlay() {
        Load();
        Play();
        MiniMap::Instance()->shown = false;
        NoLightingSwitch = true;
        return *game->world;
    }
    // The column's cells and those around it revealed; its tree.
    TreeBlock* RevealTree(int x, int top, int bottom) {
        World& w = *game->world;
        for (int y = top - 3; y <= bottom + 2; ++y)
            for (int cx = x - 3; cx <= x + 3; ++cx) w.ClearCellFlags(cx, y, CELL_UNREVEALED);
        return dynamic_cast<TreeBlock*>(BlocksManager::Instance()->GetAt(vec2<int>(x, bottom)));
    }

    // What the tree's skeleton puts on the frame: the pixels that change
    // when it is left out, over a box of world pixels around its column.
    struct Drawn {
        int rows[2] = {-1, -1};        // highest and lowest changed window row
        std::vector<int> perCell;      // changed pixels in each cell of the column, top first
        float leafY = -1.0f;           // mean window row of the leaf pixels
        int leaves = 0;
    };
    Drawn DrawnTree(TreeBlock& tree, int top, int bottom) {
        World& w = *game->world;
        const float b = static_cast<float>(w.blockSize);
        const vec2<float> base = w.CellCenter(vec2<int>(tree.cellX, bottom));
        const vec2<float> middle(base.x, (static_cast<float>(top + bottom) * 0.5f + 0.5f) * b);
        for (int i = 0; i < 20; ++i) {
            w.CenterViewOn(middle);
            Step(1);
        }
        // Nothing stands in front of the tree meanwhile: a creature or an
        // object at its foot (a camp the level put there) would hide its
        // lowest pixels.
        std::vector<Ref<Creature>> creatures;
        std::swap(creatures, MonstersManager::Instance()->creatures);
        const std::vector<Ref<ItemEntity>> objects(w.objects.begin(), w.objects.end());
        w.objects.clear();
        const std::vector<uint8_t> with = Frame();
        const int pass = tree.drawPass;
        tree.drawPass = pass + 10;
        const std::vector<uint8_t> without = Frame();
        tree.drawPass = pass;
        std::swap(creatures, MonstersManager::Instance()->creatures);
        for (const Ref<ItemEntity>& object : objects) w.objects.push_back(object);

        Drawn drawn;
        drawn.perCell.assign(static_cast<size_t>(bottom - top + 1), 0);
        const vec2<float> p = InWindow(vec2<float>(base.x - 1.5f * b, static_cast<float>(top - 2) * b));
        const vec2<float> q = InWindow(vec2<float>(base.x + 1.5f * b, static_cast<float>(bottom + 1) * b));
        const float cellRows = (q.y - p.y) / static_cast<float>(bottom - top + 3);
        for (int y = std::max(0, static_cast<int>(p.y)); y < std::min(height, static_cast<int>(q.y)); ++y)
            for (int x = std::max(0, static_cast<int>(p.x)); x < std::min(width, static_cast<int>(q.x)); ++x) {
                const size_t at = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
                int d = 0;
                for (int c = 0; c < 3; ++c) d += std::abs(static_cast<int>(with[at + c]) - static_cast<int>(without[at + c]));
                if (d <= 30) continue;
                if (drawn.rows[0] < 0) drawn.rows[0] = y;
                drawn.rows[1] = y;
                const int cell = static_cast<int>((static_cast<float>(y) - p.y) / cellRows) - 2;
                if (cell >= 0 && cell < static_cast<int>(drawn.perCell.size())) ++drawn.perCell[static_cast<size_t>(cell)];
                const int r = with[at], g = with[at + 1], bl = with[at + 2];
                if (g > 60 && g > r + 25 && g > bl + 10) {
                    ++drawn.leaves;
                    drawn.leafY += static_cast<float>(y);
                }
            }
        if (drawn.leaves) drawn.leafY = (drawn.leafY + 1.0f) / static_cast<float>(drawn.leaves);
        return drawn;
    }
    // The window rows of a world row's top edge and of one cell.
    float RowTop(int row) const {
        const World& w = *game->world;
        return InWindow(vec2<float>(0.0f, static_cast<float>(row * w.blockSize))).y;
    }
    float CellRows() const { return RowTop(1) - RowTop(0); }
    void ExpectWholeWithCrownOnTop(TreeBlock& tree, int top, int bottom) {
        const Drawn drawn = DrawnTree(tree, top, bottom);
        const float cell = CellRows();
        ASSERT_GE(drawn.rows[0], 0) << "the tree draws nothing";
        // The crown reaches over the top cell, no more than a cell above it.
        EXPECT_LE(static_cast<float>(drawn.rows[0]), RowTop(top) + 0.1f * cell);
        EXPECT_GE(static_cast<float>(drawn.rows[0]), RowTop(top) - 1.2f * cell);
        // It stands on the ground.
        EXPECT_GE(static_cast<float>(drawn.rows[1]), RowTop(bottom + 1) - 0.2f * cell);
        // Trunk or crown in every cell of the column.
        for (size_t k = 0; k < drawn.perCell.size(); ++k)
            EXPECT_GT(drawn.perCell[k], static_cast<int>(cell)) << "nothing drawn in cell " << k << " from the top";
        // The leaves are the crown's, in the top cell's reach.
        ASSERT_GT(drawn.leaves, 100);
        EXPECT_LT(drawn.leafY, RowTop(top + 1));
        EXPECT_GT(drawn.leafY, RowTop(top) - cell);
    }
};

// The generated level's trees as the game draws them: each that the
// skeleton's stages show stands over its whole column, its crown over the
// top cell, at the level's block size.
TEST_F(TreeInPlayPixels, EveryTreeOfTheLevelWithinTheStagesStandsOverItsWholeColumnWithItsCrownOnTop) {
    World& w = StartInPlay();
    ASSERT_TRUE(w.trees);
    const std::vector<TreeRecord> records = w.trees->records;
    int seen = 0;
    for (const TreeRecord& record : records) {
        SCOPED_TRACE("tree at " + std::to_string(record.x) + "," + std::to_string(record.y));
        int top = 0, bottom = 0;
        ASSERT_TRUE(w.GetColumnExtent(record.x, record.y, top, bottom));
        if (bottom - top + 1 > TreeBlock::MAX_STAGE) continue;
        TreeBlock* tree = RevealTree(record.x, top, bottom);
        ASSERT_NE(tree, nullptr);
        ExpectWholeWithCrownOnTop(*tree, top, bottom);
        EXPECT_EQ(tree->stage, bottom - top + 1);
        ++seen;
    }
    EXPECT_GE(seen, 2) << "the level grew its trees";
}

// A tree that grows a cell plays its growth once and then stands at its new
// height again: the growth ends in the standing animation of that height,
// with the crown moved up to the new top.
TEST_F(TreeInPlayPixels, AGrowingTreePlaysItsGrowthAndStandsAgainAtItsNewHeight) {
    World& w = StartInPlay();
    const TreeRecord* shortest = nullptr;
    int top = 0, bottom = 0;
    for (const TreeRecord& record : w.trees->records) {
        int t = 0, b = 0;
        if (!w.GetColumnExtent(record.x, record.y, t, b) || t < 1 || w.HasAnyBlockAtIndex(record.x + (t - 1) * w.width))
            continue;
        if (!shortest || b - t < bottom - top) {
            shortest = &record;
            top = t;
            bottom = b;
        }
    }
    ASSERT_NE(shortest, nullptr);
    ASSERT_LT(bottom - top + 1, TreeBlock::MAX_STAGE);
    const int x = shortest->x;
    const int type = shortest->typeIndex;
    TreeBlock* tree = RevealTree(x, top, bottom);
    ASSERT_NE(tree, nullptr);
    const vec2<float> middle(w.CellCenter(vec2<int>(x, bottom)).x, static_cast<float>(top + bottom) * 0.5f * w.blockSize);
    for (int i = 0; i < 10; ++i) {
        w.CenterViewOn(middle);
        Step(1);
    }
    ASSERT_EQ(tree->animState, TreeBlock::IDLE);

    // The growth step's own way of adding a cell; the level's own growth
    // and planting wait meanwhile.
    w.trees->growthTimer = 1000.0f;
    w.trees->newTreeTimer = 1000.0f;
    w.PlaceBlock(x, top - 1, type, false);
    const int stage = bottom - top + 2;
    EXPECT_TRUE(StepUntil(90, [&] {
        w.CenterViewOn(middle);
        return tree->animState == TreeBlock::GROW;
    })) << "the new height is not seen";
    EXPECT_EQ(tree->stage, stage);
    EXPECT_EQ(tree->entity->GetCurrentAnimationName(), TreeBlock::ANIMATION_NAMES[(stage - 1) * TreeBlock::STATE_COUNT]);
    EXPECT_TRUE(StepUntil(180, [&] {
        w.CenterViewOn(middle);
        return tree->animState != TreeBlock::GROW;
    })) << "the tree stays in its growth";
    EXPECT_EQ(tree->animState, TreeBlock::IDLE);
    EXPECT_EQ(tree->entity->GetCurrentAnimationName(),
              TreeBlock::ANIMATION_NAMES[(stage - 1) * TreeBlock::STATE_COUNT + TreeBlock::IDLE]);
    EXPECT_TRUE(tree->entity->IsLooping());
    // Some time later it still sways at that height.
    Step(120);
    EXPECT_EQ(tree->animState, TreeBlock::IDLE);
    EXPECT_TRUE(tree->entity->HasAnimation()) << "the standing animation ran out";
    ExpectWholeWithCrownOnTop(*tree, top - 1, bottom);
}

// A tree that grows past the six stages has no growth to play: it stands
// again at once with the animation it had, and still sways after the view
// has left it and come back.
TEST_F(TreeInPlayPixels, ATreeGrowingPastItsStagesStandsAgainAndKeepsSwaying) {
    World& w = StartInPlay();
    w.trees->growthTimer = 1000.0f;
    w.trees->newTreeTimer = 1000.0f;
    const TreeRecord* chosen = nullptr;
    int top = 0, bottom = 0;
    for (const TreeRecord& record : w.trees->records) {
        int t = 0, b = 0;
        if (chosen || !w.GetColumnExtent(record.x, record.y, t, b) || b - t + 1 > TreeBlock::MAX_STAGE || t < 8)
            continue;
        chosen = &record;
        top = t;
        bottom = b;
    }
    ASSERT_NE(chosen, nullptr);
    const int x = chosen->x;
    const int type = chosen->typeIndex;
    for (int y = top - 1; y > bottom - TreeBlock::MAX_STAGE; --y) w.PlaceBlock(x, y, type, false);
    top = bottom - TreeBlock::MAX_STAGE + 1;
    TreeBlock* tree = RevealTree(x, top - 1, bottom);
    ASSERT_NE(tree, nullptr);
    const vec2<float> middle(w.CellCenter(vec2<int>(x, bottom)).x, static_cast<float>(top + bottom) * 0.5f * w.blockSize);
    const auto hold = [&](const vec2<float>& at, int frames) {
        for (int i = 0; i < frames; ++i) {
            w.CenterViewOn(at);
            Step(1);
        }
    };
    hold(middle, 180);
    ASSERT_EQ(tree->stage, TreeBlock::MAX_STAGE);
    ASSERT_EQ(tree->animState, TreeBlock::IDLE);

    w.PlaceBlock(x, top - 1, type, false);
    hold(middle, 90);
    EXPECT_EQ(tree->stage, TreeBlock::MAX_STAGE + 1);
    EXPECT_EQ(tree->animState, TreeBlock::IDLE) << "left in its growth";
    EXPECT_TRUE(tree->entity->IsLooping());
    // Away and back: a tree left in its growth loses its animation there.
    hold(middle + vec2<float>(60.0f * w.blockSize, 0.0f), 5);
    hold(middle, 5);
    EXPECT_TRUE(tree->entity->HasAnimation()) << "the tree stands frozen";
}

// Past the six stages the tree plays no animation and shows the skeleton's
// setup pose: that pose must be a whole tree.
TEST_F(TreeInPlayPixels, ATreeTallerThanItsStagesWearsItsCrownOverItsTrunk) {
    World& w = StartInPlay();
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
