// The World's view: scroll limits, centring, conversions between screen,
// world and cells, and the Frustum bound to the World.
#include <gtest/gtest.h>

#include "WorldFixtures.h"

namespace {

using worldtest::WorldTest;

// Every test here works with 40-pixel blocks in an 800 by 600 viewport, so at scale 1 the view is
// 20 by 15 cells and its middle is (400, 300).
class ViewTest : public WorldTest {
protected:
    void Level(int w, int h, uint8_t gameMode = 1) {
        world->InitGrid(w, h);
        world->gameMode = gameMode;
        world->blockSize = 40;
        world->viewportSize = vec2<int>(800, 600);
        // Comes last, as the view's derived sizes are worked out from the fields set above.
        world->UpdateViewport();
    }
};

TEST_F(ViewTest, ScrollIsClampedInsideAPlayedLevel) {
    // The lower limit of the scroll is the viewport less the level and the upper one is 0. A 100
    // by 50 level is 4000 by 2000 pixels, so y stops at 600 - 2000 = -1400; a 10 by 10 one gives
    // 800 - 400 = 400 and 600 - 400 = 200, above 0, and both axes stay there.
    const struct {
        const char* what;
        int w, h;
        uint8_t gameMode;
        float x, y;
        vec2<float> scroll;
    } cases[] = {
        {"small level: the positive minimum wins", 10, 10, 1, -300, 50, {400, 200}},
        {"small level, any value", 10, 10, 1, 1000, -1000, {400, 200}},
        {"large level", 100, 50, 1, 100, -5000, {0, -1400}},
        {"inside", 100, 50, 1, -120, -40, {-120, -40}},
        {"editor stores anything", 100, 50, 0, 100, -5000, {100, -5000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Level(c.w, c.h, c.gameMode);
        world->SetScroll(c.x, c.y);
        EXPECT_EQ(world->scroll, c.scroll);
    }
}

TEST_F(ViewTest, DragStepAndCentring) {
    Level(100, 50);
    world->scrollVelocity = vec2<float>(-30, 20);
    world->ApplyScrollDelta();
    EXPECT_EQ(world->scroll, vec2<float>(-30, 0));  // y clamped at 0
    // The total keeps the whole drag, including the 20 that the clamp took from the scroll.
    EXPECT_EQ(world->scrollDragTotal, vec2<float>(-30, 20));
    EXPECT_TRUE(world->scrollVelocity.IsZero());
    world->ApplyScrollDelta();  // no velocity: nothing
    // Still the scroll from before the first step: a call without velocity leaves it alone instead
    // of copying -30 into it.
    EXPECT_EQ(world->previousScroll, vec2<float>(0, 0));

    world->scroll = vec2<float>();
    EXPECT_EQ(world->ViewCenterCell(), vec2<int>(10, 8));  // 7.5 goes up
    world->CenterViewOn(vec2<float>(2000, 1000));
    EXPECT_EQ(world->scroll, vec2<float>(-1600, -700));

    // Without a tracked object the view centres on the used area.
    world->CellAt(50, 20)->fg = 0;
    world->ComputeUsedBounds();
    world->CenterView();
    // The middle of the one used cell: 50.5 * 40 = 2020 and 20.5 * 40 = 820.
    EXPECT_EQ(world->scroll, vec2<float>(400 - 2020, 300 - 820));
    Ref<ItemEntity> tracked(new ItemEntity());
    tracked->cell = vec2<int>(30, 10);
    world->trackedObjectId = static_cast<int32_t>(tracked->id);
    world->objects.push_back(tracked);
    world->CenterView();
    // The tracked object wins over the used area, and its cell counts from the corner: 30 * 40 =
    // 1200, 10 * 40 = 400.
    EXPECT_EQ(world->scroll, vec2<float>(400 - 1200, 300 - 400));
}

TEST_F(ViewTest, Conversions) {
    Level(10, 10);
    world->scroll = vec2<float>(-40, 0);
    Scale::Instance()->factors[0] = 2.0f;
    world->UpdateViewport();
    // The scale is divided out before the scroll is subtracted: 100 / 2 + 40 = 90.
    EXPECT_EQ(world->ScreenToWorld(100, 50), vec2<float>(90, 25));
    EXPECT_EQ(world->WorldToScreen(vec2<float>(90, 25)), vec2<float>(100, 50));
    EXPECT_EQ(world->viewSizeWorld, vec2<float>(400, 300));
    EXPECT_EQ(world->scaledBlockSize, 80.0f);
    Scale::Instance()->factors[0] = 1.0f;
    world->scroll = vec2<float>();
    const struct {
        int sx;
        int cx;
    } cases[] = {{-20, 0}, {-60, -1}, {0, 0}, {39, 0}, {40, 1}, {5000, 9}};
    // Division truncates towards zero, so -20 is still cell 0 and -60 is -1. Past the right edge
    // the cell is held at the last column, 9, while negative cells are let through.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sx);
        int cx = 0, cy = 0;
        world->ScreenToCell(c.sx, 0, &cx, &cy);
        EXPECT_EQ(cx, c.cx);
    }
    EXPECT_EQ(world->ScreenToCellPoint(vec2<float>(-60, 85)), vec2<int>(-1, 2));
}

TEST_F(ViewTest, FrustumFollowsItsWorld) {
    Level(20, 20);
    Frustum* frustum = Frustum::Instance();
    EXPECT_EQ(frustum->world, world.Get());
    const float inside[2] = {-30, 500};
    const float outside[2] = {-41, 500};
    // Without a margin given, a point somewhat outside the view still counts: 30 pixels out is
    // seen, 41 is not.
    EXPECT_TRUE(frustum->IsPointVisible(inside));
    EXPECT_FALSE(frustum->IsPointVisible(outside));
    const float edge[2] = {-10, 10};
    EXPECT_TRUE(frustum->IsPointVisibleWithMargin(edge, 11));
    // A given margin replaces the default one, and a point exactly on its border is out.
    EXPECT_FALSE(frustum->IsPointVisibleWithMargin(edge, 10));
    // Each new grid makes a new Frustum.
    world->InitGrid(5, 5);
    EXPECT_NE(Frustum::PeekInstance(), nullptr);
    EXPECT_EQ(Frustum::PeekInstance()->world, world.Get());
}

// The Frustum outlives a World that a session replaced: it then sees nothing
// rather than reading the freed one.
TEST_F(ViewTest, AFrustumWhoseWorldIsGoneSeesNothing) {
    World* const kept = CurrentWorld;
    Ref<World> replaced = new World();
    CurrentWorld = replaced.Get();
    replaced->InitGrid(10, 10);
    ASSERT_EQ(Frustum::PeekInstance()->world, replaced.Get());
    // Frees the World while CurrentWorld still points at it, so the pointer is put back before
    // anything else runs.
    replaced.Reset();
    CurrentWorld = kept;
    const float point[2] = {10, 10};
    EXPECT_EQ(Frustum::PeekInstance()->world, nullptr);
    EXPECT_FALSE(Frustum::Instance()->IsPointVisible(point));
}

}  // namespace
