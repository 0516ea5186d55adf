// Where the shipped in-game panel lands on screens other than the one its
// layout was drawn for: its anchor groups sit on the screen's edges and
// corners, whether the game starts at that size or the window changes in
// play.
#include <gtest/gtest.h>

#include "PlayingGameFixture.h"
#include "data/GameSettings.h"
#include "framework/app/engGameApp.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "ui/FastPanelDialog.h"

namespace {

struct ScreenCase {
  int width;
  int height;
};

class PanelPlacement : public gametest::PlayingGameTest,
                       public ::testing::WithParamInterface<ScreenCase> {
protected:
  // Each anchor group at the screen point it stands for.
  void ExpectAnchorsOn(int w, int h) {
    engLayout *layout = game->hud->GetLayout();
    ASSERT_NE(layout, nullptr);
    layout->Update(0.0f);
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    const struct {
      const char *var;
      float x, y;
    } anchors[] = {
        {"up_align", fw * 0.5f, 0.0f},  {"right_up", fw, 0.0f},
        {"right_align", fw, fh * 0.5f}, {"down_align", fw * 0.5f, fh},
        {"left_down_align", 0.0f, fh},  {"right_down_align", fw, fh}};
    for (const auto &a : anchors) {
      SCOPED_TRACE(a.var);
      engLayoutObject *object = layout->FindObject(a.var);
      ASSERT_NE(object, nullptr);
      EXPECT_NEAR(object->GetWorldPosition().x, a.x, 1.0f);
      EXPECT_NEAR(object->GetWorldPosition().y, a.y, 1.0f);
    }
  }
  // The size the application reads once the engine has switched: the
  // dialogs lay out on it. (The engine's own switch waits for its loop,
  // which these tests do not run.)
  struct ScreenOfApp : engGameApp {
    static int (engGameApp::*Field())[2] { return &ScreenOfApp::screenSize; }
  };
  bool SetScreen(int w, int h) {
    // The settings set the video mode when they are first made, which may
    // be late in loading (a spell in a quick slot asks them): made now, they
    // do so before the size of the test.
    GameSettings::Instance();
    int(&screen)[2] = app.get()->*ScreenOfApp::Field();
    screen[0] = w;
    screen[1] = h;
    return app->GetScreenSize()[0] == w && app->GetScreenSize()[1] == h;
  }
};

TEST_P(PanelPlacement, AGameStartedAtTheSizeShowsThePanelOnTheScreensEdges) {
  const ScreenCase c = GetParam();
  ASSERT_TRUE(SetScreen(c.width, c.height));
  Load();
  Play();
  Step(2);
  ExpectAnchorsOn(c.width, c.height);
}

TEST_P(PanelPlacement, AWindowResizedInPlayMovesThePanelToTheNewEdges) {
  const ScreenCase c = GetParam();
  ASSERT_TRUE(SetScreen(1024, 768));
  Load();
  Play();
  Step(2);
  ASSERT_TRUE(SetScreen(c.width, c.height));
  // What the program does when the engine reports the new size.
  DialogManager::Instance()->RelayoutAll();
  Step(1);
  ExpectAnchorsOn(c.width, c.height);
  // The panel opened again (a new level) keeps its place.
  game->hud->Hide();
  game->hud->Open();
  ExpectAnchorsOn(c.width, c.height);
}

// A level opens the panel on the screen as it is then, even when the size
// changed since the panel last laid out (no resize reached it): the top bar
// is not left above the screen by half the difference.
TEST_P(PanelPlacement,
       APanelOpenedAfterAnUnreportedSizeChangeLaysOutOnTheNewScreen) {
  const ScreenCase c = GetParam();
  ASSERT_TRUE(SetScreen(1024, 768));
  Load();
  Play();
  Step(2);
  ASSERT_TRUE(SetScreen(c.width, c.height));
  game->hud->Hide();
  game->hud->Open();
  ExpectAnchorsOn(c.width, c.height);
}

INSTANTIATE_TEST_SUITE_P(Screens, PanelPlacement,
                         ::testing::Values(ScreenCase{800, 600},
                                           ScreenCase{1024, 768},
                                           ScreenCase{1920, 1080},
                                           ScreenCase{1280, 720}));

} // namespace
