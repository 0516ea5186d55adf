// The character sheet as the player sees it: the real game over the shipped
// archives on a real OpenGL device draws a level in play, then the sheet
// opened over it with the shown dwarf's portrait; regions are compared
// between frames. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "session/Game.h"
#include "ui/CharInvDialog.h"
#include "ui/FastPanelDialog.h"
#include "world/World.h"

namespace {

struct CharInvRegion {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

class CharInvPixels : public gametest::PlayingGamePixelTest {
protected:
    void StartInPlay() {
        Load();
        Play();
        Step(30);
        NoLightingSwitch = true;
        if (game->hud) game->hud->fireflies.reset();
        const int* screen = app->GetScreenSize();
        screenW = static_cast<float>(screen[0]);
        screenH = static_cast<float>(screen[1]);
        ASSERT_GT(screenW, 0.0f);
        DialogManager::Instance()->RelayoutAll();
        Frame();
        ASSERT_GT(width, 0);
    }
    // The window's pixels of a box of the given size around a screen point.
    CharInvRegion Around(const vec2<float>& c, float halfW, float halfH) const {
        const float sx = static_cast<float>(width) / screenW;
        const float sy = static_cast<float>(height) / screenH;
        CharInvRegion r;
        r.x0 = std::max(0, static_cast<int>((c.x - halfW) * sx));
        r.y0 = std::max(0, static_cast<int>((c.y - halfH) * sy));
        r.x1 = std::min(width, static_cast<int>((c.x + halfW) * sx));
        r.y1 = std::min(height, static_cast<int>((c.y + halfH) * sy));
        return r;
    }
    double Difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const CharInvRegion& r) const {
        long sum = 0;
        long count = 0;
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) {
                const size_t at = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
                for (int k = 0; k < 3; ++k) sum += std::abs(a[at + k] - b[at + k]);
                count += 3;
            }
        return count ? static_cast<double>(sum) / static_cast<double>(count) : 0.0;
    }
    float screenW = 0.0f;
    float screenH = 0.0f;
};

constexpr double kCharInvShown = 2.0;

TEST_F(CharInvPixels, TheSheetAndTheDwarfsPortraitAreDrawnOverTheLevel) {
    StartInPlay();
    ASSERT_NE(AIManager::PeekInstance(), nullptr);
    if (AIManager::Instance()->workers.Size() == 0)
        ASSERT_NE(AIManager::Instance()->CreateWorker("worker", game->world->trackedCell), nullptr);
    Step(2);
    const std::vector<uint8_t> level = Frame();

    game->ToggleCharacterDialog();
    ASSERT_EQ(game->mode, GameMode::Character);
    CharInvDialog* sheet = game->characterDialog.Get();
    ASSERT_NE(sheet, nullptr);
    Step(20);
    ASSERT_NE(sheet->ShownDwarf(), nullptr);
    ASSERT_TRUE(sheet->portrait) << "no portrait skeleton for animation " << sheet->portraitAnimation;
    engLayoutObject* anchor = sheet->GetLayout()->FindObject("char_target");
    engLayoutObject* cells = sheet->GetLayout()->FindObject("cells");
    ASSERT_NE(anchor, nullptr);
    ASSERT_NE(cells, nullptr);
    sheet->GetLayout()->Update(0.0f);
    // The portrait stands on its anchor: the box above it.
    const vec2<float> feet = anchor->GetWorldPosition();
    const CharInvRegion portrait = Around(vec2<float>(feet.x, feet.y - 70.0f), 60.0f, 70.0f);
    const CharInvRegion equipment = Around(cells->GetWorldPosition(), 30.0f, 200.0f);
    ASSERT_FALSE(portrait.Empty());
    ASSERT_FALSE(equipment.Empty());
    const std::vector<uint8_t> withPortrait = Frame();
    EXPECT_GT(Difference(level, withPortrait, equipment), kCharInvShown) << "the sheet is not drawn";

    // The same frame without the portrait: what the portrait drew is gone.
    Ref<SpineAnimationEntity> kept = sheet->portrait;
    sheet->portrait.Reset();
    const std::vector<uint8_t> without = Frame();
    EXPECT_GT(Difference(withPortrait, without, portrait), kCharInvShown) << "the portrait draws nothing";
    sheet->portrait = kept;

    sheet->RequestClose();
    Step(3);
    EXPECT_EQ(game->mode, GameMode::Play);
}

}  // namespace
