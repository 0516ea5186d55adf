// The skeleton viewer's frame on a real OpenGL device over the shipped
// skeletons: the cross, the squares of sides F, 2F, 4F and 6F and the red
// mark of the shown skeleton's "edge" bone, read back. Needs a display;
// skipped without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PixelFixtures.h"
#include "data/Scale.h"
#include "framework/core/AppContext.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "tools/SpineAniView.h"

namespace spineviewpixels {

// Places itself in g_AppContext for as long as it lives and puts the former pointer back at the
// end. The size of 800 by 600 fixes the centre at (400, 300), from which the probes below are
// measured.
class ViewerScreen : public IAppContext {
public:
    ViewerScreen() : before(g_AppContext) { g_AppContext = this; }
    ~ViewerScreen() override { g_AppContext = before; }
    const int* GetScreenSize() const override { return size; }
    void OnLanguageChanged() override {}

private:
    int size[2] = {800, 600};
    IAppContext* before;
};

class SpineAniViewPixels : public pixeltest::PixelTest {
protected:
    void PrepareFolder() override {
        std::filesystem::copy_file(TOLVANE_MAIN_PAK, std::filesystem::path(dir.path()) / "main.pak");
    }
    // The view goes first, while the singletons it was built on still exist, and the base teardown
    // comes last. WorldZoomEnabled is set back because drawing a viewer frame leaves it false.
    void TearDown() override {
        view.Reset();
        SpineAnimator::ClearInstance();
        FontRegistry::ClearInstance();
        Scale::ClearInstance();
        WorldZoomEnabled = true;
        PixelTest::TearDown();
    }
    // Whether the colour shows within a pixel of (x, y): lines may fall on
    // either side of their coordinate.
    bool Shows(int x, int y, uint32_t colour) const {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Close(At(x + dx, y + dy), colour)) return true;
        return false;
    }
    // Compares the three channels one by one and lets each differ by up to 40, so 0x0000D7 still
    // counts as blue and 0x0000D6 does not.
    static bool Close(uint32_t rgb, uint32_t expected) {
        for (int shift : {16, 8, 0}) {
            const int a = static_cast<int>((rgb >> shift) & 0xFF), b = static_cast<int>((expected >> shift) & 0xFF);
            if (std::abs(a - b) > 40) return false;
        }
        return true;
    }

    ViewerScreen screen;
    Ref<SpineAniView> view;
};

TEST_F(SpineAniViewPixels, TheSquaresAndTheEdgeMarkShowAroundTheCentre) {
    view = new SpineAniView();
    SpineAnimationEntity* shown = view->GetCurrentEntity();
    ASSERT_NE(shown, nullptr);
    Scale* scale = Scale::Instance();
    scale->index = Scale::FREE_ZOOM;
    // The display scale is seven times this zoom, 1.4, and F is 60 times the display scale, 84.
    scale->factors[Scale::FREE_ZOOM] = 0.2f;
    Frame([this] {
        engine->SetMaterial(1);
        view->Draw();
    });
    // Display scale 1.4, F = 84, centre (400, 300).
    const uint32_t kBlue = 0x0000FF, kGreen = 0x00FF00, kRed = 0xFF0000, kBlack = 0x000000;
    // A side lies half its square's length from the centre. For 6F = 504 that is 252, so the left
    // side is at 400 - 252 = 148 and the foot at 300 + 252 = 552. The black probes lie midway
    // between neighbouring left sides, such as 190 between 148 and 232.
    const struct {
        int x, y;
        uint32_t colour;
        const char* what;
    } probes[] = {
        {400, 500, kBlue, "the upright of the cross"},
        {600, 300, kBlue, "the bar of the cross"},
        {365, 342, kBlue, "the foot of the square of side F"},
        {316, 370, kBlue, "the left side of the square of side 2F"},
        {232, 400, kGreen, "the left side of the square of side 4F"},
        {148, 400, kRed, "the left side of the square of side 6F"},
        {300, 552, kRed, "the foot of the square of side 6F"},
        {190, 400, kBlack, "between the red and the green square"},
        {274, 400, kBlack, "between the green and the blue square"},
    };
    for (const auto& p : probes)
        EXPECT_TRUE(Shows(p.x, p.y, p.colour)) << p.what << ": " << std::hex << At(p.x, p.y);

    const vec2<float> bone = shown->GetBonePosition("edge", 1, 1.4f);
    ASSERT_NE(bone, vec2<float>()) << "the shown skeleton has an \"edge\" bone";
    // The mark's place is the bone plus the screen centre, the sum then multiplied by the zoom.
    // Seven pixels out is still on an arm of the mark.
    const int mx = static_cast<int>((bone.x + 400.0f) * 0.2f), my = static_cast<int>((bone.y + 300.0f) * 0.2f);
    EXPECT_TRUE(Shows(mx - 7, my, kRed)) << std::hex << At(mx - 7, my);
    EXPECT_TRUE(Shows(mx + 7, my, kRed)) << std::hex << At(mx + 7, my);
    EXPECT_TRUE(Shows(mx, my - 7, kRed)) << std::hex << At(mx, my - 7);
    EXPECT_TRUE(Shows(mx, my + 7, kRed)) << std::hex << At(mx, my + 7);
    // Reads the exact pixel, because Shows would accept black from a neighbour. The first point
    // lies diagonally between two arms, the second beyond the end of one.
    EXPECT_EQ(At(mx + 6, my + 6), kBlack);
    EXPECT_EQ(At(mx + 14, my), kBlack);
}

}  // namespace spineviewpixels
