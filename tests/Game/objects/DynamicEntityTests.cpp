/*
 * Drops loose objects into small text maps and checks how they fall, rest, break, fade, save and
 * travel over the network. The fixture loads a tiny resource table, and Drop gives an object of
 * known size at a known point. Most tests then call the object's own Update with a fixed step, so
 * the rest of the world stands still and the expected numbers follow from 40 pixel cells by hand.
 * Later tests build save and network records byte by byte and feed them back through Load,
 * ReceiveNetState and ReceiveNetMotion. SaveVersion, Config, Effecter, GameClock and the random
 * seed are global state, so a test sets what it needs before it creates or loads an object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "EnemyStub.h"
#include "SaveTestKit.h"
#include "WorldFixtures.h"
#include "data/Config.h"
#include "creatures/Creature.h"
#include "framework/core/Random.h"
#include "framework/core/engFile.h"
#include "objects/DynamicEntity.h"
#include "session/GameSaveHeader.h"
#include "session/Sprite.h"

namespace {

// One frame at 60 frames per second; the limits of 200, 300 and 600 frames in the loops below are
// therefore about 3.3, 5 and 10 seconds.
constexpr float kLooseStep = 1.0f / 60.0f;

// Shared ground for the tests. The constructor loads blocks and resources before a test calls Map
// or Drop, because Drop looks its resource up by name.
class LooseObjectTest : public worldtest::WorldTest {
protected:
    LooseObjectTest() {
        LoadFixtureBlocks();
        // The vase is the one resource here that can break: its fall limit is 3, and shard-2 makes
        // it leave two shards, which is the count the break tests expect.
        LoadTables(
            "<resource name='rock' file='gfx/rock'/>"
            "<resource name='shard' file='gfx/shard'/>"
            "<resource name='vase' file='gfx/vase' properties='break_after_fall=3' resource='shard-2'/>");
        // A fixed seed makes the random velocities the same on each run, so a bound that holds
        // once keeps holding.
        SeedRandom(53);
        Water::Instance();
        Effecter::Instance();
        // Load and Save take their format from this global, and some tests overwrite it; the
        // destructor puts the old value back so that the next test starts clean of it.
        savedVersion = SaveVersion;
    }
    ~LooseObjectTest() override { SaveVersion = savedVersion; }

    // A still object of 16 × 16 pixels centred at the point.
    DynamicEntity* Drop(const char* resource, float x, float y) {
        // The world's list holds the new object and the returned pointer is a plain one. A test
        // that lets the world drop the object must hold a Ref of its own if it still wants to read
        // from it.
        DynamicEntity* object = world->CreateDroppedResource(Resource(resource), -1);
        object->SetPosition(x, y);
        object->SetExtent(16.0f, 16.0f);
        // The bounds do not follow the position by themselves here, so they are placed last, once
        // position and extent are both set.
        object->PlaceBounds();
        return object;
    }
    // Updates the one object for about the given time. The small margin absorbs the rounding of
    // the summed steps: 0.2 seconds should be 12 steps, and a sum that ends just under 0.2 would
    // otherwise add a thirteenth.
    static void Run(DynamicEntity& object, float seconds) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += kLooseStep) object.Update(kLooseStep);
    }

    // The SaveVersion found at the start, kept for the destructor.
    int32_t savedVersion = 0;
};

TEST_F(LooseObjectTest, GravityPullsAtFourHundredAndAnEighthOfItInWater) {
    Map({".~", "..", "..", "..", "##"});
    const struct {
        const char* where;
        float x;
        float vy;
    } cases[] = {{"air", 20.0f, 400.0f * 0.1f}, {"water", 60.0f, 400.0f * 0.125f * 0.1f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        DynamicEntity* object = Drop("rock", c.x, 20.0f);
        object->Update(0.1f);
        EXPECT_FLOAT_EQ(object->velocity.y, c.vy);
        EXPECT_FLOAT_EQ(object->position.y, 20.0f + c.vy * 0.1f);
    }
}

// The floor is row 4, so its top is at 160 and a box 16 high rests with its centre at 152, which
// is row 3 of the map. Both runs must end there; the bounce flag may only change the way.
TEST_F(LooseObjectTest, AFallOntoTheFloorBouncesOnceThenSlidesToRestUnlessBounceIsOff) {
    Map({"...", "...", "...", "...", "###"});
    for (bool bounce : {true, false}) {
        SCOPED_TRACE(bounce);
        DynamicEntity* object = Drop("rock", 60.0f, 20.0f);
        object->bounce = bounce;
        int bounces = 0;
        float highestUp = 0.0f;
        float lastVy = 0.0f;
        // The limit of 600 frames keeps an object that never rests from hanging the test; the
        // check for resting after the loop then fails instead.
        for (int frame = 0; frame < 600 && !object->resting; ++frame) {
            object->Update(kLooseStep);
            // A bounce shows as a velocity that points down after one update and up after the
            // next, since y grows downwards. Comparing with the last frame counts each turn once.
            if (lastVy > 0.0f && object->velocity.y < 0.0f) ++bounces;
            highestUp = std::max(highestUp, -object->velocity.y);
            lastVy = object->velocity.y;
        }
        EXPECT_TRUE(object->resting);
        // A resting object holds still from its next frame.
        object->Update(kLooseStep);
        EXPECT_EQ(bounces, bounce ? 1 : 0);
        EXPECT_LE(highestUp, 80.0f);
        EXPECT_FLOAT_EQ(object->position.y, 160.0f - 8.0f) << "on the floor";
        EXPECT_EQ(object->cell, vec2<int>(1, 3));
        EXPECT_EQ(object->velocity, vec2<float>());
    }
}

// Unlike the tests that use Drop, this one sets no box by hand: the size must come from
// resourcesize in Config. It also updates the whole world, so the objects get their steps the way
// they do in play.
TEST_F(LooseObjectTest, ResourcesTheWorldSpawnsCarryTheirBoxAndComeToRestOnTheFloor) {
    Map({"#.........#", "#.........#", "#.........#", "#.........#", "###########"});
    // Must be set before the spawn, which gives the new objects their 16 pixel boxes.
    Config::Instance()->resourcesize = 16;
    std::vector<DynamicEntity*> spawned;
    world->SpawnResourceItems(spawned, Resource("rock"), -1, 3, 220.0f, 60.0f, 0);
    ASSERT_EQ(spawned.size(), 3u);
    for (int frame = 0; frame < 600; ++frame) world->Update(kLooseStep);
    for (DynamicEntity* object : spawned) {
        EXPECT_EQ(object->bounds.size, vec2<float>(16.0f, 16.0f));
        EXPECT_LE(std::fabs(object->velocity.x), 80.0f);
        EXPECT_TRUE(object->resting);
        EXPECT_FLOAT_EQ(object->position.y, 160.0f - 8.0f) << "on the floor, not hanging above it";
    }
    // The changed resourcesize would otherwise stay in the shared Config for later tests.
    Config::ClearInstance();
}

// A step whose end lies in a blocked cell is shortened by a factor, half the box over the
// distance, and applied to both axes. With 700 px/s for 0.1 s the end is at y = 90, inside the
// blocked row 2, so the move becomes 70 * 8 / 70 = 8 px and ends at 28. Sideways the factor would
// be 8 / 10, so the vertical one is the smaller and x ends near 61.14.
TEST_F(LooseObjectTest, AFastStepIsCutShortAtABlockedCell) {
    Map({"...", "...", "###", "###", "###"});
    const struct {
        vec2<float> velocity;
        vec2<float> after;
    } cases[] = {
        // Half the box height over |dy|: 8 / 70.
        {{0.0f, 700.0f}, {60.0f, 28.0f}},
        // Sideways and down: the smaller factor, 8 / 70 again.
        {{100.0f, 700.0f}, {60.0f + 10.0f * 8.0f / 70.0f, 28.0f}},
        // A step that stays in its cell is not cut.
        {{0.0f, 100.0f}, {60.0f, 30.0f}},
    };
    for (const auto& c : cases) {
        DynamicEntity* object = Drop("rock", 60.0f, 20.0f);
        // Without gravity the velocity stays exactly as given, so the expected factors need no
        // correction for the step's own pull.
        object->gravityOn = false;
        object->velocity = c.velocity;
        object->Update(0.1f);
        EXPECT_NEAR(object->position.x, c.after.x, 1e-3f);
        EXPECT_NEAR(object->position.y, c.after.y, 1e-3f);
        EXPECT_EQ(object->previousPosition, vec2<float>(60.0f, 20.0f));
    }
}

// The fall starts in row 0. With the floor in row 4 the vase lands in row 3, three cells down, and
// breaks; with the floor in row 3 it lands in row 2, two cells down, and must come to rest whole.
TEST_F(LooseObjectTest, ABreakableResourceBreaksAfterItsFallHeightAndOnlyThen) {
    const struct {
        int floorRow;
        bool breaks;
    } cases[] = {{4, true}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.floorRow);
        std::vector<std::string> rows(6, "...");
        rows[static_cast<size_t>(c.floorRow)] = "###";
        Map(rows);
        // Objects of the case before would still be in the list, and their shards would be counted
        // again.
        world->dynamicObjects.clear();
        DynamicEntity* vase = Drop("vase", 60.0f, 20.0f);
        // Keeps the vase readable after its break, whatever the world's list does with it.
        Ref<DynamicEntity> held(vase);
        // Two seconds are ample: a free fall over the 132 px of the deeper case takes about 0.8 s,
        // which leaves time for a bounce and the slide to rest.
        Run(*vase, 2.0f);
        EXPECT_EQ(vase->visible != 0, !c.breaks);
        size_t shards = 0;
        for (const Ref<DynamicEntity>& object : world->dynamicObjects)
            if (object->resourceIndex == Resource("shard")) ++shards;
        EXPECT_EQ(shards, c.breaks ? 2u : 0u);
        if (!c.breaks) {
            EXPECT_TRUE(vase->resting);
        }
    }
}

// The start velocity of a shard can only be seen before its first own update. The loop updates the
// vase alone and stops in the frame in which the shards appear, so their values are still those
// the break gave them.
TEST_F(LooseObjectTest, ShardsOfABreakFlyUpAndToEitherSide) {
    Map({"...", "...", "...", "...", "###"});
    DynamicEntity* vase = Drop("vase", 60.0f, 20.0f);
    Ref<DynamicEntity> held(vase);
    std::vector<DynamicEntity*> shards;
    for (int frame = 0; frame < 200 && shards.empty(); ++frame) {
        vase->Update(kLooseStep);
        for (const Ref<DynamicEntity>& object : world->dynamicObjects)
            if (object.Get() != vase) shards.push_back(object.Get());
    }
    ASSERT_EQ(shards.size(), 2u);
    for (DynamicEntity* shard : shards) {
        EXPECT_FLOAT_EQ(shard->velocity.y, -160.0f);
        EXPECT_LE(std::fabs(shard->velocity.x), 160.0f);
        EXPECT_EQ(shard->position, vase->position);
    }
}

// From y = 20 the water's top lies 140 px down with four rows of air and 20 px down with one. The
// first fall must start the big splash and the second must not.
TEST_F(LooseObjectTest, TheFirstContactWithTheSurfaceSplashesByTheHeightOfTheFall) {
    PutEffect("water_splash_big");
    const struct {
        int airRows;
        bool big;
    } cases[] = {{4, true}, {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.airRows);
        std::vector<std::string> rows(static_cast<size_t>(c.airRows), "...");
        rows.push_back("~~~");
        rows.push_back("###");
        Map(rows);
        // A new Effecter has no slots in use from the case before, so a splash found below belongs
        // to this object.
        Effecter::ClearInstance();
        Effecter::Instance();
        DynamicEntity* object = Drop("rock", 60.0f, 20.0f);
        bool splashed = false;
        float fastestAtSurface = 0.0f;
        for (int frame = 0; frame < 300; ++frame) {
            object->Update(kLooseStep);
            // splashEffect is an index into the Effecter's slots and is negative while there is no
            // splash, so it must be tested before it is used as an index.
            if (object->splashEffect >= 0) {
                splashed = true;
                const EffectSlot& slot = Effecter::Instance()->slots[static_cast<size_t>(object->splashEffect)];
                EXPECT_EQ(slot.layer, 93);
                EXPECT_FLOAT_EQ(slot.stopTime, 1.0f);
                fastestAtSurface = std::max(fastestAtSurface, object->velocity.y);
            }
        }
        // Only the big splash can start here: the small one is not there.
        EXPECT_EQ(splashed, c.big);
        // A free fall over 140 px would reach about 335 px/s, so the limit of 100 shows that the
        // water slows the object as soon as the splash exists. Without a splash the value stays 0
        // and the check holds by itself.
        EXPECT_LE(fastestAtSurface, 100.0f);
    }
}

// The object is put to rest in mid-air, where a real step would make it fall. After 1.9 s it still
// hangs there; the next 0.2 s pass the two second mark, and the trial step finds no floor and ends
// the rest. A claimed object makes no such trial and keeps its exact height.
TEST_F(LooseObjectTest, ARestingObjectTriesAStepEveryTwoSecondsUnlessClaimed) {
    Map({"...", "...", "...", "###"});
    for (int claimed : {0, 1}) {
        SCOPED_TRACE(claimed);
        DynamicEntity* object = Drop("rock", 60.0f, 20.0f);
        object->resting = true;
        object->claimed = claimed;
        Run(*object, 1.9f);
        EXPECT_TRUE(object->resting);
        Run(*object, 0.2f);
        EXPECT_EQ(object->resting, claimed != 0);
        if (claimed) {
            EXPECT_EQ(object->position.y, 20.0f);
        }
    }
    // On the floor the trial meets it and the object stays.
    DynamicEntity* lying = Drop("rock", 60.0f, 120.0f - 8.0f);
    // Its centre is 8 px above the floor's top at 120, so the trial at two seconds is stopped at
    // once and resting is true again by 2.1 s.
    lying->resting = true;
    Run(*lying, 2.1f);
    EXPECT_TRUE(lying->resting);
}

// The map has two rows and ends at y = 80. At 85 the object is in row 2, one row below the map,
// and still stays; at 125 it is in row 3 and goes. Above the map, at -30, nothing happens to it.
TEST_F(LooseObjectTest, AnObjectLeavesTheWorldOneRowBelowItsBottom) {
    Map({"...", "..."});
    const struct {
        float y;
        bool visible;
    } cases[] = {{2 * 40.0f + 5.0f, true}, {3 * 40.0f + 5.0f, false}, {-30.0f, true}};
    for (const auto& c : cases) {
        DynamicEntity* object = Drop("rock", 60.0f, c.y);
        // Resting and claimed together keep the object from moving, so the update judges exactly
        // the height given in the table.
        object->resting = true;
        object->claimed = 1;
        object->Update(kLooseStep);
        EXPECT_EQ(object->visible != 0, c.visible) << c.y;
    }
    DynamicEntity* left = Drop("rock", -5.0f, 20.0f);
    left->resting = true;
    left->claimed = 1;
    // The column is written straight into cell, so the check sees column -1 while the row is still
    // a valid one.
    left->cell = vec2<int>(-1, 0);
    left->Update(kLooseStep);
    EXPECT_FALSE(left->visible);
}

// Column 0 is solid and column 1 holds a block that does not bury. Being buried clears active,
// puts the object to rest and stamps it with the game clock; the object itself is not removed.
TEST_F(LooseObjectTest, InsideASolidBlockTheObjectIsBuriedAndNoLongerValid) {
    Map({"#g.", "###"});
    // A value unlike zero, so that a stamp that was never written cannot pass for the right one.
    GameClock = 7.0f;
    const struct {
        float x;
        bool buried;
    } cases[] = {{20.0f, true}, {60.0f, false}};
    for (const auto& c : cases) {
        DynamicEntity* object = Drop("rock", c.x, 20.0f);
        object->gravityOn = false;
        object->Update(kLooseStep);
        EXPECT_EQ(object->active == 0, c.buried) << c.x;
        EXPECT_EQ(object->resting, c.buried) << c.x;
        if (c.buried) {
            EXPECT_EQ(object->stampTime, 7.0f);
        }
    }
}

// Nearness is judged by the squared distance in cells: offset 3, 4 gives 9 + 16 = 25 and counts,
// offset 5, 1 gives 26 and does not. A guard next to the object counts for side 2 but not for side
// 1. The imp makes the object valid from 40 cells away in each direction, yet does not make it
// known.
TEST_F(LooseObjectTest, NearbyDwarvesGuardsPortalsAndImpsMakeItValidAgain) {
    Map({"........", "........", "########"});
    Config::Instance()->dynamicrevalidtime = 4.0f;
    const struct {
        const char* what;
        int kind;
        int side;
        vec2<int> offset;
        bool known;
        bool valid;
    } cases[] = {
        {"dwarf at 25", 1, SIDE_HOSTILE, {3, 4}, true, true},
        {"dwarf at 26", 1, SIDE_HOSTILE, {5, 1}, false, false},
        {"guard of side 2", 1062, 2, {1, 0}, true, true},
        {"guard of side 1", 1062, 1, {1, 0}, false, false},
        {"imp far away", 0x414, SIDE_HOSTILE, {40, 40}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DynamicEntity* object = Drop("rock", 20.0f, 20.0f);
        object->resting = true;
        object->claimed = 1;
        // Starts as no longer valid, so that a nonzero active after the update can only come from
        // the neighbour.
        object->active = 0;
        Ref<EnemyStub> near(new EnemyStub());
        near->kind = c.kind;
        near->side = c.side;
        near->cell = object->cell + c.offset;
        object->Update(kLooseStep);
        EXPECT_EQ(object->known, c.known);
        EXPECT_EQ(object->active != 0, c.valid);
        if (c.known) {
            // The timer starts at the dynamicrevalidtime set in Config above.
            EXPECT_FLOAT_EQ(object->revalidateTimer, 4.0f);
        }
        // Each case must be decided by its own neighbour alone, so this one is marked dead before
        // the next is made.
        near->alive = false;
    }
}

// The object looks at its carrier's state in its own update and clears the link for states 0, 22
// and 31. State 5 stands for a carrier still at work and must keep it, or objects would fall out
// of busy hands.
TEST_F(LooseObjectTest, ACarrierThatDiedOrGaveUpLetsGo) {
    Map({"...", "###"});
    const struct {
        int state;
        bool kept;
    } cases[] = {{0, false}, {22, false}, {31, false}, {5, true}};
    for (const auto& c : cases) {
        DynamicEntity* object = Drop("rock", 20.0f, 20.0f);
        object->resting = true;
        Ref<Creature> carrier(new Creature(HashStringBase<32>("beast"), vec2<int>(0, 0), 0x8C03));
        carrier->state = c.state;
        object->creature = carrier.Get();
        object->Update(kLooseStep);
        EXPECT_EQ(object->creature != nullptr, c.kept) << c.state;
    }
}

// FadeOutAndRemove takes a delay and a fade time and sets one timer to their sum, 1 + 2 = 3. The
// alpha stays at 255 until only the fade time is left. After 2.9 s a twentieth of the fade
// remains, an alpha of about 13, and after 3.1 s the object is invisible.
TEST_F(LooseObjectTest, ARandomStartAndAFadeThatEndsTheObject) {
    Map({"...", "###"});
    DynamicEntity* object = Drop("rock", 20.0f, 20.0f);
    for (int i = 0; i < 200; ++i) {
        object->RandomizeVelocity();
        EXPECT_LE(std::fabs(object->velocity.x), 80.0f);
        EXPECT_LE(std::fabs(object->velocity.y), 80.0f);
    }
    object->resting = true;
    object->FadeOutAndRemove(1.0f, 2.0f);
    EXPECT_FLOAT_EQ(object->removeTimer, 3.0f);
    Run(*object, 1.0f);
    EXPECT_EQ(object->color.a, 255) << "the fade waits out its delay";
    Run(*object, 1.9f);
    EXPECT_TRUE(object->visible);
    EXPECT_LT(object->color.a, 30);
    Run(*object, 0.2f);
    EXPECT_FALSE(object->visible);
    // The World drops an invisible object after its update.
    world->Update(kLooseStep);
    // Only addresses are compared, since the object may already be gone when the loop runs.
    for (const Ref<DynamicEntity>& left : world->dynamicObjects) EXPECT_NE(left.Get(), object);
}

// The object covers x from 12 to 28. A box whose left edge is at 28 touches it and counts as a
// hit; one that starts at 28.5 does not.
TEST_F(LooseObjectTest, ASweptBoxMeetsWhatItCrossedAndTouchingEdgesMeet) {
    Map({"...."});
    DynamicEntity* object = Drop("rock", 20.0f, 20.0f);
    const BBox touching(vec2<float>(36.0f, 20.0f), vec2<float>(16.0f, 16.0f));
    const BBox apart(vec2<float>(36.5f, 20.0f), vec2<float>(16.0f, 16.0f));
    const BBox passed(vec2<float>(60.0f, 20.0f), vec2<float>(4.0f, 20.0f));
    EXPECT_TRUE(object->IntersectsBox(touching));
    EXPECT_FALSE(object->IntersectsBox(apart));
    EXPECT_FALSE(object->IntersectsBox(passed));
    // One step from 20 to 120 passes through the small box.
    object->previousPosition = vec2<float>(20.0f, 20.0f);
    object->SetPosition(120.0f, 20.0f);
    object->PlaceBounds();
    EXPECT_TRUE(object->IntersectsBox(passed));
    EXPECT_FALSE(object->IntersectsBox(BBox(vec2<float>(60.0f, 40.0f), vec2<float>(4.0f, 4.0f))));
}

// With no velocity there is no direction to follow, so the picture gets angle plus angleOffset, 30
// + 90 = 120. Once the object moves, the direction replaces angle: straight up is -90, and the
// offset brings it to 0.
TEST_F(LooseObjectTest, WithoutMotionARotatingPictureKeepsItsContainersAngle) {
    Map({"...", "###"});
    DynamicEntity* object = Drop("rock", 20.0f, 20.0f);
    object->sprite = new Sprite();
    object->rotateWithVelocity = true;
    object->angle = 30.0f;
    object->angleOffset = 90.0f;
    object->Render(vec2<float>());
    EXPECT_FLOAT_EQ(object->sprite->engSprite::angle, 120.0f);
    object->velocity = vec2<float>(0.0f, -50.0f);
    object->Render(vec2<float>());
    EXPECT_FLOAT_EQ(object->sprite->engSprite::angle, -90.0f + 90.0f);
}

// The record of one object as its writer lays it out, for a version.
savetest::Bytes LooseRecord(int version, uint32_t resource, uint8_t fading) {
    savetest::Bytes b;
    b.U32(resource).U32(0).U8(1).F32(3.0f).F32(-4.0f).F32(1500.0f).U8(1).U8(1).I32(2).U8(0).U8(1);
    // Older records have no draw layer, and the reader must then fall back to RENDER_LAYER.
    if (version > 31) b.I32(76);
    // From 172 on the record holds the remove timer and the fade time, here 5 and 2; before that
    // one byte only says whether the object is fading.
    if (version > 171)
        b.F32(5.0f).F32(2.0f);
    else
        b.U8(fading);
    b.U8(1).U8(0).F32(15.0f).U8(1).F32(0.0f).F32(150.0f);
    // The known flag exists from 171 on; an older record leaves it false.
    if (version > 170) b.U8(1);
    b.I32(-1).I32(0x7FFFFFFF);
    // The Entity block: identifier and frozen from 154 on, then position,
    // visible, extent, the stored flag from 187 on, the marker.
    if (version > 153) b.U32(77).U8(0);
    b.F32(60.0f).F32(100.0f).U8(1).F32(16.0f).F32(16.0f);
    if (version > 186) b.U8(0);
    b.I32(0x7FFFFFFF);
    return b;
}

// The cases sit on both sides of each change of format. At 171 a set fading byte becomes a timer
// of 2 with a fade of 1, a clear one becomes -1 and 0. From 56 on the resource is stored as the
// hash of its name, at 55 and below as an index into the table, so 999 and a hash read as an index
// both end as -1.
TEST_F(LooseObjectTest, TheRecordReadsEachVersionsFields) {
    Map({"...", "...", "...", "###"});
    const uint32_t rockHash = world->resources[static_cast<size_t>(Resource("rock"))].name.hash;
    const struct {
        int version;
        uint32_t resource;
        uint8_t fading;
        int layer;
        float removeTimer;
        float fadeTime;
        bool known;
        int resourceIndex;
    } cases[] = {
        {172, rockHash, 0, 76, 5.0f, 2.0f, true, Resource("rock")},
        {171, rockHash, 1, 76, 2.0f, 1.0f, true, Resource("rock")},
        {171, rockHash, 0, 76, -1.0f, 0.0f, true, Resource("rock")},
        {170, rockHash, 0, 76, -1.0f, 0.0f, false, Resource("rock")},
        {56, rockHash, 0, 76, -1.0f, 0.0f, false, Resource("rock")},
        {55, static_cast<uint32_t>(Resource("shard")), 0, 76, -1.0f, 0.0f, false, Resource("shard")},
        {55, 999u, 0, 76, -1.0f, 0.0f, false, -1},
        {31, rockHash, 0, DynamicEntity::RENDER_LAYER, -1.0f, 0.0f, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // Load reads the version from this global, so it must match the version the record was
        // built for.
        SaveVersion = c.version;
        const savetest::Bytes b = LooseRecord(c.version, c.resource, c.fading);
        auto stream = Reading(b.data);
        Ref<DynamicEntity> object(new DynamicEntity(-1, -1));
        ASSERT_TRUE(object->Load(*stream, *world));
        EXPECT_EQ(object->drawLayer, c.layer);
        EXPECT_FLOAT_EQ(object->removeTimer, c.removeTimer);
        EXPECT_FLOAT_EQ(object->fadeTime, c.fadeTime);
        EXPECT_EQ(object->known, c.known);
        EXPECT_EQ(object->resourceIndex, c.resourceIndex);
        EXPECT_EQ(object->velocity, vec2<float>(3.0f, -4.0f));
        EXPECT_FLOAT_EQ(object->deceleration, 1500.0f);
        EXPECT_EQ(object->claimed, 2);
        EXPECT_FLOAT_EQ(object->angleOffset, 15.0f);
        EXPECT_EQ(object->gravity, vec2<float>(0.0f, 150.0f));
        EXPECT_FALSE(object->bounce);
        EXPECT_EQ(object->position, vec2<float>(60.0f, 100.0f));
        EXPECT_EQ(object->bounds.size, vec2<float>(16.0f, 16.0f));
        EXPECT_EQ(object->bounds.centre, object->position);
        // Every short cut of the record is refused.
        for (size_t n : {size_t{3}, b.size() / 2, b.size() - 5}) {
            auto cut = Reading(b.data.substr(0, n));
            Ref<DynamicEntity> broken(new DynamicEntity(-1, -1));
            EXPECT_FALSE(broken->Load(*cut, *world)) << n;
        }
    }
}

// Saves, loads into an empty object and saves again. Equal bytes show that Load restores what Save
// wrote, including fields that are not checked one by one.
TEST_F(LooseObjectTest, ASavedObjectReloadsToTheSameBytes) {
    Map({"...", "...", "...", "###"});
    SaveVersion = SAVE_FORMAT_VERSION;
    DynamicEntity* object = Drop("vase", 60.0f, 20.0f);
    object->velocity = vec2<float>(12.5f, -3.0f);
    object->claimed = 2;
    object->scrollGlow = true;
    object->crafted = true;
    object->known = true;
    object->FadeOutAndRemove(0.5f, 1.5f);
    object->gravity = vec2<float>(0.0f, 150.0f);
    object->angleOffset = 90.0f;
    object->rotateWithVelocity = true;
    const std::string first = Written([&](engFile& file) { object->Save(file, *world); });
    auto stream = Reading(first);
    Ref<DynamicEntity> copy(new DynamicEntity(-1, -1));
    ASSERT_TRUE(copy->Load(*stream, *world));
    EXPECT_EQ(copy->resourceIndex, Resource("vase"));
    // A flag that is never written would not change the bytes, so the flags are checked on the
    // copy as well.
    EXPECT_TRUE(copy->spawner == false && copy->scrollGlow && copy->crafted && copy->known);
    EXPECT_EQ(Written([&](engFile& file) { copy->Save(file, *world); }), first);
}

// Peers read this record by fixed offsets, so moving a field breaks the exchange. Known places are
// the identifier at 0, the position at 4, claimed at 48, the resource at 60, the recipe at 64 and
// the image at 84.
TEST_F(LooseObjectTest, TheFullStateRecordHoldsEachFieldAtItsOffsetAndNothingBetween) {
    Map({"...", "###"});
    DynamicEntity* object = Drop("rock", 60.0f, 20.0f);
    object->id = 0x01020304;
    object->velocity = vec2<float>(5.0f, 6.0f);
    object->claimed = 2;
    object->resting = true;
    object->hatchable = true;
    object->removeTimer = 3.5f;
    object->imageIndex = 1;
    object->angleOffset = 45.0f;
    const auto state = object->GetNetState();
    ASSERT_EQ(state.size(), 92u);
    const std::string bytes(state.begin(), state.end());
    EXPECT_EQ(savetest::I32At(bytes, 0), 0x01020304);
    float x = 0.0f;
    std::memcpy(&x, bytes.data() + 4, 4);
    EXPECT_EQ(x, 60.0f);
    EXPECT_EQ(savetest::I32At(bytes, 48), 2);
    EXPECT_EQ(bytes[52], 1);
    EXPECT_EQ(bytes[55], 1);
    EXPECT_EQ(bytes[56], 1);
    EXPECT_EQ(savetest::I32At(bytes, 60), Resource("rock"));
    EXPECT_EQ(savetest::I32At(bytes, 64), -1);
    EXPECT_EQ(savetest::I32At(bytes, 84), 1);
    EXPECT_EQ(bytes[88], 1);
    // The gaps between fields must be zero, because whole records are compared byte for byte and
    // stray values there would make equal objects differ.
    for (size_t gap : {45u, 46u, 47u, 57u, 58u, 59u, 89u, 90u, 91u}) EXPECT_EQ(bytes[gap], 0) << gap;

    // The replica takes every field but its own position.
    Ref<DynamicEntity> replica(new DynamicEntity(-1, -1));
    replica->SetPosition(20.0f, 20.0f);
    replica->ApplyNetState(state.data());
    EXPECT_EQ(replica->id, 0x01020304u);
    EXPECT_EQ(replica->position, vec2<float>(20.0f, 20.0f));
    EXPECT_EQ(replica->velocity, object->velocity);
    EXPECT_EQ(replica->bounds.size, object->bounds.size);
    EXPECT_EQ(replica->extent, object->extent);
    EXPECT_FLOAT_EQ(replica->removeTimer, 3.5f);
    auto back = replica->GetNetState();
    // Bytes 4 to 11 hold x and y, the one part the replica did not take. They are copied over so
    // that the rest can be compared in a single step.
    std::copy(state.begin() + 4, state.begin() + 12, back.begin() + 4);
    EXPECT_EQ(back, state);

    const auto motion = object->GetNetMotion();
    ASSERT_EQ(motion.size(), 24u);
    EXPECT_EQ(motion[20], 1);
    EXPECT_EQ(motion[22], 1);
    EXPECT_EQ(motion[23], 0);
}

// Two things make a correction count: more than 30 px of distance or another cell. From 42, 20 the
// point 73, 20 is 31 px away in the same column and is applied for its distance. The point 42, 41
// is only 21 px away but lies in row 1, so it is applied for its cell.
TEST_F(LooseObjectTest, APositionCorrectionWithinThirtyPixelsInTheCellIsIgnored) {
    Map({"....", "####"});
    const struct {
        vec2<float> to;
        bool applied;
    } cases[] = {{{62.0f, 20.0f}, false},  // 20 px inside the cell
                 {{73.0f, 20.0f}, true},   // 31 px
                 {{42.0f, 39.0f}, false},  // same cell, short
                 {{42.0f, 41.0f}, true}};  // the next cell, though near
    for (const auto& c : cases) {
        DynamicEntity* object = Drop("rock", 42.0f, 20.0f);
        object->ApplyNetPosition(c.to);
        EXPECT_EQ(object->position == c.to, c.applied) << c.to.x << ',' << c.to.y;
    }
}

TEST_F(LooseObjectTest, APeersFullStateChangesOnlyWhatItAnnouncedAndIsCleanedFirst) {
    Map({"....", "####"});
    DynamicEntity* other = Drop("rock", 20.0f, 20.0f);
    DynamicEntity* object = Drop("rock", 60.0f, 20.0f);
    // Only sender 1 may change this object from here on.
    object->announcedBy = 1;
    object->resting = true;
    const auto good = object->GetNetState();
    // Copies the good record and applies one change to it, so each case differs from an accepted
    // record in one thing only.
    auto with = [&](std::function<void(savetest::Bytes&)> change) {
        savetest::Bytes b;
        b.data.assign(good.begin(), good.end());
        change(b);
        return b;
    };
    // PutI32 takes an integer, so the float's bits are copied into one unchanged.
    auto putF32 = [](savetest::Bytes& b, size_t at, float f) {
        int32_t v;
        std::memcpy(&v, &f, 4);
        b.PutI32(at, v);
    };
    // Some bad values are repaired and the record is still taken: a resource outside the table and
    // a negative recipe become -1, and a timer below -1 becomes -1. Other faults refuse the whole
    // record: a wrong sender, a short length, an identifier that another object already has, and
    // numbers that are not finite.
    const struct {
        const char* what;
        int sender;
        savetest::Bytes record;
        bool taken;
        int resource;
        float removeTimer;
    } cases[] = {
        {"as sent", 1, with([](savetest::Bytes&) {}), true, Resource("rock"), -1.0f},
        {"another sender", 2, with([](savetest::Bytes&) {}), false, 0, 0.0f},
        {"short", 1, with([](savetest::Bytes& b) { b.data.pop_back(); }), false, 0, 0.0f},
        {"an unused identifier", 1, with([](savetest::Bytes& b) { b.PutI32(0, 999999); }), true, Resource("rock"),
         -1.0f},
        {"another object's identifier", 1,
         with([&](savetest::Bytes& b) { b.PutI32(0, static_cast<int32_t>(other->id)); }), false, 0, 0.0f},
        {"a resource outside the table", 1, with([](savetest::Bytes& b) { b.PutI32(60, 4000); }), true, -1, -1.0f},
        {"a negative recipe", 1, with([](savetest::Bytes& b) { b.PutI32(64, -7); }), true, Resource("rock"), -1.0f},
        {"a timer below -1", 1, with([&](savetest::Bytes& b) { putF32(b, 68, -50.0f); }), true, Resource("rock"),
         -1.0f},
        {"a timer", 1, with([&](savetest::Bytes& b) { putF32(b, 68, 4.0f); }), true, Resource("rock"), 4.0f},
        {"an infinite velocity", 1, with([&](savetest::Bytes& b) { putF32(b, 12, INFINITY); }), false, 0, 0.0f},
        {"a NaN extent", 1, with([&](savetest::Bytes& b) { putF32(b, 24, NAN); }), false, 0, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An accepted record may have given the object a new identifier, as the unused one does,
        // so it is set back before each case.
        object->id = static_cast<uint32_t>(savetest::I32At(std::string(good.begin(), good.end()), 0));
        object->resourceIndex = Resource("rock");
        object->recipeIndex = -1;
        // Zero is a value that no accepted case expects, so the timer checked below must have come
        // from the record.
        object->removeTimer = 0.0f;
        const auto before = object->GetNetState();
        const bool taken =
            object->ReceiveNetState(c.sender, reinterpret_cast<const uint8_t*>(c.record.data.data()), c.record.size());
        EXPECT_EQ(taken, c.taken);
        if (!c.taken) {
            EXPECT_EQ(object->GetNetState(), before) << "a refused record changes nothing";
            continue;
        }
        EXPECT_EQ(object->resourceIndex, c.resource);
        EXPECT_EQ(object->recipeIndex, -1);
        EXPECT_FLOAT_EQ(object->removeTimer, c.removeTimer);
    }
    // Nobody announced an object made here.
    other->announcedBy = -1;
    // The sender and announcedBy are both -1 here and the record is still refused, so two equal
    // numbers alone do not give the right to change an object.
    EXPECT_FALSE(other->ReceiveNetState(-1, good.data(), good.size()));
}

// The map is 4 by 2 cells, 160 by 80 px. The far edges are outside: 159, 79 is taken, while x =
// 160 or y = 80 is refused.
TEST_F(LooseObjectTest, APeersMotionNeedsAFinitePointInsideTheLevel) {
    Map({"....", "####"});
    DynamicEntity* object = Drop("rock", 60.0f, 20.0f);
    object->announcedBy = 0;
    const struct {
        float x;
        float y;
        bool taken;
    } cases[] = {{100.0f, 30.0f, true}, {159.0f, 79.0f, true}, {160.0f, 30.0f, false},   {100.0f, 80.0f, false},
                 {-1.0f, 30.0f, false}, {NAN, 30.0f, false},   {100.0f, INFINITY, false}};
    for (const auto& c : cases) {
        object->SetPosition(60.0f, 20.0f);
        auto motion = object->GetNetMotion();
        // The motion record keeps x at offset 4 and y at offset 8, each as a plain float.
        std::memcpy(motion.data() + 4, &c.x, 4);
        std::memcpy(motion.data() + 8, &c.y, 4);
        EXPECT_EQ(object->ReceiveNetMotion(0, motion.data(), motion.size()), c.taken) << c.x << ',' << c.y;
        // This also holds for the NaN case: NaN equals nothing, so the comparison is false just as
        // the refusal expects.
        EXPECT_EQ(object->position == vec2<float>(c.x, c.y), c.taken);
    }
    // The position is a good one again, so only the sender in the first call and the missing last
    // byte in the second can cause the refusal.
    auto motion = object->GetNetMotion();
    EXPECT_FALSE(object->ReceiveNetMotion(1, motion.data(), motion.size())) << "another sender";
    EXPECT_FALSE(object->ReceiveNetMotion(0, motion.data(), 23));
}

}  // namespace
