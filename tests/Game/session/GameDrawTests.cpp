// The Game's drawing: what each mode paints, the camera offset around the
// world pass, and the bird.
#include <gtest/gtest.h>

#include <string>

#include "DataFixtures.h"
#include "data/BlockType.h"
#include "data/Farms.h"
#include "data/LevelConfig.h"
#include "framework/app/engGameApp.h"
#include "framework/media/SpineAnimationEntity.h"
#include "session/Game.h"
#include "session/NotifyManager.h"
#include "session/Render.h"
#include "ui/FastPanelDialog.h"
#include "world/World.h"

namespace {

// DrawFrame queues its marker here and takes an emptied layer as the sign that the world was
// drawn, so nothing else in these tests may queue into it.
constexpr int MARKER_LAYER = 50;

struct GameDrawTest : datatest::DataTest {
    GameDrawTest() {
        game = new Game();
        game->loading = false;
        World& w = *game->world;
        // Larger than any screen, so that the scroll is not held.
        w.InitGrid(100, 60);
        w.horizonRow = 40;
        w.UpdateViewport();
    }
    ~GameDrawTest() override {
        Game::ClearInstance();
        NotifyManager::ClearInstance();
        LevelConfig::ClearInstance();
        // A global that the frames write, as the mode table below shows; put back so that the next
        // test starts from true.
        WorldZoomEnabled = true;
    }
    // Draws one frame; whether the world was drawn (its drawing empties the
    // render layers, the marker queued before included).
    bool DrawFrame() {
        Render* render = Render::Instance();
        render->AddImage(MARKER_LAYER, vec2<float>(), 1.0f, -1, TBaseColor<int>(255, 255, 255, 255));
        game->Draw();
        return render->layers[MARKER_LAYER].empty();
    }
    // The bird's drawer queued by the last frame, if any.
    SpineSimplyDrawer* QueuedBird() {
        // The layer may hold other drawables, so the cast picks out the bird's. The pointer comes
        // straight from the queue: read it before the next frame empties the layers.
        for (RenderEntry& entry : Render::Instance()->layers[Game::BIRD_LAYER])
            if (auto* drawer = dynamic_cast<SpineSimplyDrawer*>(entry.drawable)) return drawer;
        return nullptr;
    }
    // A bird in view, flying.
    void FlyBird(float speed) {
        game->bird = new SpineAnimationEntity(nullptr);
        World& w = *game->world;
        // At this scroll the bird at (300, 250) lies at (100, 150) before the zoom, inside the
        // view. A test that needs another scroll has to set it after calling FlyBird.
        w.SetScroll(-200.0f, -100.0f);
        game->birdPos = vec2<float>(300.0f, 250.0f);
        game->birdSpeed = speed;
        game->birdSpeedFactor = 0.75f;
        game->birdWait = 0.0f;
    }
    // Made with new but taken down through Game::ClearInstance, so it must not be deleted through
    // this pointer.
    Game* game = nullptr;
};

// Where the world is drawn, the view flag starts as the opposite of what is expected, so only a
// frame that writes it can pass; where it is not drawn, the flag must stay as it was. The loading
// row uses the play mode, which shows that loading wins over the mode.
TEST_F(GameDrawTest, EachModeDrawsItsParts) {
    const struct {
        const char* name;
        int mode;
        bool loading;
        bool world;
        // The view flag before and after the frame.
        bool zoomBefore, zoomAfter;
        // The HUD's shown flag after the frame (it starts shown).
        bool hudShown;
    } cases[] = {
        {"loading", GameMode::Play, true, false, false, false, true},
        {"play", GameMode::Play, false, true, false, true, true},
        {"diary", GameMode::Diary, false, true, false, true, true},
        {"game menu", GameMode::GameMenu, false, true, false, true, false},
        {"choose level", GameMode::ChooseLevel, false, false, true, true, true},
        {"menu pending", GameMode::MainMenuPending, false, false, true, true, true},
        {"main menu", GameMode::MainMenu, false, true, true, false, true},
        {"save corrupt", GameMode::SaveCorrupt, false, true, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game->mode = c.mode;
        game->loading = c.loading;
        // The game menu row hides the HUD; without this the rows after it would start with it
        // hidden.
        game->hud->SetShown(true);
        WorldZoomEnabled = c.zoomBefore;
        EXPECT_EQ(DrawFrame(), c.world);
        EXPECT_EQ(WorldZoomEnabled, c.zoomAfter);
        EXPECT_EQ(game->hud->IsShown(), c.hudShown);
    }
}

TEST_F(GameDrawTest, TheCameraOffsetShiftsTheWorldPassAndTheScrollComesBack) {
    World& w = *game->world;
    w.SetScroll(-120.0f, -80.0f);
    game->cameraOffsetAnimation.SetPosition(vec2<float>(-30.0f, -10.0f));
    game->mode = GameMode::Play;
    FlyBird(100.0f);
    // FlyBird has moved the scroll to (-200, -100), so it is set once more.
    w.SetScroll(-120.0f, -80.0f);
    ASSERT_TRUE(DrawFrame());
    // The bird is placed with the shifted scroll of the pass.
    SpineSimplyDrawer* bird = QueuedBird();
    ASSERT_NE(bird, nullptr);
    const float zoom = Scale::Instance()->GetZoom();
    // Scroll -120 and offset -30 add up to -150, so x is 150 before the zoom; likewise -80 and -10
    // make -90, and y is 160.
    EXPECT_FLOAT_EQ(bird->position.x, (300.0f - 150.0f) * zoom);
    EXPECT_FLOAT_EQ(bird->position.y, (250.0f - 90.0f) * zoom);
    EXPECT_EQ(w.scroll, vec2<float>(-120.0f, -80.0f));
}

TEST_F(GameDrawTest, TheBirdIsMirroredWhenFlyingLeftAndHiddenWhileWaitingOrUnderground) {
    game->mode = GameMode::Play;
    const struct {
        const char* name;
        float speed;
        float wait;
        bool underground;
        bool drawn;
        bool mirrored;
    } cases[] = {
        {"to the right", 150.0f, 0.0f, false, true, false},
        {"to the left", -150.0f, 0.0f, false, true, true},
        {"waiting", 150.0f, 0.5f, false, false, false},
        {"underground", 150.0f, 0.0f, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlyBird(c.speed);
        game->birdWait = c.wait;
        LevelConfig::Instance()->underground = c.underground;
        ASSERT_TRUE(DrawFrame());
        SpineSimplyDrawer* bird = QueuedBird();
        // Ends the test on a mismatch; the rows that rightly have no bird leave the loop body just
        // after.
        ASSERT_EQ(bird != nullptr, c.drawn);
        if (!bird) continue;
        EXPECT_EQ(bird->flags != 0, c.mirrored);
        EXPECT_FLOAT_EQ(bird->scale, 0.75f);
        EXPECT_EQ(bird->entity.Get(), game->bird.Get());
    }
}

TEST_F(GameDrawTest, ABirdOutOfViewIsNotDrawn) {
    game->mode = GameMode::Play;
    FlyBird(150.0f);
    // With the scroll at -200 the bird lies at -5200, far left of the screen. It is not waiting,
    // so only its place can keep it from being drawn.
    game->birdPos = vec2<float>(-5000.0f, 250.0f);
    ASSERT_TRUE(DrawFrame());
    EXPECT_EQ(QueuedBird(), nullptr);
}

}  // namespace
