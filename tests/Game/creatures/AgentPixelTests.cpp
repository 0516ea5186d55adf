// The shipped skeleton creature drawn by its agent on a real OpenGL device,
// from the shipped archive: its body stands over its position, faces the
// way the agent faces, and a dead agent that has played its death to the
// end is drawn lying down. Beside it what the agent draws around its body:
// the shadow under a near light, the row of hearts over its head and the
// target marker of a marked creature. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <filesystem>

#include "PixelFixtures.h"
#include "creatures/AI.h"
#include "creatures/Creature.h"
#include "creatures/IEnemyBase.h"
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
        EnemyManager::ClearInstance();
        CurrentWorld = nullptr;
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

    // Pixels of the frame inside the box for which the test holds.
    int CountIn(int left, int top, int right, int bottom, const std::function<bool(uint32_t)>& accept) const {
        int count = 0;
        for (int y = std::max(top, 0); y < std::min(bottom, 600); ++y)
            for (int x = std::max(left, 0); x < std::min(right, 800); ++x)
                if (accept(At(x, y))) ++count;
        return count;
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

bool Dark(uint32_t rgb) { return ((rgb >> 16) & 0xFF) < 200 && ((rgb >> 8) & 0xFF) < 200 && (rgb & 0xFF) < 200; }

TEST_F(AgentPixels, AShadowFallsOnlyNearAStaticLight) {
    Make();
    ASSERT_TRUE(skeleton);
    level->InitGrid(20, 15);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x) level->CellAt(x, y)->flags = 0;
    level->staticLightRecords.push_back(level->MakeStaticLight(10, 7, 0, 3, TBaseColor3<int>(255, 255, 255), 1.0f));
    level->RebuildStaticLights();
    const float lightCentre[2] = {420.0f, 300.0f};
    level->staticLights.LightAt(lightCentre);
    skeleton->drawScale = 1.0f;
    const struct {
        const char* name;
        float x;
        bool shadow;
    } cases[] = {{"half a cell right of the light", 440.0f, true}, {"three cells away", 540.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        skeleton->position = vec2<float>(c.x, 300.0f);
        skeleton->rawCell = skeleton->CellOfPoint(skeleton->position);
        ASSERT_NO_FATAL_FAILURE(Frame([this] {
            DrawHelper::Instance()->SetColor(TBaseColor<int>(255, 255, 255, 255));
            DrawHelper::Instance()->DrawRect(0, 0, 800, 600, true);
            engine->SetMaterial(1);
            engine->SetColor(255, 255, 255, 255);
            skeleton->Draw(vec2<float>());
        }));
        // The shadow is pushed away from the light, about a cell wide.
        const int x = static_cast<int>(c.x);
        const int shaded = CountIn(x - 60, 240, x + 80, 360, Dark);
        if (c.shadow) {
            EXPECT_GT(shaded, 100);
            EXPECT_EQ(CountIn(0, 0, 800, 200, Dark), 0) << "only under the agent";
        } else {
            EXPECT_EQ(CountIn(0, 0, 800, 600, Dark), 0);
        }
    }
}

TEST_F(AgentPixels, HeartsShowTheHealthInThirdsOverTheHead) {
    Make();
    ASSERT_TRUE(skeleton);
    skeleton->Create("gfx/characters/extra/heart_green");
    skeleton->maxHealth = 30.0f;
    skeleton->health = 30.0f;
    const auto shot = [this] {
        Frame([this] {
            engine->SetMaterial(1);
            engine->SetColor(255, 255, 255, 255);
            skeleton->DrawOverlay(0.0f, 0.0f);
        });
    };
    // The first draw only arms the row: nothing shows before a blow.
    ASSERT_NO_FATAL_FAILURE(shot());
    const auto green = [](uint32_t rgb) { return ((rgb >> 8) & 0xFF) > 100 && ((rgb >> 8) & 0xFF) > ((rgb >> 16) & 0xFF); };
    EXPECT_EQ(CountIn(0, 0, 800, 600, green), 0);
    skeleton->EnergyUI::Update(0.05f, skeleton->health);
    skeleton->health = 25.0f;
    for (int frame = 0; frame < 12; ++frame) skeleton->EnergyUI::Update(0.05f, skeleton->health);
    ASSERT_NO_FATAL_FAILURE(shot());
    // Two full hearts and a smaller one for the half, centred on x, 30
    // pixels above the head.
    const float rowY = 300.0f - static_cast<float>(skeleton->height) / 2.0f - 30.0f;
    const int top = static_cast<int>(rowY) - 14;
    const int bottom = static_cast<int>(rowY) + 14;
    EXPECT_EQ(CountIn(0, 0, 800, top, green), 0);
    EXPECT_EQ(CountIn(0, bottom, 800, 600, green), 0);
    const int left = CountIn(371, top, 391, bottom, green);
    const int middle = CountIn(391, top, 410, bottom, green);
    const int right = CountIn(410, top, 430, bottom, green);
    EXPECT_GT(left, 60);
    EXPECT_NEAR(middle, left, left / 5);
    EXPECT_GT(right, 5);
    EXPECT_LT(right, left * 3 / 4);
    EXPECT_EQ(CountIn(0, top, 368, bottom, green) + CountIn(433, top, 800, bottom, green), 0);
}

TEST_F(AgentPixels, AMarkedCreatureWearsItsMarkerOverItsHead) {
    level = new World();
    level->blockSize = 40;
    CurrentWorld = level.Get();
    Ref<Creature> creature(new Creature(HashStringBase<32>("skeleton"), vec2<int>(10, 7), 0x8C03));
    creature->position = vec2<float>(400.0f, 300.0f);
    creature->height = 60;
    const auto shot = [&] {
        Frame([&] {
            engine->SetMaterial(1);
            engine->SetColor(255, 255, 255, 255);
            creature->DrawMarker(0.0f, 0.0f);
        });
    };
    const auto lit = [](uint32_t rgb) { return rgb != 0; };
    ASSERT_NO_FATAL_FAILURE(Frame([] {}));
    ASSERT_NO_FATAL_FAILURE(shot());
    EXPECT_EQ(CountIn(0, 0, 800, 600, lit), 0) << "unmarked";
    creature->marked = true;
    creature->markKind = MARK_ATTACK;
    ASSERT_NO_FATAL_FAILURE(shot());
    // Fitted to 40 pixels around the top of the body at (400, 270).
    const int inside = CountIn(378, 248, 422, 292, lit);
    EXPECT_GT(inside, 200);
    EXPECT_EQ(CountIn(0, 0, 800, 600, lit), inside);
}

}  // namespace
