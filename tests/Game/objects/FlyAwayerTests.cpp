// The floating text: it rises 60 px over the first second, holds, fades over
// the third and then goes; one never started goes at its first update.
#include <gtest/gtest.h>

#include "DataFixtures.h"
#include "data/Scale.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/engFont.h"
#include "objects/FlyAwayer.h"

namespace {

// Keeps where it was asked to draw; its texts are 40 x 10 pixels.
class PlacedFont : public engFont {
public:
    bool DrawTransformed(const vec2<float>& pos, const wchar_t* text, float angle, const vec2<float>& scale) override {
        (void)angle;
        drawn.push_back({pos, text, scale.x});
        return true;
    }
    vec2<int> GetTextSize(const wchar_t* text) override {
        (void)text;
        return vec2<int>(40, 10);
    }
    struct Drawn {
        vec2<float> at;
        std::wstring text;
        float scale;
    };
    std::vector<Drawn> drawn;
};

class FlyAwayerDrawTest : public datatest::DataTest {
protected:
    ~FlyAwayerDrawTest() override { FontRegistry::ClearInstance(); }
    // count fonts; the one drawn with, when any, is returned.
    std::vector<PlacedFont*> Fonts(int count) {
        std::vector<PlacedFont*> out;
        for (int i = 0; i < count; ++i) {
            out.push_back(new PlacedFont());
            FontRegistry::Instance()->fonts.push_back(out.back());
        }
        return out;
    }
};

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

TEST_F(FlyAwayerDrawTest, DrawsCentredWithTheFifthFontOrNothingYetStillGoes) {
    const struct {
        int fonts;
        int zoomIndex;  // 0: zoom 1.0, 1: zoom 1.5
        bool worldScale;
        bool drawn;
        float x, y, scale;
    } cases[] = {
        // Offset (-10, 5), position (100, 50), risen 60: centre (90, -5),
        // the 40 x 10 text's corner half its size up and left.
        {5, 0, true, true, 70.0f, -10.0f, 1.0f},
        {5, 1, true, true, 90.0f * 1.5f - 30.0f, -5.0f * 1.5f - 7.5f, 1.5f},
        {5, 1, false, true, 70.0f, -10.0f, 1.0f},
        {4, 0, true, false, 0, 0, 0},
        {0, 0, true, false, 0, 0, 0},
    };
    Scale* scale = Scale::Instance();
    const int zoomBefore = scale->index;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fonts) + " fonts, zoom " + std::to_string(c.zoomIndex));
        FontRegistry::ClearInstance();
        const std::vector<PlacedFont*> fonts = Fonts(c.fonts);
        scale->index = c.zoomIndex;
        Ref<FlyAwayer> text(new FlyAwayer());
        text->worldScale = c.worldScale;
        text->Entity::position = vec2<float>(100.0f, 50.0f);
        text->AnimationContainer::SetColor(TBaseColor<int>(0, 255, 0, 255));
        text->Start(L"- 20");
        ASSERT_TRUE(text->Update(1.0f));
        ASSERT_TRUE(text->Update(0.0f));
        engine.engine.SetColor(1, 2, 3, 4);
        text->Draw(-10.0f, 5.0f);
        for (size_t i = 0; i < fonts.size(); ++i)
            if (i != 4) {
                EXPECT_TRUE(fonts[i]->drawn.empty()) << "font " << i;
            }
        if (c.drawn) {
            ASSERT_EQ(fonts[4]->drawn.size(), 1u);
            const auto& d = fonts[4]->drawn[0];
            EXPECT_EQ(d.text, L"- 20");
            EXPECT_NEAR(d.at.x, c.x, 0.01f);
            EXPECT_NEAR(d.at.y, c.y, 0.01f);
            EXPECT_FLOAT_EQ(d.scale, c.scale);
            EXPECT_EQ(std::vector<int>(engine.engine.colour, engine.engine.colour + 4),
                      (std::vector<int>{0, 255, 0, 255}));
        } else {
            // Nothing drawn: the engine colour is untouched too.
            EXPECT_EQ(std::vector<int>(engine.engine.colour, engine.engine.colour + 4), (std::vector<int>{1, 2, 3, 4}));
        }
        // Drawn or not, it fades and goes at its time.
        bool alive = true;
        for (int i = 0; i < 42 && alive; ++i) {
            alive = text->Update(0.05f);
            text->Draw(-10.0f, 5.0f);
        }
        EXPECT_FALSE(alive);
        EXPECT_TRUE(text->removed);
    }
    scale->index = zoomBefore;
}

}  // namespace
