// The shipped skeleton creature drawn by its agent on a real OpenGL device,
// from the shipped archive: its body stands over its position, faces the
// way the agent faces, and a dead agent that has played its death to the
// end is drawn lying down. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "PixelFixtures.h"
#include "creatures/AI.h"
#include "data/Scale.h"
#include "data/XmlLoader.h"
#include "framework/core/DrawHelper.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/media/IAnimation.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "session/Animator.h"
#include "session/Effecter.h"
#include "session/Sounds.h"
#include "world/World.h"

namespace {

class AgentPixels : public pixeltest::PixelTest {
protected:
    void PrepareFolder() override {
        std::filesystem::copy_file(TOLVANE_MAIN_PAK, std::filesystem::path(dir.path()) / "main.pak");
    }
    void TearDown() override {
        skeleton.Reset();
        level.Reset();
        Effecter::ClearInstance();
        XmlLoader::ClearInstance();
        Sounds::ClearInstance();
        Animator::ClearInstance();
        SpineAnimator::ClearInstance();
        Scale::ClearInstance();
        DrawHelper::ClearInstance();
        FileSystemHelper::ClearInstance();
        PixelTest::TearDown();
    }

    void Make() {
        level = new World();
        level->blockSize = 40;
        skeleton = new AI(level.Get(), "skeleton");
        engXmlNode element;
        skeleton->LoadParams(element);
        ASSERT_TRUE(element.IsValid());
        // Four times its size, standing at (400, 300).
        skeleton->drawScale = 4.0f;
        skeleton->position = vec2<float>(400.0f, 300.0f);
    }

    // Bone-light pixels in the frame: their count and their mean x and y.
    struct Body {
        int count = 0;
        float x = 0.0f;
        float y = 0.0f;
    };
    Body Shot() {
        Frame([this] {
            engine->SetMaterial(1);
            engine->SetColor(255, 255, 255, 255);
            skeleton->DrawEffects(vec2<float>());
        });
        Body body;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                const uint32_t rgb = At(x, y);
                if (((rgb >> 16) & 0xFF) > 150 && ((rgb >> 8) & 0xFF) > 150 && (rgb & 0xFF) > 120) {
                    ++body.count;
                    body.x += static_cast<float>(x);
                    body.y += static_cast<float>(y);
                }
            }
        if (body.count) {
            body.x /= static_cast<float>(body.count);
            body.y /= static_cast<float>(body.count);
        }
        return body;
    }
    void Pose(int index, float seconds) {
        skeleton->SetAnimationIndex(index);
        skeleton->StartAnimation(false);
        skeleton->keyedAnimations.at(0).second->Update(true, seconds);
    }

    Ref<World> level;
    Ref<AI> skeleton;
};

TEST_F(AgentPixels, TheSkeletonStandsOverItsPlaceAndTurnsWithTheAgent) {
    Make();
    ASSERT_TRUE(skeleton);
    Pose(2, 0.0f);
    skeleton->facing = 1;
    const Body right = Shot();
    skeleton->facing = -1;
    const Body left = Shot();
    ASSERT_GT(right.count, 300);
    // Above its feet, within the body's width of its place.
    EXPECT_LT(right.y, 330.0f);
    EXPECT_GT(right.y, 100.0f);
    EXPECT_NEAR(right.x, 400.0f, 60.0f);
    // Turned: the same picture mirrored about its place.
    EXPECT_NEAR(left.count, right.count, right.count / 10);
    EXPECT_NEAR(left.x - 400.0f, 400.0f - right.x, 3.0f);
    EXPECT_NEAR(left.y, right.y, 3.0f);
}

TEST_F(AgentPixels, AFinishedDeathLiesLow) {
    Make();
    ASSERT_TRUE(skeleton);
    Pose(2, 0.0f);
    const Body standing = Shot();
    Pose(14, 1.0f);
    const Body lying = Shot();
    ASSERT_GT(lying.count, 300);
    EXPECT_GT(lying.y, standing.y + 20.0f);
}

}  // namespace
