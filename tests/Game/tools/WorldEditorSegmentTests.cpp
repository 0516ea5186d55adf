// The editor's level segments, headless over the shipped data: drawing them
// with Shift held, the segment panel's buttons, the group strips, copies, and
// the arrangement preview.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "IEngine.h"
#include "ShippedDialogFixture.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/Scale.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/HashStringBase.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "session/Render.h"
#include "tools/WorldEditor.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace fs = std::filesystem;
using testsupport::Narrow;

namespace {

// Each test starts with a fresh editor on the level left open after the level list is cancelled,
// with Shift held, because making, selecting and regrouping segments all need it. The helpers
// write the editor's cursor, anchor and drag fields directly and then call the one step under
// test. Tests that change Shift, the scroll or the segment list therefore affect what later helper
// calls do within the same test.
class WorldEditorSegmentTest : public dialogtest::ShippedDialogTest {
protected:
    WorldEditorSegmentTest() : editor(new WorldEditor()) {
        Render::ClearInstance();
        Water::ClearInstance();
        // The folder has to exist before Init runs on the user's levels; create_directories
        // accepts one that is already there.
        fs::create_directories(Narrow(FileSystemHelper::Instance()->GetUserFolder() + L"levels"));
        editor->Init();
        // Leaves the level list: the first 30 x 30 level.
        editor->OnDialogResult(static_cast<int>(HashStringBase<32>("cancel").hash));
        // Set last, so that Init and the dialog result above run before Shift is held.
        engInput::Instance()->shift = 1;
    }
    // Shift goes back to 0 here because this destructor does not clear engInput itself. The editor
    // is released before the singletons, so its teardown does not run after they have been
    // cleared.
    ~WorldEditorSegmentTest() override {
        engInput::Instance()->shift = 0;
        editor.Reset();
        Water::ClearInstance();
        Render::ClearInstance();
        Config::ClearInstance();
    }

    // The world being edited, even while a preview is open and CurrentWorld points elsewhere.
    // Tests rely on this to check that a preview leaves the edited level alone.
    World& W() { return *editor->editWorld; }
    std::vector<SegmentRecord>& Segments() { return W().segments; }
    // The index comes from the loaded block types, so it is looked up by name. A valid index is 0
    // or more; a negative value in a cell's fg or bg means no block there.
    int Dirt() { return W().FindBlockTypeIndex(HashStringBase<32>("dirt")); }
    static int Fg(const World& w, int x, int y) { return w.cells[static_cast<size_t>(w.CellIndex(x, y))].fg; }
    static int Bg(const World& w, int x, int y) { return w.cells[static_cast<size_t>(w.CellIndex(x, y))].bg; }
    static float Zoom() { return Scale::Instance()->GetZoom(); }

    // Both corners are cells, and both belong to the drag: (3, 4) to (6, 5) covers 4 columns and 2
    // rows. An anchor of (0, 0) counts as no anchor, so a drag starting there makes nothing.
    void Drag(int ax, int ay, int cx, int cy) {
        editor->anchorX = ax;
        editor->anchorY = ay;
        editor->cursorX = cx;
        editor->cursorY = cy;
        editor->dragging = 1;
        editor->CreateSegmentFromDrag();
    }
    // Bypasses the drag rules, so a test can choose range and group freely. The max corner is
    // exclusive: x 2, y 5, w 3, h 2 gives max (5, 7) and covers columns 2 to 4 and rows 5 to 6.
    // The returned reference points into the segment vector, so another add, a delete or a copy
    // can invalidate it.
    SegmentRecord& AddSegment(int x, int y, int w, int h, int minimum = 1, int maximum = 2, int group = -1) {
        SegmentRecord s;
        s.min = vec2<int>(x, y);
        s.max = vec2<int>(x + w, y + h);
        s.first = minimum;
        s.second = maximum;
        s.number = group;
        s.color = TBaseColor3<int>(40, 90, 160);
        Segments().push_back(s);
        editor->SortSegments();
        // Sorting may have moved the new record away from the end, so it is found again by its
        // corner. With two segments at the same corner, the first in order is returned.
        for (SegmentRecord& added : Segments())
            if (added.min.x == x && added.min.y == y) return added;
        return Segments().back();
    }
    // The pointer over the cell, as the cursor step hands it on.
    void HoverCell(int x, int y, int kind = IEngine::MOUSE_MOVE, vec2<int> screen = vec2<int>()) {
        // The cell decides which segments are hovered, while the screen point is what the panel's
        // buttons are hit with. The two are set independently, so they need not describe the same
        // place.
        editor->cursorX = x;
        editor->cursorY = y;
        editor->HoverSegments(kind, screen.x, screen.y);
    }
    // Frames of the panel, one event each, until it holds none.
    void DrainPanel() {
        // The limit of 200 frames keeps a panel that never empties its events from hanging the
        // test; the loop then simply ends with events still pending.
        for (int frame = 0; frame < 200 && editor->segmentPanel->GetEventCount() > 0; ++frame)
            editor->UpdateSegmentPanel(0.0f);
    }
    // A press and release on the panel's button while the selected segment
    // is hovered, with frames of the panel until its events are handled.
    void PressButton(const char* name) {
        // A failed ASSERT leaves this helper, not the calling test, which goes on to its own
        // checks.
        ASSERT_TRUE(editor->segmentPanel.IsValid());
        // Running and draining the panel first means that the button's position is read after an
        // update, and that events already waiting do not mix with the press.
        editor->UpdateSegmentPanel(0.0f);
        DrainPanel();
        engLayoutObject* button = editor->segmentPanel->FindObject(name);
        ASSERT_NE(button, nullptr) << name;
        const vec2<int> at = vec2<int>::FromRounded(button->GetWorldPosition());
        // The cursor cell stays on the segment while the screen point goes to the button. Moving
        // the cell too could drop the selection the button acts on.
        const int cx = editor->cursorX;
        const int cy = editor->cursorY;
        HoverCell(cx, cy, IEngine::MOUSE_MOVE, at);
        HoverCell(cx, cy, IEngine::MOUSE_LEFT_DOWN, at);
        HoverCell(cx, cy, IEngine::MOUSE_LEFT_UP, at);
        DrainPanel();
    }
    // The screen point inside a segment's group strip, by fractions of it.
    vec2<int> StripPoint(const SegmentRecord& s, float fx, float fy) {
        // World to screen is (cell * blockSize + scroll) * zoom. The strip starts at the segment's
        // bottom edge and is 30 units high before zoom. With blocks of 40, zoom 1 and scroll (-20,
        // -10), a segment with min (4, 3) and max (9, 5) has its strip at x 140, y 190, 200 wide,
        // so fractions 0.5, 0.5 give (240, 205).
        const float zoom = Zoom();
        const float block = static_cast<float>(W().blockSize);
        const float left = (static_cast<float>(s.min.x) * block + W().scroll.x) * zoom;
        const float top = (static_cast<float>(s.max.y) * block + W().scroll.y) * zoom;
        const float width = static_cast<float>(s.max.x - s.min.x) * block * zoom;
        return vec2<int>(static_cast<int>(std::floor(left + fx * width)),
                         static_cast<int>(std::floor(top + fy * 30.0f * zoom)));
    }

    Ref<WorldEditor> editor;
};

TEST_F(WorldEditorSegmentTest, AShiftDragMakesASegmentOnlyOverTwoRowsOrMore) {
    struct Case {
        const char* what;
        int ax, ay, cx, cy;
        int shift;
        uint8_t dragging;
        bool made;
        int x, y, w, h;
    };
    // Sizes count both end cells: from (9, 12) to (2, 7) the corner is (2, 7), the width 9 - 2 + 1
    // = 8 and the height 12 - 7 + 1 = 6. One column is enough, one row is not.
    const Case cases[] = {
        {"one row", 3, 4, 8, 4, 1, 1, false, 0, 0, 0, 0},
        {"two rows", 3, 4, 6, 5, 1, 1, true, 3, 4, 4, 2},
        {"dragged up and left", 9, 12, 2, 7, 1, 1, true, 2, 7, 8, 6},
        {"one column, two rows", 5, 5, 5, 6, 1, 1, true, 5, 5, 1, 2},
        {"started on a segment or at cell (0, 0)", 0, 0, 6, 9, 1, 1, false, 0, 0, 0, 0},
        {"without Shift", 3, 4, 6, 8, 0, 1, false, 0, 0, 0, 0},
        {"a click, no drag", 3, 4, 6, 8, 1, 0, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Segments().clear();
        engInput::Instance()->shift = c.shift;
        editor->anchorX = c.ax;
        editor->anchorY = c.ay;
        editor->cursorX = c.cx;
        editor->cursorY = c.cy;
        editor->dragging = c.dragging;
        editor->CreateSegmentFromDrag();
        if (!c.made) {
            EXPECT_TRUE(Segments().empty());
            continue;
        }
        ASSERT_EQ(Segments().size(), 1u);
        const SegmentRecord& s = Segments()[0];
        EXPECT_EQ(s.min.x, c.x);
        EXPECT_EQ(s.min.y, c.y);
        EXPECT_EQ(s.max.x - s.min.x, c.w);
        EXPECT_EQ(s.max.y - s.min.y, c.h);
        // A new segment starts with the repeat range 1 to 2 and with -1, which stands for no
        // group.
        EXPECT_EQ(s.first, 1);
        EXPECT_EQ(s.second, 2);
        EXPECT_EQ(s.number, -1);
        EXPECT_EQ(s.hovered, 0);
        EXPECT_EQ(s.repeatCount, 0);
    }
}

TEST_F(WorldEditorSegmentTest, NewSegmentsGetColoursFrom10To255AndStaySortedByX) {
    const int columns[] = {20, 4, 12, 1, 25, 7};
    // The rows repeat after 20 rounds, so rounds 20 to 39 draw the same rectangles again. The
    // count of 240, 40 rounds of 6 columns, thus also shows that an identical segment is accepted.
    for (int round = 0; round < 40; ++round)
        for (const int x : columns) Drag(x, 2 + round % 20, x + 1, 3 + round % 20);
    ASSERT_EQ(Segments().size(), 240u);
    bool varied = false;
    for (size_t i = 0; i < Segments().size(); ++i) {
        const SegmentRecord& s = Segments()[i];
        for (const int component : {s.color.r, s.color.g, s.color.b}) {
            EXPECT_GE(component, 10);
            EXPECT_LE(component, 255);
        }
        if (s.color.r != Segments()[0].color.r) varied = true;
        // Neighbours may share a column; the order among equal x values is left open.
        if (i > 0) {
            EXPECT_LE(Segments()[i - 1].min.x, s.min.x) << i;
        }
    }
    EXPECT_TRUE(varied);
}

// The anchor is right of the cursor but above it, so the corner takes x from one and y from the
// other: cell (3, 2). The rectangle is x, y, width, height, and the position is rounded, not cut
// off: with blocks of 40, 120 - 35.4 = 84.6 gives 85.
TEST_F(WorldEditorSegmentTest, TheDragRectangleSpansBothCellsInUnzoomedPixels) {
    W().SetScroll(-35.4f, 12.6f);
    const int block = W().blockSize;
    editor->anchorX = 5;
    editor->anchorY = 2;
    editor->cursorX = 3;
    editor->cursorY = 4;
    int rect[4];
    editor->GetDragRect(rect);
    EXPECT_EQ(rect[0], static_cast<int>(std::lround(block * 3 - 35.4f)));
    EXPECT_EQ(rect[1], static_cast<int>(std::lround(block * 2 + 12.6f)));
    EXPECT_EQ(rect[2], 3 * block);
    EXPECT_EQ(rect[3], 3 * block);
}

// The boxes are (2, 2) to (8, 8) and (4, 4) to (10, 10), max exclusive. Cell (5, 5) lies in both
// and the higher index wins; cell (8, 3) is past the first box's last column and above the second.
TEST_F(WorldEditorSegmentTest, TheLastHoveredSegmentIsSelectedOnlyWithShift) {
    AddSegment(2, 2, 6, 6);
    AddSegment(4, 4, 6, 6);
    HoverCell(5, 5);
    EXPECT_EQ(Segments()[0].hovered, 1);
    EXPECT_EQ(Segments()[1].hovered, 1);
    EXPECT_EQ(editor->selectedSegment, 1);
    HoverCell(3, 3);
    EXPECT_EQ(editor->selectedSegment, 0);
    EXPECT_EQ(Segments()[1].hovered, 0);
    // The right and bottom edges are outside.
    HoverCell(8, 3);
    EXPECT_EQ(editor->selectedSegment, -1);

    // Without Shift the selection is dropped, but the hovered flags are not recomputed: both stay
    // 1 from cell (5, 5) although (20, 20) is in neither box.
    HoverCell(5, 5);
    engInput::Instance()->shift = 0;
    HoverCell(20, 20);
    EXPECT_EQ(editor->selectedSegment, -1);
    EXPECT_EQ(Segments()[0].hovered, 1);
    EXPECT_EQ(Segments()[1].hovered, 1);
}

TEST_F(WorldEditorSegmentTest, ThePanelButtonsSetTheRepeatRange) {
    struct Case {
        const char* button;
        int minimum, maximum;
        int wantMinimum, wantMaximum;
    };
    // The two ends push each other so that minimum never exceeds maximum: up1 from 2-2 gives 3-3,
    // and down2 from 2-2 gives 1-1. Neither end goes below 0.
    const Case cases[] = {
        {"up1", 1, 2, 2, 2},   {"up1", 2, 2, 3, 3},   {"down1", 1, 2, 0, 2}, {"down1", 0, 2, 0, 2},
        {"up2", 1, 2, 1, 3},   {"down2", 1, 3, 1, 2}, {"down2", 2, 2, 1, 1}, {"down2", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " from " + std::to_string(c.minimum) + "-" + std::to_string(c.maximum));
        Segments().clear();
        AddSegment(3, 3, 4, 3, c.minimum, c.maximum);
        HoverCell(4, 4);
        ASSERT_EQ(editor->selectedSegment, 0);
        PressButton(c.button);
        EXPECT_EQ(Segments()[0].first, c.wantMinimum);
        EXPECT_EQ(Segments()[0].second, c.wantMaximum);
    }
}

// Deleting index 0 moves the other segment into that index. The selection must become -1, or the
// next command would act on a segment the pointer was never over.
TEST_F(WorldEditorSegmentTest, DeleteClearsTheSelectionAndTheButtonsActAgainAfterTheNextHover) {
    AddSegment(2, 2, 3, 3);
    AddSegment(10, 2, 3, 3, 1, 5);
    HoverCell(3, 3);
    PressButton("del");
    ASSERT_EQ(Segments().size(), 1u);
    EXPECT_EQ(Segments()[0].min.x, 10);
    EXPECT_EQ(editor->selectedSegment, -1);

    // Nothing selected: the panel's commands wait.
    editor->UpdateSegmentPanel(0.0f);
    EXPECT_EQ(Segments()[0].first, 1);

    HoverCell(11, 3);
    ASSERT_EQ(editor->selectedSegment, 0);
    PressButton("up1");
    EXPECT_EQ(Segments()[0].first, 2);
    EXPECT_EQ(Segments()[0].second, 5);
}

TEST_F(WorldEditorSegmentTest, ClicksOnTheStripUnderASegmentStepItsGroup) {
    struct Case {
        const char* what;
        int group;
        int kind;
        float fx, fy;
        int shift;
        bool taken;
        int wantGroup;
    };
    // A left press adds 1 and a right press takes 1 away, stopping at -1. All four edges of the
    // strip count as inside. A fraction of 1.2 lies 36 units down a 30 unit strip, and -1.0 lies
    // 30 units above it.
    const Case cases[] = {
        {"left at -1", -1, IEngine::MOUSE_LEFT_DOWN, 0.5f, 0.5f, 1, true, 0},
        {"left at 3", 3, IEngine::MOUSE_LEFT_DOWN, 0.5f, 0.5f, 1, true, 4},
        {"right at 2", 2, IEngine::MOUSE_RIGHT_DOWN, 0.5f, 0.5f, 1, true, 1},
        {"right at 0", 0, IEngine::MOUSE_RIGHT_DOWN, 0.5f, 0.5f, 1, true, -1},
        {"right at -1", -1, IEngine::MOUSE_RIGHT_DOWN, 0.5f, 0.5f, 1, true, -1},
        {"left edge and top edge", -1, IEngine::MOUSE_LEFT_DOWN, 0.0f, 0.0f, 1, true, 0},
        {"right edge and bottom edge", -1, IEngine::MOUSE_LEFT_DOWN, 1.0f, 1.0f, 1, true, 0},
        {"inside the segment, above its strip", -1, IEngine::MOUSE_LEFT_DOWN, 0.5f, -1.0f, 1, false, -1},
        {"below the strip", -1, IEngine::MOUSE_LEFT_DOWN, 0.5f, 1.2f, 1, false, -1},
        {"a release", -1, IEngine::MOUSE_LEFT_UP, 0.5f, 0.5f, 1, false, -1},
        {"without Shift", -1, IEngine::MOUSE_LEFT_DOWN, 0.5f, 0.5f, 0, false, -1},
    };
    // A scroll other than zero makes the hit test fail if it leaves the scroll out.
    W().SetScroll(-20.0f, -10.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Segments().clear();
        AddSegment(4, 3, 5, 2, 1, 2, c.group);
        engInput::Instance()->shift = c.shift;
        const vec2<int> at = StripPoint(Segments()[0], c.fx, c.fy);
        EXPECT_EQ(editor->ClickSegmentStrip(c.kind, at.x, at.y), c.taken);
        EXPECT_EQ(Segments()[0].number, c.wantGroup);
    }
}

TEST_F(WorldEditorSegmentTest, OnlyTheFirstStripUnderThePointerTakesTheClick) {
    AddSegment(4, 3, 5, 2);
    AddSegment(6, 3, 5, 2);
    // A tenth into the second strip is column 6.5, which the first strip, columns 4 to 8, also
    // covers. The lower index wins here, whereas hovering selects the higher one.
    const vec2<int> at = StripPoint(Segments()[1], 0.1f, 0.5f);
    EXPECT_TRUE(editor->ClickSegmentStrip(IEngine::MOUSE_LEFT_DOWN, at.x, at.y));
    EXPECT_EQ(Segments()[0].number, 0);
    EXPECT_EQ(Segments()[1].number, -1);
}

TEST_F(WorldEditorSegmentTest, CopyPlacesTheCellsTwoColumnsRightOfTheLastBlockInItsRows) {
    const int dirt = Dirt();
    ASSERT_GE(dirt, 0);
    ASSERT_EQ(W().width, 30);
    // A 3 x 2 segment at (2, 5) holding a pattern; another block in column
    // 29, one row under the segment, where copies look too.
    AddSegment(2, 5, 3, 2, 2, 4, 7);
    W().SetBlock(2, 5, dirt, false);
    W().SetBackBlock(4, 6, dirt);
    W().SetBlock(29, 7, dirt, false);
    const int height = W().height;

    editor->CopySegment(0);
    // 29 + 2 = 31 is past the grid: it grows to 3 + 10 + 31 columns.
    EXPECT_EQ(W().width, 44);
    EXPECT_EQ(W().height, height);
    ASSERT_EQ(Segments().size(), 2u);
    // Cells move by 31 - 2 = 29 columns and keep their rows: the front block at (2, 5) lands on
    // (31, 5) and the back block at (4, 6) on (33, 6). The empty cell (3, 5) stays empty at (32,
    // 5). Range and group are carried over.
    const SegmentRecord& copy = Segments()[1];
    EXPECT_EQ(copy.min.x, 31);
    EXPECT_EQ(copy.min.y, 5);
    EXPECT_EQ(copy.max.x, 34);
    EXPECT_EQ(copy.max.y, 7);
    EXPECT_EQ(copy.first, 2);
    EXPECT_EQ(copy.second, 4);
    EXPECT_EQ(copy.number, 7);
    EXPECT_EQ(copy.repeatCount, 0);
    EXPECT_EQ(Fg(W(), 31, 5), dirt);
    EXPECT_EQ(Bg(W(), 33, 6), dirt);
    EXPECT_LT(Fg(W(), 32, 5), 0);
    // The cells already there are kept.
    EXPECT_EQ(Fg(W(), 29, 7), dirt);
}

TEST_F(WorldEditorSegmentTest, CopyWithinTheGridOrWithNoBlockInItsRows) {
    const int dirt = Dirt();
    AddSegment(2, 5, 3, 2);
    editor->CopySegment(0);
    EXPECT_EQ(Segments().size(), 1u) << "no block in the rows: nothing to copy after";
    EXPECT_EQ(W().width, 30);

    // The last block in the rows is now in column 10, so the copy starts at 12 and ends before 15,
    // inside the 30 columns, and the grid does not grow. Had column 25 counted, it would start at
    // 27.
    W().SetBlock(10, 6, dirt, false);
    // A block above the rows is not looked at.
    W().SetBlock(25, 4, dirt, false);
    editor->CopySegment(0);
    EXPECT_EQ(W().width, 30);
    ASSERT_EQ(Segments().size(), 2u);
    EXPECT_EQ(Segments()[1].min.x, 12);
    // An index outside the list is ignored, on either side.
    editor->CopySegment(5);
    editor->CopySegment(-1);
    EXPECT_EQ(Segments().size(), 2u);
}

TEST_F(WorldEditorSegmentTest, CopyRefusesABoxOutsideTheLevel) {
    W().SetBlock(3, 3, Dirt(), false);
    const struct {
        const char* what;
        int x, y, w, h;
    } cases[] = {
        {"wider than any grid", 2, 2, 1 << 30, 3},
        {"past the bottom", 2, 28, 3, 5},
        {"left of the grid", -4, 2, 3, 3},
        {"reversed", 6, 2, -3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Segments().clear();
        // Pushed directly, since these boxes are invalid on purpose and the index must be 0.
        SegmentRecord s;
        s.min = vec2<int>(c.x, c.y);
        s.max = vec2<int>(c.x + c.w, c.y + c.h);
        Segments().push_back(s);
        // The log keeps the lines of earlier cases, so each case compares with the count before
        // it. The new line also tells a refused box from a copy that found no block in its rows,
        // which leaves the list unchanged as well.
        const size_t before = log->CountContaining(L"not copied");
        editor->CopySegment(0);
        EXPECT_EQ(W().width, 30);
        EXPECT_EQ(Segments().size(), 1u);
        EXPECT_EQ(log->CountContaining(L"not copied"), before + 1);
    }
}

TEST_F(WorldEditorSegmentTest, CopyFromThePanelAddsASegment) {
    W().SetBlock(3, 3, Dirt(), false);
    AddSegment(2, 2, 3, 3);
    HoverCell(3, 3);
    PressButton("copy");
    ASSERT_EQ(Segments().size(), 2u);
    // The block in column 3 belongs to the segment itself, and 3 + 2 = 5 puts the copy directly
    // against the segment's right edge.
    EXPECT_EQ(Segments()[1].min.x, 5);
}

TEST_F(WorldEditorSegmentTest, ThePreviewRepeatsSegmentsAndKeepsOneOfEachGroup) {
    const int dirt = Dirt();
    // A lone grouped segment two wide holding a block, an ungrouped one, and
    // a group of three alternatives.
    for (int y = 2; y < 4; ++y) W().SetBlock(1, y, dirt, false);
    AddSegment(1, 2, 2, 2, 2, 3, 5);
    AddSegment(6, 2, 2, 2, 1, 2, -1);
    AddSegment(10, 8, 2, 2, 1, 3, 0);
    AddSegment(13, 8, 2, 2, 1, 3, 0);
    AddSegment(16, 8, 2, 2, 1, 3, 0);
    W().SetScroll(-44.0f, -12.0f);
    const int width = W().width;
    const std::vector<SegmentRecord> edited = Segments();

    // Repeat counts and the member kept from a group may differ between previews, so the rules are
    // checked over several rounds.
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        editor->RunCommand("preview");
        ASSERT_TRUE(editor->previewWorld);
        World& preview = *editor->previewWorld;
        EXPECT_EQ(CurrentWorld, &preview);
        EXPECT_EQ(preview.showGrid, 0);
        EXPECT_EQ(preview.gameMode, 0);
        EXPECT_EQ(preview.noBackgrounds, 1);
        EXPECT_FLOAT_EQ(preview.scroll.x, -44.0f);
        EXPECT_FLOAT_EQ(preview.scroll.y, -12.0f);
        ASSERT_EQ(preview.arrangedSegments.size(), edited.size());
        int extra = 0;
        int kept = 0;
        for (size_t i = 0; i < edited.size(); ++i) {
            const SegmentRecord& s = preview.arrangedSegments[i];
            const int count = s.repeatCount;
            // Each segment here is 2 columns wide, and its repeats are added to the full edited
            // width. Counts of 2 and 1 plus 3 for the kept alternative add 4 + 2 + 6 = 12 columns,
            // so 30 becomes 42.
            extra += count * 2;
            // In group 0 one member stands at least once and the others have a count of 0, so the
            // minimum of 1 does not hold for each of them. Group 5 has a single member, which is
            // therefore kept within its range.
            if (edited[i].number == 0) {
                if (count > 0) ++kept;
                EXPECT_LE(count, 3);
            } else {
                EXPECT_GE(count, edited[i].first);
                EXPECT_LE(count, edited[i].second);
            }
        }
        EXPECT_EQ(kept, 1);
        EXPECT_EQ(preview.width, width + extra);
        // The lone grouped segment stands count times side by side.
        const int lone = preview.arrangedSegments[0].repeatCount;
        // The block fills just the left column of the segment, so copies show in columns 1, 3 and,
        // with a count of 3, 5. The next such column must be empty, which catches one copy too
        // many.
        for (int copy = 0; copy < lone; ++copy) EXPECT_EQ(Fg(preview, 1 + copy * 2, 3), dirt) << copy;
        EXPECT_LT(Fg(preview, 1 + lone * 2, 3), 0);
        // The edit world is untouched.
        EXPECT_EQ(W().width, width);
        EXPECT_EQ(Segments().size(), edited.size());
        for (const SegmentRecord& s : Segments()) EXPECT_EQ(s.repeatCount, 0);

        // The same command closes the preview. The view travels both ways: the edited level's
        // scroll goes in, and the preview's last scroll comes back.
        preview.SetScroll(-70.0f, -5.0f);
        editor->RunCommand("preview");
        EXPECT_FALSE(editor->previewWorld);
        EXPECT_EQ(CurrentWorld, editor->editWorld.Get());
        EXPECT_FLOAT_EQ(W().scroll.x, -70.0f);
        EXPECT_FLOAT_EQ(W().scroll.y, -5.0f);
        W().SetScroll(-44.0f, -12.0f);
    }
}

TEST_F(WorldEditorSegmentTest, DuringAPreviewThePanelDoesNothing) {
    AddSegment(3, 3, 4, 3, 1, 2);
    HoverCell(4, 4);
    editor->RunCommand("preview");
    ASSERT_TRUE(editor->previewWorld);
    // The segment was selected before the preview opened, so the unchanged maximum of 2 comes from
    // the preview and not from a lack of selection.
    PressButton("up2");
    EXPECT_EQ(Segments()[0].second, 2);
    editor->RunCommand("preview");
}

}  // namespace
