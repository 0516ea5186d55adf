// The floating text: it rises 60 px over the first second, holds, fades over
// the third and then goes; one never started goes at its first update.
#include <gtest/gtest.h>

#include "objects/FlyAwayer.h"

namespace {

// Runs the text for `seconds` in steps of 0.05 s; false once it went.
bool RunFor(FlyAwayer& text, float seconds) {
    bool alive = true;
    for (int i = 0; i < static_cast<int>(seconds / 0.05f + 0.5f); ++i) alive = text.Update(0.05f);
    return alive;
}

TEST(FlyAwayerTest, RisesFadesAndGoesAfterThreeSeconds) {
    Ref<FlyAwayer> text(new FlyAwayer());
    text->AnimationContainer::SetColor(TBaseColor<int>(0, 255, 0, 255));
    text->Start(L"Miner +1");
    EXPECT_EQ(text->text, L"Miner +1");

    const struct {
        float until;
        float offsetY;
        int alpha;
        bool alive;
    } steps[] = {
        {0.5f, -60.0f * 0.7071f, 255, true},  // eased: past half way at half time
        {1.0f, -60.0f, 255, true},
        {2.0f, -60.0f, 255, true},
        {2.5f, -60.0f, 127, true},
        {2.95f, -60.0f, 12, true},
        {3.1f, -60.0f, 0, false},
    };
    float at = 0.0f;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.until);
        const bool alive = RunFor(*text, s.until - at);
        at = s.until;
        EXPECT_EQ(alive, s.alive);
        EXPECT_EQ(text->removed, !s.alive);
        EXPECT_NEAR(text->AnimationContainer::position.y, s.offsetY, 1.0f);
        EXPECT_EQ(text->AnimationContainer::position.x, 0.0f);
        EXPECT_NEAR(text->AnimationContainer::color.a, s.alpha, 16);
    }
    // Gone stays gone.
    EXPECT_FALSE(text->Update(0.05f));
}

TEST(FlyAwayerTest, NeverStartedGoesOnItsFirstUpdate) {
    Ref<FlyAwayer> text(new FlyAwayer());
    EXPECT_TRUE(text->worldScale);
    EXPECT_TRUE(text->text.empty());
    EXPECT_FALSE(text->Update(0.0f));
    EXPECT_TRUE(text->removed);
}

}  // namespace
