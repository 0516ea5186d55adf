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

#include "DialogPixelFixture.h"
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

class CharInvPixels : public gametest::DialogPixelTest {};

constexpr double kCharInvShown = 2.0;

TEST_F(CharInvPixels, TheSheetAndTheDwarfsPortraitAreDrawnOverTheLevel) {
    StartInPlay();
    ASSERT_NE(AIManager::PeekInstance(), nullptr);
    if (AIManager::Instance()->workers.Size() == 0) {
        ASSERT_NE(AIManager::Instance()->CreateWorker("worker", game->world->trackedCell), nullptr);
    }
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
    const gametest::PixelRegion portrait = Around(vec2<float>(feet.x, feet.y - 70.0f), 60.0f, 70.0f);
    const gametest::PixelRegion equipment = Around(cells->GetWorldPosition(), 30.0f, 200.0f);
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
