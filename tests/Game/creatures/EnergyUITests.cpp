// The heart row: how many hearts a health shows and where, and when the row
// fades in and out.
#include <gtest/gtest.h>

#include "DataFixtures.h"
#include "creatures/EnergyUI.h"
#include "data/Scale.h"

namespace {

// The fake texture is 34 wide, which makes the scale of a drawn heart predictable: one 8 wide is
// drawn at 8/34.
class EnergyUITest : public datatest::DataTest {
protected:
    EnergyUITest() {
        engine.engine.textureSizesByPath[L"gfx/characters/extra/heart"] = {34, 32};
        PutFile("gfx/characters/extra/heart.png", "png");
        // The widths of 17 and the spacing of 19 expected below are those for scale index 0.
        Scale::Instance()->index = 0;
    }
    int Alpha() { return ui.GetHeartSprite()->AnimationContainer::color.a; }
    // Steps of 0.05 s with an unchanged health.
    void Run(float seconds, float health) {
        // The tolerance absorbs rounding gathered in t, so that Run(0.05f) makes one step and
        // Run(1.0f) twenty, not one too many.
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f) ui.Update(0.05f, health);
    }

    EnergyUI ui;
};

// With a maximum of 30 a heart stands for 10, so a health of 25 gives two hearts of 17 and one of
// 8, half of 17 cut to a whole number. A partial heart takes a full place, so the row does not
// shift as its last heart shrinks.
TEST_F(EnergyUITest, AHeartPerThirdOfTheMaximumCentredOnThePoint) {
    const struct {
        float health, maximum;
        std::vector<float> offsets, sizes;
    } cases[] = {
        {10.0f, 30.0f, {0.0f}, {17.0f}},
        {25.0f, 30.0f, {-19.0f, 0.0f, 19.0f}, {17.0f, 17.0f, 8.0f}},  // two and a half, centred as three
        {30.0f, 30.0f, {-19.0f, 0.0f, 19.0f}, {17.0f, 17.0f, 17.0f}},
        {0.05f, 30.0f, {}, {}},  // raised to 0.3: a thirtieth of a heart shows nothing
        {2.0f, 30.0f, {0.0f}, {3.0f}},
        {1.0f, 30.0f, {}, {}},  // a tenth of a heart is not drawn
        {0.0f, 30.0f, {}, {}},
        {5.0f, 0.0f, {}, {}},    // no maximum: nothing, and no division by it
        {5.0f, -3.0f, {}, {}},
    };
    for (const auto& c : cases) {
        const std::vector<EnergyUI::Heart> hearts = EnergyUI::Layout(100.0f, 50.0f, c.health, c.maximum);
        // Stops the test on a mismatch, because the loop below indexes the expected lists by the
        // number of hearts returned.
        ASSERT_EQ(hearts.size(), c.offsets.size()) << c.health << " of " << c.maximum;
        for (size_t i = 0; i < hearts.size(); ++i) {
            EXPECT_FLOAT_EQ(hearts[i].position.x, 100.0f + c.offsets[i]) << c.health << " #" << i;
            EXPECT_FLOAT_EQ(hearts[i].position.y, 50.0f);
            EXPECT_FLOAT_EQ(hearts[i].size, c.sizes[i]) << c.health << " #" << i;
        }
    }
}

TEST_F(EnergyUITest, DrawsEachHeartOnlyOnceTheRowShows) {
    ui.Draw(100.0f, 50.0f, 25.0f, 30.0f);  // no sprite yet
    EXPECT_FALSE(ui.enabled);
    ui.Create("gfx/characters/extra/heart");
    engine.engine.ClearCalls();
    // The first Draw with a sprite enables the row, yet sends no colour to the engine while the
    // alpha is 0.
    ui.Draw(100.0f, 50.0f, 25.0f, 30.0f);
    EXPECT_TRUE(ui.enabled);
    EXPECT_EQ(Alpha(), 0) << "hidden until the health changes";
    EXPECT_EQ(engine.engine.CountOf("SetColor"), 0u);

    // Makes the sprite opaque directly, in place of the fade that Update would run.
    ui.GetHeartSprite()->SetColor(TBaseColor<int>(255, 255, 255, 255));
    ui.Draw(100.0f, 50.0f, 25.0f, 30.0f);
    EXPECT_EQ(engine.engine.CountOf("SetColor"), 3u);
    // One sprite serves the whole row, so after Draw it keeps the scale of the heart drawn last.
    EXPECT_FLOAT_EQ(ui.GetHeartSprite()->scale.x, 8.0f / 34.0f) << "the last, half heart";
    engine.engine.ClearCalls();
    for (float maximum : {0.0f, -1.0f}) ui.Draw(100.0f, 50.0f, 25.0f, maximum);
    ui.Draw(100.0f, 50.0f, 0.0f, 30.0f);
    EXPECT_EQ(engine.engine.CountOf("SetColor"), 0u);
}

TEST_F(EnergyUITest, ANoticeableChangeShowsTheRowForFiveSecondsThenFadesIt) {
    ui.Create("gfx/characters/extra/heart");
    ui.Update(0.05f, 30.0f);
    EXPECT_EQ(ui.lastValue, -1.0f) << "no updates before the first draw";
    ui.Draw(0.0f, 0.0f, 30.0f, 30.0f);
    // The first health taken only sets the reference. Had the jump from -1 to 1 counted as a
    // change, the row would be showing after the next second.
    ui.Update(0.05f, 1.0f);
    EXPECT_EQ(ui.lastValue, 1.0f);
    Run(1.0f, 1.19f);
    EXPECT_EQ(Alpha(), 0) << "a change of 0.19 shows nothing";

    // The change is measured from the stored 1.0, not from the 1.19 of the previous step, so small
    // changes add up until they reach about 0.2.
    ui.Update(0.05f, 1.2f);
    EXPECT_EQ(ui.lastValue, 1.2f);
    EXPECT_GT(Alpha(), 0);
    EXPECT_LT(Alpha(), 255);
    Run(0.05f, 1.2f);
    EXPECT_EQ(Alpha(), 255) << "faded in within 0.1 s";
    // This ends 4.95 s after the change. The next run ends at 5.95 s, inside the fade, and the one
    // after it at 7.05 s, past the fade's end at 7 s.
    Run(4.85f, 1.2f);
    EXPECT_EQ(Alpha(), 255) << "still shown just before 5 s";
    Run(1.0f, 1.2f);
    EXPECT_GT(Alpha(), 0);
    EXPECT_LT(Alpha(), 255) << "fading out";
    Run(1.1f, 1.2f);
    EXPECT_EQ(Alpha(), 0) << "gone 2 s after the fade began";
    Run(3.0f, 1.2f);
    EXPECT_EQ(Alpha(), 0) << "and stays gone";

    // A further change restarts the sequence.
    ui.Update(0.05f, 5.0f);
    Run(0.1f, 5.0f);
    EXPECT_EQ(Alpha(), 255);
}

TEST_F(EnergyUITest, AShowingHeartWithNothingLeftToRunFadesItselfOut) {
    ui.Create("gfx/characters/extra/heart");
    ui.GetHeartSprite()->SetColor(TBaseColor<int>(255, 255, 255, 255));
    // A step of zero length lets the idle sprite queue its fade without using up any of it.
    ui.GetHeartSprite()->Update(0.0f);
    ASSERT_EQ(ui.GetHeartSprite()->animations.size(), 1u);
    // These steps make 2.1 s, just past a fade of 2 s. The list then stays empty because a sprite
    // at alpha 0 queues no new fade.
    for (int i = 0; i < 21; ++i) ui.GetHeartSprite()->Update(0.1f);
    EXPECT_EQ(Alpha(), 0);
    EXPECT_TRUE(ui.GetHeartSprite()->animations.empty());
}

}  // namespace
