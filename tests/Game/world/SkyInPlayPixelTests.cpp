// The sun and the moon of the level the game opens on, as the player sees
// them: the real game over the shipped archives on a real OpenGL device. By
// day the sun stands whole in an open sky high over the horizon, and ground
// raised in front of it hides it; low at dusk it sinks behind the hills of
// the background rather than in front of them. Needs a display; skipped
// without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "data/Backgrounds.h"
#include "data/BlockType.h"
#include "framework/core/HashStringBase.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

class SkyInPlay : public gametest::PlayingGamePixelTest {
protected:
    struct Pixel {
        int x, y;
    };

    void StartAtDay() {
        Load();
        Play();
        NoLightingSwitch = true;
        World& w = *game->world;
        w.dayPhase = 0;
        w.phaseTimer = 0.0f;
        w.dayAlpha = 255;
        w.sunsetAlpha = 0;
        w.nightAlpha = 0;
        w.RestoreDayPhaseBackground();
        Step(2);
        sky = nullptr;
        hills = nullptr;
        for (BackgroundLayer* layer : Backgrounds::Instance()->layers) {
            if (layer->skeleton) sky = layer;
            if (layer->repeat && !layer->skeleton && layer->pictures[BackgroundLayer::PHASE_DAY]) hills = layer;
        }
        ASSERT_NE(sky, nullptr) << "the level's sky has its sun and moon";
        ASSERT_NE(hills, nullptr) << "the level's sky has its hills";
    }

    // The frame without the layer's sun and moon, or without its pictures.
    std::vector<uint8_t> FrameWithoutSkeleton(BackgroundLayer& layer) {
        Ref<SpineAnimationEntity> kept = layer.skeleton;
        layer.skeleton = nullptr;
        std::vector<uint8_t> frame = Frame();
        layer.skeleton = kept;
        return frame;
    }
    std::vector<uint8_t> FrameWithoutPictures(BackgroundLayer& layer) {
        Ref<iqMPImage> kept[BackgroundLayer::PHASE_COUNT];
        for (int i = 0; i < BackgroundLayer::PHASE_COUNT; ++i) {
            kept[i] = layer.pictures[i];
            layer.pictures[i] = nullptr;
        }
        std::vector<uint8_t> frame = Frame();
        for (int i = 0; i < BackgroundLayer::PHASE_COUNT; ++i) layer.pictures[i] = kept[i];
        return frame;
    }

    bool Differs(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x, int y) const {
        const size_t at = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
        int d = 0;
        for (int c = 0; c < 3; ++c) d += std::abs(static_cast<int>(a[at + c]) - static_cast<int>(b[at + c]));
        return d > 30;
    }
    // Window pixels (rows from the top) that differ between the frames.
    std::vector<Pixel> Changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) const {
        std::vector<Pixel> out;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (Differs(a, b, x, y)) out.push_back({x, y});
        return out;
    }
    vec2<int> CellUnder(const Pixel& p) const {
        const World& w = *game->world;
        const float sx = static_cast<float>(w.viewportSize.x) / static_cast<float>(width);
        const float sy = static_cast<float>(w.viewportSize.y) / static_cast<float>(height);
        return w.ScreenToCellPoint(
            vec2<float>((static_cast<float>(p.x) + 0.5f) * sx, (static_cast<float>(p.y) + 0.5f) * sy));
    }
    // The cell under a window pixel holds solid ground.
    bool OverGround(const Pixel& p) const {
        const vec2<int> cell = CellUnder(p);
        const BlockType* type = game->world->GetBlockTypeAt(cell.x, cell.y);
        return type && !type->through;
    }
    // The view held with the bottom of the horizon row at that share of the
    // window's height from its top, and the sky over it cleared of what the
    // level grew there (hills of ground, trees, back walls), so that only
    // the sky's own layers stand behind the sun; the view's centre.
    vec2<float> OpenSkyOverTheHorizon(float share) {
        World& w = *game->world;
        if (width == 0) Frame();  // the window's size
        const float bottom = static_cast<float>(w.horizonRow + 1) * static_cast<float>(w.blockSize);
        const float middle = w.ScreenToWorld(static_cast<float>(w.viewportSize.x) / 2, 0.0f).x;
        const vec2<float> view(middle, bottom + (0.5f - share) * w.viewSizeWorld.y);
        w.CenterViewOn(view);
        const int from = w.ScreenToCellPoint(vec2<float>(0.0f, 0.0f)).x;
        const int to = w.ScreenToCellPoint(vec2<float>(static_cast<float>(w.viewportSize.x), 0.0f)).x;
        for (int x = std::max(from - 1, 0); x <= std::min(to + 1, w.width - 1); ++x)
            for (int y = 0; y <= w.horizonRow; ++y) {
                w.SetBlock(x, y, -1, false);
                w.SetBackBlock(x, y, -1);
            }
        w.CenterViewOn(view);
        Step(1);
        return view;
    }
    // What the sun and moon put in the window, the view held.
    std::vector<Pixel> SunPixels(const vec2<float>& view) {
        game->world->CenterViewOn(view);
        const std::vector<uint8_t> with = Frame();
        return Changed(with, FrameWithoutSkeleton(*sky));
    }
    // The window row of the bottom of the horizon row, where the sky ends.
    float HorizonInWindow() const {
        const World& w = *game->world;
        const float bottom = static_cast<float>(w.horizonRow + 1) * static_cast<float>(w.blockSize);
        return InWindow(vec2<float>(0.0f, bottom)).y;
    }
    // The share of a whole sun's glow (its disc 62 pixels across on the
    // screen) that a count of window pixels makes.
    float OfAWholeSun(size_t count) const {
        const World& w = *game->world;
        const float scale = static_cast<float>(width) / static_cast<float>(w.viewportSize.x) *
                            static_cast<float>(height) / static_cast<float>(w.viewportSize.y);
        return static_cast<float>(count) / (3.14159f * 31.0f * 31.0f * scale);
    }
    static float MeanRow(const std::vector<Pixel>& pixels) {
        double sum = 0.0;
        for (const Pixel& p : pixels) sum += p.y;
        return pixels.empty() ? 0.0f : static_cast<float>(sum / static_cast<double>(pixels.size()));
    }

    BackgroundLayer* sky = nullptr;
    BackgroundLayer* hills = nullptr;
};

TEST_F(SkyInPlay, ByDayTheSunStandsWholeInTheSkyBehindTheGround) {
    StartAtDay();
    if (HasFatalFailure()) return;
    const vec2<float> view = OpenSkyOverTheHorizon(0.75f);
    const float horizon = HorizonInWindow();
    ASSERT_NEAR(horizon, 0.75f * static_cast<float>(height), 2.0f) << "the view cannot stage the horizon";
    const std::vector<Pixel> sun = SunPixels(view);
    EXPECT_GT(OfAWholeSun(sun.size()), 0.7f) << "the sun is hidden or cut: " << sun.size() << " pixels";
    size_t low = 0;
    for (const Pixel& p : sun) low += static_cast<float>(p.y) >= horizon;
    EXPECT_EQ(low, 0u) << "sun pixels below the horizon at window row " << horizon;
    EXPECT_LT(MeanRow(sun), horizon - 40.0f) << "the sun sits on the horizon";
    if (sun.empty()) return;

    // Ground raised into the sky over the sun's left half (the view moved
    // so that a column's edge runs through the sun's middle, as the sun is
    // narrower than a cell): the sun shows beside it and nowhere over it.
    World& w = *game->world;
    const int stone = w.FindBlockTypeIndex(HashStringBase<32>("stone"));
    ASSERT_GE(stone, 0);
    double middle = 0.0;
    for (const Pixel& p : sun) middle += p.x;
    middle /= static_cast<double>(sun.size());
    const float b = static_cast<float>(w.blockSize);
    const float through =
        w.ScreenToWorld(static_cast<float>(middle) * static_cast<float>(w.viewportSize.x) / static_cast<float>(width),
                        0.0f)
            .x;
    const float edge = std::round(through / b) * b;
    const vec2<float> moved(view.x + edge - through, view.y);
    w.CenterViewOn(moved);
    const int column = static_cast<int>(edge / b) - 1;
    for (const Pixel& p : sun) {
        const vec2<int> cell = CellUnder(p);
        if (cell.x == column) w.SetBlock(cell.x, cell.y, stone, false);
    }
    const std::vector<Pixel> beside = SunPixels(moved);
    size_t overGround = 0;
    for (const Pixel& p : beside) overGround += OverGround(p);
    EXPECT_EQ(overGround, 0u) << "sun pixels over the ground, of " << beside.size();
    EXPECT_GT(beside.size(), sun.size() / 5) << "the sun beside the ground is hidden too";
    EXPECT_LT(beside.size(), sun.size() * 4 / 5) << "the ground hides none of the sun";
}

TEST_F(SkyInPlay, AtDuskTheSunSinksBehindTheHills) {
    StartAtDay();
    if (HasFatalFailure()) return;
    // The horizon at the window's foot: the hills of the background stand
    // over it, with no ground of the level in front of them.
    const vec2<float> view = OpenSkyOverTheHorizon(1.0f);
    ASSERT_NEAR(HorizonInWindow(), static_cast<float>(height), 2.0f) << "the view cannot stage the horizon";
    const float dayRow = MeanRow(SunPixels(view));
    Backgrounds::Instance()->SetPhase("day_night", false, 0.99f);
    game->world->CenterViewOn(view);
    Step(1);
    game->world->CenterViewOn(view);

    const std::vector<uint8_t> with = Frame();
    const std::vector<uint8_t> noSun = FrameWithoutSkeleton(*sky);
    const std::vector<uint8_t> noHills = FrameWithoutPictures(*hills);
    // The sun over bare sky: the frames without the hills, with and without
    // it.
    Ref<SpineAnimationEntity> kept = sky->skeleton;
    sky->skeleton = nullptr;
    const std::vector<uint8_t> neither = FrameWithoutPictures(*hills);
    sky->skeleton = kept;

    const std::vector<Pixel> sunInTheOpen = Changed(noHills, neither);
    ASSERT_FALSE(sunInTheOpen.empty()) << "the low sun is off the window";
    EXPECT_GT(MeanRow(sunInTheOpen), dayRow + 20.0f) << "the sun does not go down";
    // Within the hills, not at their soft outline, where the sun behind
    // them may tint a pixel.
    const auto withinHills = [&](const Pixel& p) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int x = p.x + dx, y = p.y + dy;
                if (x < 0 || y < 0 || x >= width || y >= height || !Differs(noSun, neither, x, y)) return false;
            }
        return true;
    };
    size_t underHills = 0, showing = 0;
    for (const Pixel& p : sunInTheOpen) {
        if (!withinHills(p)) continue;
        ++underHills;
        showing += Differs(with, noSun, p.x, p.y);
    }
    ASSERT_GT(underHills, sunInTheOpen.size() / 4) << "the sun is not down among the hills";
    EXPECT_LT(static_cast<float>(showing), 0.05f * static_cast<float>(underHills))
        << showing << " of " << underHills << " pixels of the sun show through the hills";
}

}  // namespace
