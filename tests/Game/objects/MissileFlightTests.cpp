// A missile aimed at a point: its throw, its launch into the world's loose
// objects, the solid cell that stops it and the fade that ends it.
#include <gtest/gtest.h>

#include <cmath>

#include "EnemyStub.h"
#include "WorldFixtures.h"
#include "objects/MissileWeapon.h"

namespace {

class MissileShooter : public EnemyStub {};

class MissileFlightTest : public worldtest::WorldTest {
protected:
    void SetUp() override {
        LoadFixtureBlocks();
        Map({"..........", "..........", "..........", "#########."});
        CurrentWorld = world.Get();
    }
    Ref<MissileShooter> shooter{new MissileShooter()};
};

TEST_F(MissileFlightTest, TheLiftCountsMoreOnlyForTargetsUnderSixPixels) {
    struct Case {
        float targetX;
        float lift;
        float expectedVy;
    };
    // The shooter stands at the origin; u = (1, 0).
    const Case cases[] = {
        {300.0f, -0.4f, -0.4f / 6.0f * 700.0f},
        {3.0f, -0.3f, -0.3f / 3.0f * 700.0f},
        {0.5f, -0.3f, -0.3f * 700.0f},
        {5.9f, -0.3f, -0.3f / 5.0f * 700.0f},
    };
    for (const Case& c : cases) {
        Ref<MissileWeapon> missile(
            new MissileWeapon(shooter.Get(), vec2<float>(), vec2<float>(c.targetX, 0.0f), 0, 2.0f, 40, c.lift));
        EXPECT_FLOAT_EQ(missile->velocity.x, 700.0f) << c.targetX;
        EXPECT_NEAR(missile->velocity.y, c.expectedVy, 1e-3f) << c.targetX;
        EXPECT_TRUE(missile->resting);
    }
    // Aimed at its own start it has no direction, not a NaN one: the lift
    // alone throws it (the shooter stands 7 pixels from that point).
    Ref<MissileWeapon> still(
        new MissileWeapon(shooter.Get(), vec2<float>(5.0f, 5.0f), vec2<float>(5.0f, 5.0f), 0, 1.0f, 6, -0.2f));
    EXPECT_EQ(still->velocity.x, 0.0f);
    EXPECT_NEAR(still->velocity.y, -0.2f / 6.0f * 700.0f, 1e-3f);
}

TEST_F(MissileFlightTest, ALaunchedMissileFliesStopsOnStoneAndIsGoneAfterItsFade) {
    const float cs = static_cast<float>(world->blockSize);
    Ref<MissileWeapon> missile(new MissileWeapon(shooter.Get(), vec2<float>(cs * 0.5f, cs * 2.5f),
                                                 vec2<float>(cs * 8.5f, cs * 2.5f), 0, 3.0f, 40, 0.0f));
    missile->Launch();
    ASSERT_EQ(world->dynamicObjects.size(), 1u);
    EXPECT_EQ(missile->state, MissileWeapon::STATE_FLYING);
    const float startX = missile->position.x;
    world->Update(0.05f);
    EXPECT_GT(missile->position.x, startX);
    // Gravity bends it down into the stone row, where it stops for good.
    for (int i = 0; i < 40 && !missile->resting; ++i) world->Update(0.05f);
    ASSERT_TRUE(missile->resting);
    EXPECT_EQ(missile->state, MissileWeapon::STATE_SPENT);
    const vec2<float> stopped = missile->position;
    world->Update(0.05f);
    EXPECT_EQ(missile->position, stopped);
    for (int i = 0; i < 100; ++i) world->Update(0.05f);
    EXPECT_TRUE(world->dynamicObjects.empty());
}

}  // namespace
