// The level editor's pointer, keys and typed characters over the shipped
// data: painting and erasing with the brushes, cycling composite blocks,
// mirroring, the undo history, zoom keys and the dialogs' input.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "WorldEditorFixture.h"
#include "data/BlockType.h"
#include "data/Item.h"
#include "data/Scale.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutInput.h"
#include "objects/ItemEntity.h"
#include "tools/Brush.h"
#include "tools/WorldEditor.h"
#include "ui/FileNameDialog.h"
#include "ui/SelectLevelDialog.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace editorinputtest {

using editortest::WorldEditorTest;

// The event kinds as OnPointer takes them. DRAG is sent for a move whether or not a button is
// held; the editor decides from its own held flag. CONTROL is the virtual key code of the left
// Control key.
constexpr int LEFT_UP = 1;
constexpr int LEFT_DOWN = 4;
constexpr int RIGHT_DOWN = 5;
constexpr int DRAG = 12;
constexpr int CONTROL = 0xA2;

// Drives the editor through its own entry points, OnPointer, OnKey and OnChar, and then reads the
// world and the undo history. Cells are given in level coordinates and turned into screen pixels
// by Pixel.
class EditorInputTest : public WorldEditorTest {
protected:
    EditorInputTest() {
        CancelList();
        // The zoom is kept in a shared object and outlives the editor. Index 0 is zoom 1, and
        // together with a zero scroll it gives every test the same start.
        Scale::Instance()->index = 0;
        W().SetScroll(0.0f, 0.0f);
    }

    int Type(const char* name) { return W().FindBlockTypeIndex(HashStringBase<32>(name)); }
    BlockType* TypeNamed(const char* name) {
        BlockType* type = W().GetBlockType(Type(name));
        // The check does not stop the test, because a gtest ASSERT cannot be used in a function
        // that returns a value. Callers that dereference the type must expect null for an unknown
        // name.
        EXPECT_NE(type, nullptr) << name;
        return type;
    }
    Ref<Brush> BlockBrush(BlockType* type) {
        // A null type is accepted here and gives a brush with an empty picture name.
        return Ref<Brush>(new Brush(BrushTarget{type, nullptr, BRUSH_BLOCK}, type ? type->file : "", "b"));
    }
    Ref<Brush> ItemBrush(Item* item) {
        return Ref<Brush>(new Brush(BrushTarget{nullptr, item, BRUSH_ITEM}, item ? item->file : "", "i"));
    }
    // Sets the brush directly, without going through the palette, so the tests do not depend on
    // its layout.
    void Choose(const Ref<Brush>& brush) { editor->currentBrush = brush; }

    // The screen pixel in the middle of the cell at the current zoom and scroll.
    vec2<int> Pixel(int x, int y) {
        // The scroll is added in level units and the zoom applied last. With a block size of 32, a
        // scroll of -10 and a zoom of 1.5, cell 3 gives (3.5 * 32 - 10) * 1.5 = 153. Aiming at the
        // middle keeps rounding from reaching a neighbour cell.
        const float zoom = Scale::Instance()->GetZoom();
        const float b = static_cast<float>(W().blockSize);
        return vec2<int>(static_cast<int>(((static_cast<float>(x) + 0.5f) * b + W().scroll.x) * zoom),
                         static_cast<int>(((static_cast<float>(y) + 0.5f) * b + W().scroll.y) * zoom));
    }
    void Pointer(int kind, int x, int y) {
        const vec2<int> p = Pixel(x, y);
        editor->OnPointer(kind, p.x, p.y);
    }
    void Click(int x, int y) {
        Pointer(LEFT_DOWN, x, y);
        Pointer(LEFT_UP, x, y);
    }
    // Shift is read from the shared input object and not from a key event, so it stays held until
    // it is set again.
    void Shift(bool held) { engInput::Instance()->shift = held ? 1 : 0; }
    // Control goes down before the key and up after it, because the editor remembers Control in a
    // flag and looks at that flag when the key arrives.
    void ControlKey(int key) {
        editor->OnKey(CONTROL, true);
        editor->OnKey(key, true);
        editor->OnKey(key, false);
        editor->OnKey(CONTROL, false);
    }

    int Fg(int x, int y) { return W().GetBlockIndexAt(x, y); }
    // The cell is dereferenced unchecked, so x and y must lie inside the level.
    int Bg(int x, int y) { return W().CellAt(x, y)->bg; }
    bool Mirrored(int x, int y) { return W().TestCellFlag(x, y, CELL_MIRRORED); }
    int WaterLevel(int x, int y) { return Water::Instance()->PrismLevelAt(vec2<int>(x, y)); }
    // Counts by identity, not by item type: 0 means the object has left the list, and 2 would mean
    // that it was put in twice.
    size_t Holding(const ItemEntity* object) {
        size_t n = 0;
        for (const Ref<ItemEntity>& o : W().objects) n += o.Get() == object ? 1 : 0;
        return n;
    }
    Item* Chest() {
        Item* chest = W().FindItem(HashStringBase<32>("chest"));
        EXPECT_NE(chest, nullptr);
        return chest;
    }

    // A frame type of four parts, which the shipped blocks do not have.
    BlockType* AddBorderType(const char* name) {
        World& w = W();
        BlockType* frame = new BlockType();
        // A type's index must equal its position in blockTypes, so it is taken from the size just
        // before the push. The parts below follow the same rule.
        frame->index = static_cast<int32_t>(w.blockTypes.size());
        frame->name = HashStringBase<32>(name);
        frame->containerKind = CONTAINER_BORDER;
        w.blockTypes.push_back(frame);
        // The order of the parts matters, as it is the order in which repeated clicks step through
        // them. Their names are joined from part and frame, for example topframe.
        for (const char* part : {"top", "bottom", "middle_left", "middle_right"}) {
            BlockType* child = new BlockType();
            child->index = static_cast<int32_t>(w.blockTypes.size());
            // The link is kept twice, as an index and as a pointer, and both have to name the same
            // frame.
            child->parentIndex = frame->index;
            child->parent = frame;
            child->name = HashStringBase<32>(std::string(part) + name);
            w.blockTypes.push_back(child);
            frame->children.push_back(child);
        }
        return frame;
    }
};

// The cell is filled in all three ways, with a foreground, a background and an object, to show
// that one erase takes them together and that one undo restores them.
TEST_F(EditorInputTest, PaintingWithoutABrushErasesTheCellAndItsObjectAndUndoPutsThemBack) {
    const int stone = Type("stone");
    const int dirt = Dirt();
    W().SetBlock(6, 6, stone, false);
    W().SetBackBlock(6, 6, dirt);
    ItemEntity* chest = W().CreateEntity(Chest(), vec2<int>(6, 6));
    ASSERT_NE(chest, nullptr);
    ASSERT_FALSE(editor->currentBrush);

    Click(6, 6);
    EXPECT_EQ(Fg(6, 6), -1);
    EXPECT_EQ(Bg(6, 6), -1);
    // The pointer is just compared here. The same object, not a copy, has to be back in the list
    // after the undo.
    EXPECT_EQ(Holding(chest), 0u);
    ASSERT_EQ(editor->undoHistory.size(), 1u);
    // The record of an erase has kind 1, while the record of a placed object has kind 0.
    EXPECT_EQ(editor->undoHistory.back().kind, 1);

    ControlKey('Z');
    EXPECT_EQ(Fg(6, 6), stone);
    EXPECT_EQ(Bg(6, 6), dirt);
    EXPECT_EQ(Holding(chest), 1u);
    EXPECT_TRUE(editor->undoHistory.empty());
    // An empty history answers nothing.
    ControlKey('Z');
    EXPECT_EQ(Fg(6, 6), stone);
}

TEST_F(EditorInputTest, UndoOfABlockPaintedOverAnObjectLeavesTheObjectInTheListOnce) {
    ItemEntity* chest = W().CreateEntity(Chest(), vec2<int>(7, 7));
    ASSERT_NE(chest, nullptr);
    Choose(BlockBrush(TypeNamed("stone")));
    Click(7, 7);
    // Painting a block leaves the object standing; the record holds it too.
    EXPECT_EQ(Fg(7, 7), Type("stone"));
    EXPECT_EQ(Holding(chest), 1u);
    ASSERT_EQ(editor->undoHistory.size(), 1u);
    // The record refers to an object that is still in the world's list, so an undo that simply
    // added it back would make it appear twice.
    EXPECT_EQ(editor->undoHistory.back().removedObject.Get(), chest);
    const size_t objects = W().objects.size();

    editor->Undo();
    EXPECT_EQ(Fg(7, 7), -1);
    EXPECT_EQ(Holding(chest), 1u);
    // The total is compared as well, which would also show a second chest created by the undo.
    EXPECT_EQ(W().objects.size(), objects);
}

TEST_F(EditorInputTest, RightDraggingErasesOnlyTheCellPressed) {
    const int stone = Type("stone");
    for (int x = 4; x <= 8; ++x) W().SetBlock(x, 5, stone, false);
    Choose(BlockBrush(TypeNamed("stone")));
    // The right button erases on the press alone. The moves that follow cross two more stone
    // cells, which must stay.
    Pointer(RIGHT_DOWN, 5, 5);
    Pointer(DRAG, 6, 5);
    Pointer(DRAG, 7, 5);
    Pointer(LEFT_UP, 7, 5);
    for (int x = 4; x <= 8; ++x) EXPECT_EQ(Fg(x, 5), x == 5 ? -1 : stone) << x;
    // A single record means that one undo is enough to bring the stone back.
    EXPECT_EQ(editor->undoHistory.size(), 1u);
    ControlKey('Z');
    EXPECT_EQ(Fg(5, 5), stone);
}

// The history size serves as the count of paint actions, since painting stone over stone cannot be
// seen in the cell itself.
TEST_F(EditorInputTest, ADragPaintsACellOncePerVisitAndAgainWhenItComesBack) {
    Choose(BlockBrush(TypeNamed("stone")));
    const struct {
        int kind;
        int x;
        size_t records;  // the history after the event
    } steps[] = {
        {LEFT_DOWN, 5, 1}, {DRAG, 5, 1}, {DRAG, 5, 1}, {DRAG, 6, 2}, {DRAG, 6, 2},
        {DRAG, 5, 3},      {LEFT_UP, 5, 3},
        // A move with no button held paints nothing.
        {DRAG, 7, 3},
    };
    // The press on cell 5 makes record 1 and the two moves within it add none. Cell 6 makes record
    // 2, and the return to cell 5 makes record 3 although stone is already there.
    for (const auto& s : steps) {
        Pointer(s.kind, s.x, 5);
        EXPECT_EQ(editor->undoHistory.size(), s.records) << s.kind << " at " << s.x;
    }
    EXPECT_EQ(Fg(5, 5), Type("stone"));
    EXPECT_EQ(Fg(6, 5), Type("stone"));
    EXPECT_EQ(Fg(7, 5), -1);
    // Both flags must be cleared by the release, or later moves would go on painting.
    EXPECT_EQ(editor->leftHeld, 0);
    EXPECT_EQ(editor->dragging, 0);

    // Another brush over the same cell paints it again.
    Pointer(LEFT_DOWN, 5, 5);
    Choose(BlockBrush(TypeNamed("sand")));
    Pointer(DRAG, 5, 5);
    // Three records were there already, the new press adds a fourth and the changed brush a fifth.
    // A repeat is therefore skipped for the same cell with the same brush, not for the cell alone.
    EXPECT_EQ(editor->undoHistory.size(), 5u);
    EXPECT_EQ(Fg(5, 5), Type("sand"));
}

// Each row gives a brush, a layer and the background found in the cell, followed by what one click
// must leave in the foreground and the background.
TEST_F(EditorInputTest, BlockBrushesPaintByTheirKindAndTheLayer) {
    const int dirt = Dirt();
    const struct {
        const char* name;
        int layer;
        int backBefore;  // -1 empty, else dirt
        const char* fg;  // expected, nullptr empty
        const char* bg;  // expected, nullptr empty, "dirt" kept
    } cases[] = {
        // A foreground block on a cell without background sets both.
        {"stone", 1, -1, "stone", "stone"},
        {"stone", 1, 0, "stone", "dirt"},
        // The back layer changes only the background.
        {"stone", 2, -1, nullptr, "stone"},
        {"stone", 2, 0, nullptr, "stone"},
        // Blocks standing on others go through placement: no background.
        {"brazier", 1, -1, "brazier", nullptr},
        {"brazier", 2, -1, "brazier", nullptr},
    };
    int x = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " layer " + std::to_string(c.layer));
        // Each case gets a column of its own, so no result depends on the cell painted before.
        ++x;
        if (c.backBefore == 0) W().SetBackBlock(x, 8, dirt);
        Choose(BlockBrush(TypeNamed(c.name)));
        // The layer is chosen with the digit keys, as a user would, and stays chosen until the
        // other digit is pressed.
        editor->OnKey(c.layer == 1 ? '1' : '2', true);
        EXPECT_EQ(editor->paintLayer, c.layer);
        Click(x, 8);
        // A null name in the table stands for an empty layer, which the world reports as -1.
        EXPECT_EQ(Fg(x, 8), c.fg ? Type(c.fg) : -1);
        EXPECT_EQ(Bg(x, 8), c.bg ? Type(c.bg) : -1);
    }
}

TEST_F(EditorInputTest, AColumnBlockPaintsItsWholeColumn) {
    BlockType* pillar = TypeNamed("stone_pillar");
    ASSERT_NE(pillar, nullptr);
    // The parts checked below belong to a column type, so the test stops here if the data no
    // longer makes the pillar one.
    ASSERT_EQ(pillar->containerKind, CONTAINER_COLUMN);
    Choose(BlockBrush(pillar));
    Click(5, 10);
    // A column one cell high keeps the index of the type itself. The parts appear when a second
    // cell joins it.
    EXPECT_EQ(Fg(5, 10), pillar->index);
    // A second cell under it turns the pair into top and base.
    Click(5, 11);
    EXPECT_EQ(Fg(5, 10), pillar->topPart);
    EXPECT_EQ(Fg(5, 11), pillar->bottomPart);
    // A third between rows 8 and 10 makes the middle a shaft.
    Click(5, 9);
    EXPECT_EQ(Fg(5, 9), pillar->topPart);
    // Accepts whichever trunk part was picked, since a pillar may have several. The column now
    // covers rows 9 to 11, and the cell at row 10 has changed from top to trunk.
    EXPECT_NE(std::find(pillar->trunkParts.begin(), pillar->trunkParts.end(), Fg(5, 10)), pillar->trunkParts.end());
    EXPECT_EQ(Fg(5, 11), pillar->bottomPart);
    // No background is set by a column.
    EXPECT_EQ(Bg(5, 10), -1);
}

TEST_F(EditorInputTest, WaterAddsAFullCellOfWaterAndChangesNoBlock) {
    BlockType* water = TypeNamed("water");
    ASSERT_NE(water, nullptr);
    const int dirt = Dirt();
    // One of the two cells gets a background first, so the test covers both an empty cell and one
    // whose background must survive.
    W().SetBackBlock(9, 9, dirt);
    Choose(BlockBrush(water));
    Click(8, 9);
    Click(9, 9);
    for (int x : {8, 9}) {
        // Water is kept apart from the blocks: the level is read from Water, while the foreground
        // of the cell stays empty.
        EXPECT_EQ(WaterLevel(x, 9), 5) << x;
        EXPECT_EQ(Fg(x, 9), -1) << x;
    }
    EXPECT_EQ(Bg(8, 9), -1);
    EXPECT_EQ(Bg(9, 9), dirt);
}

TEST_F(EditorInputTest, ACompositeBrushOnItsOwnTypeStepsThroughItsPartsAndBack) {
    BlockType* frame = AddBorderType("frame");
    // The second frame exists to supply a part that looks like a frame part but belongs to another
    // type.
    BlockType* other = AddBorderType("gate");
    BlockType* bridge = TypeNamed("plank_bridge");
    ASSERT_NE(bridge, nullptr);
    ASSERT_EQ(bridge->containerKind, CONTAINER_ROW);
    // The expected sequence indexes both children, so their number is checked before it is built.
    ASSERT_EQ(bridge->children.size(), 2u);
    struct Case {
        const char* what;
        BlockType* type;
        int start;                  // the cell's type before the clicks
        std::vector<int> sequence;  // after each click
    };
    const std::vector<Case> cases = {
        {"border", frame, frame->index,
         {frame->children[0]->index, frame->children[1]->index, frame->children[2]->index,
          frame->children[3]->index, frame->index, frame->children[0]->index}},
        // A part of another frame is not one of this one's: nothing changes.
        {"another border's part", frame, other->children[1]->index, {other->children[1]->index}},
        {"row", bridge, bridge->index,
         {bridge->children[0]->index, bridge->children[1]->index, bridge->index}},
    };
    int x = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++x;
        W().SetBlock(x, 12, c.start, false);
        Choose(BlockBrush(c.type));
        // Cleared for each case, so that the size at the end counts the clicks of this case alone.
        editor->undoHistory.clear();
        size_t changes = 0;
        int before = c.start;
        for (const int expected : c.sequence) {
            Click(x, 12);
            EXPECT_EQ(Fg(x, 12), expected);
            // A click that leaves the cell as it was must leave no record either. The border case
            // makes six changes in six clicks, the row case three, and the foreign part none.
            if (expected != before) ++changes;
            before = expected;
            // Only the foreground steps; no background is painted.
            EXPECT_EQ(Bg(x, 12), -1);
        }
        EXPECT_EQ(editor->undoHistory.size(), changes);
    }
    // A row brush on an empty cell paints it.
    Choose(BlockBrush(bridge));
    Click(10, 14);
    // Any block will do here, because the point is that an empty cell is painted and not stepped
    // through.
    EXPECT_NE(Fg(10, 14), -1);
    // Undo steps the last cycle back.
    W().SetBlock(12, 12, frame->index, false);
    Choose(BlockBrush(frame));
    Click(12, 12);
    // The click moved the cell from the whole frame to its first part, so the undo has to return
    // to the whole frame.
    editor->Undo();
    EXPECT_EQ(Fg(12, 12), frame->index);
}

// A click with a brush on its own type either flips the cell's mirror flag or, for a plain block
// such as stone, paints it again.
TEST_F(EditorInputTest, ADoorOrAlignedBlockClickedOnItselfMirrorsAndMirrorsBack) {
    const struct {
        const char* name;
        bool mirrors;
    } cases[] = {{"door", true}, {"wall_torch", true}, {"stone", false}};
    int x = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++x;
        const int type = Type(c.name);
        W().SetBlock(x, 15, type, false);
        Choose(BlockBrush(TypeNamed(c.name)));
        editor->undoHistory.clear();
        Click(x, 15);
        // The type must stay the same while the flag changes, so a mirrored block is the same
        // block with another flag and not a second type.
        EXPECT_EQ(Mirrored(x, 15), c.mirrors);
        EXPECT_EQ(Fg(x, 15), type);
        Click(x, 15);
        // For the door and the torch the second click clears the flag. For stone it was not set in
        // the first place.
        EXPECT_FALSE(Mirrored(x, 15));
        // Mirroring keeps no record; repainting does.
        EXPECT_EQ(editor->undoHistory.size(), c.mirrors ? 0u : 2u);
    }
}

TEST_F(EditorInputTest, UndoOfAPlacedObjectRemovesTheFirstObjectOfThatItemType) {
    Item* chest = Chest();
    // Created before the click, so it stands earlier in the object list than the one the brush
    // will place.
    ItemEntity* earlier = W().CreateEntity(chest, vec2<int>(2, 2));
    ASSERT_NE(earlier, nullptr);
    Choose(ItemBrush(chest));
    const size_t before = W().objects.size();
    Click(8, 8);
    ASSERT_EQ(W().objects.size(), before + 1);
    // A placed object is appended, so the last entry is the new one. The cell check confirms it.
    ItemEntity* placed = W().objects.back().Get();
    EXPECT_EQ(placed->GetCell(), vec2<int>(8, 8));
    ASSERT_EQ(editor->undoHistory.size(), 1u);
    EXPECT_EQ(editor->undoHistory.back().kind, 0);

    editor->Undo();
    // The earlier chest goes, not the one the record was made for.
    EXPECT_EQ(Holding(earlier), 0u);
    EXPECT_EQ(Holding(placed), 1u);
}

// The cells are prepared so that each action would show: stone to erase at 4, a door to mirror at
// 5, and empty cells for sand at 6 and 7.
TEST_F(EditorInputTest, WithShiftHeldNothingIsPaintedCycledOrErased) {
    BlockType* door = TypeNamed("door");
    const int stone = Type("stone");
    W().SetBlock(4, 4, stone, false);
    W().SetBlock(5, 4, door->index, false);
    const struct {
        const char* what;
        Ref<Brush> brush;
        int kind;
        int x;
    } cases[] = {
        {"paint", BlockBrush(TypeNamed("sand")), LEFT_DOWN, 6},
        {"mirror", BlockBrush(door), LEFT_DOWN, 5},
        {"erase with no brush", Ref<Brush>(), LEFT_DOWN, 4},
        {"right erase", BlockBrush(TypeNamed("sand")), RIGHT_DOWN, 4},
    };
    Shift(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Choose(c.brush);
        Pointer(c.kind, c.x, 4);
        // The move to the next cell matters too, as a drag that ignored Shift would paint or erase
        // there.
        Pointer(DRAG, c.x + 1, 4);
        Pointer(LEFT_UP, c.x + 1, 4);
    }
    EXPECT_EQ(Fg(4, 4), stone);
    EXPECT_EQ(Fg(5, 4), door->index);
    EXPECT_FALSE(Mirrored(5, 4));
    EXPECT_EQ(Fg(6, 4), -1);
    EXPECT_EQ(Fg(7, 4), -1);
    // With no record at all, nothing was changed and then silently put back.
    EXPECT_TRUE(editor->undoHistory.empty());
    // The cursor still follows.
    EXPECT_EQ(editor->cursorX, 5);
    // The last case starts in cell 4 and drags to cell 5, so both cursor values must have followed
    // the pointer with Shift held.
    EXPECT_EQ(editor->cursorRecordX, 5);
}

TEST_F(EditorInputTest, ZoomKeysKeepTheScreenCentreAndOtherDigitsDoNothing) {
    // Gives the view a known size, whose centre is the pixel (400, 300) used below.
    W().viewportSize = vec2<int>(800, 600);
    const struct {
        int key;
        float zoom;  // 0: unchanged
    } cases[] = {{'4', 1.5f}, {'3', 1.0f}, {'5', 0.8f}, {'6', 0.3f}, {'7', 0.0f}, {'8', 0.0f},
                 {'9', 0.0f}, {'0', 0.0f}, {'4', 1.5f}, {'9', 0.0f}};
    W().SetScroll(-310.0f, -125.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.key)));
        const float zoomBefore = Scale::Instance()->GetZoom();
        const vec2<float> scrollBefore = W().scroll;
        // The level point under the screen centre is centre / zoom - scroll. For the first key
        // that is 400 / 1 + 310 = 710. At zoom 1.5 it has to be the same, so the scroll becomes
        // 400 / 1.5 - 710, about -443.3.
        const float centreX = 400.0f / zoomBefore - scrollBefore.x;
        const float centreY = 300.0f / zoomBefore - scrollBefore.y;
        editor->OnKey(c.key, true);
        editor->OnKey(c.key, false);
        const float zoom = Scale::Instance()->GetZoom();
        if (c.zoom == 0.0f) {
            // Compared exactly, because a key that does nothing must not even recompute the
            // scroll.
            EXPECT_EQ(zoom, zoomBefore);
            EXPECT_EQ(W().scroll.x, scrollBefore.x);
            EXPECT_EQ(W().scroll.y, scrollBefore.y);
            continue;
        }
        EXPECT_FLOAT_EQ(zoom, c.zoom);
        // A small tolerance is needed here, since dividing by the zoom and subtracting again
        // rounds in float.
        EXPECT_NEAR(400.0f / zoom - W().scroll.x, centreX, 1e-3f);
        EXPECT_NEAR(300.0f / zoom - W().scroll.y, centreY, 1e-3f);
    }
}

TEST_F(EditorInputTest, DuringAPreviewTheZoomKeepsThePreviewsCentre) {
    editor->previewWorld = new World();
    World& preview = *editor->previewWorld;
    preview.viewportSize = vec2<int>(800, 600);
    preview.gameMode = 0;  // an editor world: the scroll is not held to the grid
    preview.SetScroll(-100.0f, -40.0f);
    // The edit world gets a different scroll, so that a zoom applied to the wrong world would be
    // noticed.
    W().SetScroll(-7.0f, -9.0f);
    editor->OnKey('6', true);
    EXPECT_FLOAT_EQ(Scale::Instance()->GetZoom(), 0.3f);
    // The fixture starts at zoom 1, so the level point under the preview's centre was 400 + 100 =
    // 500 across and 300 + 40 = 340 down.
    EXPECT_NEAR(400.0f / 0.3f - preview.scroll.x, 400.0f + 100.0f, 1e-3f);
    EXPECT_NEAR(300.0f / 0.3f - preview.scroll.y, 300.0f + 40.0f, 1e-3f);
    EXPECT_EQ(W().scroll.x, -7.0f);
    editor->previewWorld.Reset();
    // The global must not go on naming the preview that was just released, so it is pointed back
    // at the edit world.
    CurrentWorld = editor->editWorld.Get();
}

TEST_F(EditorInputTest, TheEditorsKeysActWhileEditing) {
    // The scroll flags follow their keys.
    const struct {
        int key;
        // A pointer to member lets one loop check the four flags, each against its own key.
        uint8_t WorldEditor::*flag;
    } scrolls[] = {{'A', &WorldEditor::scrollLeft},
                   {'D', &WorldEditor::scrollRight},
                   {'W', &WorldEditor::scrollUp},
                   {'S', &WorldEditor::scrollDown}};
    for (const auto& s : scrolls) {
        editor->OnKey(s.key, true);
        EXPECT_EQ(editor.Get()->*s.flag, 1) << static_cast<char>(s.key);
        editor->OnKey(s.key, false);
        EXPECT_EQ(editor.Get()->*s.flag, 0) << static_cast<char>(s.key);
    }
    // The left and the right Control key have different codes and must both set the same flag.
    for (int control : {0xA2, 0xA3}) {
        editor->OnKey(control, true);
        EXPECT_EQ(editor->controlHeld, 1);
        editor->OnKey(control, false);
        EXPECT_EQ(editor->controlHeld, 0);
    }
    // Help toggles on each press, and a release is not needed in between.
    editor->OnKey('H', true);
    EXPECT_EQ(editor->helpShown, 1);
    editor->OnKey('H', true);
    EXPECT_EQ(editor->helpShown, 0);

    // Control+A moves the used cells to the middle and does not scroll.
    const int stone = Type("stone");
    W().SetBlock(1, 1, stone, false);
    W().SetBlock(2, 2, stone, false);
    // The used cells span 2 x 2 in a 30 x 30 level. That leaves 28 free cells across, 14 on each
    // side, so (1, 1) moves to (14, 14).
    ControlKey('A');
    EXPECT_EQ(editor->scrollLeft, 0);
    EXPECT_EQ(Fg(1, 1), -1);
    EXPECT_EQ(Fg(14, 14), stone);
    EXPECT_EQ(Fg(15, 15), stone);

    // Control+C crops to the used cells and their margin.
    ControlKey('C');
    // The two used cells across and six cells of margin make 8, and the same holds for the height.
    EXPECT_EQ(W().width, 8);
    EXPECT_EQ(W().height, 8);
    // C and Z without Control do nothing.
    editor->NewLevel(30, 30);
    W().SetBlock(3, 3, stone, false);
    Choose(BlockBrush(TypeNamed("sand")));
    // Puts a record in the history. Without it a plain Z could not be told from an undo that found
    // nothing.
    Click(3, 3);
    editor->OnKey('Z', true);
    editor->OnKey('C', true);
    EXPECT_EQ(Fg(3, 3), Type("sand"));
    EXPECT_EQ(W().width, 30);

    // L opens the level list again on its folder.
    editor->RunCommand("load_block");
    editor->OnDialogResult(editortest::EditorAnswer("cancel"));
    // Hidden first, so that the list found open at the end was opened by the L key.
    editor->levelList->Hide();
    ASSERT_EQ(editor->state, WorldEditor::STATE_EDITING);
    editor->OnKey('L', true);
    EXPECT_EQ(editor->state, WorldEditor::STATE_LEVEL_LIST);
    EXPECT_TRUE(editor->levelList->IsShown());
    EXPECT_EQ(editor->levelList->GetFolder(), L"levels");
}

// Goes through the four dialogs. Editing keys must have no effect while one is open, and the
// dialog's own key must lead back to editing.
TEST_F(EditorInputTest, OutsideEditingTheKeysGoOnlyToTheDialogs) {
    const struct {
        const char* command;
        int state;
        int key;  // the key whose answer closes the dialog
    } cases[] = {
        {"change_size", WorldEditor::STATE_WORLD_SIZE, 27},
        {"load", WorldEditor::STATE_LEVEL_LIST, 27},
        {"properties", WorldEditor::STATE_PROPERTIES, 13},
        // Enter saves; an empty level is refused and editing goes on.
        {"save", WorldEditor::STATE_FILE_NAME, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        editor->RunCommand(c.command);
        ASSERT_EQ(editor->state, c.state);
        const float zoom = Scale::Instance()->GetZoom();
        // While editing, each of these keys would change something that is checked next: the
        // layer, the zoom, the scroll flag and the help.
        for (int key : {'2', '4', 'A', 'H'}) editor->OnKey(key, true);
        EXPECT_EQ(editor->paintLayer, 1);
        EXPECT_EQ(Scale::Instance()->GetZoom(), zoom);
        EXPECT_EQ(editor->scrollLeft, 0);
        EXPECT_EQ(editor->helpShown, 0);
        for (int key : {'2', '4', 'A', 'H'}) editor->OnKey(key, false);
        // Code 27 is Escape and 13 is Enter. Which one closes a dialog is given in the table.
        editor->OnKey(c.key, true);
        editor->OnKey(c.key, false);
        // A dialog may answer a few frames later, once its opening has run.
        for (int frame = 0; frame < 20 && editor->state != WorldEditor::STATE_EDITING; ++frame)
            editor->Update(0.02f);
        EXPECT_EQ(editor->state, WorldEditor::STATE_EDITING);
        // Leaving a dialog this way must not resize or replace the level, which keeps its first
        // width of 30.
        EXPECT_EQ(W().width, 30);
    }
}

TEST_F(EditorInputTest, TypedCharactersReachTheFileNameFieldOnlyWhileItIsAsked) {
    editor->RunCommand("save");
    ASSERT_EQ(editor->state, WorldEditor::STATE_FILE_NAME);
    // The cast also gives null when the object is there but is not an input field.
    auto* field = dynamic_cast<engLayoutInput*>(editor->fileNameDialog->GetLayout()->FindObject("file_name"));
    ASSERT_NE(field, nullptr);
    for (const wchar_t c : std::wstring(L"_b2")) editor->OnChar(c);
    // The field opens with the current name, unknown, and the typed characters are added to its
    // end.
    EXPECT_EQ(field->GetInput(), L"unknown_b2");
    // In another state the open dialog is not typed into.
    editor->state = WorldEditor::STATE_EDITING;
    editor->OnChar('x');
    EXPECT_EQ(field->GetInput(), L"unknown_b2");
    // Nor is a closed one, whose input flag outlives it.
    editor->fileNameDialog->Hide();
    editor->state = WorldEditor::STATE_FILE_NAME;
    editor->OnChar('y');
    EXPECT_EQ(field->GetInput(), L"unknown_b2");
}

// A press aimed at a dialog has a level cell behind it. These clicks would paint or erase that
// cell if the pointer were passed on.
TEST_F(EditorInputTest, WhileADialogIsShownAloneNoClickPaintsTheHiddenLevel) {
    Choose(BlockBrush(TypeNamed("stone")));
    const struct {
        const char* command;
        int state;
    } cases[] = {
        {"save", WorldEditor::STATE_FILE_NAME},
        {"load", WorldEditor::STATE_LEVEL_LIST},
        {"change_size", WorldEditor::STATE_WORLD_SIZE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Put back by hand, since the case before left its own dialog state behind and the next
        // command is meant to start from editing.
        editor->state = WorldEditor::STATE_EDITING;
        editor->RunCommand(c.command);
        ASSERT_EQ(editor->state, c.state);
        // On the dialog's own button, and far beside the dialog.
        if (c.state == WorldEditor::STATE_FILE_NAME) {
            // The button's pixel is looked up in the dialog's layout, so the press lands on the
            // button wherever the dialog stands.
            const vec2<int> ok = At(*editor->fileNameDialog, "ButtonOk");
            editor->OnPointer(LEFT_DOWN, ok.x, ok.y);
            editor->OnPointer(LEFT_UP, ok.x, ok.y);
        }
        Click(1, 1);
        Pointer(RIGHT_DOWN, 2, 2);
        EXPECT_EQ(Fg(1, 1), -1);
        // Covers the right press at (2, 2) as well, because an erase would have left a record.
        EXPECT_TRUE(editor->undoHistory.empty());
    }
}

TEST_F(EditorInputTest, APreviewTakesEveryPointerEvent) {
    Choose(BlockBrush(TypeNamed("stone")));
    editor->previewWorld = new World();
    // An empty world is enough as a preview, as its presence alone has to keep the click from the
    // level.
    Click(5, 5);
    editor->previewWorld.Reset();
    CurrentWorld = editor->editWorld.Get();
    EXPECT_EQ(Fg(5, 5), -1);
    EXPECT_TRUE(editor->undoHistory.empty());
    // The same click now paints, which shows that the preview blocked the first one and not the
    // brush or the cell.
    Click(5, 5);
    EXPECT_EQ(Fg(5, 5), Type("stone"));
}

TEST_F(EditorInputTest, AShiftDragThroughThePointerMarksASegmentAndOneStartedOnItMarksNone) {
    Shift(true);
    Pointer(LEFT_DOWN, 3, 4);
    Pointer(DRAG, 5, 5);
    // The corner follows the latest move, so the segment ends at (6, 5) and not at the earlier (5,
    // 5).
    Pointer(DRAG, 6, 5);
    Pointer(LEFT_UP, 6, 5);
    ASSERT_EQ(W().segments.size(), 1u);
    // A reference into the vector, to be used before another segment is added, since growth would
    // move the elements.
    const SegmentRecord& made = W().segments[0];
    EXPECT_EQ(made.min, vec2<int>(3, 4));
    // The upper corner is exclusive, one past the last cell: a drag from (3, 4) to (6, 5) gives
    // (7, 6), which is 4 cells by 2.
    EXPECT_EQ(made.max, vec2<int>(7, 6));
    // These three are what a newly drawn segment starts with, before anything has been edited.
    EXPECT_EQ(made.first, 1);
    EXPECT_EQ(made.second, 2);
    EXPECT_EQ(made.number, -1);
    // Nothing was painted under the drag.
    EXPECT_EQ(Fg(3, 4), -1);
    EXPECT_TRUE(editor->undoHistory.empty());

    // A drag from inside the segment makes no second one.
    Pointer(LEFT_DOWN, 4, 5);
    Pointer(DRAG, 9, 9);
    Pointer(LEFT_UP, 9, 9);
    EXPECT_EQ(W().segments.size(), 1u);

    // Released without Shift, a drag paints and marks nothing.
    Shift(false);
    // Starts far from the existing segment, so that no second segment can be put down to the
    // missing Shift and not to the place.
    Pointer(LEFT_DOWN, 12, 12);
    Pointer(DRAG, 13, 14);
    Pointer(LEFT_UP, 13, 14);
    EXPECT_EQ(W().segments.size(), 1u);
}

}  // namespace editorinputtest
