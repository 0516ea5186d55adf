// The editor's pointer, keys and typed characters; painting and undo.
#include "tools/WorldEditor.h"

#include "framework/app/engGameApp.h"
#include "framework/media/engSprite.h"
#include "framework/ui/engLayout.h"
#include "objects/ItemEntity.h"

#include <algorithm>

#include "IEngine.h"
#include "data/BlockType.h"
#include "data/Item.h"
#include "data/PropertyKeywords.h"
#include "data/Scale.h"
#include "framework/ui/engInput.h"
#include "ui/FileNameDialog.h"
#include "ui/PropertiesDialog.h"
#include "ui/SelectLevelDialog.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

// Turns pointer events, keys and characters into changes of the edit world. An event goes first to
// the dialog of the current state, then to the panel and the palette; what none of them takes,
// with no preview running, moves the cursor cell and may paint. ApplyBrush pushes an undo record
// before PaintCell changes the cell, since the record reads what is there now. The held-button,
// drag and Control flags carry over from one event to the next, and a release must use them before
// clearing them.
enum : int {
    POINTER_LEFT_UP = 1,
    POINTER_LEFT_DOWN = 4,
    POINTER_RIGHT_DOWN = 5,
    POINTER_DRAG = 12,
};

// Windows virtual key codes. Digits and letters equal their ASCII capitals, and the two Control
// keys have codes of their own, so OnKey lists both.
enum : int {
    VK_KEY_1 = 0x31,
    VK_KEY_2 = 0x32,
    VK_KEY_3 = 0x33,
    VK_KEY_6 = 0x36,
    VK_KEY_A = 0x41,
    VK_KEY_C = 0x43,
    VK_KEY_D = 0x44,
    VK_KEY_H = 0x48,
    VK_KEY_L = 0x4C,
    VK_KEY_S = 0x53,
    VK_KEY_W = 0x57,
    VK_KEY_Z = 0x5A,
    VK_LEFT_CONTROL = 0xA2,
    VK_RIGHT_CONTROL = 0xA3,
};

// Without an input object, Shift counts as released.
bool ShiftHeld() {
    const engInput* input = engInput::PeekInstance();
    return input && input->shift;
}

bool HasProperty(const BlockType* type, int id) { return type && type->properties.bits.Has(id); }

// The type is a container of that kind, or one of the parts defined inside one.
bool IsOfComposite(const World& world, const BlockType* type, int kind) {
    if (!type) return false;
    if (type->containerKind == kind) return true;
    // A part names its container through parentIndex. The lookup goes one level up, so a part of a
    // part is not matched by its outermost container.
    const BlockType* parent = world.GetBlockType(type->parentIndex);
    return parent && parent->containerKind == kind;
}

// The first object of the list standing on the cell; null when none.
ItemEntity* FirstObjectAt(const World& world, int x, int y) {
    // When several objects share a cell, list order decides. PaintCell's erase loop picks by the
    // same rule, so the object saved for undo is the one removed.
    const vec2<int> cell(x, y);
    for (const Ref<ItemEntity>& object : world.objects)
        if (object && object->GetCell() == cell) return object.Get();
    return nullptr;
}

// A segment is hovered, as the last Shift-held pointer event marked it; a
// drag starting there makes no new segment.
bool AnySegmentHovered(const World& world) {
    for (const SegmentRecord& segment : world.segments)
        if (segment.hovered) return true;
    return false;
}

}  // namespace

void WorldEditor::OnPointer(int kind, int x, int y) {
    const vec2<int> point(x, y);
    if (state == STATE_PROPERTIES && propertiesDialog) {
        propertiesDialog->OnInput(kind, x, y);
        return;
    }
    // A dialog drawn alone hides the level: a click beside it must not
    // paint a level the developer cannot see.
    if (state == STATE_WORLD_SIZE) {
        if (worldSizeDialog) worldSizeDialog->OnInput(kind, x, y);
        return;
    }
    if (state == STATE_LEVEL_LIST) {
        if (levelList) levelList->OnInput(kind, x, y);
        return;
    }
    if (state == STATE_FILE_NAME) {
        if (fileNameDialog) fileNameDialog->OnInput(kind, x, y);
        return;
    }
    bool handled = false;
    // The qualified name calls engLayoutObject's own version, passing over any override in a
    // derived class.
    if (editorPanel.IsValid()) handled = editorPanel->engLayoutObject::OnPointer(kind, point);
    // The panel above has still seen the event, so its buttons work during a preview while the
    // grid stays untouched. The loop below asks each root without stopping early, even when the
    // event is already taken.
    if (previewWorld) handled = true;
    for (const Ref<Brush>& root : rootBrushes)
        if (root && root->HitTest(kind, x, y)) handled = true;
    if (!editWorld || handled) return;

    World& world = *editWorld;
    int cellX = 0;
    int cellY = 0;
    world.ScreenToCell(x, y, &cellX, &cellY);
    // A view scrolled past the grid's top or left edge gives cells below 0.
    cursorX = std::max(cellX, 0);
    cursorY = std::max(cellY, 0);
    // Runs for plain moves as well as clicks, so the cursor follows the pointer and the painting
    // below can rely on cursorX and cursorY.
    SetCursor(cursorX, cursorY, currentBrush.Get());
    // HoverSegments sets the selection again while Shift is held; after Shift is released, the
    // next event to get here leaves none.
    selectedSegment = -1;

    const bool shift = ShiftHeld();
    if (shift) {
        HoverSegments(kind, x, y);
        // Returning before leftHeld is set keeps a click on a strip from starting a drag.
        if ((kind == POINTER_LEFT_DOWN || kind == POINTER_RIGHT_DOWN) && ClickSegmentStrip(kind, x, y)) return;
    }

    switch (kind) {
        case POINTER_LEFT_DOWN: {
            leftHeld = 1;
            const bool hovered = AnySegmentHovered(world);
            // An anchor of (0, 0) stands for no segment drag. The release below and the overlay
            // both test for it, so a drag begun on a hovered segment makes and shows nothing.
            anchorX = hovered ? 0 : cursorX;
            anchorY = hovered ? 0 : cursorY;
            if (shift) return;
            BlockType* painted = currentBrush && currentBrush->target.kind == BRUSH_BLOCK
                                     ? currentBrush->target.blockType
                                     : nullptr;
            // An item brush paints at once. With no brush at all, PaintCell receives null and
            // erases the cell.
            if (!painted) {
                ApplyBrush();
                return;
            }
            BlockType* existing = world.GetBlockType(world.GetBlockIndexAt(cursorX, cursorY));
            // Clicking a border or row brush on a cell that already holds a container of that
            // kind, or one of its parts, steps through the parts instead of painting afresh.
            const bool cycles =
                (painted->containerKind == CONTAINER_BORDER && IsOfComposite(world, existing, CONTAINER_BORDER)) ||
                (painted->containerKind == CONTAINER_ROW && IsOfComposite(world, existing, CONTAINER_ROW));
            if (cycles) {
                const std::vector<BlockType*>& parts = painted->children;
                int next = -1;
                // With parts A, B and C, repeated clicks go from the container to A, B, C and back
                // to the container. A block that belongs to a different container is not found in
                // the list, so next stays -1.
                if (existing == painted) {
                    if (!parts.empty() && parts.front()) next = parts.front()->index;
                } else {
                    const auto at = std::find(parts.begin(), parts.end(), existing);
                    if (at != parts.end()) {
                        const auto following = at + 1;
                        next = following == parts.end() ? painted->index : (*following ? (*following)->index : -1);
                    }
                }
                // The undo record is pushed only once a valid next block is known, so a click that
                // changes no block adds no step to the history.
                if (world.GetBlockType(next)) {
                    PushCellUndo();
                    world.SetBlock(cursorX, cursorY, next, false);
                    world.UpdateCellShapes(cursorX, cursorY);
                }
                world.AddWaterAround(cursorX, cursorY);
                return;
            }
            // Clicking an aligned block or a door with its own brush toggles the mirrored flag and
            // leaves the block in place.
            if (existing == painted && (HasProperty(painted, PROPERTY_ALIGN) || HasProperty(painted, PROPERTY_DOOR))) {
                if (world.TestCellFlag(cursorX, cursorY, CELL_MIRRORED))
                    world.ClearCellFlags(cursorX, cursorY, CELL_MIRRORED);
                else
                    world.SetCellFlags(cursorX, cursorY, CELL_MIRRORED);
                world.AddWaterAround(cursorX, cursorY);
                return;
            }
            ApplyBrush();
            return;
        }
        case POINTER_LEFT_UP:
            // A release whose press was taken by the panel, the palette or a strip has no leftHeld
            // and ends here.
            if (!leftHeld) return;
            // CreateSegmentFromDrag tests dragging itself, so it must run before the flag is
            // cleared.
            if (dragging && (anchorX != 0 || anchorY != 0) && shift) CreateSegmentFromDrag();
            leftHeld = 0;
            dragging = 0;
            lastPaintedBrush = nullptr;
            lastPaintedX = 0;
            lastPaintedY = 0;
            return;
        case POINTER_RIGHT_DOWN:
            if (shift) return;
            // The record is taken first, while the cell still has its blocks. Erasing clears both
            // layers, whatever paintLayer says.
            PushCellUndo();
            PaintCell(cursorX, cursorY, nullptr, paintLayer);
            return;
        case POINTER_DRAG:
            if (!leftHeld) return;
            dragging = 1;
            if (shift) return;
            // A drag sends many events inside one cell. Without this test each of them would paint
            // again and push another undo record.
            if (currentBrush.Get() == lastPaintedBrush && cursorX == lastPaintedX && cursorY == lastPaintedY) return;
            ApplyBrush();
            return;
        default: return;
    }
}

// An item brush adds an object, so its record holds the brush; anything else changes blocks, so
// its record holds the old cell. The choice has to match the kind that Undo reads.
void WorldEditor::ApplyBrush() {
    if (currentBrush && currentBrush->target.kind == BRUSH_ITEM)
        PushObjectUndo(cursorX, cursorY, currentBrush.Get());
    else
        PushCellUndo();
    PaintCell(cursorX, cursorY, currentBrush.Get(), paintLayer);
    lastPaintedBrush = currentBrush.Get();
    lastPaintedX = cursorX;
    lastPaintedY = cursorY;
}

void WorldEditor::PaintCell(int x, int y, Brush* brush, int layer) {
    if (!editWorld) return;
    World& world = *editWorld;
    // A null brush is the eraser: both layers go to -1 and the first object on the cell is
    // removed.
    if (!brush) {
        if (world.IsInGrid(x, y)) {
            WorldCell& cell = world.cells[static_cast<size_t>(world.CellIndex(x, y))];
            cell.fg = -1;
            cell.bg = -1;
            const vec2<int> at(x, y);
            for (auto object = world.objects.begin(); object != world.objects.end(); ++object)
                if (*object && (*object)->GetCell() == at) {
                    // Erasing invalidates the iterator, so the loop must stop right after it.
                    world.objects.erase(object);
                    break;
                }
        }
        world.UpdateCellShapes(x, y);
        return;
    }
    if (brush->target.kind == BRUSH_BLOCK) {
        const BlockType* type = brush->target.blockType;
        // The brush may come from an earlier level, as NewLevel keeps the current one. Its type
        // must be the very object this world holds at that index, or nothing is painted.
        if (!type || world.GetBlockType(type->index) != type) return;
        const int t = type->index;
        // Water goes to the Water instance, and no block index is written to the cell here. The
        // cell is activated after the amount has been added.
        if (HasProperty(type, PROPERTY_WATER)) {
            Water* water = Water::Instance();
            water->AddWater(vec2<int>(x, y), 5);
            water->ActivateCell(vec2<int>(x, y));
        } else if (type->containerKind == CONTAINER_COLUMN || type->ontop) {
            world.PlaceBlock(x, y, t, true);
        } else if (layer == 2) {
            world.PlaceBackBlock(x, y, t);
        } else if (layer == 1) {
            world.SetBlock(x, y, t, true);
            // Painting the foreground also fills an empty background: bg -1 becomes t, while a
            // background of 7 stays 7.
            if (world.IsInGrid(x, y) && world.cells[static_cast<size_t>(world.CellIndex(x, y))].bg < 0)
                world.SetBackBlock(x, y, t);
        }
        world.UpdateCellShapes(x, y);
        return;
    }
    if (brush->target.kind == BRUSH_ITEM) {
        if (!world.IsInGrid(x, y)) return;
        world.CreateEntity(brush->target.itemType, vec2<int>(x, y));
    }
    world.UpdateCellShapes(x, y);
}

// Records the cell at cursorX and cursorY, not one passed in, so the cursor must already be on the
// cell about to change.
void WorldEditor::PushCellUndo() {
    if (!editWorld) return;
    const World& world = *editWorld;
    UndoRecord record;
    record.x = cursorX;
    record.y = cursorY;
    record.kind = 1;
    // Off the grid there is no cell, and the record keeps its -1 defaults.
    if (const WorldCell* cell = world.CellAt(cursorX, cursorY)) {
        record.foreground = cell->fg;
        record.background = cell->bg;
    }
    // The reference keeps the object alive after PaintCell drops it from the world's list, so Undo
    // can put the same object back.
    record.removedObject = Ref<ItemEntity>(FirstObjectAt(world, cursorX, cursorY));
    undoHistory.push_back(std::move(record));
}

void WorldEditor::PushObjectUndo(int x, int y, Brush* brush) {
    UndoRecord record;
    record.x = x;
    record.y = y;
    record.kind = 0;
    // Holding a reference lets the brush outlive a palette that is built anew.
    record.brush = Ref<Brush>(brush);
    undoHistory.push_back(std::move(record));
}

void WorldEditor::Undo() {
    if (undoHistory.empty()) return;
    // Moved out before pop_back destroys the stored record. The step is used up even when there is
    // no edit world to apply it to.
    UndoRecord record = std::move(undoHistory.back());
    undoHistory.pop_back();
    if (!editWorld) return;
    World& world = *editWorld;
    if (record.kind == 1) {
        // Both layers are written back, and -1 restores an empty one.
        world.SetBlock(record.x, record.y, record.foreground, false);
        world.SetBackBlock(record.x, record.y, record.background);
        if (record.removedObject) {
            // The object may still stand there: a block painted over a cell
            // leaves its object in place, and the list must hold it once.
            const auto held = std::find(world.objects.begin(), world.objects.end(), record.removedObject);
            if (held == world.objects.end()) world.objects.push_back(record.removedObject);
        }
        return;
    }
    if (!record.brush || record.brush->target.kind != BRUSH_ITEM) return;
    const Item* type = record.brush->target.itemType;
    if (!type) return;
    for (auto object = world.objects.begin(); object != world.objects.end(); ++object)
        if (*object && (*object)->item.Get() == type) {
            world.objects.erase(object);
            return;
        }
}

void WorldEditor::SetCursor(int x, int y, Brush* brush) {
    cursorRecordX = x;
    cursorRecordY = y;
    cursorColor = TBaseColor<int>(255, 255, 255, 120);
    cursorBrush = Ref<Brush>(brush);
}

// Scroll is in unzoomed pixels, so half the viewport covers a different stretch of world at each
// zoom. With a viewport 800 wide, going from 1.0 to 1.5 adds -400 + 266.7, about -133.3, and the
// world point at the centre stays put.
void WorldEditor::SetZoomLevel(int level) {
    if (level < 0 || level > 3) return;
    Scale* scale = Scale::Instance();
    const float zoomOld = scale->GetZoom();
    // The index is changed between the two reads; GetZoom answers for the index in force.
    scale->index = level;
    const float zoomNew = scale->GetZoom();
    // The world on screen: a preview shows its own.
    World* world = previewWorld ? previewWorld.Get() : editWorld.Get();
    if (!world) return;
    const float vx = static_cast<float>(world->viewportSize.x);
    const float vy = static_cast<float>(world->viewportSize.y);
    world->SetScroll(world->scroll.x - 0.5f * vx / zoomOld + 0.5f * vx / zoomNew,
                     world->scroll.y - 0.5f * vy / zoomOld + 0.5f * vy / zoomNew);
}

void WorldEditor::CenterBlocks() {
    if (!editWorld) return;
    editWorld->CenterUsedArea();
    editWorld->CenterView();
}

// The dialogs hear each key in whatever state the editor is; the commands below need
// STATE_EDITING.
void WorldEditor::OnKey(int key, bool down) {
    if (worldSizeDialog) worldSizeDialog->OnKey(key, down);
    if (levelList) levelList->OnKey(key, down);
    if (fileNameDialog) fileNameDialog->OnKey(key, down);
    if (propertiesDialog) propertiesDialog->OnKey(key, down);
    if (state != STATE_EDITING) return;
    if (key >= VK_KEY_3 && key <= VK_KEY_6) {
        // Keys 3 to 6 give levels 0 to 3, so key 5 asks for level 2.
        if (down) SetZoomLevel(key - VK_KEY_3);
        return;
    }
    switch (key) {
        case VK_KEY_1:
            if (down) paintLayer = 1;
            break;
        case VK_KEY_2:
            if (down) paintLayer = 2;
            break;
        case VK_KEY_A:
            // A release takes the else branch even with Control down, so scrolling begun before
            // Control was pressed still ends.
            if (down && controlHeld)
                CenterBlocks();
            else
                scrollLeft = down ? 1 : 0;
            break;
        case VK_KEY_D: scrollRight = down ? 1 : 0; break;
        case VK_KEY_W: scrollUp = down ? 1 : 0; break;
        case VK_KEY_S: scrollDown = down ? 1 : 0; break;
        case VK_KEY_C:
            if (down && controlHeld) Crop();
            break;
        case VK_KEY_Z:
            if (down && controlHeld) Undo();
            break;
        case VK_KEY_H:
            if (down) helpShown = helpShown ? 0 : 1;
            break;
        case VK_KEY_L:
            if (down && levelList) {
                state = STATE_LEVEL_LIST;
                levelList->Open();
            }
            break;
        case VK_LEFT_CONTROL:
        case VK_RIGHT_CONTROL: controlHeld = down ? 1 : 0; break;
        default: break;
    }
}

// A character reaches a dialog that is shown, accepts input and has a layout. The file name dialog
// must also be the current state.
void WorldEditor::OnChar(int character) {
    const auto typed = [character](Dialog* dialog) {
        // As the dialog manager asks it: a hidden dialog keeps inputActive.
        if (dialog && dialog->IsShown() && dialog->inputActive && dialog->handlesInput && dialog->GetLayout())
            dialog->GetLayout()->Char(character);
    };
    typed(worldSizeDialog.Get());
    typed(propertiesDialog.Get());
    if (state == STATE_FILE_NAME) typed(fileNameDialog.Get());
}
