// Sprites and frame animations over the recording engine: drawing and quads,
// the play modes and stops, and animations read from a picture with its
// one-line description.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "MediaFixtures.h"
#include "framework/media/engImage.h"
#include "framework/media/engImagePack.h"
#include "framework/media/engSprite.h"

namespace {

// Drives sprites and frame animations over an engine that records its calls, so results are read
// from recorded numbers, frame indices and log lines instead of pixels. The helpers build an
// animation from small numbered pictures and step it through time, noting the frame after each
// step; the play mode tests compare those sequences. The loading test goes the other way: it puts
// a picture and a text description into the engine's files and inspects the sprite that comes
// back. File contents are dummies, since the picture size is set on the engine.
class SpriteTest : public ::testing::Test {
protected:
    SpriteTest() {
        for (const wchar_t* name : {L"f0.png", L"f1.png", L"f2.png", L"f3.png"}) engine.PutFile(name, "x");
    }
    // An animation of n pictures of 0.1 s each, played as asked.
    std::unique_ptr<engAnimation> Frames(int n, int mode, int endAction) {
        auto animation = std::make_unique<engAnimation>();
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE(animation->AddFrameFile("f" + std::to_string(i), 0.1f));
        animation->SetPlayMode(mode, endAction, nullptr);
        return animation;
    }
    // The frame shown after each of the steps.
    static std::vector<int> Shown(engAnimation& a, int steps, float seconds = 0.1f) {
        // The list starts with the frame shown before any step, so it holds steps + 1 entries.
        std::vector<int> frames{a.GetCurrentFrame()};
        for (int i = 0; i < steps; ++i) {
            a.Update(seconds);
            frames.push_back(a.GetCurrentFrame());
        }
        return frames;
    }

    coretest::FakeEngineWorld world;
    // Refers into world and must stay declared after it, as members are initialised in that order.
    testsupport::RecordingEngine& engine = world.engine;
    mediatest::LogLines log;
};

TEST_F(SpriteTest, ASpriteDrawsItsPictureInItsColourAndPlace) {
    engSprite empty;
    // A failed load leaves the sprite invalid, and drawing it reports false.
    EXPECT_FALSE(empty.SetImageFile(std::string("missing")));
    EXPECT_FALSE(empty.IsValid());
    EXPECT_FALSE(empty.Draw());

    // The half size is therefore (10, 5), from which the quad corner below is worked out.
    engine.textureDefaultSize = {20, 10};
    engSprite sprite("f0");
    ASSERT_TRUE(sprite.IsLoaded());
    sprite.position = vec2<float>(50, 60);
    sprite.pivot = vec2<float>(1, 2);
    sprite.angle = 90;
    sprite.scale = vec2<float>(2, 3);
    sprite.flipFlags = 1;
    sprite.SetColor(10, 20, 30, 40);
    engine.ClearCalls();
    EXPECT_TRUE(sprite.Draw());
    EXPECT_EQ(engine.CallNames({"SetColor", "DrawTextureTransformed"}),
              (std::vector<std::string>{"SetColor", "DrawTextureTransformed"}));
    EXPECT_EQ(engine.CallsNamed("SetColor")[0].numbers, (std::vector<double>{10, 20, 30, 40}));
    // In order: texture, position, angle, scale, pivot and flip flags, passed on untransformed.
    // BuildQuad below does the same placement on the CPU.
    EXPECT_EQ(engine.CallsNamed("DrawTextureTransformed")[0].numbers,
              (std::vector<double>{double(sprite.GetImage()->GetTexture()), 50, 60, 90, 2, 3, 1, 2, 1}));

    QuadVertices quad;
    ASSERT_TRUE(sprite.BuildQuad(quad));
    // Corner (pivot - half size) = (-9, -3) through scale and a quarter turn:
    // x' = 3 * -3 + 50, y' = -2 * -9 + 60; mirrored, so u starts at 1.
    EXPECT_NEAR(quad.vertices[0].x, 41.0f, 1e-4f);
    EXPECT_NEAR(quad.vertices[0].y, 78.0f, 1e-4f);
    EXPECT_EQ(quad.vertices[0].u, 1.0f);
    EXPECT_EQ(quad.texture, sprite.GetImage()->GetTexture());

    sprite.Release();
    EXPECT_FALSE(sprite.IsValid());
    EXPECT_EQ(sprite.GetImage(), nullptr);
}

// One run of an animation: shown must hold steps + 1 entries, the first being the frame before any
// step. With stopAtEndAfterFirst set, a stop at the end is requested after one step.
struct PlayCase {
    const char* what;
    int frames;
    int mode;
    int endAction;
    bool stopAtEndAfterFirst;
    int steps;
    std::vector<int> shown;
    bool playingAtEnd;
};

TEST_F(SpriteTest, PlayModesAndStopsShowTheirFrames) {
    // A forward loop with end action 0 goes back to 0 instead of showing the last frame, so four
    // frames give 0, 1, 2, 0. End action 1 with a stop at the end does reach frame 3 and stays
    // there, while end action 0 comes to rest on frame 0.
    const PlayCase cases[] = {
        {"forward loops without the last", 4, 0, 0, false, 6, {0, 1, 2, 0, 1, 2, 0}, true},
        {"back and forth", 3, 1, 0, false, 7, {0, 1, 2, 1, 0, 1, 2, 1}, true},
        {"stop at the end on the last", 4, 0, 1, true, 4, {0, 1, 2, 3, 3}, false},
        {"stop at the end on the first", 4, 0, 0, true, 4, {0, 1, 2, 0, 0}, false},
        {"one frame", 1, 0, 0, false, 3, {0, 0, 0, 0}, true},
    };
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto animation = Frames(c.frames, c.mode, c.endAction);
        animation->Play(0.0f);
        std::vector<int> shown;
        if (c.stopAtEndAfterFirst) {
            shown = Shown(*animation, 1);
            animation->Stop(true);
            const std::vector<int> rest = Shown(*animation, c.steps - 1);
            // The second run begins with the frame the first one ended on, so that entry is
            // dropped. For the stop on the last frame, {0, 1} and {1, 2, 3, 3} join to {0, 1, 2,
            // 3, 3}.
            shown.insert(shown.end(), rest.begin() + 1, rest.end());
        } else {
            shown = Shown(*animation, c.steps);
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(animation->IsPlaying(), c.playingAtEnd);
    }
}

TEST_F(SpriteTest, OneUpdateMayPassSeveralFramesAndAnOrderIsPlayedAsGiven) {
    auto animation = Frames(4, 0, 0);
    engImage* first = animation->GetImage();
    animation->Play(0.0f);
    // 0.35 s covers three frames of 0.1 s in a single call.
    animation->Update(0.35f);
    EXPECT_EQ(animation->GetCurrentFrame(), 0);  // 1, 2, then round to 0
    // Play restarts with this much time already spent: 0.15 s passes frame 0 and ends half way
    // through frame 1.
    animation->Play(0.15f);
    EXPECT_EQ(animation->GetCurrentFrame(), 1);

    const std::vector<int> order = {3, 1, 2, 0};
    animation->SetPlayMode(engAnimation::PLAY_ORDER, 0, &order);
    animation->Play(0.0f);
    // The reported frame is the picture's index, not its place in the order. As in the forward
    // loop, the last entry, here 0, is skipped before the round starts again at 3.
    EXPECT_EQ(Shown(*animation, 3), (std::vector<int>{3, 1, 2, 3}));
    // A stop shows the first picture again.
    animation->Stop(false);
    EXPECT_FALSE(animation->IsPlaying());
    // The first picture means index 0, taken before playing, and not picture 3 with which the
    // given order starts.
    EXPECT_EQ(animation->GetImage(), first);
}

TEST_F(SpriteTest, AFrameOfNoTimePlaysAsOneThirtiethOfASecond) {
    engAnimation animation;
    animation.AddFrameFile(std::string("f0"), 0.0f);
    animation.AddFrameFile(std::string("f1"), -1.0f);
    animation.AddFrameFile(std::string("f2"), 0.5f);
    // Zero and negative durations are replaced when read back, while the third frame's 0.5 s is an
    // ordinary duration.
    EXPECT_FLOAT_EQ(animation.GetFrameDuration(0), 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(animation.GetFrameDuration(1), 1.0f / 30.0f);
    animation.Play(0.0f);
    // The first frame uses up 0.0333 s, and the remaining 0.0167 s is too short to get past the
    // second.
    animation.Update(0.05f);  // ends even with durations of 0 in the list
    EXPECT_EQ(animation.GetCurrentFrame(), 1);
}

// A description line holds frame width, height and count, with an optional duration. The origins
// are the expected top left corners, row by row; when there are none, the duration isn't checked.
struct DescriptionCase {
    const char* what;
    const char* line;  // null: no description file
    std::pair<int, int> picture;
    bool isAnimation;
    std::vector<std::pair<int, int>> origins;
    float duration;
    const wchar_t* warning;  // the line logged, if any
};

TEST_F(SpriteTest, AnimationsComeFromAPictureAndItsDescription) {
    // The count is limited by whole frames inside the picture: 64 by 64 holds 2 * 2 frames of 32,
    // so 50 becomes 4 with a warning. A frame 100 wide fits no times in 64, which still yields an
    // animation, but one with no frames.
    const DescriptionCase cases[] = {
        {"rows break", "32 32 6", {64, 96}, true, {{0, 0}, {32, 0}, {0, 32}, {32, 32}, {0, 64}, {32, 64}},
         1.0f / 30.0f, nullptr},
        {"duration given", "32  32 2 0.25", {64, 32}, true, {{0, 0}, {32, 0}}, 0.25f, nullptr},
        {"duration of none", "32 32 2 0", {64, 32}, true, {{0, 0}, {32, 0}}, 1.0f / 30.0f, nullptr},
        {"count cut to the picture", "32 32 50", {64, 64}, true,
         {{0, 0}, {32, 0}, {0, 32}, {32, 32}}, 1.0f / 30.0f,
         L"engAnimation::LoadAnimation() 'gfx/walk.txt' asks for 50 frames, 4 lie inside the picture"},
        {"frames wider than the picture", "100 10 3", {64, 64}, true, {}, 0.0f,
         L"engAnimation::LoadAnimation() 'gfx/walk.txt' asks for 3 frames, 0 lie inside the picture"},
        {"fewer than three numbers", "32 32", {64, 32}, false, {}, 0.0f,
         L"engAnimation::LoadAnimation() Can't read frame width, height and count from 'gfx/walk.txt'"},
        {"no description", nullptr, {64, 32}, false, {}, 0.0f, nullptr},
    };
    for (const DescriptionCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the description of the previous case would still be found by the case that
        // has none.
        engine.files.clear();
        engine.PutFile(L"gfx/walk.png", "x");
        if (c.line) engine.PutFile(L"gfx/walk.txt", c.line);
        engine.textureDefaultSize = c.picture;
        log.lines.clear();
        // The loader takes the name without an extension and finds both the .png and the .txt from
        // it. The caller owns the result, hence the unique_ptr.
        std::unique_ptr<engSprite> made(engAnimation::LoadAnimation(L"gfx/walk"));
        EXPECT_EQ(log.Count(engLog::LEVEL_WARNING), c.warning ? 1u : 0u);
        if (c.warning) {
            EXPECT_TRUE(log.Has(c.warning, engLog::LEVEL_WARNING));
        }
        auto* animation = dynamic_cast<engAnimation*>(made.get());
        EXPECT_EQ(animation != nullptr, c.isAnimation);
        if (!c.isAnimation) {
            // Without a description a plain sprite; with a short one nothing.
            EXPECT_EQ(made != nullptr, c.line == nullptr);
            continue;
        }
        ASSERT_EQ(animation->GetFrameCount(), static_cast<int>(c.origins.size()));
        for (size_t i = 0; i < c.origins.size(); ++i) {
            SCOPED_TRACE(i);
            // An order of one entry makes Play show exactly frame i, so its image can be examined
            // without stepping through time.
            const std::vector<int> order = {static_cast<int>(i)};
            animation->SetPlayMode(engAnimation::PLAY_ORDER, 0, &order);
            animation->Play(0.0f);
            // Frames are parts of the one picture, and the part's rectangle tells where it was
            // cut.
            const auto* part = dynamic_cast<engImagePart*>(animation->GetImage());
            ASSERT_NE(part, nullptr);
            EXPECT_EQ(part->GetRect().x, c.origins[i].first);
            EXPECT_EQ(part->GetRect().y, c.origins[i].second);
            EXPECT_FLOAT_EQ(animation->GetFrameDuration(static_cast<int>(i)), c.duration);
        }
    }
    engine.files.clear();
    engine.SetResult("FileExists", 0);
    // With neither picture nor description there is nothing to build, and the result is null.
    EXPECT_EQ(engAnimation::LoadAnimation(L"gfx/none"), nullptr);
}

}  // namespace
