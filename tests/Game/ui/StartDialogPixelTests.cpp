// The shipped main menu on a real OpenGL device: once its buttons have
// appeared, the big menu's plates, the goblin and the social badges stand at
// their anchors, and the version label at the bottom right; a hidden menu
// draws the label alone. Read back from the frame. Needs a display; skipped
// without one.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ShippedPixelFixtures.h"
#include "data/GameSettings.h"
#include "framework/core/AppContext.h"
#include "framework/core/StringTable.h"
#include "framework/core/engLocal.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/SpineAnimator.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "session/Render.h"
#include "session/Sounds.h"
#include "ui/SpineLayoutManager.h"
#include "ui/StartDialog.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

int Channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }
int Red(uint32_t c) { return Channel(c, 16); }
int Green(uint32_t c) { return Channel(c, 8); }
int Blue(uint32_t c) { return Channel(c, 0); }

// Wood and gold of the plates: far redder than the blue ground.
bool Warm(uint32_t c) { return Red(c) > Blue(c) + 40; }
// The goblin's skin.
bool Goblin(uint32_t c) { return Green(c) > Red(c) + 20 && Green(c) > Blue(c) + 20; }
// The label's letters.
bool Light(uint32_t c) { return Red(c) > 150 && Green(c) > 150 && Blue(c) > 150; }

class MainMenuPixels : public pixeltest::ShippedAppPixelTest {
protected:
    void SetUp() override {
        ShippedAppPixelTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        GameSettings::Instance()->deviceClass = 0;
        FontRegistry::Instance()->Load();
    }
    void TearDown() override {
        menu.Reset();
        SpineLayoutManager::ClearInstance();
        SpineAnimator::ClearInstance();
        Sounds::ClearInstance();
        Render::ClearInstance();
        GameSettings::ClearInstance();
        StringTable::ClearInstance();
        engLocal::ClearInstance();
        ShippedAppPixelTest::TearDown();
    }
    // The menu lays itself out on the application's screen, which the
    // 800 x 600 frame shows scaled.
    vec2<float> Screen() {
        const int* size = g_AppContext->GetScreenSize();
        return vec2<float>(static_cast<float>(size[0]), static_cast<float>(size[1]));
    }
    float PixelsPerUnit() { return 800.0f / Screen().x; }
    void Ground() {
        engine->SetMaterial(1);
        engine->SetColor(40, 60, 90, 255);
        const vec2<float> screen = Screen();
        const float xs[4] = {0, screen.x, screen.x, 0};
        const float ys[4] = {0, 0, screen.y, screen.y};
        engine->DrawQuad(xs, ys);
    }
    void Steps(int frames) {
        for (int i = 0; i < frames; ++i) {
            SpineLayoutManager::Instance()->Update(kFrame);
            menu->Update(kFrame);
        }
    }
    void Shoot() {
        ASSERT_NO_FATAL_FAILURE(Frame([&] {
            Ground();
            menu->Draw();
        }));
    }
    // The frame's pixel under an anchor's origin.
    vec2<int> AnchorAt(const char* name) {
        engLayoutObject* object = menu->GetLayout()->FindObject(name);
        if (!object) return vec2<int>(-1000, -1000);
        vec2<float> at;
        object->LocalToWorld(at, vec2<float>());
        const float f = PixelsPerUnit();
        return vec2<int>(static_cast<int>(at.x * f), static_cast<int>(at.y * f));
    }
    // Pixels of the square (centre, half side) inside the frame that pass.
    int Count(vec2<int> centre, int half, const std::function<bool(uint32_t)>& test) {
        int count = 0;
        for (int y = centre.y - half; y <= centre.y + half; ++y)
            for (int x = centre.x - half; x <= centre.x + half; ++x)
                if (x >= 0 && y >= 0 && x < 800 && y < 600 && test(At(x, y))) ++count;
        return count;
    }
    // "v 1.2.005" starts 90 units left of the right edge, 20 above the
    // bottom; nothing else of the menu comes near.
    int LabelPixels() {
        const float f = PixelsPerUnit();
        int count = 0;
        for (int y = 600 - static_cast<int>(30 * f); y < 600; ++y)
            for (int x = 800 - static_cast<int>(92 * f); x < 800; ++x) count += Light(At(x, y));
        return count;
    }

    Ref<StartDialog> menu;
};

TEST_F(MainMenuPixels, TheButtonsStandAtTheirAnchorsAndTheLabelBottomRight) {
    menu = new StartDialog();
    ASSERT_TRUE(menu->GetLayout() && menu->GetLayout()->IsValid());
    menu->Open();
    menu->Relayout();
    const vec2<int> main = AnchorAt("menu"), goblin = AnchorAt("quit_menu"), social = AnchorAt("twit_face");
    ASSERT_TRUE(main.x > 0 && goblin.x > 0 && social.x > 0);

    // Past the fade-in and the side buttons' delay and appearance.
    Steps(200);
    ASSERT_NO_FATAL_FAILURE(Shoot());
    EXPECT_GT(Count(main, 120, Warm), 4000) << "the three plates";
    EXPECT_GT(Count(goblin, 70, Goblin), 150) << "the goblin's head and arm";
    EXPECT_GT(Count(social, 70, Warm) + Count(social, 70, Light), 150) << "the badges";
    EXPECT_GT(LabelPixels(), 15);

    // Hidden under the slot choice: only the label.
    menu->Hide();
    ASSERT_NO_FATAL_FAILURE(Shoot());
    EXPECT_EQ(Count(main, 120, Warm), 0);
    EXPECT_EQ(Count(goblin, 70, Goblin), 0);
    EXPECT_EQ(Count(social, 70, Warm) + Count(social, 70, Light), 0);
    EXPECT_GT(LabelPixels(), 15);
}

}  // namespace
