// The World's view: scroll and its limits, the viewport and the sizes the
// zoom derives from it, centring, and the conversions between screen
// pixels, world pixels and cells.
#include <cmath>

#include "IEngine.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/Scale.h"
#include "framework/core/AppContext.h"
#include "framework/core/GlobalObjects.h"
#include "objects/ItemEntity.h"
#include "world/World.h"

namespace {

// Several callers divide by this value, so the zoom must not be zero.
float Zoom() { return Scale::Instance()->GetZoom(); }

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
float Nearest(float v) { return std::floor(v + 0.5f); }

}  // namespace

// These are stored copies, right only until the zoom, scroll, block size or viewport changes;
// SetScroll and ApplyScrollDelta do not renew scaledScroll. At zoom 2, a block of 40 is 80 on
// screen and a viewport 800 wide shows 400 world pixels.
void World::RefreshViewSizes() {
    const float zoom = Zoom();
    scaledBlockSize = static_cast<float>(blockSize) * zoom;
    scaledScroll = vec2<float>(scroll.x * zoom, scroll.y * zoom);
    viewSizeWorld = vec2<float>(static_cast<float>(viewportSize.x) * (1.0f / zoom),
                                static_cast<float>(viewportSize.y) * (1.0f / zoom));
}

void World::ResetView() {
    previewMode = 1;
    cells.clear();
    coarseCells.clear();
    width = height = 0;
    horizonRow = 0;
    // A configured size of zero or less keeps the present one, because the cell conversions divide
    // by blockSize.
    if (Config::Instance()->blocksize > 0) blockSize = Config::Instance()->blocksize;
    if (g_Engine) {
        int w = 0;
        int h = 0;
        g_Engine->GetVideoMode(&w, &h, nullptr);
        viewportSize = vec2<int>(w, h);
    }
    // Comes last, as it works from the block size and viewport set above.
    RefreshViewSizes();
}

void World::UpdateViewport() {
    if (g_AppContext) {
        const int* size = g_AppContext->GetScreenSize();
        viewportSize = vec2<int>(size[0], size[1]);
    }
    // A zero previousScroll is taken as not yet set and starts from the current scroll.
    if (previousScroll.IsZero()) previousScroll = scroll;
    RefreshViewSizes();
}

// A level smaller than the view gets a positive minimum, which wins.
void World::ClampScroll(float viewWidth, float viewHeight) {
    // Scroll is added to world positions, so 0 shows the level's left edge and negative values
    // move the view right.
    if (scroll.x > 0.0f) scroll.x = 0.0f;
    if (scroll.y > 0.0f) scroll.y = 0.0f;
    // With 100 columns of 40 and a view of 800, scroll.x stays between -3200 and 0. With 10
    // columns the minimum is 400, which puts the level's right edge at the view's right edge.
    const float minX = -(static_cast<float>(blockSize * width) - viewWidth);
    const float minY = -(static_cast<float>(blockSize * height) - viewHeight);
    if (scroll.x < minX) scroll.x = minX;
    if (scroll.y < minY) scroll.y = minY;
}

void World::SetScroll(float x, float y) {
    scroll = vec2<float>(x, y);
    if (!gameMode) return;
    // The view size is worked out from the current zoom, not from viewSizeWorld, so the limits
    // hold even before the next refresh.
    const float zoom = Zoom();
    ClampScroll(Nearest(static_cast<float>(viewportSize.x) / zoom), Nearest(static_cast<float>(viewportSize.y) / zoom));
}

void World::ApplyScrollDelta() {
    if (scrollVelocity.IsZero()) return;
    previousScroll = scroll;
    scrollDragTotal = scrollDragTotal + scrollVelocity;
    const float zoom = Zoom();
    // The velocity is in screen pixels and scroll in world pixels, hence the division;
    // scrollDragTotal keeps the screen measure.
    scroll = vec2<float>(scroll.x + scrollVelocity.x / zoom, scroll.y + scrollVelocity.y / zoom);
    if (gameMode) ClampScroll(Nearest(viewSizeWorld.x), Nearest(viewSizeWorld.y));
    // Cleared so that one movement is applied only once.
    scrollVelocity = vec2<float>();
}

void World::CenterView() {
    const float b = static_cast<float>(blockSize);
    for (const Ref<ItemEntity>& object : objects) {
        if (!object || static_cast<int32_t>(object->id) != trackedObjectId) continue;
        // The cell's top-left corner comes to the view centre, unclamped.
        const vec2<int> cell = object->GetCell();
        scroll = vec2<float>(Nearest(viewSizeWorld.x * 0.5f) - static_cast<float>(cell.x) * b,
                             Nearest(viewSizeWorld.y * 0.5f) - static_cast<float>(cell.y) * b);
        return;
    }
    // Without a tracked object, the middle cell of usedArea is centred. Columns 3 and 8 give 5 by
    // integer division, whose centre at block size 40 is world x 220.
    const int mx = (usedArea[0].x + usedArea[1].x) / 2;
    const int my = (usedArea[0].y + usedArea[1].y) / 2;
    SetScroll(viewSizeWorld.x * 0.5f - (static_cast<float>(mx) * b + b * 0.5f),
              viewSizeWorld.y * 0.5f - (static_cast<float>(my) * b + b * 0.5f));
}

// In game mode the limits of SetScroll still apply, so a point near the level's edge may end up
// off centre.
void World::CenterViewOn(const vec2<float>& point) {
    SetScroll(viewSizeWorld.x * 0.5f - point.x, viewSizeWorld.y * 0.5f - point.y);
}

// Rounds to the nearest cell corner, which matches the corner CenterView brings to the middle for
// a tracked object. At block size 40, a view centred on world x 200 gives column 5, and on 220
// column 6.
vec2<int> World::ViewCenterCell() const {
    const float b = static_cast<float>(blockSize);
    return vec2<int>(static_cast<int>(std::floor((viewSizeWorld.x * 0.5f - scroll.x) / b + 0.5f)),
                     static_cast<int>(std::floor((viewSizeWorld.y * 0.5f - scroll.y) / b + 0.5f)));
}

// The inverse of WorldToScreen: at zoom 2 and scroll -100, screen x 50 is world x 125, and back.
vec2<float> World::ScreenToWorld(float sx, float sy) const {
    const float zoom = Zoom();
    return vec2<float>(sx / zoom - scroll.x, sy / zoom - scroll.y);
}

vec2<float> World::WorldToScreen(const vec2<float>& point) const {
    const float zoom = Zoom();
    return vec2<float>((scroll.x + point.x) * zoom, (scroll.y + point.y) * zoom);
}

void World::ScreenToCell(int sx, int sy, int* cx, int* cy) const {
    const float zoom = Zoom();
    const float b = static_cast<float>(blockSize);
    // The cast cuts towards zero and only the upper ends are limited below, so a point far enough
    // left of or above the level gives negative cells that callers must expect.
    int x = static_cast<int>((static_cast<float>(sx) / zoom - scroll.x) / b);
    int y = static_cast<int>((static_cast<float>(sy) / zoom - scroll.y) / b);
    if (x >= width) x = width - 1;
    if (y >= height) y = height - 1;
    if (cx) *cx = x;
    if (cy) *cy = y;
}

// Unlike ScreenToCell, the result is not limited to the level, and the point is cut to a whole
// world pixel before the division.
vec2<int> World::ScreenToCellPoint(const vec2<float>& point) const {
    const float zoom = Zoom();
    const int px = static_cast<int>(point.x / zoom - scroll.x);
    const int py = static_cast<int>(point.y / zoom - scroll.y);
    return vec2<int>(px / blockSize, py / blockSize);
}

// Only the zoom is applied, so x and y must already include the scroll.
void World::DrawSquareOutline(float x, float y, float size) const {
    if (!g_Engine) return;
    const float zoom = Zoom();
    const float left = x * zoom;
    const float top = y * zoom;
    const float side = size * zoom;
    g_Engine->DrawLine(left, top, left + side, top);
    g_Engine->DrawLine(left + side, top, left + side, top + side);
    g_Engine->DrawLine(left + side, top + side, left, top + side);
    g_Engine->DrawLine(left, top + side, left, top);
}
