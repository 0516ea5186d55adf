// Interface pieces: the mouse pointer, nine-slice frames, buttons in their
// states, check boxes, inventory slots and bars. Frames and buttons keep
// their corners within the outer 12 logical pixels, so they stretch cleanly.
#include <cmath>

#include "Drawing.h"

namespace assets {
namespace {

// ---- Mouse pointer ----------------------------------------------------------------

// Classic pointer outline, tip at (0,0), which is the hot spot.
const std::vector<Point> kArrow = {{0, 0},        {0, 25},   {6, 19.5f}, {10.5f, 29},
                                   {14.5f, 27.2f}, {10.2f, 18.2f}, {18, 18}};

// Pixel-exact: a pixel belongs to the arrow when a quarter of it or more is
// covered, so the outline is one crisp pixel wide.
void Cursor(Canvas& c) {
    const int size = c.Width();
    Canvas coverage(size, size, 1);
    coverage.FillPolygon(kArrow, palette::White);
    auto in = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= size || y >= size) return false;
        // The tip pixel is the hot spot: visible however thin the tip is.
        return (x == 0 && y == 0) || coverage.PixelAt(x, y).a >= 0.25f;
    };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (!in(x, y)) continue;
            // The dark outline keeps the pointer visible on light ground.
            const bool edge = !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1);
            const float body = (255 - y / 4) / 255.0f;  // faint top-lit body
            c.BlendPixel(x, y, edge ? Hex(0x181818) : Rgba{body, body, body, 1});
        }
    }
}

// ---- Frames and buttons -----------------------------------------------------------

// A panel: dark ground, brass rim, a faint inner light and a drop shadow.
void Frame(Canvas& c) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    c.FillRoundRect(1, 2, w - 1, h - 2, 10, WithAlpha(palette::Ink, 0.5f));
    c.FillRoundRect(0, 0, w - 2, h - 2, 10, palette::Panel);
    c.FillRoundRectRing(0, 0, w - 2, h - 2, 10, 3, palette::PanelEdge);
    c.FillRoundRectRing(3, 3, w - 8, h - 8, 7, 1, WithAlpha(palette::Light, 0.18f));
}

enum class ButtonState { Normal, Hover, Pressed, Disabled };

void Button(Canvas& c, ButtonState state) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    const float sink = state == ButtonState::Pressed ? 2.0f : 0.0f;
    const Rgba face = state == ButtonState::Disabled  ? palette::Disabled
                      : state == ButtonState::Pressed ? palette::ButtonDark
                      : state == ButtonState::Hover   ? Shade(palette::Button, 0.18f)
                                                      : palette::Button;
    if (state != ButtonState::Pressed)
        c.FillRoundRect(0, 3, w, h - 3, 9, WithAlpha(palette::Ink, 0.6f));  // raised edge
    c.FillRoundRect(0, sink, w, h - 3, 9, face);
    // Light from above: the upper half brighter.
    c.FillRoundRect(3, sink + 3, w - 6, (h - 3) * 0.45f, 6, WithAlpha(palette::Light, 0.16f));
    c.FillRoundRectRing(0, sink, w, h - 3, 9, 2,
                        state == ButtonState::Disabled ? Shade(palette::Disabled, -0.4f)
                        : state == ButtonState::Hover  ? palette::Accent
                                                       : palette::PanelEdge);
}

// The backdrop behind a message: the world shows through, darkened.
void Dimmer(Canvas& c) {
    c.FillRect(0, 0, c.LogicalWidth(), c.LogicalHeight(), WithAlpha(palette::Ink, 0.6f));
}

void CheckBox(Canvas& c) {
    const float s = c.LogicalWidth();
    c.FillRoundRect(0, 0, s, s, 5, palette::PanelDark);
    c.FillRoundRectRing(0, 0, s, s, 5, 2, palette::PanelEdge);
    c.FillRect(3, 3, s - 6, 2, WithAlpha(palette::Ink, 0.5f));  // inner shadow
}

void Mark(Canvas& c) {
    const float s = c.LogicalWidth();
    c.Line(s * 0.18f, s * 0.55f, s * 0.42f, s * 0.78f, s * 0.2f, Shade(palette::Positive, -0.5f));
    c.Line(s * 0.42f, s * 0.78f, s * 0.85f, s * 0.2f, s * 0.2f, Shade(palette::Positive, -0.5f));
    c.Line(s * 0.18f, s * 0.5f, s * 0.42f, s * 0.72f, s * 0.14f, palette::Positive);
    c.Line(s * 0.42f, s * 0.72f, s * 0.85f, s * 0.15f, s * 0.14f, palette::Positive);
}

// A locked technology: a grey padlock with its shackle and keyhole.
void Padlock(Canvas& c) {
    const float s = c.LogicalWidth();
    c.Line(s * 0.32f, s * 0.48f, s * 0.32f, s * 0.3f, s * 0.1f, palette::Rock);
    c.Line(s * 0.68f, s * 0.48f, s * 0.68f, s * 0.3f, s * 0.1f, palette::Rock);
    c.FillEllipse(s * 0.5f, s * 0.3f, s * 0.18f, s * 0.16f, palette::Rock);
    c.FillEllipse(s * 0.5f, s * 0.3f, s * 0.09f, s * 0.08f, palette::PanelDark);
    c.FillRect(s * 0.4f, s * 0.3f, s * 0.2f, s * 0.18f, palette::PanelDark);
    c.FillRoundRect(s * 0.18f, s * 0.45f, s * 0.64f, s * 0.45f, s * 0.08f, palette::Stone);
    c.FillCircle(s * 0.5f, s * 0.62f, s * 0.07f, palette::Ink);
    c.FillRect(s * 0.47f, s * 0.62f, s * 0.06f, s * 0.15f, palette::Ink);
}

// A cell where no work may be done: a red ring with a bar across.
void ActivityBan(Canvas& c) {
    const float s = c.LogicalWidth();
    constexpr int kSteps = 48;
    for (int i = 0; i < kSteps; ++i) {
        const float a0 = 6.2831853f * static_cast<float>(i) / kSteps;
        const float a1 = 6.2831853f * static_cast<float>(i + 1) / kSteps;
        c.Line(s / 2 + std::cos(a0) * s * 0.36f, s / 2 + std::sin(a0) * s * 0.36f,
               s / 2 + std::cos(a1) * s * 0.36f, s / 2 + std::sin(a1) * s * 0.36f, s * 0.12f, palette::Warning);
    }
    c.Line(s * 0.25f, s * 0.25f, s * 0.75f, s * 0.75f, s * 0.12f, palette::Warning);
}

// A locked cell that opens upwards: a padlock under an arrow.
void LockBanUp(Canvas& c) {
    const float s = c.LogicalWidth();
    c.Line(s * 0.5f, s * 0.06f, s * 0.5f, s * 0.34f, s * 0.08f, palette::Light);
    c.FillPolygon({{s * 0.34f, s * 0.2f}, {s * 0.5f, s * 0.02f}, {s * 0.66f, s * 0.2f}}, palette::Light);
    c.FillRoundRectRing(s * 0.32f, s * 0.36f, s * 0.36f, s * 0.34f, s * 0.16f, s * 0.07f, palette::Stone);
    c.FillRoundRect(s * 0.24f, s * 0.52f, s * 0.52f, s * 0.42f, s * 0.06f, palette::Gold);
    c.FillCircle(s * 0.5f, s * 0.7f, s * 0.06f, palette::Ink);
}

// A recessed square: dark inside, shadow along the top and left.
void Slot(Canvas& c, Rgba ground, Rgba rim) {
    const float s = c.LogicalWidth();
    c.FillRoundRect(0, 0, s, s, 6, rim);
    c.FillRoundRect(3, 3, s - 6, s - 6, 4, ground);
    c.FillRect(4, 4, s - 8, 3, WithAlpha(palette::Ink, 0.45f));
    c.FillRect(4, 4, 3, s - 8, WithAlpha(palette::Ink, 0.3f));
}

void SelectedSlot(Canvas& c) {
    const float s = c.LogicalWidth();
    c.FillRoundRect(0, 0, s, s, 8, WithAlpha(palette::Accent, 0.45f));  // glow
    Canvas inner(static_cast<int>(s) - 6, static_cast<int>(s) - 6, c.Scale());
    Slot(inner, palette::PanelDark, palette::Accent);
    c.Paste(inner, 3 * c.Scale(), 3 * c.Scale());
}

void BarBack(Canvas& c) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    c.FillRoundRect(0, 0, w, h, h / 2, palette::PanelDark);
    c.FillRoundRectRing(0, 0, w, h, h / 2, 2, palette::PanelEdge);
}

void BarFill(Canvas& c) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    c.FillRoundRect(0, 0, w, h, h / 2, palette::Positive);
    c.FillRoundRect(2, 1, w - 4, h * 0.4f, h / 4, WithAlpha(palette::Light, 0.35f));
}

// The band between a bar's two values.
void BarBand(Canvas& c) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    c.FillRoundRect(0, 0, w, h, h / 2, palette::Accent);
    c.FillRoundRect(2, 1, w - 4, h * 0.4f, h / 4, WithAlpha(palette::Light, 0.3f));
}

// A slider's groove and its knob, which stands taller than the groove.
void SliderTrack(Canvas& c) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    c.FillRoundRect(0, 0, w, h, h / 2, palette::PanelDark);
    c.FillRoundRectRing(0, 0, w, h, h / 2, 1.5f, palette::PanelEdge);
}

void SliderThumb(Canvas& c) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    c.FillRoundRect(1, 2, w - 2, h - 2, 5, WithAlpha(palette::Ink, 0.6f));
    c.FillRoundRect(0, 0, w - 2, h - 2, 5, palette::PanelEdge);
    c.FillRoundRect(3, 3, w - 8, (h - 2) * 0.4f, 3, WithAlpha(palette::Light, 0.3f));
}

// The text cursor of input fields.
void Caret(Canvas& c) {
    c.FillRect(c.LogicalWidth() / 2 - 1, 0, 2, c.LogicalHeight(), palette::Light);
}

// A strip that repeats seamlessly side by side: rolling hills under a band
// of sky, for scrolling pictures.
void ScrollStrip(Canvas& c) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    c.FillRect(0, 0, w, h, Shade(palette::Crystal, -0.35f));
    std::vector<Point> hills = {{0, h}};
    for (int i = 0; i <= 32; ++i) {
        const float x = w * static_cast<float>(i) / 32.0f;
        // Whole periods across the width, so both ends meet.
        const float y = h * 0.62f - h * 0.16f * std::sin(x / w * 6.2831853f * 2.0f);
        hills.push_back({x, y});
    }
    hills.push_back({w, h});
    c.FillPolygon(hills, palette::Grass);
    c.FillRect(0, h - 3, w, 3, palette::GrassDark);
}

// The icon of an events panel kind: a badge whose colour tells the kind of
// news (danger, need, good) with a mark inside.
enum class News { Danger, Need, Good, Loss };

void EventBadge(Canvas& c, News news) {
    const float s = c.LogicalWidth();
    const Rgba ground = news == News::Danger ? palette::Warning
                        : news == News::Need ? palette::Accent
                        : news == News::Good ? palette::Positive
                                             : palette::Disabled;
    c.FillCircle(s * 0.5f, s * 0.5f, s * 0.48f, palette::PanelEdge);
    c.FillCircle(s * 0.5f, s * 0.5f, s * 0.42f, ground);
    c.FillCircle(s * 0.5f, s * 0.42f, s * 0.3f, WithAlpha(palette::White, 0.15f));
    if (news == News::Good) {
        c.Line(s * 0.3f, s * 0.52f, s * 0.45f, s * 0.68f, s * 0.1f, palette::Light);
        c.Line(s * 0.45f, s * 0.68f, s * 0.72f, s * 0.32f, s * 0.1f, palette::Light);
    } else {
        c.FillRoundRect(s * 0.45f, s * 0.22f, s * 0.1f, s * 0.36f, s * 0.04f, palette::Light);
        c.FillCircle(s * 0.5f, s * 0.72f, s * 0.06f, palette::Light);
    }
}

// The screen cover that fades the picture to black.
void Black(Canvas& c) { c.FillRect(0, 0, c.LogicalWidth(), c.LogicalHeight(), palette::Ink); }

}  // namespace

std::vector<Drawing> InterfaceDrawings() {
    return {
        {"gfx/ui/cursor", 32, 32, Drawing::Plain, nullptr, Cursor},
        {"gfx/ui/base/frame", 64, 64, Drawing::Files, nullptr, Frame},
        {"gfx/ui/base/button", 128, 44, Drawing::Files, nullptr,
         [](Canvas& c) { Button(c, ButtonState::Normal); }},
        {"gfx/ui/base/button_hover", 128, 44, Drawing::Files, nullptr,
         [](Canvas& c) { Button(c, ButtonState::Hover); }},
        {"gfx/ui/base/button_pressed", 128, 44, Drawing::Files, nullptr,
         [](Canvas& c) { Button(c, ButtonState::Pressed); }},
        {"gfx/ui/base/button_disabled", 128, 44, Drawing::Files, nullptr,
         [](Canvas& c) { Button(c, ButtonState::Disabled); }},
        {"gfx/ui/base/dimmer", 64, 64, Drawing::Files, nullptr, Dimmer},
        {"gfx/ui/base/black", 16, 16, Drawing::Files, nullptr, Black},
        {"gfx/ui/events/battle", 56, 56, Drawing::Files, nullptr, [](Canvas& c) { EventBadge(c, News::Danger); }},
        {"gfx/ui/events/build_house", 56, 56, Drawing::Files, nullptr, [](Canvas& c) { EventBadge(c, News::Good); }},
        {"gfx/ui/events/crash_house", 56, 56, Drawing::Files, nullptr, [](Canvas& c) { EventBadge(c, News::Loss); }},
        {"gfx/ui/events/hungry", 56, 56, Drawing::Files, nullptr, [](Canvas& c) { EventBadge(c, News::Need); }},
        {"gfx/ui/events/inwater", 56, 56, Drawing::Files, nullptr, [](Canvas& c) { EventBadge(c, News::Need); }},
        {"gfx/ui/events/low_healt", 56, 56, Drawing::Files, nullptr, [](Canvas& c) { EventBadge(c, News::Need); }},
        {"gfx/ui/events/new", 56, 56, Drawing::Files, nullptr, [](Canvas& c) { EventBadge(c, News::Good); }},
        {"gfx/ui/events/task_new", 56, 56, Drawing::Files, nullptr, [](Canvas& c) { EventBadge(c, News::Good); }},
        {"gfx/ui/events/task_complete", 56, 56, Drawing::Files, nullptr, [](Canvas& c) { EventBadge(c, News::Good); }},
        {"gfx/ui/events/house_attack", 56, 56, Drawing::Files, nullptr, [](Canvas& c) { EventBadge(c, News::Danger); }},
        {"gfx/ui/events/stuck", 56, 56, Drawing::Files, nullptr, [](Canvas& c) { EventBadge(c, News::Need); }},
        {"gfx/ui/events/package", 56, 56, Drawing::Files, nullptr, [](Canvas& c) { EventBadge(c, News::Good); }},
        {"gfx/ui/events/new_store", 56, 56, Drawing::Files, nullptr, [](Canvas& c) { EventBadge(c, News::Good); }},
        {"gfx/ui/events/die", 56, 56, Drawing::Files, nullptr, [](Canvas& c) { EventBadge(c, News::Loss); }},
        {"gfx/ui/events/siege", 56, 56, Drawing::Files, nullptr, [](Canvas& c) { EventBadge(c, News::Danger); }},
        {"gfx/ui/events/new_creature", 56, 56, Drawing::Files, nullptr, [](Canvas& c) { EventBadge(c, News::Good); }},
        {"gfx/ui/events/building_attack", 56, 56, Drawing::Files, nullptr, [](Canvas& c) { EventBadge(c, News::Danger); }},
        {"gfx/ui/events/monster_wave", 56, 56, Drawing::Files, nullptr, [](Canvas& c) { EventBadge(c, News::Danger); }},
        {"gfx/ui/events/dwarf_die", 56, 56, Drawing::Files, nullptr, [](Canvas& c) { EventBadge(c, News::Loss); }},
        {"gfx/ui/events/air_attack", 56, 56, Drawing::Files, nullptr, [](Canvas& c) { EventBadge(c, News::Danger); }},
        {"gfx/ui/base/checkbox", 28, 28, Drawing::Files, nullptr, CheckBox},
        {"gfx/ui/base/mark", 28, 28, Drawing::Files, nullptr, Mark},
        {"gfx/ui/base/padlock", 28, 28, Drawing::Files, nullptr, Padlock},
        {"gfx/extra/activity_ban", 32, 32, Drawing::Files, nullptr, ActivityBan},
        {"gfx/extra/lock_ban_up", 32, 32, Drawing::Files, nullptr, LockBanUp},
        {"gfx/ui/base/bar_back", 128, 16, Drawing::Files, nullptr, BarBack},
        {"gfx/ui/base/bar_fill", 128, 16, Drawing::Files, nullptr, BarFill},
        {"gfx/ui/base/bar_band", 128, 16, Drawing::Files, nullptr, BarBand},
        {"gfx/ui/base/slider_track", 200, 10, Drawing::Files, nullptr, SliderTrack},
        {"gfx/ui/base/slider_thumb", 20, 28, Drawing::Files, nullptr, SliderThumb},
        {"gfx/ui/base/caret", 4, 24, Drawing::Files, nullptr, Caret},
        {"gfx/ui/base/scroll_strip", 128, 32, Drawing::Files, nullptr, ScrollStrip},
        {"gfx/ui/new_interface/inventory/slot", 56, 56, Drawing::Files, nullptr,
         [](Canvas& c) { Slot(c, palette::PanelDark, palette::PanelEdge); }},
        {"gfx/ui/new_interface/inventory/full_slot", 56, 56, Drawing::Files, nullptr,
         [](Canvas& c) { Slot(c, palette::Panel, Shade(palette::PanelEdge, 0.25f)); }},
        {"gfx/ui/new_interface/desk_slot", 64, 64, Drawing::Files, nullptr,
         [](Canvas& c) { Slot(c, palette::PanelDark, palette::PanelEdge); }},
        {"gfx/ui/new_interface/desk_slot_selekted", 64, 64, Drawing::Files, nullptr,
         SelectedSlot},
    };
}

}  // namespace assets
