/*
 * Drops parcels through small maps in fixed time steps and checks the fall, the sway, the
 * touchdown and the parachute's end, then the drawing and the saved record. The tests call Update
 * themselves and watch the flags a parcel passes through: touchedDown, then landed and opened. All
 * parcels of a test share one item type, whose image list the drawing test shortens. SaveVersion
 * is a global that steers Save and Load, so the fixture restores it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SaveTestKit.h"
#include "WorldFixtures.h"
#include "data/Item.h"
#include "framework/core/Random.h"
#include "framework/core/engFile.h"
#include "framework/media/iqMPImage.h"
#include "objects/ParcelEntity.h"
#include "session/GameSaveHeader.h"

namespace {

// Twenty steps make one second; the loop counts below rest on this, such as 30 steps for 1.5 s.
constexpr float kParcelStep = 0.05f;

class ParcelTest : public worldtest::WorldTest {
protected:
    ParcelTest() {
        LoadFixtureBlocks();
        LoadTables("<resource name='rock' file='gfx/rock'/><resource name='gem' file='gfx/gem'/>");
        // A fixed seed makes any random choice the same in each run.
        SeedRandom(92);
        Water::Instance();
        type = new Item();
        type->name = HashStringBase<32>("parcel");
        type->size = vec2<float>(32.0f, 32.0f);
        // The order counts: the parachute is image 0 and the box image 1, so a type cut to one
        // image keeps the parachute.
        for (const char* file : {"gfx/parachute", "gfx/box"}) {
            PutFile(std::string(file) + ".png", "png");
            type->images.push_back(Ref<iqMPImage>(new iqMPImage(file)));
        }
        savedVersion = SaveVersion;
    }
    ~ParcelTest() override { SaveVersion = savedVersion; }

    // The parcel is not added to the world's lists, so it moves only when a test updates it. The
    // extent of 32 gives it a collision box of 16, or 8 to each side of its position.
    Ref<ParcelEntity> Parcel(float x, float y) {
        Ref<ParcelEntity> parcel(new ParcelEntity(type.Get()));
        parcel->SetPosition(x, y);
        // As its type's first drawing will.
        parcel->SetExtent(32.0f, 32.0f);
        return parcel;
    }

    Ref<Item> type;
    int32_t savedVersion = 0;
};

TEST_F(ParcelTest, AParcelFallsNoFasterThanThirtyAndAtTheWaterSurfaceTen) {
    const struct {
        const char* where;
        std::vector<std::string> rows;
        float limit;
    } cases[] = {
        {"air", {"...", "...", "...", "...", "###"}, 30.0f},
        {"water", {"...", "~~~", "~~~", "~~~", "###"}, 10.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        Map(c.rows);
        Ref<ParcelEntity> parcel = Parcel(60.0f, 20.0f);
        float fastest = 0.0f;
        // The bound of 800 steps, 40 s, ends the loop should a parcel never land; the check after
        // it then fails.
        for (int frame = 0; frame < 800 && !parcel->landed; ++frame) {
            const float before = parcel->position.y;
            parcel->Update(kParcelStep);
            // Air all the way, or the top sub-row of the water (41 to 48 px
            // down) once the parcel was in it before the step.
            const bool atSurface = before >= 41.0f && parcel->position.y <= 48.0f;
            if (c.limit == 30.0f || atSurface) fastest = std::max(fastest, parcel->velocity.y);
        }
        EXPECT_TRUE(parcel->landed);
        EXPECT_LE(fastest, c.limit + 1e-3f);
        // A lower bound as well, so a parcel that barely moves cannot pass: it must exceed 15 in
        // air and 5 at the surface.
        EXPECT_GT(fastest, c.limit * 0.5f);
        // The box is half the extent: its bottom stands on the floor.
        EXPECT_NEAR(parcel->position.y, 160.0f - 8.0f, 0.5f);
    }
}

TEST_F(ParcelTest, ItSwaysSixteenDegreesEachWayWhileItFalls) {
    // Tall enough that the floor stays out of reach: 3 s at no more than 30 px/s is 90 px, from 20
    // down to 110, with the floor at 320.
    Map({"...", "...", "...", "...", "...", "...", "...", "...", "###"});
    for (int8_t side : {int8_t{-1}, int8_t{1}}) {
        SCOPED_TRACE(static_cast<int>(side));
        Ref<ParcelEntity> parcel = Parcel(60.0f, 20.0f);
        parcel->swayDirection = side;
        // A step of no time starts the sway and already turns swayDirection over for the next one,
        // so the 30 steps that follow cover exactly the way out.
        parcel->Update(0.0f);
        EXPECT_EQ(parcel->swayDirection, -side) << "the next sway goes the other way";
        for (int i = 0; i < 30; ++i) parcel->Update(kParcelStep);
        EXPECT_NEAR(parcel->angle, 16.0f * side, 0.01f) << "out over 1.5 s";
        for (int i = 0; i < 30; ++i) parcel->Update(kParcelStep);
        EXPECT_NEAR(parcel->angle, 0.0f, 0.01f) << "back over 1.5 s";
        EXPECT_FALSE(parcel->touchedDown);
    }
}

TEST_F(ParcelTest, ASidewaysPushKeepsItFalling) {
    Map({"#..", "#..", "#..", "#..", "###"});
    // The wall ends at x = 40 and the box reaches from 36 to 52, so it starts 4 px inside. Pushed
    // clear, the centre is at 48 or beyond, and this contact must not count as a landing.
    Ref<ParcelEntity> parcel = Parcel(44.0f, 20.0f);
    parcel->velocity = vec2<float>(0.0f, 20.0f);
    parcel->Update(kParcelStep);
    EXPECT_FALSE(parcel->landed);
    EXPECT_GE(parcel->position.x, 48.0f) << "pushed off the wall";
    EXPECT_GT(parcel->position.y, 20.0f);
}

TEST_F(ParcelTest, OnTouchingDownItRightsItselfAndOnLandingTheParachuteSlidesAwayAndFades) {
    Map({"...", "...", "###"});
    Ref<ParcelEntity> parcel = Parcel(60.0f, 20.0f);
    // A fixed side makes the tilt at touchdown positive, as the check on the angle expects.
    parcel->swayDirection = 1;
    for (int i = 0; i < 100 && !parcel->touchedDown; ++i) parcel->Update(kParcelStep);
    ASSERT_TRUE(parcel->touchedDown) << "over the floor's row";
    EXPECT_GT(parcel->angle, 1.0f) << "still tilted by its sway";
    // Upright 1 s after touching down; it lands and opens once upright.
    for (int i = 0; i < 20; ++i) parcel->Update(kParcelStep);
    EXPECT_NEAR(parcel->angle, 0.0f, 1e-4f);
    for (int i = 0; i < 400 && !parcel->opened; ++i) parcel->Update(kParcelStep);
    ASSERT_TRUE(parcel->landed);
    ASSERT_TRUE(parcel->opened);
    for (int i = 0; i < 10; ++i) parcel->Update(kParcelStep);
    // The qualified name picks the container's own position, the parachute's offset, not the
    // parcel's place in the level. It slides 40 px in 1 s, so 10 steps give 20 px and about half
    // of the alpha of 255.
    EXPECT_NEAR(parcel->AnimationContainer::position.y, 20.0f, 0.5f) << "half a cell down after 0.5 s";
    EXPECT_NEAR(parcel->color.a, 127, 8);
    // With these 12 steps 1.1 s have passed, beyond the slide's 1 s, so offset and alpha must
    // stand at their end values.
    for (int i = 0; i < 12; ++i) parcel->Update(kParcelStep);
    EXPECT_NEAR(parcel->AnimationContainer::position.y, 40.0f, 0.01f);
    EXPECT_EQ(parcel->color.a, 0);
    EXPECT_FALSE(parcel->IsAnimating());
}

TEST_F(ParcelTest, ARecordFarOffTheLevelKeepsItsLastCellAndNeverLands) {
    Map({"...", "~~~", "###"});
    // Both values fit a float, but divided by a 40 px cell they lie far outside the range of int.
    // The cell must stay the one of (60, 20): column 1, row 0.
    for (const vec2<float>& far : {vec2<float>(20.0f, -4.3e37f), vec2<float>(3.0e38f, 60.0f)}) {
        SCOPED_TRACE(far.x);
        Ref<ParcelEntity> parcel = Parcel(60.0f, 20.0f);
        // As a damaged save leaves it: the position alone, read raw.
        parcel->position = far;
        for (int i = 0; i < 10; ++i) parcel->Update(kParcelStep);
        EXPECT_EQ(parcel->GetCell(), vec2<int>(1, 0));
        EXPECT_FALSE(parcel->landed);
    }
}

TEST_F(ParcelTest, ThePictureIsTheParachuteOverTheBoxAndASingleImageTypeDrawsOnlyTheParachute) {
    Map({"...", "###"});
    // Two comes before one because resize() drops the box image from the shared type; growing the
    // list again would not bring it back.
    for (size_t images : {size_t{2}, size_t{1}}) {
        SCOPED_TRACE(images);
        type->images.resize(images);
        Ref<ParcelEntity> parcel = Parcel(60.0f, 20.0f);
        engine.engine.ClearCalls();
        parcel->Render(vec2<float>());
        EXPECT_EQ(engine.engine.CountOf("DrawTextureTransformed"), 1u) << "the parachute";
        EXPECT_EQ(engine.engine.CountOf("DrawTextureRotated"), images == 2 ? 1u : 0u) << "the box";
        // Once opened and still the parachute is gone.
        parcel->opened = true;
        engine.engine.ClearCalls();
        parcel->Render(vec2<float>());
        EXPECT_EQ(engine.engine.CountOf("DrawTextureTransformed"), 0u);
    }
}

TEST_F(ParcelTest, TheContentComesBackByRawIndexBeforeVersion93AndByNameHashAfter) {
    Map({"...", "###"});
    Ref<ParcelEntity> parcel = Parcel(60.0f, 20.0f);
    parcel->content = Resource("gem");
    parcel->opened = true;
    parcel->landed = true;
    parcel->velocity = vec2<float>(1.0f, 2.0f);
    SaveVersion = SAVE_FORMAT_VERSION;
    const std::string saved = Written([&](engFile& file) { parcel->Save(file); });
    Ref<ParcelEntity> copy(new ParcelEntity(type.Get()));
    auto stream = Reading(saved);
    ASSERT_TRUE(copy->Load(*stream));
    EXPECT_EQ(copy->content, Resource("gem"));
    EXPECT_TRUE(copy->opened && copy->landed);
    EXPECT_EQ(copy->velocity, vec2<float>(1.0f, 2.0f));
    EXPECT_EQ(copy->bounds.size, vec2<float>(16.0f, 16.0f)) << "half the extent";
    // Saving the copy must give the same bytes, which also covers fields not compared one by one.
    EXPECT_EQ(Written([&](engFile& file) { copy->Save(file); }), saved);

    // Version 92 holds the raw index where the hash stands.
    SaveVersion = 92;
    savetest::Bytes old;
    // The content takes the first four bytes of the record, so the index replaces the hash and the
    // rest follows unchanged.
    old.I32(Resource("gem")).Raw(saved.substr(4));
    Ref<ParcelEntity> older(new ParcelEntity(type.Get()));
    auto oldStream = Reading(old.data);
    // The rest of the record is read under version 92 too: only its first
    // fields decide here.
    older->Load(*oldStream);
    EXPECT_EQ(older->content, Resource("gem"));
}

}  // namespace
