// The editor's picture on a real OpenGL device over the shipped archives:
// the pale background, the cursor cell, the darkening under an open palette
// group, the help lines and the level name in their places, and the
// properties dialog over the world. Read back from the frame. Needs a
// display; skipped without one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorldEditorPixelFixture.h"
#include "data/Scale.h"
#include "framework/core/AppContext.h"
#include "framework/core/HashStringBase.h"
#include "framework/media/engSprite.h"
#include "framework/ui/engInput.h"
#include "ui/PropertiesDialog.h"

namespace {

int Red(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
int Green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(uint32_t c) { return static_cast<int>(c & 0xFF); }
bool Near(uint32_t c, int r, int g, int b, int tolerance = 3) {
    return std::abs(Red(c) - r) <= tolerance && std::abs(Green(c) - g) <= tolerance &&
           std::abs(Blue(c) - b) <= tolerance;
}
// The help and name texts' (200, 0, 200).
bool Magenta(uint32_t c) { return Red(c) > 120 && Blue(c) > 120 && Green(c) < 80; }

class WorldEditorDrawPixels : public pixeltest::ShippedEditorPixelTest {
protected:
    void SetUp() override {
        ShippedEditorPixelTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        editor->OnDialogResult(static_cast<int>(HashStringBase<32>("cancel").hash));
        ASSERT_EQ(editor->state, WorldEditor::STATE_EDITING);
        const int* screen = g_AppContext->GetScreenSize();
        screenW = static_cast<float>(screen[0]);
        screenH = static_cast<float>(screen[1]);
        editor->editWorld->SetScroll(0.0f, 0.0f);
    }
    void TearDown() override {
        if (engInput* input = engInput::PeekInstance()) input->shift = 0;
        ShippedEditorPixelTest::TearDown();
    }
    void Draw() {
        Frame([this] { editor->Draw(); });
    }
    // Window pixels of a box of the application's screen.
    int PxX(float x) const { return static_cast<int>(x * static_cast<float>(width) / screenW); }
    int PxY(float y) const { return static_cast<int>(y * static_cast<float>(height) / screenH); }
    template <class Test>
    int Count(float x0, float y0, float x1, float y1, Test test) const {
        int n = 0;
        for (int y = std::max(0, PxY(y0)); y < std::min(height, PxY(y1)); ++y)
            for (int x = std::max(0, PxX(x0)); x < std::min(width, PxX(x1)); ++x)
                if (test(At(x, y))) ++n;
        return n;
    }
    int Area(float x0, float y0, float x1, float y1) const {
        return Count(x0, y0, x1, y1, [](uint32_t) { return true; });
    }
    // The middle of a cell, away from the grid lines, on the screen.
    uint32_t CellMiddle(int cx, int cy) const {
        const float side = static_cast<float>(editor->editWorld->blockSize) * Scale::Instance()->GetZoom();
        return At(PxX((static_cast<float>(cx) + 0.5f) * side), PxY((static_cast<float>(cy) + 0.5f) * side));
    }

    float screenW = 0.0f;
    float screenH = 0.0f;
};

auto Background = [](uint32_t c) { return Near(c, 214, 251, 254); };

TEST_F(WorldEditorDrawPixels, AnEmptyLevelShowsThePaleBackgroundBetweenItsGridLines) {
    Draw();
    // Beneath the help and above the panel, left of the palette.
    const float x0 = 200.0f, y0 = 200.0f, x1 = screenW - 200.0f, y1 = screenH - 200.0f;
    EXPECT_GT(Count(x0, y0, x1, y1, Background), Area(x0, y0, x1, y1) * 8 / 10);
    EXPECT_TRUE(Near(CellMiddle(6, 6), 214, 251, 254)) << std::hex << CellMiddle(6, 6);
    // The grid lines are drawn over it.
    EXPECT_GT(Count(x0, y0, x1, y1, [](uint32_t c) { return Near(c, 200, 200, 200, 10); }), 0);
}

TEST_F(WorldEditorDrawPixels, TheCursorCellIsAQuadOrTheBrushImageAtAlpha120) {
    editor->cursorRecordX = 6;
    editor->cursorRecordY = 7;
    Draw();
    // Without a brush: an untextured quad in the grid's colour.
    EXPECT_TRUE(Near(CellMiddle(6, 7), 200, 200, 200, 6)) << std::hex << CellMiddle(6, 7);
    EXPECT_TRUE(Near(CellMiddle(7, 7), 214, 251, 254)) << std::hex << CellMiddle(7, 7);
    // Zoomed in, the quad covers the zoomed cell.
    Scale::Instance()->index = 1;
    Draw();
    EXPECT_TRUE(Near(CellMiddle(6, 7), 200, 200, 200, 6)) << std::hex << CellMiddle(6, 7);
    EXPECT_TRUE(Near(CellMiddle(5, 7), 214, 251, 254)) << std::hex << CellMiddle(5, 7);
    EXPECT_TRUE(Near(CellMiddle(6, 6), 214, 251, 254)) << std::hex << CellMiddle(6, 6);
    Scale::Instance()->index = 0;

    // A block brush with a picture: that picture, faded.
    Brush* block = nullptr;
    for (const Ref<Brush>& group : editor->rootBrushes)
        for (const Ref<Brush>& child : group->children)
            if (!block && child->GetSprite().IsValid() && child->GetSprite()->GetImage()) block = child.Get();
    ASSERT_NE(block, nullptr);
    editor->cursorBrush = block;
    editor->cursorColor = TBaseColor<int>(255, 255, 255, 255);
    Draw();
    const uint32_t full = CellMiddle(6, 7);
    editor->cursorColor = TBaseColor<int>(255, 255, 255, 120);
    Draw();
    const uint32_t faded = CellMiddle(6, 7);
    EXPECT_TRUE(Near(CellMiddle(7, 7), 214, 251, 254));
    const int bg[3] = {214, 251, 254};
    const int f[3] = {Red(full), Green(full), Blue(full)};
    const int h[3] = {Red(faded), Green(faded), Blue(faded)};
    bool differs = false;
    for (int k = 0; k < 3; ++k) {
        // 120 of 255 of the way from the background to the picture.
        EXPECT_NEAR(h[k], bg[k] + (f[k] - bg[k]) * 120 / 255, 6) << k;
        if (std::abs(f[k] - bg[k]) > 20) differs = true;
    }
    EXPECT_TRUE(differs) << std::hex << full;
}

TEST_F(WorldEditorDrawPixels, AnOpenGroupDarkensTheScreenAndHidesTheHelpAndTheName) {
    Draw();
    const float nameX = screenW - 450.0f;
    EXPECT_GT(Count(10, 28, 400, 46, Magenta), 0);
    EXPECT_GT(Count(nameX, 12, nameX + 250, 32, Magenta), 0);

    editor->rootBrushes[0]->open = 1;
    Draw();
    EXPECT_EQ(Count(0, 0, screenW, 160, Magenta), 0);
    // Black at alpha 200 over the background: 55 of 255 of it are left.
    const float y0 = screenH - 250.0f, y1 = screenH - 150.0f;
    auto darkened = [](uint32_t c) { return Near(c, 214 * 55 / 255, 251 * 55 / 255, 254 * 55 / 255, 4); };
    EXPECT_GT(Count(200, y0, screenW - 200, y1, darkened), Area(200, y0, screenW - 200, y1) * 6 / 10);
    EXPECT_EQ(Count(200, y0, screenW - 200, y1, Background), 0);
}

TEST_F(WorldEditorDrawPixels, TheHelpLinesStandAtXTenFromYThirtyToOneHundredTwenty) {
    struct Case {
        bool shown;
        // The lowest band holding help text.
        float lastBandTop;
    };
    for (const Case c : {Case{false, 30.0f}, Case{true, 120.0f}}) {
        editor->helpShown = c.shown ? 1 : 0;
        Draw();
        for (float band = 30.0f; band <= c.lastBandTop; band += 15.0f)
            EXPECT_GT(Count(10, band, 300, band + 12, Magenta), 0) << "shown " << c.shown << " band " << band;
        // Nothing below the last line (its descenders reach a few pixels
        // into the next band).
        EXPECT_EQ(Count(0, c.lastBandTop + 19, 400, 200, Magenta), 0) << c.shown;
        EXPECT_EQ(Count(0, 30, 9, 140, Magenta), 0) << c.shown;
        EXPECT_EQ(Count(0, 0, 300, 28, Magenta), 0) << c.shown;
    }
}

TEST_F(WorldEditorDrawPixels, TheLevelNameAndThePreviewTitleStartAtTheirCorner) {
    const float nameX = screenW - 450.0f;
    editor->levelName = L"WWWWWWWW";
    Draw();
    EXPECT_GT(Count(nameX, 12, nameX + 60, 34, Magenta), 0);
    EXPECT_EQ(Count(nameX - 40, 0, nameX - 2, 40, Magenta), 0);
    EXPECT_EQ(Count(nameX, 0, screenW, 13, Magenta), 0);
    const int plain = Count(nameX, 12, screenW, 40, Magenta);

    // The preview adds its suffix and drops the help.
    editor->previewWorld = editor->editWorld;
    Draw();
    EXPECT_GT(Count(nameX, 12, screenW, 40, Magenta), plain);
    EXPECT_EQ(Count(nameX - 40, 0, nameX - 2, 40, Magenta), 0);
    EXPECT_EQ(Count(0, 28, 400, 140, Magenta), 0);
    editor->previewWorld.Reset();
}

TEST_F(WorldEditorDrawPixels, ThePropertiesDialogIsDrawnOverTheStillVisibleWorld) {
    Draw();
    const std::vector<uint8_t> editing = pixels;
    editor->RunCommand("properties");
    ASSERT_EQ(editor->state, WorldEditor::STATE_PROPERTIES);
    for (int i = 0; i < 40; ++i) editor->Update(1.0f / 60.0f);
    Draw();
    // The dialog's frame in the middle.
    long changed = 0;
    const int cx = width / 2, cy = height / 2;
    for (int y = cy - 50; y < cy + 50; ++y)
        for (int x = cx - 50; x < cx + 50; ++x)
            if (At(editing, x, y) != At(x, y)) ++changed;
    EXPECT_GT(changed, 100 * 100 / 2);
    // The world and its grid stay under the dimmer: the screen corner's
    // cells are neither black nor the plain background, and keep lines.
    const uint32_t cell = CellMiddle(1, 8);
    EXPECT_GT(Red(cell) + Green(cell) + Blue(cell), 60) << std::hex << cell;
    int kinds = 0;
    uint32_t first = At(PxX(20), PxY(300));
    for (float x = 20; x < 120; x += 1.0f)
        if (At(PxX(x), PxY(300)) != first) ++kinds;
    EXPECT_GT(kinds, 0);

    // The file dialogs are drawn alone: no world behind them.
    editor->OnDialogResult(static_cast<int>(HashStringBase<32>("ok").hash));
    editor->RunCommand("load");
    for (int i = 0; i < 40; ++i) editor->Update(1.0f / 60.0f);
    Draw();
    EXPECT_EQ(Count(0, 0, screenW, screenH, Background), 0);
    EXPECT_EQ(Count(0, 0, screenW, screenH, Magenta), 0);
}

}  // namespace
