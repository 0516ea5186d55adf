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
        // The arrow has a flight picture beside its own; the pebble one only.
        for (const char* file : {"gfx/arrow.png", "gfx/arrow_flight.png", "gfx/pebble.png"}) PutFile(file, "png");
        // The order here fixes the indices the tests pass as plain numbers: arrow is 0 and pebble
        // is 1.
        LoadTables(
            "<resource name='arrow' file='gfx/arrow'><file path='gfx/arrow_flight'/></resource>"
            "<resource name='pebble' file='gfx/pebble'/>");
        // Three open rows lie above a stone row whose last cell is open. The top of the stone is
        // therefore at three block sizes.
        Map({"..........", "..........", "..........", "#########."});
        CurrentWorld = world.Get();
    }
    // The shooter is built with the fixture, before SetUp has loaded any block or set
    // CurrentWorld.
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
        // The lift is added to the unit direction without scaling the sum back to length 1, so the
        // horizontal speed stays 700 however strong the lift is.
        EXPECT_FLOAT_EQ(missile->velocity.x, 700.0f) << c.targetX;
        EXPECT_NEAR(missile->velocity.y, c.expectedVy, 1e-3f) << c.targetX;
        EXPECT_TRUE(missile->resting);
    }
    // Aimed at its own start it has no direction, not a NaN one: the lift
    // alone throws it (the shooter stands 7 pixels from that point).
    Ref<MissileWeapon> still(
        new MissileWeapon(shooter.Get(), vec2<float>(5.0f, 5.0f), vec2<float>(5.0f, 5.0f), 0, 1.0f, 6, -0.2f));
    // A NaN compares unequal to everything, so this check would fail if the zero-length direction
    // had been divided by its length.
    EXPECT_EQ(still->velocity.x, 0.0f);
    EXPECT_NEAR(still->velocity.y, -0.2f / 6.0f * 700.0f, 1e-3f);
}

TEST_F(MissileFlightTest, ItIsArmedWithASmallBoxAndItsFlightPictureOnlyWithAShooterAndAKnownResource) {
    // Image 1 is the flight picture, which only arrow has; pebble falls back to its single picture
    // at 0. The last three rows each lack a usable resource or a shooter, and one missing
    // condition is enough to leave the missile unarmed.
    const struct {
        const char* name;
        bool shooter;
        int resource;
        bool armed;
        int32_t image;
    } cases[] = {
        {"arrow", true, 0, true, 1},
        {"one picture", true, 1, true, 0},
        {"resource out of range", true, 7, false, 0},
        {"no resource", true, -1, false, 0},
        {"no shooter", false, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<MissileWeapon> missile(new MissileWeapon(c.shooter ? shooter.Get() : nullptr, vec2<float>(50.0f, 70.0f),
                                                     vec2<float>(350.0f, 70.0f), c.resource, 2.0f, 30, 0.0f));
        EXPECT_EQ(missile->position, vec2<float>(50.0f, 70.0f));
        EXPECT_EQ(missile->previousPosition, vec2<float>()) << "no step yet";
        EXPECT_EQ(missile->imageIndex, c.image);
        if (c.armed) {
            EXPECT_EQ(missile->claimed, MissileWeapon::CLAIMED_FLYING);
            EXPECT_TRUE(missile->resting) << "no physics before its launch";
            EXPECT_FALSE(missile->bounce);
            EXPECT_EQ(missile->gravity, vec2<float>(0.0f, MissileWeapon::GRAVITY));
            EXPECT_EQ(missile->angleOffset, 90.0f);
            EXPECT_FALSE(missile->playSounds);
            EXPECT_EQ(missile->extent, vec2<float>(30.0f, 30.0f));
            // The box used for collisions is much smaller than the extent, so the two must be set
            // separately.
            EXPECT_EQ(missile->bounds.size, vec2<float>(5.0f, 5.0f));
            // The target lies 300 pixels to the right at the same height and the lift is 0, so the
            // whole speed falls on x.
            EXPECT_FLOAT_EQ(missile->velocity.x, MissileWeapon::SPEED);
        } else {
            // A plain loose object: still, moving, bouncing, under the
            // ordinary gravity, and never judged.
            EXPECT_EQ(missile->claimed, 0);
            EXPECT_FALSE(missile->resting);
            EXPECT_TRUE(missile->bounce);
            EXPECT_EQ(missile->gravity, vec2<float>(0.0f, 400.0f));
            EXPECT_EQ(missile->velocity, vec2<float>());
        }
        // This stands outside both branches because armed and plain missiles alike carry the flag.
        EXPECT_TRUE(missile->netFlag);
    }
}

TEST_F(MissileFlightTest, ALaunchedMissileFliesTurnedAlongItsCourseStopsOnStoneAndFadesFromThreeToFourAndAHalfSeconds) {
    const float cs = static_cast<float>(world->blockSize);
    // Aimed down into the stone row, well before its open end.
    Ref<MissileWeapon> missile(new MissileWeapon(shooter.Get(), vec2<float>(cs * 0.5f, cs * 2.5f),
                                                 vec2<float>(cs * 8.5f, cs * 3.5f), 0, 3.0f, 40, 0.0f));
    // The constructor leaves an armed missile at rest and outside the world. Launch lists it among
    // the loose objects, wakes it and makes it turn with its velocity.
    missile->Launch();
    ASSERT_EQ(world->dynamicObjects.size(), 1u);
    EXPECT_TRUE(missile->rotateWithVelocity);
    EXPECT_FALSE(missile->resting);
    const float startX = missile->position.x;
    world->Update(0.05f);
    EXPECT_GT(missile->position.x, startX);
    EXPECT_EQ(missile->bounds.centre, missile->position) << "the box follows it once it moves";
    // It stops at the stone for good.
    float clock = 0.05f;
    // Forty steps are two seconds at most, so a missile that never stops fails the assertion below
    // instead of looping for ever, and the fade has not begun yet.
    for (int i = 0; i < 40 && !missile->resting; ++i, clock += 0.05f) world->Update(0.05f);
    ASSERT_TRUE(missile->resting);
    EXPECT_LT(missile->position.y, cs * 3.0f + 5.0f) << "stopped at the stone, not inside it";
    EXPECT_EQ(missile->claimed, MissileWeapon::CLAIMED_FLYING) << "at rest it is passed over, not spent";
    const vec2<float> stopped = missile->position;
    // One more step proves that resting really holds the missile in place.
    world->Update(0.05f);
    clock += 0.05f;
    EXPECT_EQ(missile->position, stopped);
    // The loop ends with the clock between 2.95 and 3.0, just before the fade begins.
    for (; clock < 2.95f; clock += 0.05f) world->Update(0.05f);
    EXPECT_EQ(missile->color.a, 255) << "whole until 3 s";
    // About 3.8 s lies well inside the fade, so alpha must be strictly between its two ends.
    for (; clock < 3.8f; clock += 0.05f) world->Update(0.05f);
    EXPECT_GT(missile->color.a, 0);
    EXPECT_LT(missile->color.a, 255) << "fading";
    for (; clock < 4.45f; clock += 0.05f) world->Update(0.05f);
    EXPECT_EQ(world->dynamicObjects.size(), 1u);
    // The clock stands between 4.45 and 4.5 here, and three more steps of 0.05 carry it past 4.5
    // without depending on rounding.
    for (int i = 0; i < 3; ++i) world->Update(0.05f);
    // The test's own reference still holds the missile, so the list is what tells that it has left
    // the world.
    EXPECT_TRUE(world->dynamicObjects.empty()) << "gone after 4.5 s";
}

}  // namespace
