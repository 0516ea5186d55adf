// The World's background pass: a parallax set in each cave box on screen,
// clipped to the box, then the sky above the horizon row cross-faded by the
// time of day, its layers (the sun and moon among them) one over another in
// their listed order.
#include <algorithm>
#include <cmath>

#include "IEngine.h"
#include "data/Backgrounds.h"
#include "data/BlockType.h"
#include "data/Scale.h"
#include "framework/core/GlobalObjects.h"
#include "world/Parallax.h"
#include "world/World.h"

namespace {

// Rounds halves upwards for negative values too: 2.5 gives 3 and -2.5 gives -2. A plain cast would
// truncate towards zero and shift boxes differently on either side of the origin.
int Nearest(float v) { return static_cast<int>(std::floor(v + 0.5f)); }

}  // namespace

void World::DrawBackgrounds() {
    if (previewMode || !g_Engine) return;
    const float z = Scale::Instance()->GetZoom();
    const float bs = static_cast<float>(blockSize);
    Parallax* parallax = Parallax::Instance();
    Backgrounds* backgrounds = Backgrounds::Instance();
    const World* view = Frustum::Instance()->world;
    if (!view) view = this;

    for (size_t i = 0; i < boxes.size(); ++i) {
        const BBox& box = boxes[i];
        const vec2<float> k = box.centre;
        const vec2<float> s = box.size;
        const vec2<float> m = box.min;
        // Half the longer side serves both axes, so a wide, low box is still drawn when it lies a
        // little above or below the view. A 10 by 6 box with 32 pixel blocks gives 160.
        const float h = static_cast<float>(static_cast<int>(bs * std::max(s.x, s.y) * 0.5f));
        const float cx = k.x * bs + view->scroll.x;
        const float cy = k.y * bs + view->scroll.y;
        if (!(-h < cx && cx < view->viewSizeWorld.x + h && -h < cy && cy < view->viewSizeWorld.y + h)) continue;
        g_Engine->SetClipRect(Nearest((m.x * bs + scroll.x) * z), Nearest((m.y * bs + scroll.y) * z), Nearest(bs * s.x * z),
                              Nearest(s.y * bs * z));
        const vec2<float> origin((k.x * bs + scroll.x) * z, (k.y * bs + scroll.y) * z);
        const vec2<float> shift(static_cast<float>(viewportSize.x / 2 - Nearest(origin.x)),
                                static_cast<float>(viewportSize.y / 2 - Nearest(origin.y)));
        // The set follows the box's index, not its place among the visible boxes, so a cave keeps
        // its backdrop while others scroll away. With 3 sets, box 4 uses set 1.
        if (!parallax->sets.empty()) parallax->sets[i % parallax->sets.size()].Draw(origin, shift);
    }
    // The early return below would otherwise leave the last box's rectangle in force.
    g_Engine->SetClipRect(0, 0, 0, 0);

    const float sy = scaledScroll.y;
    const float B = static_cast<float>(horizonRow + 1) * scaledBlockSize;
    const int H = viewportSize.y;
    if (B < -sy) return;
    const float e = B + sy - static_cast<float>(H);
    // Height of the sky strip on screen. With B 1200, H 600 and sy -900, e is -300 and d is 300;
    // at sy -500 the clamp holds d at 600.
    const int d = std::clamp(static_cast<int>(e) + H, 0, H);
    g_Engine->SetClipRect(0, 0, viewportSize.x, d);
    const vec2<float> q(scroll.x, e);
    const int region[2] = {0, d};
    int alphas[BackgroundLayer::PHASE_COUNT] = {};
    alphas[BackgroundLayer::PHASE_DAY] = dayAlpha;
    alphas[BackgroundLayer::PHASE_SUNSET] = sunsetAlpha;
    alphas[BackgroundLayer::PHASE_NIGHT] = nightAlpha;
    backgrounds->DrawInOrder(q, alphas, region);
    g_Engine->SetClipRect(0, 0, 0, 0);
}
