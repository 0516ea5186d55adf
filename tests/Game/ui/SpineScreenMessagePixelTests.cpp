// The announcement banner as a player sees it: the real game over the
// shipped archives on a real OpenGL device, in play, draws the opened banner
// in its colouring over the top of the screen, and its closing takes it off
// again. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "framework/core/TimerManager.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayout.h"
#include "ui/FastPanelDialog.h"
#include "ui/SpineScreenMessage.h"

namespace bannertest {

class BannerPixels : public gametest::PlayingGamePixelTest {
protected:
    ~BannerPixels() override {
        SpineScreenMessage::ClearInstance();
        TimerManager::ClearInstance();
    }

    void StartInPlay() {
        Load();
        Play();
        game->hud->SetShown(true);
        Frames(30);
        // The pictures themselves are compared, not the time of day.
        NoLightingSwitch = true;
        game->hud->fireflies.reset();
        DialogManager::Instance()->RelayoutAll();
        Frame();
        ASSERT_GT(width, 0);
        engLayoutObject* banner = game->hud->GetLayout()->FindObject("NetMessage");
        ASSERT_NE(banner, nullptr);
        game->hud->GetLayout()->Update(0.0f);
        centre = banner->GetWorldPosition();
    }
    // The program's frames: the game's update, then the timers.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            game->Update(FRAME);
            TimerManager::Instance()->Update(FRAME);
        }
    }
    // The window's colour at a point of the screen (layout coordinates).
    void ColourAt(const std::vector<uint8_t>& frame, vec2<float> at, int rgb[3]) const {
        const int* screen = app->GetScreenSize();
        const int x = static_cast<int>(at.x * static_cast<float>(width) / static_cast<float>(screen[0]));
        const int y = static_cast<int>(at.y * static_cast<float>(height) / static_cast<float>(screen[1]));
        const size_t index = (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + x) * 4;
        for (int c = 0; c < 3; ++c) rgb[c] = frame[index + c];
    }

    // The same moment drawn without the banner object: the sky behind it
    // changes with the time of day.
    std::vector<uint8_t> WithoutBanner() {
        engLayoutObject* banner = game->hud->GetLayout()->FindObject("NetMessage");
        const bool shown = banner->GetFlag(engLayoutObject::FLAG_VISIBLE);
        banner->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
        std::vector<uint8_t> frame = Frame();
        banner->SetFlag(engLayoutObject::FLAG_VISIBLE, shown);
        return frame;
    }
    float BannerShare(const std::vector<uint8_t>& with, const std::vector<uint8_t>& without) const {
        return ChangedShareOnScreen(with, without, centre, 170.0f, 44.0f);
    }

    vec2<float> centre;
};

TEST_F(BannerPixels, TheOpenedBannerShowsInItsColouringAndItsClosingTakesItOff) {
    StartInPlay();

    const struct {
        const char* skin;
        int strongest;  // the plate's dominant colour component
    } cases[] = {{"green_skin", 1}, {"red_skin", 0}};
    SpineScreenMessage* banner = SpineScreenMessage::Instance();
    for (const auto& c : cases) banner->Show(c.skin, "enter_biom", "Match", 5.0f, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skin);
        Frames(90);  // opened, the text in
        const std::vector<uint8_t> shown = Frame();
        EXPECT_GT(BannerShare(shown, WithoutBanner()), 0.6f) << "no banner drawn";
        // The plate's ground beside and below the text.
        int rgb[3];
        ColourAt(shown, vec2<float>(centre.x - 150.0f, centre.y + 28.0f), rgb);
        for (int k = 0; k < 3; ++k)
            if (k != c.strongest) {
                EXPECT_GT(rgb[c.strongest], rgb[k] + 20) << "component " << k;
            }
        Frames(60 * 5 - 90 + 2);  // its time over, the next one opens
    }
    Frames(60);  // the last closing played
    const std::vector<uint8_t> after = Frame();
    EXPECT_TRUE(game->hud->GetLayout()->FindObject("NetMessage")->GetFlag(engLayoutObject::FLAG_VISIBLE));
    EXPECT_LT(BannerShare(after, WithoutBanner()), 0.01f) << "the closed banner stays";
}

}  // namespace bannertest
