// The portal passage over the shipped layout: what ends the scene and when,
// the sky fading in over the screen, and the Game's planet choice after it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ButtonIds.h"
#include "PlayingGameFixture.h"
#include "ShippedDialogFixture.h"
#include "data/Scale.h"
#include "framework/core/AppContext.h"
#include "framework/core/SharedNames.h"
#include "framework/ui/engLayout.h"
#include "ui/ChooseLevelDialog.h"
#include "ui/PortalPassingDialog.h"

namespace {

using namespace buttonid;
// One update at sixty frames a second, far too short to bring the scene near its own end at
// seventeen seconds.
constexpr float FRAME = 1.0f / 60.0f;

using PortalPassingDialogTest = dialogtest::ShippedDialogTest;

// Each case gets a dialog of its own, so an input that ended one scene cannot carry over into the
// next. The input calls give no answer themselves; it is read from the update that follows them.
TEST_F(PortalPassingDialogTest, OnlyALeftPressOrEscapeEndsTheSceneAtTheNextUpdate) {
    struct Case {
        const char* name;
        int pointer;  // 0: a key instead
        int key;
        int answer;   // at the update after the input
    };
    const Case cases[] = {
        {"left press", IEngine::MOUSE_LEFT_DOWN, 0, CANCEL},
        {"right press", 5, 0, 0},
        {"move", IEngine::MOUSE_MOVE, 0, 0},
        {"left release", IEngine::MOUSE_LEFT_UP, 0, 0},
        {"Escape", 0, 27, CANCEL},
        {"a letter", 0, 'A', 0},
        // "ok" leaves the scene running: the Game waits for "cancel".
        {"Enter", 0, 13, OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<PortalPassingDialog> dialog(new PortalPassingDialog());
        dialog->Open();
        // An idle update comes first and must answer 0, so that the answer of the second one can
        // be put down to the input alone.
        EXPECT_EQ(dialog->Update(FRAME), 0);
        EXPECT_TRUE(dialog->IsShown());
        if (c.pointer != 0)
            Pointer(c.pointer, vec2<int>(200, 200));
        else
            DialogManager::Instance()->OnKey(c.key, true);
        EXPECT_EQ(dialog->Update(FRAME), c.answer);
    }
}

// Only the sum of the steps counts, and reaching seventeen exactly is enough. In the fourth case
// 10 + 6.99 leaves the scene running at 16.99, the zero step adds nothing, and the last 0.01 ends
// it at index 3. In the last case 8 + 8 stops at 16, so no step answers and the index stays at the
// size.
TEST_F(PortalPassingDialogTest, SeventeenSecondsEndTheSceneWhateverTheSteps) {
    const struct {
        std::vector<float> steps;
        size_t firstCancel;  // index into steps; steps.size(): none
    } cases[] = {
        {{20.0f}, 0},
        {{17.0f}, 0},
        {{16.9f, 0.2f}, 1},
        {{10.0f, 6.99f, 0.0f, 0.01f}, 3},
        {{8.0f, 8.0f}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps.size());
        Ref<PortalPassingDialog> dialog(new PortalPassingDialog());
        dialog->Open();
        size_t first = c.steps.size();
        // The steps after the first "cancel" still run; the second condition keeps the earliest
        // index from being overwritten by a later one.
        for (size_t i = 0; i < c.steps.size(); ++i)
            if (dialog->Update(c.steps[i]) == CANCEL && first == c.steps.size()) first = i;
        EXPECT_EQ(first, c.firstCancel);
    }
}

TEST_F(PortalPassingDialogTest, TheSceneIsCentredAndItsSkyFillsTheScreenFadingInOverSixSeconds) {
    Ref<PortalPassingDialog> dialog(new PortalPassingDialog());
    dialog->Open();
    engLayout* layout = dialog->GetLayout();
    const int* screen = g_AppContext->GetScreenSize();
    const vec2<float>& size = layout->GetSize();
    // Rounds half a length to the nearest whole pixel with halves going up: 1024 gives 512 and
    // 1025 gives 513.
    const auto half = [](float length) { return std::floor(length * 0.5f + 0.5f); };
    EXPECT_FLOAT_EQ(layout->GetPosition().x, half(static_cast<float>(screen[0])) - half(size.x));
    EXPECT_FLOAT_EQ(layout->GetPosition().y, half(static_cast<float>(screen[1])) - half(size.y));
    engLayoutObject* sky = layout->FindObject("sky");
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->GetSize(), vec2<float>(static_cast<float>(screen[0]), static_cast<float>(screen[1])));
    EXPECT_TRUE(sky->IsLoaded());
    EXPECT_FLOAT_EQ(sky->GetAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(layout->GetAlpha(), 1.0f) << "no fade of the dialog itself";
    // Three of the six seconds leave the sky partly seen, so both bounds are strict.
    dialog->Update(3.0f);
    EXPECT_GT(sky->GetAlpha(), 0.0f);
    EXPECT_LT(sky->GetAlpha(), 1.0f);
    // The total is now 6.1 seconds, a little past the end of the fade, and the alpha must stop at
    // 1 instead of growing on.
    dialog->Update(3.1f);
    EXPECT_FLOAT_EQ(sky->GetAlpha(), 1.0f);
}

// A screen of any size, odd ones included, in place of the application's.
class ScreenOfSize : public IAppContext {
public:
    // Installs itself as the global context and remembers the one it replaces. It must exist
    // before the dialog opens, because the layout is placed by the size of the screen.
    ScreenOfSize(int width, int height) : size{width, height}, before(g_AppContext) { g_AppContext = this; }
    // Puts the former context back when the scope ends, so that a failed assertion that leaves the
    // test early restores it too.
    ~ScreenOfSize() override { g_AppContext = before; }
    const int* GetScreenSize() const override { return size; }
    void OnLanguageChanged() override {}

private:
    int size[2];
    IAppContext* before;
};

TEST_F(PortalPassingDialogTest, OnOddScreensTheSceneStandsOnWholePixels) {
    // The shipped scene is 1024 × 768; each half is rounded on its own.
    const struct {
        int width, height;
        float x, y;
    } cases[] = {{1024, 768, 0.0f, 0.0f}, {1025, 769, 1.0f, 1.0f}, {801, 601, -111.0f, -83.0f}};
    // For 801 × 601 the halves are 401 and 301, and those of the scene are 512 and 384, which
    // gives -111 and -83: a scene larger than the screen starts outside it. For 1025 × 769 the
    // same sums give 513 - 512 = 1 and 385 - 384 = 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ScreenOfSize screen(c.width, c.height);
        Ref<PortalPassingDialog> dialog(new PortalPassingDialog());
        dialog->Open();
        EXPECT_EQ(dialog->GetLayout()->GetPosition(), vec2<float>(c.x, c.y));
        engLayoutObject* sky = dialog->GetLayout()->FindObject("sky");
        ASSERT_NE(sky, nullptr);
        EXPECT_EQ(sky->GetSize(), vec2<float>(static_cast<float>(c.width), static_cast<float>(c.height)));
    }
}

// ---- In the Game ---------------------------------------------------------------------

using PortalInTheGameTest = gametest::PlayingGameTest;

TEST_F(PortalInTheGameTest, TheViewZoomsInUntilALeftPressThenThePlanetChoiceOpens) {
    Load();
    Play();
    game->OpenPortalPassingDialog();
    ASSERT_EQ(game->mode, GameMode::PortalPassing);
    const float before = Scale::Instance()->GetZoom();
    Step(60);
    const float zoom = Scale::Instance()->GetZoom();
    EXPECT_GT(zoom, before);
    EXPECT_LT(zoom, 4.0f);
    EXPECT_EQ(game->mode, GameMode::PortalPassing);
    // The press goes in through the Game, and the change of mode is looked for only after the next
    // step.
    game->OnPointer(IEngine::MOUSE_LEFT_DOWN, 300, 300);
    Step(1);
    EXPECT_EQ(game->mode, GameMode::ChooseLevel);
    EXPECT_FALSE(game->portalDialog);
    EXPECT_TRUE(game->chooseLevelDialog);
    // The zoom gained during the passage must not remain for the planet choice.
    EXPECT_FLOAT_EQ(Scale::Instance()->GetZoom(), 1.0f);
}

}  // namespace
