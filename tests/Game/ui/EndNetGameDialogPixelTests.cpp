// The match result as a player sees it: the real game on a real OpenGL
// device opens the result over the level; once the banner has arrived the
// rival's portrait and the balance are drawn, and the balance fills towards
// the side ahead. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "DialogPixelFixture.h"
#include "framework/core/TimerManager.h"
#include "data/LevelConfig.h"
#include "framework/ui/engLayout.h"
#include "net/MatchStatistics.h"
#include "ui/EndNetGameDialog.h"

namespace {

class ResultPixels : public gametest::DialogPixelTest {
protected:
    ~ResultPixels() override {
        MatchType = MATCH_NONE;
        MatchOver = 0;
        ResetMatchStats();
        TimerManager::ClearInstance();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            game->Update(FRAME);
            TimerManager::Instance()->Update(FRAME);
        }
    }
};

constexpr double kResultShown = 2.0;

TEST_F(ResultPixels, TheResultDrawsItsPortraitAndItsBalanceLeansToTheSideAhead) {
    StartInPlay();
    ResetMatchStats();
    MatchTotals.own[0] = 4.0f;
    LevelConfig::Instance()->planetId = 6;
    const std::vector<uint8_t> level = Frame();

    MatchType = MATCH_SINGLE;
    game->OpenEndNetGameDialog();
    ASSERT_TRUE(game->endNetGameDialog);
    EndNetGameDialog& result = *game->endNetGameDialog;
    engLayout* layout = result.GetLayout();
    // The banner has arrived and the rows have faded in; no row yet.
    Frames(70);
    ASSERT_EQ(result.step, -1);
    const gametest::PixelRegion portrait = RegionOf(layout->FindObject("ava_lord"));
    const gametest::PixelRegion leftHalf = RegionOf(layout->FindObject("bar"));
    ASSERT_FALSE(portrait.Empty());
    ASSERT_FALSE(leftHalf.Empty());
    const std::vector<uint8_t> even = Frame();
    EXPECT_GT(Difference(level, even, portrait), kResultShown) << "the lord's portrait is not drawn";

    // Without the portrait its place shows what lies below.
    layout->FindObject("ava_lord")->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    const std::vector<uint8_t> bare = Frame();
    EXPECT_GT(Difference(even, bare, portrait), kResultShown) << "the portrait left no picture of its own";
    layout->FindObject("ava_lord")->SetFlag(engLayoutObject::FLAG_VISIBLE, true);

    // Row 0 gives the own side everything: the bar fills to the right end.
    Frames(12 + 120);
    ASSERT_GE(result.step, 0);
    ASSERT_GT(result.share, 0.9f);
    const gametest::PixelRegion right = Around(
        vec2<float>(layout->FindObject("bar")->GetWorldPosition().x + 150.0f * layout->GetScale().x,
                    layout->FindObject("bar")->GetWorldPosition().y),
        30.0f, 6.0f);
    const std::vector<uint8_t> leaning = Frame();
    EXPECT_GT(Difference(even, leaning, right), kResultShown) << "the bar's right part did not fill";
}

}  // namespace
