// The diary as the player sees it: the real game over the shipped archives on
// a real OpenGL device, the book opened by its key over a level in play, the
// quest pictures drawn over their places by the dialog's listener, and the
// next spread drawn after a turn. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DialogPixelFixture.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "quests/QuestsManager.h"
#include "session/Game.h"
#include "ui/DiaryDialog.h"

namespace {

class DiaryPixels : public gametest::DialogPixelTest {};

constexpr double kDrawn = 8.0;
constexpr double kSameLook = 2.0;
// A slot of text lines over the page: most of its box is bare page.
constexpr double kTextGone = 3.0;

TEST_F(DiaryPixels, TheBookShowsItsQuestPicturesAndTheNextSpreadAfterATurn) {
    StartInPlay();
    QuestsManager* quests = QuestsManager::Instance();
    quests->activeQuests.clear();
    for (int i = 0; i < 5; ++i) {
        Ref<QuestInstance> quest(new QuestInstance());
        quest->titleText = "Quest " + std::to_string(i);
        quest->descText = "Dig a tunnel through the hill.";
        quest->file = "gfx/resources/pickaxe";
        quest->active = 1;
        quests->activeQuests.push_back(quest);
    }
    const std::vector<uint8_t> before = Frame();
    game->OnKey('T', true);
    game->OnKey('T', false);
    ASSERT_TRUE(game->diaryDialog);
    DiaryDialog& d = *game->diaryDialog;
    Step(30);
    ASSERT_EQ(d.spreadCount, 2);
    engLayoutObject* book = d.GetLayout()->FindObject("hittest");
    const std::vector<uint8_t> open = Frame();
    EXPECT_GT(Difference(before, open, RegionOf(book)), kDrawn) << "the book covers the level";

    engLayoutObject* ico = d.GetLayout()->FindObject("task1")->FindByVar("ico");
    const gametest::PixelRegion picture = RegionOf(ico);
    ASSERT_FALSE(picture.Empty());
    ASSERT_EQ(d.questImages.size(), 4u);
    // Without the listener's sprites the picture's place is bare page.
    std::vector<DiaryDialog::QuestImage> kept = d.questImages;
    d.questImages.clear();
    const std::vector<uint8_t> bare = Frame();
    EXPECT_GT(Difference(open, bare, picture), kDrawn) << "the quest picture is drawn over its place";
    d.questImages = kept;
    EXPECT_LT(Difference(open, Frame(), picture), kSameLook);

    // The right page empties on the second spread, which holds one task.
    const gametest::PixelRegion rightPage = RegionOf(d.GetLayout()->FindObject("task3"));
    d.OnButton(engLayoutRequest(d.GetLayout()->FindObject("next"), engLayoutRequest::KIND_EVENT, "next",
                                TaggedValue("click")));
    Step(2);
    ASSERT_EQ(d.spread, 1);
    EXPECT_GT(Difference(open, Frame(), rightPage), kTextGone) << "the right page no longer shows a task";
}

}  // namespace
