// Wheat on small ASCII maps with its processing steps called by hand: the
// ground check, the morning growth, ripening under rain and the picture
// used from afar.
#include <gtest/gtest.h>

#include <algorithm>

#include "SpineFixtures.h"
#include "WorldFixtures.h"
#include "data/Item.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "data/Scale.h"
#include "framework/core/Random.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "world/nature/Precipitation.h"
#include "world/nature/Weather.h"
#include "world/nature/Wheat.h"

namespace {

using worldtest::WorldTest;

// One bone and one picture; an animation per stage, each a second long.
std::string CropJson() {
    // The separator goes in front of every entry but the first, since JSON allows no trailing
    // comma. The last rotation key sits at time 1, which gives an animation its length of one
    // second; the sprouting test counts on that length.
    std::string animations;
    for (const char* name : {"sprout", "young", "growing", "grown", "ripe"})
        animations += std::string(animations.empty() ? "" : ", ") + "\"" + name +
                      "\": { \"bones\": { \"root\": { \"rotate\": [ { \"time\": 0, \"angle\": 0 }, "
                      "{ \"time\": 1, \"angle\": 10 } ] } } }";
    return "{ \"bones\": [ { \"name\": \"root\" } ], \"slots\": [ { \"name\": \"body\", \"bone\": \"root\", "
           "\"attachment\": \"torso\" } ], \"skins\": { \"default\": { \"body\": { \"torso\": { \"width\": 20, "
           "\"height\": 10 } } } }, \"animations\": { " + animations + " } }";
}

// Sets up a cold, dry level with one skeleton and two crop types for the tests below. They drive a
// crop only through its constructor, Process, Update and Draw, and read the result from the crop's
// fields and from the stage stored for its cell.
class WheatTest : public WorldTest {
protected:
    WheatTest() {
        // The skeleton files and the registry entry share the path anim/crop; the wheat type below
        // refers to them by param1=crop.
        spinetest::PutHero(engine.engine, "anim/crop", false, CropJson());
        spinetest::PutRegistry(engine.engine, "<crop path='anim/crop' json='hero.json'/>");
        // The parameters param2 to param6 name the animations for the stages 0 to 4 in that order,
        // so stage 2 plays "growing". The bare type has no parameters and therefore no skeleton.
        LoadFixtureBlocks(
            "<block name='wheat' file='gfx/wheat' through='true' "
            "properties='plant,param1=crop,param2=sprout,param3=young,param4=growing,param5=grown,param6=ripe'/>"
            "<block name='bare_wheat' file='gfx/wheat' through='true' properties='plant'/>");
        legend['w'] = worldtest::MapSymbol{"wheat", "", 0, 0};
        SeedRandom(7);
        world->viewportSize = vec2<int>(800, 600);
        // Class 0 is the cold level, the one on which rain ripens a crop. The config is shared by
        // all tests and one of them changes the class, so it is set again for each test.
        LevelConfig::Instance()->temperatureClass = 0;
    }
    // Both objects are single instances that outlive a test; rain left behind would ripen the
    // crops of the next one.
    ~WheatTest() override {
        Weather::ClearInstance();
        SpineAnimator::ClearInstance();
    }
    // The stage is kept per cell and not in the crop object, so it can be written before a crop
    // exists and read after the crop has gone.
    int Stored(int x, int y) const { return Wheat::StoredStage(vec2<int>(x, y)); }
    // Rain over the columns from first to last.
    Weather& Rain(int first, int last) {
        // The crop is never handed this object and has to find it through Weather's single
        // instance. The returned reference lets a test change the strength later.
        Weather* weather = new Weather();
        weather->strength = 2;
        Ref<Precipitation> field = new ::Rain(100.0f, 1.0f);
        const float b = static_cast<float>(world->blockSize);
        field->left = static_cast<float>(first) * b;
        // Both limits are left edges of columns in pixels. With 40-pixel blocks Rain(1, 3) covers
        // 40 to 120 and reaches the crop at 40, while Rain(2, 4) starts at 80 and misses it.
        field->right = static_cast<float>(last) * b;
        weather->fields.push_back(field);
        return *weather;
    }
    // A night and then a day of processing.
    void Morning(Wheat& crop) {
        // The order matters: a step in a phase other than 0 marks growth as pending, and the next
        // step in phase 0 uses the mark up. Day before night would leave the crop ungrown with the
        // mark still set.
        world->dayPhase = 3;
        crop.Process(1.0f);
        world->dayPhase = 0;
        crop.Process(1.0f);
    }
    // Gives an empty name when there is no skeleton, so a comparison fails instead of following a
    // null pointer.
    std::string Playing(Wheat& crop) { return crop.entity ? crop.entity->GetCurrentAnimationName() : ""; }
};

TEST_F(WheatTest, ANewCropIsSownAndSproutsUntilItsAnimationEnds) {
    Map({"...", ".w.", "###"});
    Wheat crop(vec2<int>(1, 1), TypeIndex("wheat"));
    // The stored stage is 1 from the start although the picture is still at stage 0: sprouting is
    // only an animation and is never what the cell stores.
    EXPECT_EQ(Stored(1, 1), 1);
    EXPECT_EQ(crop.animationStage, 0);
    ASSERT_NE(crop.entity.Get(), nullptr);
    EXPECT_EQ(Playing(crop), "sprout");
    EXPECT_FALSE(crop.entity->IsLooping());
    EXPECT_EQ(crop.pictureHeight, 0.0f);
    // Column 1 begins at 1 * 40 = 40, and the floor of row 1 lies at 2 * 40 = 80. With a height of
    // 0 the picture's top is on that floor.
    EXPECT_EQ(crop.pictureLeft, 40.0f);
    EXPECT_EQ(crop.pictureTop, 80.0f);
    crop.Update(0.5f);
    EXPECT_EQ(crop.animationStage, 0);
    // Together 1.1 seconds have passed, just beyond the animation's one second, so the crop moves
    // on to the looping animation of its stored stage.
    crop.Update(0.6f);
    EXPECT_EQ(crop.animationStage, 1);
    EXPECT_EQ(Playing(crop), "young");
    EXPECT_TRUE(crop.entity->IsLooping());
}

// The stored stage is what a save or the generator left; the crop shows it
// at once, and a ripe one never grows.
TEST_F(WheatTest, AStoredStageShowsAtOnce) {
    // Stage 6 lies outside the known stages: it plays the animation of stage 1, but the stored
    // number is neither corrected nor grown.
    const struct {
        int stored;
        const char* animation;
    } cases[] = {{1, "young"}, {2, "growing"}, {3, "grown"}, {4, "ripe"}, {6, "young"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Map({"...", ".w.", "###"});
        // Has to come before the constructor, which reads the cell to choose between a stored
        // stage and a fresh sowing.
        Wheat::StoreStage(vec2<int>(1, 1), c.stored);
        Wheat crop(vec2<int>(1, 1), TypeIndex("wheat"));
        EXPECT_EQ(crop.animationStage, c.stored);
        EXPECT_EQ(Playing(crop), c.animation);
        EXPECT_TRUE(crop.entity->IsLooping());
        EXPECT_EQ(Stored(1, 1), c.stored);
        // Stage 1 reaches 3 after two mornings, and the third shows that growth stops there.
        // Stages from 3 upwards come out as they went in.
        for (int i = 0; i < 3; ++i) Morning(crop);
        EXPECT_EQ(Stored(1, 1), c.stored < 3 ? 3 : c.stored);
    }
}

TEST_F(WheatTest, EachMorningGrowsTheCropOneStageUpToThree) {
    Map({"...", ".w.", "###"});
    Wheat crop(vec2<int>(1, 1), TypeIndex("wheat"));
    // Sown by day: the first day's processing finds no night behind it.
    world->dayPhase = 0;
    crop.Process(1.0f);
    EXPECT_EQ(Stored(1, 1), 1);
    EXPECT_FALSE(crop.pendingGrowth);
    // A night step only sets the mark; the stage does not move until phase 0 comes round.
    world->dayPhase = 1;
    crop.Process(1.0f);
    EXPECT_TRUE(crop.pendingGrowth);
    EXPECT_EQ(Stored(1, 1), 1);
    world->dayPhase = 0;
    crop.Process(1.0f);
    EXPECT_EQ(Stored(1, 1), 2);
    EXPECT_EQ(crop.animationStage, 2);
    EXPECT_EQ(Playing(crop), "growing");
    // The morning's step has used up the mark, so further steps on the same day change nothing.
    crop.Process(1.0f);
    EXPECT_EQ(Stored(1, 1), 2) << "one stage a morning";
    Morning(crop);
    EXPECT_EQ(Stored(1, 1), 3);
    EXPECT_EQ(Playing(crop), "grown");
    Morning(crop);
    EXPECT_EQ(Stored(1, 1), 3);
    EXPECT_EQ(crop.animationStage, 3);
}

// The picture from afar: as high as the stage before the morning, standing
// on the cell's floor with its top rounded to the nearest pixel.
TEST_F(WheatTest, TheDistantPictureGrowsWithTheCrop) {
    // The height is the old stage times a third of the block, and the top is the cell's floor
    // minus that height, rounded. For size 40 and stage 1 this is 80 - 13.33 = 66.67, so 67; for
    // size 32 and stage 2 it is 64 - 21.33 = 42.67, so 43. The height itself stays unrounded.
    const struct {
        int blockSize;
        int stored;
        float height;
        float top;
    } cases[] = {
        {40, 1, 40.0f / 3.0f, 40.0f + 27.0f},  // 26.67 rounds up
        {40, 2, 80.0f / 3.0f, 40.0f + 13.0f},  // 13.33 rounds down
        {32, 1, 32.0f / 3.0f, 32.0f + 21.0f},
        {32, 2, 64.0f / 3.0f, 32.0f + 11.0f},
    };
    for (const auto& c : cases) {
        // Gives a distinct number per case, such as 401 for size 40 and stage 1.
        SCOPED_TRACE(c.blockSize * 10 + c.stored);
        Map({"...", ".w.", "###"});
        world->blockSize = c.blockSize;
        Wheat::StoreStage(vec2<int>(1, 1), c.stored);
        Wheat crop(vec2<int>(1, 1), TypeIndex("wheat"));
        Morning(crop);
        EXPECT_FLOAT_EQ(crop.pictureHeight, c.height);
        EXPECT_EQ(crop.pictureLeft, static_cast<float>(c.blockSize));
        EXPECT_EQ(crop.pictureTop, c.top);
    }
}

// What stands on the crop and what lies under it decide whether it stays.
TEST_F(WheatTest, ACropWithoutGroundOrUnderAnObjectGoes) {
    struct Case {
        const char* what;
        const char* below;
        int property;  // of an object on the crop; -1 none, 0 a plain one
        bool stays;
    } cases[] = {
        {"on stone", "###", -1, true},
        {"dug away", "#.#", -1, false},
        {"a plain object", "###", 0, false},
        {"a magic object", "###", PROPERTY_MAGIC, true},
        {"a scaffold", "###", PROPERTY_STAGING, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Map({"...", ".w.", c.below});
        // Otherwise the object of the case before would still be standing on the new crop.
        world->objects.clear();
        if (c.property >= 0) {
            Ref<Item> type = new Item();
            if (c.property > 0) type->bits.Set(c.property);
            Ref<ItemEntity> object(new ItemEntity(type.Get()));
            object->cell = vec2<int>(1, 1);
            world->objects.push_back(object);
        }
        // A stage other than the fresh 1 tells a crop that was kept, still at 2, from one that was
        // wiped to 0 or sown anew.
        Wheat::StoreStage(vec2<int>(1, 1), 2);
        Wheat crop(vec2<int>(1, 1), TypeIndex("wheat"));
        world->dayPhase = 0;
        crop.Process(1.0f);
        EXPECT_EQ(crop.finished, !c.stays);
        // An index of -1 means an empty cell: a crop that goes takes its block and its stored
        // stage with it.
        EXPECT_EQ(world->GetBlockIndexAt(1, 1), c.stays ? TypeIndex("wheat") : -1);
        EXPECT_EQ(Stored(1, 1), c.stays ? 2 : 0);
    }
}

// Rain ripens a crop on a cold level when it falls on the crop's column
// and nothing above stops it.
TEST_F(WheatTest, RainRipensAnOpenCropOnAColdLevel) {
    // The crop is in column 1 throughout. Rain needs strength, temperature class 0, a band that
    // holds the column's left edge and no solid block in the rows checked above; most refusals
    // break just one of these.
    struct Case {
        const char* what;
        std::vector<std::string> map;
        int crop;  // row
        int temperature;
        int first, last;  // rain columns
        int strength;
        bool ripens;
    } cases[] = {
        {"open sky", {"...", "...", ".w.", "###"}, 2, 0, 0, 2, 2, true},
        {"column at the band's edge", {"...", "...", ".w.", "###"}, 2, 0, 1, 3, 2, true},
        {"column beside the band", {"...", "...", ".w.", "###"}, 2, 0, 2, 4, 2, false},
        {"no rain strength", {"...", "...", ".w.", "###"}, 2, 0, 0, 2, 0, false},
        {"normal level", {"...", "...", ".w.", "###"}, 2, 1, 0, 2, 2, false},
        {"hot level", {"...", "...", ".w.", "###"}, 2, 2, 0, 2, 2, false},
        {"under a roof", {"...", ".#.", ".w.", "###"}, 2, 0, 0, 2, 2, false},
        {"a block in row 0 is above the rows checked", {".#.", "...", ".w.", "###"}, 2, 0, 0, 2, 2, true},
        {"on row 0", {".w.", "###"}, 0, 0, 0, 2, 2, true},
        {"glass lets rain through", {".g.", "...", ".w.", "###"}, 2, 0, 0, 2, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Map(c.map);
        LevelConfig::Instance()->temperatureClass = c.temperature;
        Weather& weather = Rain(c.first, c.last);
        weather.strength = c.strength;
        Wheat::StoreStage(vec2<int>(1, c.crop), 3);
        Wheat crop(vec2<int>(1, c.crop), TypeIndex("wheat"));
        // One step is enough, because ripening does not wait for a morning as growth does.
        crop.Process(1.0f);
        EXPECT_EQ(Stored(1, c.crop), c.ripens ? 4 : 3);
        EXPECT_EQ(crop.animationStage, c.ripens ? 4 : 3);
        EXPECT_EQ(Playing(crop), c.ripens ? "ripe" : "grown");
    }
}

TEST_F(WheatTest, ARipeCropDoesNothingButKeepItsGround) {
    Map({"...", ".w.", "###"});
    Weather& weather = Rain(0, 2);
    Wheat crop(vec2<int>(1, 1), TypeIndex("wheat"));
    // Rain takes the crop from stage 1 straight to 4 without passing through 2 and 3.
    crop.Process(1.0f);
    EXPECT_EQ(Stored(1, 1), 4) << "a new crop ripens in the rain too";
    // With the rain off, the mornings alone could move the stage. At stage 4 the night does not
    // even set the growth mark.
    weather.strength = 0;
    for (int i = 0; i < 3; ++i) Morning(crop);
    EXPECT_EQ(Stored(1, 1), 4);
    EXPECT_FALSE(crop.pendingGrowth);
    // Digging the ground away shows that the ground check still runs for a ripe crop.
    world->SetBlock(1, 2, -1, false);
    crop.Process(1.0f);
    EXPECT_TRUE(crop.finished);
    EXPECT_EQ(Stored(1, 1), 0);
}

// A type without a skeleton still grows and ripens; an unknown skeleton
// is the same.
TEST_F(WheatTest, ACropWithoutSkeletonGrowsAndRipensAllTheSame) {
    // Replaces the fixture's types. The registry holds no skeleton for "nothing", so this wheat
    // ends up like the bare type, with a null entity.
    LoadFixtureBlocks(
        "<block name='wheat' file='gfx/wheat' through='true' properties='plant,param1=nothing,param2=sprout'/>"
        "<block name='bare_wheat' file='gfx/wheat' through='true' properties='plant'/>");
    for (const char* type : {"wheat", "bare_wheat"}) {
        SCOPED_TRACE(type);
        Map({"...", ".w.", "###"});
        Wheat crop(vec2<int>(1, 1), TypeIndex(type));
        EXPECT_EQ(crop.entity.Get(), nullptr);
        EXPECT_EQ(crop.animationStage, 0);
        // Five seconds would end any sprouting animation, but stage 0 is left only when an
        // animation ends, and here there is none.
        crop.Update(5.0f);
        EXPECT_EQ(crop.animationStage, 0) << "without a skeleton the sprouting stage stays";
        Morning(crop);
        Morning(crop);
        EXPECT_EQ(Stored(1, 1), 3);
        // Rain starts only after the two mornings; earlier it would have ripened the crop before
        // stage 3 could be seen.
        Rain(0, 2);
        crop.Process(1.0f);
        EXPECT_EQ(Stored(1, 1), 4);
        EXPECT_EQ(crop.animationStage, 4);
        // The second type needs dry mornings as well, or it would be at stage 4 when 3 is
        // expected.
        Weather::ClearInstance();
    }
}

// Zoomed in the skeleton stands on the cell's floor; zoomed out the block
// picture is drawn at the crop's height, nothing while it has none.
TEST_F(WheatTest, TheCropDrawsInItsPassAsSkeletonOrPicture) {
    PutFile("gfx/wheat.png", "png");
    LoadFixtureBlocks(
        "<block name='wheat' file='gfx/wheat' through='true' "
        "properties='plant,param1=crop,param2=sprout,param3=young,param4=growing,param5=grown,param6=ripe'/>"
        "<block name='bare_wheat' file='gfx/wheat' through='true' properties='plant'/>");
    Map({"...", ".w.", "###"});
    Wheat::StoreStage(vec2<int>(1, 1), 1);
    Wheat crop(vec2<int>(1, 1), TypeIndex("wheat"));
    // Clears the recorded engine calls first, so the result holds the textured quads of this one
    // pass only.
    auto quads = [&](int pass) {
        engine.engine.ClearCalls();
        crop.Draw(vec2<float>(0.0f, 0.0f), pass);
        return engine.engine.CallsNamed("DrawQuadTextured");
    };
    Scale* scale = Scale::Instance();
    // At factor 1 the skeleton is drawn; at 0.5 further down the block picture takes its place.
    // Only pass 1 draws the crop.
    scale->factors[Scale::FREE_ZOOM] = 1.0f;
    scale->index = Scale::FREE_ZOOM;
    EXPECT_TRUE(quads(0).empty());
    EXPECT_TRUE(quads(2).empty());
    const auto near = quads(1);
    ASSERT_FALSE(near.empty());
    // The skeleton's one picture hangs about its root at the cell's floor.
    EXPECT_NEAR((near[0].numbers[0] + near[0].numbers[2]) / 2.0, 60.0, 10.1);

    scale->factors[Scale::FREE_ZOOM] = 0.5f;
    EXPECT_TRUE(quads(1).empty()) << "no picture height before the first morning";
    Morning(crop);
    const auto far = quads(1);
    ASSERT_EQ(far.size(), 1u);
    // The first four numbers are the corners' x values and the next four their y values. Taking
    // the smallest and largest makes the checks independent of the corner order.
    const auto& n = far[0].numbers;
    EXPECT_NEAR(std::min({n[0], n[1], n[2], n[3]}), 40.0 * 0.5, 0.01);
    EXPECT_NEAR(std::max({n[0], n[1], n[2], n[3]}), 80.0 * 0.5, 0.01);
    EXPECT_NEAR(std::min({n[4], n[5], n[6], n[7]}), (40.0 + 27.0) * 0.5, 0.01);
    // The bottom is the rounded top plus the unrounded height, 67 + 13.33 = 80.33 before scaling,
    // so it lies a third of a pixel below the floor at 80.
    EXPECT_NEAR(std::max({n[4], n[5], n[6], n[7]}), (40.0 + 27.0 + 40.0 / 3.0) * 0.5, 0.01);
}

}  // namespace
