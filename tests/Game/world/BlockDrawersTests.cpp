// The animation drawers of blocks: per-cell animations made on first sight,
// started and stopped by the cell's state, skins by variant, and dropped
// once their cells leave the screen.
#include <gtest/gtest.h>

#include "SpineFixtures.h"
#include "WorldFixtures.h"
#include "framework/media/SpineAniWrapper.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineWorldView.h"
#include "session/AnimationEntity.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonData.h"
#include "world/BlockDrawers.h"

namespace {

// Fixture with one frame-animated and one spine-animated block type on an empty map. Frame() and
// Spine() stand for one drawn frame of one cell.
class BlockDrawersTest : public worldtest::WorldTest {
protected:
    BlockDrawersTest() {
        // The skeleton files and the registry come before the blocks, since the tree block refers
        // to the hero skeleton by name.
        spinetest::PutHero(engine.engine, "anim/hero", false);
        spinetest::PutRegistry(engine.engine, "<hero path='anim/hero' json='hero.json'/>");
        engXml document;
        EXPECT_TRUE(document.Parse("<ani name='flame' frames='4' framerate='8' continuously='true'/>"));
        Animator::Instance()->AddAnimation(document.root);
        LoadFixtureBlocks(
            "<block name='flame' file='gfx/flame' animation='flame' properties='ani_by_user'/>"
            "<block name='tree' file='gfx/tree' spine='hero\\walk' properties='spine_skin_by_idx=default||red|blue'/>");
        Map(std::vector<std::string>(20, std::string(40, '.')));
        // With cells of 40 units, a 400 wide view shows ten columns. After a scroll of -200 column
        // 1 is off the left edge, while column 8 moves to 120 and stays visible.
        world->viewportSize = vec2<int>(400, 300);
        world->UpdateViewport();
        world->SetScroll(0, 0);
    }
    // The block types' cell lists hold animations, so they are emptied before the spine animator
    // goes. The type table can have null entries, hence the check.
    ~BlockDrawersTest() override {
        for (BlockType* type : world->blockTypes)
            if (type) {
                type->spineCells.clear();
                type->animationCells.clear();
            }
        g_SpineWorldView = SpineWorldView();
        SpineAnimator::ClearInstance();
    }
    // The drawer is gone on return, so the plain pointer stays valid just as long as the type's
    // animationCells keeps the animation. A type without one gives null.
    AnimationEntity* Frame(BlockType* type, const vec2<int>& cell, bool play) {
        AnimDrawer drawer(world->scroll, type, cell, play);
        drawer.Draw();
        return drawer.animation.Get();
    }
    SpineAniWrapper* Spine(BlockType* type, const vec2<int>& cell, bool play) {
        SpineAnimDrawer drawer(world->scroll, type, cell, play);
        drawer.Draw();
        return drawer.animation.Get();
    }
};

TEST_F(BlockDrawersTest, ClosedAnimatedBlockStopsAndLoopsOnceOpened) {
    BlockType* flame = Block("flame");
    AnimationEntity* first = Frame(flame, vec2<int>(2, 2), false);
    ASSERT_NE(first, nullptr);
    // The animation is made at first sight even though it is not playing, and the next frame finds
    // it again instead of adding a second.
    EXPECT_EQ(Animator::Instance()->entities.size(), 1u);
    EXPECT_EQ(Frame(flame, vec2<int>(2, 2), false), first);
    EXPECT_FALSE(first->IsActive());
    // Opened: the same animation, looping from the next frame on.
    EXPECT_EQ(Frame(flame, vec2<int>(2, 2), true), first);
    EXPECT_TRUE(first->IsActive());
    EXPECT_TRUE(flame->animation->continuously);
    EXPECT_EQ(flame->animationCells.size(), 1u);
    // A type without animation data draws nothing.
    EXPECT_EQ(Frame(Block("stone"), vec2<int>(1, 1), true), nullptr);
}

TEST_F(BlockDrawersTest, CellScrolledOffAndBackGetsAFreshAnimation) {
    BlockType* flame = Block("flame");
    // The Ref keeps the old animation alive after its cell is pruned. Otherwise the new one could
    // be given the same address, and the last comparison would fail by chance.
    Ref<AnimationEntity> first(Frame(flame, vec2<int>(1, 1), true));
    ASSERT_TRUE(first);
    Frame(flame, vec2<int>(8, 1), true);
    EXPECT_EQ(flame->animationCells.size(), 2u);
    // Scrolled right: cell (1, 1) leaves the screen and goes at the next draw.
    world->SetScroll(-200, 0);
    // Drawing one cell also prunes the other cells of the same type that have left the view.
    Frame(flame, vec2<int>(8, 1), true);
    ASSERT_EQ(flame->animationCells.size(), 1u);
    EXPECT_EQ(flame->animationCells[0].x, 8);
    EXPECT_EQ(Animator::Instance()->entities.size(), 1u);
    world->SetScroll(0, 0);
    AnimationEntity* again = Frame(flame, vec2<int>(1, 1), true);
    EXPECT_NE(again, first.Get());
}

TEST_F(BlockDrawersTest, SkinPickedByVariantAndPrunedOffScreen) {
    BlockType* tree = Block("tree");
    ASSERT_NE(tree->spineAnimation, nullptr);
    // With the empty name kept there would be four, and 4 mod 4 = 0 would pick "default" instead
    // of "red".
    world->CellAt(3, 3)->variants = 4;
    SpineAniWrapper* animation = Spine(tree, vec2<int>(3, 3), true);
    ASSERT_NE(animation, nullptr);
    // Three names (the empty one dropped): 4 mod 3 = 1.
    const skel::Skin* skin = animation->entity->GetSkeleton()->skin;
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->name, "red");
    EXPECT_TRUE(animation->IsActive());
    EXPECT_EQ(Spine(tree, vec2<int>(3, 3), false), animation);
    EXPECT_FALSE(animation->IsActive());

    Spine(tree, vec2<int>(8, 3), true);
    EXPECT_EQ(tree->spineCells.size(), 2u);
    world->SetScroll(-200, 0);
    // Column 3 started at 120 and is now at -80, so its entry goes while that of column 8 stays.
    Spine(tree, vec2<int>(8, 3), true);
    ASSERT_EQ(tree->spineCells.size(), 1u);
    EXPECT_EQ(tree->spineCells[0].x, 8);
}

}  // namespace
