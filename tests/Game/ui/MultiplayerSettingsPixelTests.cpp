// The multiplayer settings as the player sees them while dragging a map: the
// real game over the shipped archives on a real OpenGL device, the settings
// opened over a level in play, and the held map card drawn on top of the
// dialog's buttons under the pointer. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "DialogPixelFixture.h"
#include "IEngine.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "net/MultiplayerMaps.h"
#include "quests/TutorialSteps.h"
#include "session/Game.h"
#include "ui/MultiplayerSettingsDialog.h"

namespace {

class MultiplayerSettingsPixels : public gametest::DialogPixelTest {
protected:
    MultiplayerSettingsPixels() : savedMaps(multiplayerMaps), savedOrder(multiplayerMapOrder) {
        multiplayerMaps = {{"biome", "biome_pvp", "biome_coop", 0, 1},
                           {"l1", "l1_pvp", "l1_coop", 1, 1},
                           {"l4", "l4_pvp", "l4_coop", 2, 1}};
        multiplayerMapOrder = {0, 1, 2};
    }
    ~MultiplayerSettingsPixels() override {
        multiplayerMaps = savedMaps;
        multiplayerMapOrder = savedOrder;
    }
    void Pointer(int kind, const vec2<float>& at) {
        const vec2<int> point = vec2<int>::FromRounded(at);
        engInput::Instance()->pointer = point;
        DialogManager::Instance()->OnPointer(kind, point.x, point.y);
    }

    std::vector<MultiplayerMap> savedMaps;
    std::vector<int32_t> savedOrder;
};

constexpr double kCardOverButton = 8.0;
constexpr double kSameLook = 2.0;

TEST_F(MultiplayerSettingsPixels, TheHeldMapIsDrawnOnTopOfTheButtonsUnderThePointer) {
    StartInPlay();
    // The settings' own tutorial step would cover what is compared.
    MarkTutorialStepDone("pvp_or_coop");
    game->OpenMultiplayerSettingsDialog();
    ASSERT_TRUE(game->multiplayerDialog);
    MultiplayerSettingsDialog& d = *game->multiplayerDialog;
    // Past the fade-in, every object placed.
    Step(30);
    ASSERT_EQ(d.items.size(), 3u);
    engLayoutObject* ok = d.GetLayout()->FindObject("ok");
    ASSERT_NE(ok, nullptr);
    const gametest::PixelRegion button = RegionOf(ok);
    ASSERT_FALSE(button.Empty());
    // The "ok" button under a resting pointer, as it will be below the card.
    Pointer(IEngine::MOUSE_MOVE, ok->GetWorldPosition());
    Step(1);
    const std::vector<uint8_t> plain = Frame();

    engLayoutObject* card = d.items[0].object;
    const vec2<float> grip = card->GetChild(0)->GetWorldPosition();
    Pointer(IEngine::MOUSE_MOVE, grip);
    Pointer(IEngine::MOUSE_LEFT_DOWN, grip);
    ASSERT_EQ(d.dragged, card);
    Pointer(IEngine::MOUSE_DRAG, ok->GetWorldPosition());
    d.GetLayout()->Update(0.0f);
    const std::vector<uint8_t> held = Frame();
    EXPECT_GT(Difference(plain, held, button), kCardOverButton) << "the held card covers the button drawn after it";

    // Let go, the card goes back among the slots and the button shows again.
    Pointer(IEngine::MOUSE_LEFT_UP, ok->GetWorldPosition());
    EXPECT_EQ(d.dragged, nullptr);
    Step(2);
    const std::vector<uint8_t> dropped = Frame();
    EXPECT_LT(Difference(plain, dropped, button), kSameLook);
}

}  // namespace
