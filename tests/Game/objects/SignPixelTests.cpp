// A sign as the player sees it: the real game over the shipped archives on a
// real OpenGL device draws the shipped sign on a cell not yet revealed, its
// label on its board; a plain object on such a cell is not drawn. Needs a
// display; skipped without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "objects/SignEntity.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

class SignPixels : public gametest::PlayingGamePixelTest {};

TEST_F(SignPixels, ASignShowsOverAnUnrevealedCellWithItsLabelOnTheBoard) {
    Load();
    Play();
    World& w = *game->world;
    NoLightingSwitch = true;
    const vec2<int> at(w.trackedCell.x + 3, w.trackedCell.y);
    w.SetCellFlags(at.x, at.y, CELL_UNREVEALED);
    ASSERT_TRUE(w.TestCellFlag(at.x, at.y, CELL_UNREVEALED));
    auto* sign = dynamic_cast<SignEntity*>(w.CreateEntity(w.FindItemWithProperty(PROPERTY_SIGN), at));
    ASSERT_NE(sign, nullptr) << "the shipped sign";
    const vec2<float> p = sign->position;
    w.CenterViewOn(p);

    sign->SetText(L"");
    const std::vector<uint8_t> blank = Frame();
    sign->SetText(L"WWWWWWWWWWWW");
    const std::vector<uint8_t> written = Frame();
    sign->visible = 0;
    const std::vector<uint8_t> hidden = Frame();
    sign->visible = 1;

    // It stands on the cell's floor, 80 pixels tall; its board hangs 58
    // pixels up, the label on it; the post shows below the board.
    const float floor = p.y + static_cast<float>(w.blockSize) / 2.0f;
    const vec2<float> postFrom(p.x - 2.0f, floor - 30.0f), postTo(p.x + 2.0f, floor - 6.0f);
    const vec2<float> boardFrom(p.x - 24.0f, floor - 66.0f), boardTo(p.x + 24.0f, floor - 50.0f);
    const float post = ChangedShare(hidden, blank, postFrom, postTo);
    ASSERT_GE(post, 0.0f) << "the sign is not in the window";
    EXPECT_GT(post, 0.3f) << "drawn over the unrevealed cell";
    const float label = ChangedShare(blank, written, boardFrom, boardTo);
    ASSERT_GE(label, 0.0f);
    EXPECT_GT(label, 0.05f) << "the label is written on the board";
    EXPECT_LT(ChangedShare(blank, written, postFrom, postTo), 0.02f) << "the post stays";

    // A plain object of the same looks on that cell is hidden with it.
    sign->hiddenWhenUnrevealed = 1;
    const std::vector<uint8_t> plain = Frame();
    EXPECT_LT(ChangedShare(hidden, plain, postFrom, postTo), 0.02f);
}

}  // namespace
