// The level editor, an application mode for content work.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "framework/core/Colors.h"
#include "tools/Brush.h"

class ItemEntity;
class World;
class engLayout;
class FileNameDialog;
class PropertiesDialog;
class SelectLevelDialog;
class WorldSizeDialog;

// One step of the editor's undo history.
struct UndoRecord {
    int x = 0;
    int y = 0;
    // 1 a cell record, 0 an object placement.
    int kind = 1;
    // Object placements: the item brush that placed the object.
    Ref<Brush> brush;
    // Cell records: the first world object that stood on the cell.
    Ref<ItemEntity> removedObject;
    // Cell records: the block type indices before the change, -1 none.
    int foreground = -1;
    int background = -1;
};

class WorldEditor : public ReferenceCount {
public:
    enum State {
        STATE_LEVEL_LIST = 0,
        STATE_WORLD_SIZE = 1,
        STATE_FILE_NAME = 2,
        STATE_EDITING = 3,
        STATE_PROPERTIES = 4,
    };

    WorldEditor();
    ~WorldEditor() override;
    WorldEditor(const WorldEditor&) = delete;
    WorldEditor& operator=(const WorldEditor&) = delete;

    // Loads the editor's data files and layouts.
    void Init();
    // Editor commands and scrolling, once per frame.
    void Update(float dt);
    void Draw();
    void OnPointer(int action, int x, int y);
    void OnKey(int key, bool down);
    void OnChar(int character);

    // Painting and undo.
    void ApplyBrush();
    void PaintCell(int x, int y, Brush* brush, int layer);
    void PushCellUndo();
    void PushObjectUndo(int x, int y, Brush* brush);
    void Undo();
    void SetCursor(int x, int y, Brush* brush);
    // 0 to 3: zoom 1.0, 1.5, 0.8, 0.3, the screen centre kept.
    void SetZoomLevel(int level);
    // Control+A: the used cells to the middle of the grid.
    void CenterBlocks();

    // Segments and the arrangement preview.
    void CreateSegmentFromDrag();
    // The anchor-to-cursor rectangle in unzoomed screen pixels: x, y, w, h.
    void GetDragRect(int* rect) const;
    void CopySegment(int index);
    void SortSegments();
    void StartPreview();
    // Shift held, every pointer event reaching the cursor step: hover flags,
    // the selected segment and the segment panel.
    void HoverSegments(int kind, int x, int y);
    // Shift held, left or right down: true when a group strip took the click.
    bool ClickSegmentStrip(int kind, int x, int y);
    // The segment panel's commands, once a frame while a segment is selected.
    void UpdateSegmentPanel(float dt);
    // Shift held: the drag rectangle and the edit world's segments.
    void DrawSegmentOverlay();
    // During a preview: the strips of the arranged segments.
    void DrawPreviewStrips();

    // The palette over the world's block and item types, made anew with
    // each new level.
    void BuildPalette(World& world);
    // A group button at the right screen edge, appended to the roots.
    Brush* CreateGroupBrush(int index, const std::string& icon, const std::string& name);
    // Clicks in the palette: a chosen leaf is answered (and every group
    // closes); a clicked brush with children closes every brush off its path.
    Brush* UpdatePalette(float dt);
    // Underscores read as blanks.
    static std::string MakeDisplayName(const std::string& name);

    // A fresh empty grid and the palette over the world's types; the
    // current brush stays.
    void NewLevel(int width, int height);
    // Crops the level, then writes it as the level name in the folder
    // (which ends with a separator). False, with the reason in
    // statusMessage, when there was nothing to save or the write failed.
    bool SaveLevel(const std::wstring& folder);
    // The bounding rectangle of the used cells into World::usedArea; false
    // (the rectangle inverted) when no cell is used.
    bool ComputeUsedArea();
    // Refused, the level kept, when no cell is used.
    bool Crop();
    void FillDirt();

    // One frame of the open dialog's answer (a result name hash or 0).
    void OnDialogResult(int result);
    // A click on the editor panel's object of this name, letter case ignored.
    void RunCommand(const std::string& name);
    // Gives the edit world the preview's scroll and makes it current again.
    void EndPreview();

    std::deque<UndoRecord> undoHistory;
    Ref<World> editWorld;
    Ref<World> previewWorld;
    std::wstring levelName = L"unknown";
    int state = STATE_LEVEL_LIST;
    Ref<WorldSizeDialog> worldSizeDialog;
    Ref<SelectLevelDialog> levelList;
    Ref<FileNameDialog> fileNameDialog;
    int cursorX = 0;
    int cursorY = 0;
    uint8_t scrollLeft = 0;
    uint8_t scrollRight = 0;
    uint8_t scrollUp = 0;
    uint8_t scrollDown = 0;
    std::vector<Ref<Brush>> rootBrushes;
    Ref<Brush> currentBrush;
    SharedRef<engLayout> editorPanel;
    int screenWidth = 0;
    int screenHeight = 0;
    // 1 foreground, 2 background.
    uint8_t paintLayer = 1;
    uint8_t leftHeld = 0;
    uint8_t dragging = 0;
    uint8_t controlHeld = 0;
    int lastPaintedX = 0;
    int lastPaintedY = 0;
    // Compared only, never followed.
    const Brush* lastPaintedBrush = nullptr;
    uint8_t helpShown = 0;
    int anchorX = 0;
    int anchorY = 0;
    SharedRef<engLayout> segmentPanel;
    int selectedSegment = -1;
    Ref<PropertiesDialog> propertiesDialog;
    int cursorRecordX = 0;
    int cursorRecordY = 0;
    TBaseColor<int> cursorColor = TBaseColor<int>(255, 255, 255, 120);
    Ref<Brush> cursorBrush;
    // Shown beside the level name: why the last save or crop was refused;
    // empty after a good one.
    std::wstring statusMessage;

private:
    // Drawing helpers.
    void LabelEditorPanel();
    void DrawTitle(const std::wstring& title);
    void DrawHelp();
    void DrawCursor();
    uint8_t panelLabelled = 0;
};
