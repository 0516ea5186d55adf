// A dialog drawn over a level in play on a real OpenGL device, compared by
// regions between frames: the game is loaded and in play with steady pictures
// (no light cycle, no fireflies), the dialogs laid out for the game's screen,
// and layout boxes turned into boxes of the window's pixels. Needs a display.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayoutObject.h"
#include "ui/FastPanelDialog.h"

namespace gametest {

// Window pixels from (x0, y0) up to (x1, y1), top-left origin.
struct PixelRegion {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

class DialogPixelTest : public PlayingGamePixelTest {
protected:
    void StartInPlay() {
        Load();
        // The running program remakes its window at the size the game asked
        // for before it draws again; drawing that reads the screen's pixels
        // back (a clip rectangle) needs the window to match.
        if (windowMatchesScreen && engine->SwitchPending()) engine->ApplyPendingSwitch();
        Play();
        Step(30);
        NoLightingSwitch = true;
        if (game->hud) game->hud->fireflies.reset();
        const int* screen = app->GetScreenSize();
        screenW = static_cast<float>(screen[0]);
        screenH = static_cast<float>(screen[1]);
        ASSERT_GT(screenW, 0.0f);
        // The window is smaller than the game's screen; the program lays
        // its dialogs out again once it knows, as here.
        DialogManager::Instance()->RelayoutAll();
        Frame();
        ASSERT_GT(width, 0);
    }
    // The window's pixels of a box around a screen point.
    PixelRegion Around(const vec2<float>& c, float halfW, float halfH) const {
        const float sx = static_cast<float>(width) / screenW;
        const float sy = static_cast<float>(height) / screenH;
        PixelRegion r;
        r.x0 = std::max(0, static_cast<int>((c.x - halfW) * sx));
        r.y0 = std::max(0, static_cast<int>((c.y - halfH) * sy));
        r.x1 = std::min(width, static_cast<int>((c.x + halfW) * sx));
        r.y1 = std::min(height, static_cast<int>((c.y + halfH) * sy));
        return r;
    }
    // The object's box at the scale of it and its parents.
    PixelRegion RegionOf(engLayoutObject* object) const {
        if (!object) return PixelRegion();
        vec2<float> scale(1.0f, 1.0f);
        for (engLayoutObject* o = object; o; o = o->GetParent()) {
            scale.x *= o->GetScale().x;
            scale.y *= o->GetScale().y;
        }
        return Around(object->GetWorldPosition(), object->GetSize().x * std::abs(scale.x) * 0.5f,
                      object->GetSize().y * std::abs(scale.y) * 0.5f);
    }
    // The mean difference of the colour channels of two frames in a region.
    double Difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const PixelRegion& r) const {
        long sum = 0;
        long count = 0;
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) {
                const size_t at = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
                for (int k = 0; k < 3; ++k) sum += std::abs(a[at + k] - b[at + k]);
                count += 3;
            }
        return count ? static_cast<double>(sum) / static_cast<double>(count) : 0.0;
    }

    float screenW = 0.0f;
    float screenH = 0.0f;
    // Set before StartInPlay: the window takes the game's screen size.
    bool windowMatchesScreen = false;
};

}  // namespace gametest
