// What lies on top of everything in the world view, drawn at once through
// the engine: the houses' own drawing and the developer views of the grid,
// the water, the houses' rooms and the totems' ranges.
#include <algorithm>
#include <memory>
#include <cmath>
#include <string>

#include "IEngine.h"
#include "data/Config.h"
#include "data/Scale.h"
#include "framework/core/GlobalObjects.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/engFont.h"
#include "objects/TotemEntity.h"
#include "session/Game.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

// The developer views write with the system font; made on first use in a
// frame, dropped with it.
class DebugText {
public:
    void Draw(float x, float y, const std::string& text) {
        // A failed lookup leaves font_ empty, so the text is skipped and the next call tries
        // again.
        if (!font_) {
            FontRegistry* fonts = FontRegistry::PeekInstance();
            engFont* system = fonts ? fonts->GetFont("system") : nullptr;
            if (!system) return;
            font_.reset(system->CreateRef());
        }
        font_->Draw(x, y, text.c_str(), 0);
    }

private:
    std::unique_ptr<engFontRef> font_;
};

void FillSquare(float x, float y, float side) {
    // The corners run round the square, so that the quad's edges do not cross.
    const float xs[4] = {x, x + side, x + side, x};
    const float ys[4] = {y, y, y + side, y + side};
    g_Engine->DrawQuad(xs, ys);
}

}  // namespace

const char* World::WaterFlowMark(uint8_t extra) {
    // Bit 2 is tested first and wins when both are set: an extra of 3 gives "-", and with neither
    // bit there is no mark.
    if (extra & 2) return "-";
    if (extra & 1) return "+";
    return nullptr;
}

void World::DrawOverlay() {
    if (cells.empty() || !g_Engine) return;
    const float zoom = Scale::Instance()->GetZoom();
    const int b = blockSize;
    const float bf = static_cast<float>(b);
    DebugText text;
    auto DrawText = [&text](float x, float y, const std::string& line) { text.Draw(x, y, line); };
    if (showGrid || WaterDebugView) {
        // The scroll is the offset added to world positions, so its negative gives the first
        // visible column. With blocks of 32, a scroll of -100 and a view 640 wide, x0 is 3 and x1
        // is 24, before the limit to the grid.
        const int x0 = static_cast<int>(-scroll.x / bf);
        const int y0 = static_cast<int>(-scroll.y / bf);
        const int x1 = std::min(static_cast<int>(viewSizeWorld.x / bf) + x0 + 1, width - 1);
        const int y1 = std::min(static_cast<int>(viewSizeWorld.y / bf) + y0 + 1, height - 1);
        for (int x = std::max(x0, 0); x <= x1; ++x)
            for (int y = std::max(y0, 0); y <= y1; ++y) {
                // Positions here are in world units with the scroll applied; text and filled
                // squares are given the zoom by hand, while the outlines are passed without it.
                const vec2<float> p(static_cast<float>(x * b) + scroll.x, static_cast<float>(y * b) + scroll.y);
                if (showGrid) {
                    g_Engine->SetColor(200, 200, 200, 255);
                    DrawSquareOutline(p.x, p.y, bf);
                }
                if (!WaterDebugView) continue;
                const WorldCell& cell = cells[static_cast<size_t>(CellIndex(x, y))];
                if (cell.water & 0x1f) {
                    if (const char* mark = WaterFlowMark(cell.extra)) DrawText((p.x + bf / 2) * zoom, (p.y + bf / 2) * zoom, mark);
                    DrawText(p.x * zoom, p.y * zoom, "c" + std::to_string(Water::Instance()->PrismLevelAt(vec2<int>(x, y))));
                }
                // A coarse cell covers two by two cells, so its "t" repeats on all four. In a
                // world 100 wide, cell (7, 5) reads coarse index 50 * 2 + 3 = 103.
                const CoarseCell* coarse = CoarseAt((width / 2) * (y / 2) + x / 2);
                if (y < horizonRow || (coarse && coarse->open)) DrawText(p.x * zoom, p.y * zoom, "t");
                g_Engine->SetColor(255, 255, 255, 50);
                DrawSquareOutline(p.x, p.y, bf);
                // Column numbers are written once per column, along the second visible row, and
                // row numbers along the second visible column.
                if (y == y0 + 1) DrawText(p.x * zoom, 70.0f, "x" + std::to_string(x));
                if (x == x0 + 1) {
                    DrawText(50.0f, p.y * zoom, std::to_string(y));
                    // Each row is divided into five heights counted up from the bottom of the
                    // world. At height 100, row 98 is labelled 9 down to 5 and row 99 is labelled
                    // 4 down to 0. The minimum of 1 keeps the labels apart when blocks are smaller
                    // than five units.
                    const int step = std::max(b / 5, 1);
                    for (int k = 0; k < 5; ++k)
                        DrawText(bf / 2 + 50.0f, (p.y + static_cast<float>(k * step)) * zoom,
                                 std::to_string((height - y - 1) * 5 + (4 - k)));
                }
            }
    }
    if (!houses) return;
    // The stars are drawn whether or not the developer view is on; all that follows belongs to
    // that view.
    houses->DrawStars();
    if (!HousesDebugView) return;
    for (const Ref<House>& house : houses->houses) {
        if (!house) continue;
        for (const vec2<int>& c : house->cells) {
            const int room = house->RoomIndexOf(c);
            // Cells of a valid house are green, stronger inside a room, and the outline's red
            // replaces the green. An invalid house is yellow throughout.
            if (house->valid) {
                g_Engine->SetColor(0, 255, 0, room >= 0 ? 150 : 50);
                if (house->IsOutline(c)) g_Engine->SetColor(255, 0, 0, 50);
            } else {
                g_Engine->SetColor(255, 255, 0, 50);
            }
            const float sx = (static_cast<float>(c.x * b) + scroll.x) * zoom;
            const float sy = (static_cast<float>(c.y * b) + scroll.y) * zoom;
            FillSquare(sx, sy, bf * zoom);
            if (room >= 0) DrawText(sx, sy, std::to_string(room));
        }
        // The house's start cell is drawn over its other cells, so its blue blends with the colour
        // beneath.
        g_Engine->SetColor(0, 0, 255, 50);
        FillSquare((static_cast<float>(house->start.x * b) + scroll.x) * zoom,
                   (static_cast<float>(house->start.y * b) + scroll.y) * zoom, bf * zoom);
    }
    std::vector<ItemEntity*> totems;
    CollectEntitiesWithProperty(totems, PROPERTY_TOTEM);
    g_Engine->SetColor(255, 0, 0, 255);
    for (ItemEntity* object : totems) {
        const TotemEntity* totem = dynamic_cast<TotemEntity*>(object);
        if (!totem || !totem->item) continue;
        // The aura range is a fraction added to the configured radius: a base of 10 cells and a
        // range of 0.5 give 15 cells. Block size and zoom then turn this into screen units.
        const float radius = static_cast<float>(Config::Instance()->housetotemradius) * (1.0f + totem->auraRange);
        const vec2<float> centre = CellCenter(totem->GetCell());
        const float r = bf * radius * zoom;
        const float cx = (centre.x + scroll.x) * zoom;
        const float cy = (centre.y + scroll.y) * zoom;
        const int segments = 32;
        // The circle is drawn as 32 chords; the last one ends at a full turn and so meets the
        // start of the first.
        for (int k = 0; k < segments; ++k) {
            const float a0 = 6.2831853f * static_cast<float>(k) / segments;
            const float a1 = 6.2831853f * static_cast<float>(k + 1) / segments;
            g_Engine->DrawLine(cx + r * std::cos(a0), cy + r * std::sin(a0), cx + r * std::cos(a1),
                               cy + r * std::sin(a1));
        }
    }
}
