// The shipped HUD's events panel on a real OpenGL device: a posted event's
// icon pops up (nothing at its first frame, the full badge once the pop
// has run), read back at the icon's place. Needs a display; skipped
// without one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "ShippedPixelFixtures.h"
#include "data/Config.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/SoundManager.h"
#include "framework/media/engParticleManager.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutFactory.h"
#include "session/EventsManager.h"
#include "session/Sounds.h"
#include "ui/FastPanelDialog.h"

namespace {

int Channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

class EventsPanelPixels : public pixeltest::ShippedAppPixelTest {
protected:
    void TearDown() override {
        EventsManager::ClearInstance();
        hud.Reset();
        Sounds::ClearInstance();
        Config::ClearInstance();
        ShippedAppPixelTest::TearDown();
    }
    void Ground() {
        engine->SetMaterial(1);
        engine->SetColor(40, 60, 90, 255);
        const float xs[4] = {0, 800, 800, 0};
        const float ys[4] = {0, 0, 600, 600};
        engine->DrawQuad(xs, ys);
    }

    Ref<FastPanelDialog> hud;
};

TEST_F(EventsPanelPixels, APostedEventPopsUpOnThePanel) {
    FontRegistry::Instance()->Load();
    Config::Instance()->eventvalidtimebattle = 60.0f;
    hud = new FastPanelDialog();
    engLayout* layout = hud->GetLayout();
    ASSERT_TRUE(layout->IsValid());
    hud->Open();
    hud->Relayout();
    hud->Update(0.0f);
    new EventsManager(layout);
    EventsManager::Instance()->AddEvent(new InfoEvent(INFO_EVENT_BATTLE, vec2<int>(3, 3)));
    EventsManager::Instance()->Update(0.0f);
    layout->Update(0.0f);
    engLayoutObject* icon = layout->FindObject("battle");
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(icon->IsVisibleInTree());
    // The pop starts from a tiny icon (a layout object refuses a zero scale).
    layout->Update(1.0f / 60.0f);

    ASSERT_NO_FATAL_FAILURE(Frame([&] {
        Ground();
        DialogManager::Instance()->Draw();
    }));
    const std::vector<uint8_t> before = pixels;
    for (int frame = 0; frame < 30; ++frame) layout->Update(1.0f / 60.0f);
    ASSERT_NO_FATAL_FAILURE(Frame([&] {
        Ground();
        DialogManager::Instance()->Draw();
    }));
    // The battle badge is red: the panel's own pictures may hold some red,
    // so what counts is the red that came with the pop, and that nothing
    // red went.
    const auto red = [](uint32_t c) { return Channel(c, 16) > 150 && Channel(c, 16) > Channel(c, 0) + 60; };
    int turnedRed = 0, lostRed = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const bool wasRed = red(At(before, x, y));
            const bool isRed = red(At(x, y));
            turnedRed += isRed && !wasRed;
            lostRed += wasRed && !isRed;
        }
    EXPECT_LT(lostRed, 40);
    EXPECT_GT(turnedRed, 500) << "a 56-pixel badge, much of it red";
}

}  // namespace
