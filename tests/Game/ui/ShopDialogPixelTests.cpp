// The shop as a player sees it: the real game on a real OpenGL device opens
// the shop over the level; its cards are drawn with their icons, and a
// selected good shows on the selection panel. Needs a display; skipped
// without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "DialogPixelFixture.h"
#include "IEngine.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "ui/ShopDialog.h"

namespace {

class ShopPixels : public gametest::DialogPixelTest {};

constexpr double kDrawn = 2.0;

TEST_F(ShopPixels, TheShopDrawsItsCardsWithTheirIconsAndTheSelectedGood) {
    StartInPlay();
    const std::vector<uint8_t> level = Frame();
    game->OpenShopDialog();
    ASSERT_TRUE(game->shopDialog);
    ShopDialog& shop = *game->shopDialog;
    Step(40);
    engLayout* layout = shop.GetLayout();
    engLayoutObject* card = layout->FindObject("items")->GetChild(0);
    ASSERT_TRUE(card->GetFlag(engLayoutObject::FLAG_VISIBLE)) << "the shipped goods fill the first card";
    const gametest::PixelRegion cardBox = RegionOf(card);
    ASSERT_FALSE(cardBox.Empty());
    const std::vector<uint8_t> open = Frame();
    EXPECT_GT(Difference(level, open, cardBox), kDrawn) << "the card is not drawn over the level";

    engLayoutObject* icon = card->FindByVar("icon");
    const gametest::PixelRegion iconBox = RegionOf(icon);
    icon->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    const std::vector<uint8_t> bare = Frame();
    icon->SetFlag(engLayoutObject::FLAG_VISIBLE, true);
    EXPECT_GT(Difference(open, bare, iconBox), kDrawn) << "the good's icon left no picture of its own";

    // The selection panel appears with the chosen good's icon.
    engLayoutObject* paper = layout->FindObject("info_paper");
    EXPECT_FALSE(paper->GetFlag(engLayoutObject::FLAG_VISIBLE));
    const vec2<int> at = vec2<int>::FromRounded(card->GetWorldPosition());
    for (int kind : {IEngine::MOUSE_MOVE, IEngine::MOUSE_LEFT_DOWN, IEngine::MOUSE_LEFT_UP}) {
        engInput::Instance()->pointer = at;
        game->OnPointer(kind, at.x, at.y);
    }
    Step(2);
    ASSERT_EQ(shop.selected, 0);
    ASSERT_TRUE(paper->GetFlag(engLayoutObject::FLAG_VISIBLE));
    const std::vector<uint8_t> chosen = Frame();
    EXPECT_GT(Difference(open, chosen, RegionOf(layout->FindObject("sel_icon"))), kDrawn)
        << "the selected good's icon is not drawn";
}

}  // namespace
