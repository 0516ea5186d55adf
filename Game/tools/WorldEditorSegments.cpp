// Level segments drawn with Shift held, and the arrangement preview.
#include "tools/WorldEditor.h"

#include "framework/app/engGameApp.h"
#include "framework/media/engSprite.h"
#include "framework/ui/engLayout.h"
#include "objects/ItemEntity.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "IEngine.h"
#include "data/Scale.h"
#include "framework/core/DrawHelper.h"
#include "framework/core/engLog.h"
#include "Platform.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/engFont.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayoutRequest.h"
#include "world/World.h"

namespace {

// Creates, edits and draws the edit world's segments, which are boxes of cells with a number range
// and a group. New boxes come from a Shift drag or a copy, and the list is then sorted by left
// edge. Because selectedSegment is an index into that list, it goes stale when the list changes,
// and HoverSegments finds it anew from the cursor cell. Strip clicks change the group, while the
// panel's buttons copy, delete or change the range. The preview arranges a copy in a second world,
// so the level being edited keeps its own layout.
bool ShiftHeld() {
    const engInput* input = engInput::PeekInstance();
    return input && input->shift != 0;
}

float CurrentZoom() { return Scale::Instance()->GetZoom(); }

// max lies one past the last cell: min 3 and max 7 cover cells 3 to 6, a width of 4.
int SegmentWidth(const SegmentRecord& s) { return s.max.x - s.min.x; }
int SegmentHeight(const SegmentRecord& s) { return s.max.y - s.min.y; }

// The remainder of a non-negative random number is 0 to 245, so each channel falls between 10 and
// 255 and none is fully dark.
TBaseColor3<int> RandomSegmentColour() {
    const int r = 10 + Platform::rand_int() % 246;
    const int g = 10 + Platform::rand_int() % 246;
    const int b = 10 + Platform::rand_int() % 246;
    return TBaseColor3<int>(r, g, b);
}

SegmentRecord MakeSegment(int x, int y, int w, int h, int minimum, int maximum, int group) {
    SegmentRecord s;
    s.min = vec2<int>(x, y);
    s.max = vec2<int>(x + w, y + h);
    s.first = minimum;
    s.second = maximum;
    s.number = group;
    s.color = RandomSegmentColour();
    s.hovered = 0;
    // DrawPreviewStrips passes over segments whose repeatCount is 0.
    s.repeatCount = 0;
    return s;
}

// The zoomed screen rectangle of a segment: left, top, width, height.
void SegmentScreenRect(const World& world, const SegmentRecord& s, float zoom, float* r) {
    // Scroll is in unzoomed pixels and is added before the zoom is applied. For min.x 4, blocks of
    // 32, scroll -28 and zoom 1.5, left is (128 - 28) * 1.5 = 150.
    const float block = static_cast<float>(world.blockSize);
    r[0] = (static_cast<float>(s.min.x) * block + world.scroll.x) * zoom;
    r[1] = (static_cast<float>(s.min.y) * block + world.scroll.y) * zoom;
    r[2] = static_cast<float>(SegmentWidth(s)) * block * zoom;
    r[3] = static_cast<float>(SegmentHeight(s)) * block * zoom;
}

// "second listed, else default" and "first listed, else default".
engFont* ListedFont(int index) {
    FontRegistry* fonts = FontRegistry::PeekInstance();
    return fonts ? fonts->GetListedFont(index) : nullptr;
}

void DrawCentredText(engFont* font, const std::string& text, float centreX, float top, float scale) {
    if (!font || text.empty()) return;
    // The font measures unscaled text, so the width is scaled before it is halved: 200 pixels at
    // scale 0.4 become 80, and the text starts 40 left of the centre.
    const float width = static_cast<float>(font->GetTextWidth(text.c_str())) * scale;
    font->DrawTransformed(vec2<float>(centreX - width / 2.0f, top), text.c_str(), 0.0f, vec2<float>(scale, scale));
}

// Group -1 means none. Its empty text makes DrawCentredText return without drawing.
std::string GroupText(int group) { return group == -1 ? std::string() : std::to_string(group); }

// The group and the index under a strip, in white.
void DrawStripLabels(const SegmentRecord& s, size_t index, float left, float width, float bottom, float zoom) {
    if (g_Engine) g_Engine->SetColor(255, 255, 255, 255);
    DrawCentredText(ListedFont(1), GroupText(s.number), left + width / 2.0f, bottom + 2.0f, 0.4f * zoom);
    if (engFont* font = ListedFont(0)) {
        const std::string text = std::to_string(index);
        font->DrawTransformed(vec2<float>(left + 10.0f * zoom, bottom + 2.0f), text.c_str(), 0.0f,
                              vec2<float>(zoom, zoom));
    }
}

}  // namespace

void WorldEditor::CreateSegmentFromDrag() {
    if (!editWorld || !dragging || !ShiftHeld() || (anchorX == 0 && anchorY == 0)) return;
    const int x = std::min(anchorX, cursorX);
    const int y = std::min(anchorY, cursorY);
    // The anchor and cursor cells both belong to the box, hence the + 1. Anchor 8 and cursor 5
    // give x 5 and width 4, and so max 9.
    const int w = std::max(anchorX, cursorX) - x + 1;
    const int h = std::max(anchorY, cursorY) - y + 1;
    // A drag within a single row makes no segment; a single column of two or more rows does.
    if (h < 2) return;
    // A new segment starts with the range 1-2 and no group.
    editWorld->segments.push_back(MakeSegment(x, y, w, h, 1, 2, -1));
    SortSegments();
}

void WorldEditor::GetDragRect(int* rect) const {
    // Cleared first, so the caller gets a defined, empty rectangle when there is no edit world.
    rect[0] = rect[1] = rect[2] = rect[3] = 0;
    if (!editWorld) return;
    const World& world = *editWorld;
    const int block = world.blockSize;
    const int x = std::min(anchorX, cursorX);
    const int y = std::min(anchorY, cursorY);
    // Scroll is fractional, so the position is rounded; the size is a whole number of blocks and
    // needs no rounding. DrawSegmentOverlay applies the zoom.
    rect[0] = static_cast<int>(std::lround(static_cast<float>(block * x) + world.scroll.x));
    rect[1] = static_cast<int>(std::lround(static_cast<float>(block * y) + world.scroll.y));
    rect[2] = (std::max(anchorX, cursorX) - x + 1) * block;
    rect[3] = (std::max(anchorY, cursorY) - y + 1) * block;
}

void WorldEditor::CopySegment(int index) {
    if (!editWorld || index < 0 || index >= static_cast<int>(editWorld->segments.size())) return;
    World& world = *editWorld;
    // A copy, not a reference: push_back may move the vector's storage and the sort reorders it.
    const SegmentRecord source = world.segments[static_cast<size_t>(index)];
    const int x = source.min.x;
    const int y = source.min.y;
    const int w = SegmentWidth(source);
    const int h = SegmentHeight(source);
    // A box from a broken map could ask for a grid no memory holds.
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || source.max.x > world.width || source.max.y > world.height) {
        engLog::Instance()->Write(engLog::Message(
            engLog::LEVEL_ERROR, "Segment " + std::to_string(index) + " not copied: its box is not inside the level."));
        return;
    }
    // The rightmost column with a block in the segment's rows or the row under them.
    int last = -1;
    // Columns are searched from the right and the outer loop ends at the first hit. The row bound
    // includes y + h, the row just below the box, which is off the grid for a box touching the
    // bottom.
    for (int column = world.width - 1; column >= 0 && last < 0; --column)
        for (int row = y; row <= y + h; ++row) {
            if (!world.IsInGrid(column, row)) continue;
            const WorldCell& cell = world.cells[static_cast<size_t>(world.CellIndex(column, row))];
            if (cell.fg >= 0 || cell.bg >= 0) {
                last = column;
                break;
            }
        }
    // With no block in those rows there is nothing to place the copy after, so none is made.
    if (last < 0) return;
    // Leaves one column free: with the last block in column 20, the copy starts at 22.
    const int newX = last + 2;
    // Grown before copying so that the target fits. With newX 22 and w 6, a width of 29 or less
    // becomes 38, which leaves room to the right of the copy.
    if (world.width <= w + 1 + newX) world.Resize(w + 10 + newX, world.height);
    world.CopyRect(BlockRect{x, y, w, h}, vec2<int>(newX, y));
    // The copy keeps the source's range and group but gets a colour of its own.
    world.segments.push_back(MakeSegment(newX, y, w, h, source.first, source.second, source.number));
    SortSegments();
}

void WorldEditor::SortSegments() {
    if (!editWorld) return;
    // std::sort is not stable, so segments with equal left edges may end up in either order. An
    // index or reference taken before the sort may name another segment afterwards.
    std::sort(editWorld->segments.begin(), editWorld->segments.end(),
              [](const SegmentRecord& a, const SegmentRecord& b) { return a.min.x < b.min.x; });
}

void WorldEditor::StartPreview() {
    // A running preview is kept, so a second call changes nothing.
    if (!editWorld || previewWorld) return;
    World* edited = editWorld.Get();
    previewWorld = new World();
    World& preview = *previewWorld;
    preview.ResetView();
    preview.showGrid = 0;
    preview.gameMode = 0;
    preview.noBackgrounds = 1;
    // The level is copied before ArrangeSegments runs, so the rearranging is done on the preview's
    // own data.
    preview.CopyFrom(*edited);
    preview.InitSpecialBlocks();
    preview.LoadSkyTextures();
    preview.ArrangeSegments();
    // The preview opens at the scroll position the editor had.
    preview.SetScroll(edited->scroll.x, edited->scroll.y);
    // CurrentWorld is set from a plain pointer; the reference in previewWorld is what holds the
    // world. Ending the preview has to make the edit world current again.
    CurrentWorld = previewWorld.Get();
}

// Relies on OnPointer having moved the cursor to this event's cell. Flags are set again for the
// whole list, so old ones do not linger while Shift is held.
void WorldEditor::HoverSegments(int kind, int x, int y) {
    if (!editWorld || !ShiftHeld()) {
        selectedSegment = -1;
        return;
    }
    selectedSegment = -1;
    std::vector<SegmentRecord>& segments = editWorld->segments;
    for (size_t i = 0; i < segments.size(); ++i) {
        SegmentRecord& s = segments[i];
        s.hovered = s.min.x <= cursorX && cursorX < s.max.x && s.min.y <= cursorY && cursorY < s.max.y;
        // No early exit: where boxes overlap, the later one in the list becomes the selection,
        // although each of them is marked hovered.
        if (s.hovered) selectedSegment = static_cast<int>(i);
    }
    // During a preview the panel waits: no click is kept for later.
    if (selectedSegment >= 0 && !previewWorld && segmentPanel.IsValid()) segmentPanel->engLayoutObject::OnPointer(kind, vec2<int>(x, y));
}

bool WorldEditor::ClickSegmentStrip(int kind, int x, int y) {
    if (!editWorld || !ShiftHeld()) return false;
    if (kind != IEngine::MOUSE_LEFT_DOWN && kind != IEngine::MOUSE_RIGHT_DOWN) return false;
    const float zoom = CurrentZoom();
    const float px = static_cast<float>(x);
    const float py = static_cast<float>(y);
    for (SegmentRecord& s : editWorld->segments) {
        float r[4];
        SegmentScreenRect(*editWorld, s, zoom, r);
        // The strip begins at the bottom edge of the box and is 30 pixels high before zoom.
        // DrawSegmentOverlay draws it with the same numbers, so the two must change together.
        const float top = r[1] + r[3];
        if (px < r[0] || px > r[0] + r[2] || py < top || py > top + 30.0f * zoom) continue;
        // Left raises the group, from -1 to 0 the first time; right lowers it and stops at -1. The
        // click counts as taken even at that limit, so OnPointer goes no further.
        if (kind == IEngine::MOUSE_LEFT_DOWN)
            ++s.number;
        else if (s.number >= 0)
            --s.number;
        return true;
    }
    return false;
}

void WorldEditor::UpdateSegmentPanel(float dt) {
    if (!editWorld || previewWorld || !segmentPanel.IsValid()) return;
    std::vector<SegmentRecord>& segments = editWorld->segments;
    // The index may be from before the list last changed, so it is checked against the present
    // size.
    if (selectedSegment < 0 || selectedSegment >= static_cast<int>(segments.size())) return;
    segmentPanel->engLayoutObject::Update(dt);
    engLayoutRequest event;
    // At most one event is taken per call, and one that is not a click is dropped.
    if (segmentPanel->GetEventCount() == 0 || !segmentPanel->PopEvent(event) || !event.IsClick()) return;
    const std::string name = event.name.ToString();
    const auto is = [&name](const char* button) { return strcasecmp(name.c_str(), button) == 0; };
    // Copying and deleting can invalidate this reference, so neither branch may touch s after its
    // call.
    SegmentRecord& s = segments[static_cast<size_t>(selectedSegment)];
    if (is("copy")) {
        CopySegment(selectedSegment);
    } else if (is("del")) {
        segments.erase(segments.begin() + selectedSegment);
        // The index would now name the following segment, or none at all.
        selectedSegment = -1;
        SortSegments();
    } else if (is("up1")) {
        // The range keeps first at or below second by pulling the other end along: 3-3 becomes 4-4
        // here, and down2 turns 2-2 into 1-1. Neither end is lowered below 0.
        ++s.first;
        if (s.second < s.first) s.second = s.first;
    } else if (is("down1")) {
        if (s.first > 0) --s.first;
    } else if (is("up2")) {
        ++s.second;
    } else if (is("down2")) {
        if (s.second > 0) --s.second;
        if (s.first > s.second) s.first = s.second;
    }
}

void WorldEditor::DrawSegmentOverlay() {
    if (!editWorld || !g_Engine) return;
    const World& world = *editWorld;
    const float zoom = CurrentZoom();
    DrawHelper* draw = DrawHelper::Instance();
    // The same anchor test as in CreateSegmentFromDrag, so a drag that began on a hovered segment
    // shows no rectangle.
    if (dragging && (anchorX != 0 || anchorY != 0)) {
        int rect[4];
        GetDragRect(rect);
        draw->SetColor(TBaseColor3<int>(255, 255, 255), 125);
        draw->DrawRect(static_cast<float>(rect[0]) * zoom, static_cast<float>(rect[1]) * zoom,
                       static_cast<float>(rect[2]) * zoom, static_cast<float>(rect[3]) * zoom, true);
    }
    for (size_t i = 0; i < world.segments.size(); ++i) {
        const SegmentRecord& s = world.segments[i];
        float r[4];
        SegmentScreenRect(world, s, zoom, r);
        const float bottom = r[1] + r[3];
        // Hovering doubles the fill's opacity and darkens the outline below, which marks the box
        // the panel acts on.
        draw->SetColor(s.color, s.hovered ? 100 : 50);
        draw->DrawRect(r[0], r[1], r[2], r[3], true);
        draw->SetColor(TBaseColor3<int>(0, 0, 0), s.hovered ? 255 : 80);
        draw->DrawRect(r[0], r[1], r[2], r[3], false);
        // A second outline one pixel further in makes the border two pixels thick at any zoom.
        draw->DrawRect(r[0] + 1.0f, r[1] + 1.0f, r[2] - 2.0f, r[3] - 2.0f, false);
        draw->SetColor(s.color, 200);
        draw->DrawRect(r[0], bottom, r[2], 30.0f * zoom, true);
        g_Engine->SetColor(255, 255, 255, 255);
        DrawCentredText(ListedFont(1), std::to_string(s.first) + "-" + std::to_string(s.second),
                        r[0] + r[2] / 2.0f, r[1] - 30.0f * zoom, 0.4f * zoom);
        DrawStripLabels(s, i, r[0], r[2], bottom, zoom);
        if (s.hovered && segmentPanel.IsValid()) {
            // The only label without a shipped text of its own.
            segmentPanel->ThrowRequest(engLayoutRequest::KIND_VALUE, "copy_label", TaggedValue::FromWideString(L"copy"));
            // Placed on each draw, because scrolling and zooming move the box. The update with
            // zero time follows the move and comes before the panel is drawn.
            segmentPanel->SetPosition(r[0], r[1]);
            segmentPanel->engLayoutObject::Update(0.0f);
            segmentPanel->Draw();
        }
    }
}

void WorldEditor::DrawPreviewStrips() {
    if (!previewWorld || !g_Engine) return;
    const World& world = *previewWorld;
    const float zoom = CurrentZoom();
    DrawHelper* draw = DrawHelper::Instance();
    for (size_t i = 0; i < world.arrangedSegments.size(); ++i) {
        const SegmentRecord& s = world.arrangedSegments[i];
        // Skipped segments still count in i, so the printed number is the position in
        // arrangedSegments.
        if (s.repeatCount <= 0) continue;
        float r[4];
        SegmentScreenRect(world, s, zoom, r);
        // One strip spans all repeats from the left edge of the box: 192 pixels repeated 3 times
        // give 576.
        const float width = r[2] * static_cast<float>(s.repeatCount);
        const float bottom = r[1] + r[3];
        draw->SetColor(s.color, 200);
        draw->DrawRect(r[0], bottom, width, 30.0f * zoom, true);
        DrawStripLabels(s, i, r[0], width, bottom, zoom);
    }
}
