// The technology chart as a player sees it: the real game on a real OpenGL
// device opens the chart over the level; a box that reaches past the chart's
// "cut" shows inside it and leaves nothing of itself outside it. Needs a
// display; skipped without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "DialogPixelFixture.h"
#include "WideTechChart.h"
#include "data/LevelConfig.h"
#include "data/Reciper.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "ui/TechTreeDialog.h"
#include "world/World.h"

namespace {

class TechChartPixels : public gametest::DialogPixelTest {
protected:
    TechChartPixels() { windowMatchesScreen = true; }
    ~TechChartPixels() override { TechTreeDialog::ReleaseSharedLayout(); }

    // One tier of twelve technologies, a recipe each: wider than the view.
    void OpenWideChart() {
        ASSERT_TRUE(testsupport::OpenWideTechChart(*game));
        ASSERT_TRUE(game->techTreeDialog);
        // Past the opening animation.
        Step(60);
    }

    // The share of the region's pixels that differ between two frames.
    double ChangedShare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                        const gametest::PixelRegion& r) const {
        long changed = 0;
        long count = 0;
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) {
                const size_t at = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
                int d = 0;
                for (int k = 0; k < 3; ++k) d += std::abs(a[at + k] - b[at + k]);
                changed += d > 12;
                ++count;
            }
        return count ? static_cast<double>(changed) / static_cast<double>(count) : -1.0;
    }
};

gametest::PixelRegion Inset(gametest::PixelRegion r, int by) {
    r.x0 += by;
    r.y0 += by;
    r.x1 -= by;
    r.y1 -= by;
    return r;
}

TEST_F(TechChartPixels, ABoxReachingPastTheCutIsDrawnOnlyInsideIt) {
    StartInPlay();
    ASSERT_EQ(width, static_cast<int>(screenW)) << "the window takes the game's screen size";
    ASSERT_EQ(height, static_cast<int>(screenH));
    OpenWideChart();
    ASSERT_FALSE(HasFatalFailure());
    engLayout* layout = game->techTreeDialog->GetLayout();
    const gametest::PixelRegion cut = RegionOf(layout->FindObject("cut"));
    ASSERT_FALSE(cut.Empty());

    // The first box whose box crosses the cut's right edge.
    engLayoutObject* box = nullptr;
    gametest::PixelRegion boxRegion;
    for (engLayoutObject* b : TechTreeDialog::boxes) {
        const gametest::PixelRegion r = RegionOf(b);
        if (r.x0 < cut.x1 - 20 && r.x1 > cut.x1 + 20) {
            box = b;
            boxRegion = r;
            break;
        }
    }
    ASSERT_NE(box, nullptr) << "no box reaches past the right edge of the cut";
    ASSERT_TRUE(box->GetFlag(engLayoutObject::FLAG_VISIBLE)) << "a box partly in view is not culled";

    const std::vector<uint8_t> shown = Frame();
    box->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    const std::vector<uint8_t> hidden = Frame();
    box->SetFlag(engLayoutObject::FLAG_VISIBLE, true);

    // A couple of pixels off each edge of the cut, for its rounding.
    gametest::PixelRegion inside = boxRegion;
    inside.x1 = cut.x1 - 2;
    inside.y0 = std::max(inside.y0, cut.y0 + 2);
    inside.y1 = std::min(inside.y1, cut.y1 - 2);
    inside = Inset(inside, 2);
    gametest::PixelRegion outside = boxRegion;
    outside.x0 = cut.x1 + 2;
    outside = Inset(outside, 2);
    ASSERT_FALSE(inside.Empty());
    ASSERT_FALSE(outside.Empty());
    EXPECT_GT(ChangedShare(shown, hidden, inside), 0.5) << "the box is not drawn inside the cut";
    EXPECT_EQ(ChangedShare(shown, hidden, outside), 0.0) << "the box is drawn outside the cut";
}

}  // namespace
