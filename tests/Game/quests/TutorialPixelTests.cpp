// The tutorial window as a player sees it: opened by the tutorial's first
// step over a level in play on a real OpenGL device, its guide figure, its
// speech panel and the hand on the panel's storage button are drawn. Needs
// a display; skipped without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "framework/core/AppContext.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "quests/TutorialDialog.h"
#include "quests/TutorialSteps.h"
#include "session/Game.h"
#include "ui/FastPanelDialog.h"

namespace {

class TutorialWindowPixels : public gametest::PlayingGamePixelTest {
protected:
    TutorialWindowPixels() { Tutorial() = TutorialState(); }
    ~TutorialWindowPixels() override { Tutorial() = TutorialState(); }
};

TEST_F(TutorialWindowPixels, TheFirstStepShowsItsFigureAndPointsAtTheStorageButton) {
    Load();
    Play();
    ASSERT_TRUE(game->hud);
    game->hud->SetShown(true);
    Step(30);
    NoLightingSwitch = true;
    Frame();
    ASSERT_GT(width, 0);
    const std::vector<uint8_t> level = Frame();

    ASSERT_TRUE(StartTutorialStepByName("start"));
    TutorialDialog* window = game->tutorialDialog.Get();
    ASSERT_NE(window, nullptr);
    // Past the figure's entrance and the fades.
    Step(150);
    const std::vector<uint8_t> shown = Frame();
    engLayout* layout = window->GetLayout();
    ASSERT_NE(layout, nullptr);
    engLayoutObject* warrior = layout->FindObject("warrior");
    engLayoutObject* spine = warrior ? warrior->FindByVar("spine") : nullptr;
    engLayoutObject* panel = warrior ? warrior->FindByVar("panel") : nullptr;
    engLayoutObject* hand = layout->FindObject("hand_right_down");
    engLayoutObject* target = game->hud->GetLayout()->FindObject("inventory");
    ASSERT_TRUE(warrior && spine && panel && hand && target);
    ASSERT_TRUE(warrior->GetFlag(engLayoutObject::FLAG_VISIBLE));
    ASSERT_TRUE(hand->GetFlag(engLayoutObject::FLAG_VISIBLE));
    EXPECT_EQ(hand->GetWorldPosition().x, target->GetWorldPosition().x);
    EXPECT_EQ(hand->GetWorldPosition().y, target->GetWorldPosition().y);
    EXPECT_GT(ChangedShareOnScreen(level, shown, panel->GetWorldPosition(), 150.0f, 60.0f), 0.5f)
        << "the speech panel over the level";

    // The figure and the hand are what the window adds where they stand.
    warrior->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    hand->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    const std::vector<uint8_t> without = Frame();
    const vec2<float> figure = spine->GetWorldPosition();
    EXPECT_GT(ChangedShareOnScreen(shown, without, vec2<float>(figure.x, figure.y - 64.0f), 40.0f, 56.0f), 0.3f)
        << "the guide figure";
    const vec2<float> tip = hand->GetWorldPosition();
    EXPECT_GT(ChangedShareOnScreen(shown, without, vec2<float>(tip.x - 26.0f, tip.y - 26.0f), 18.0f, 18.0f), 0.2f)
        << "the hand beside the storage button";
}

}  // namespace
