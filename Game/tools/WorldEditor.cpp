/*
 * Runs the level editor as a state machine. While a dialog state is set, Update feeds that dialog
 * alone and OnDialogResult acts on its answer; otherwise it scrolls and updates the current world,
 * sends panel clicks to RunCommand and lets the palette choose currentBrush. Init comes first,
 * since it makes the dialogs, panels and world that these paths use. CurrentWorld is shared with
 * the rest of the program and must be repointed before the world it names is released. Crop and
 * SaveLevel both depend on the rectangle left by ComputeUsedArea.
 */
#include "tools/WorldEditor.h"

#include "framework/app/engGameApp.h"
#include "framework/media/engSprite.h"
#include "framework/ui/engLayout.h"
#include "objects/ItemEntity.h"

#include <strings.h>

#include <algorithm>

#include "IEngine.h"
#include "data/Config.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/engLog.h"
#include "framework/ui/engLayoutRequest.h"
#include "session/Render.h"
#include "ui/FileNameDialog.h"
#include "ui/PropertiesDialog.h"
#include "ui/SelectLevelDialog.h"
#include "world/water/Water.h"

#include "data/BlockType.h"
#include "data/Item.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "framework/core/AppContext.h"
#include "world/World.h"

namespace {

// Dialogs report the hash of a button's name as an int, so the names compared in OnDialogResult
// have to be hashed and cast in the same way.
int ResultHash(const char* name) { return static_cast<int>(HashStringBase<32>(name).hash); }

// The user's own levels; the folder ends with a separator.
std::wstring UserLevels() { return FileSystemHelper::Instance()->GetUserFolder() + L"levels"; }

void Refusal(const std::wstring& text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, text));
}

}  // namespace

WorldEditor::WorldEditor() {
    // Kept as a fallback: Init lays out the panel by these sizes when there is no application
    // context.
    if (g_Engine) g_Engine->GetVideoMode(&screenWidth, &screenHeight, nullptr);
}

WorldEditor::~WorldEditor() {
    // Cleared only if it names one of the two worlds owned here, so no pointer to a released world
    // stays behind and a world set by someone else is left alone.
    if (CurrentWorld == editWorld.Get() || CurrentWorld == previewWorld.Get()) CurrentWorld = nullptr;
}

void WorldEditor::Init() {
    worldSizeDialog = new WorldSizeDialog();
    levelList = new SelectLevelDialog();
    // Made before the list opens: a dialog made later takes the input from
    // every dialog below it, and the open list would ignore the pointer.
    fileNameDialog = new FileNameDialog();
    levelList->SetFolder(UserLevels());
    levelList->newButtonMode = 0;
    levelList->Open();

    editorPanel = SharedRef<engLayout>(new engLayout());
    editorPanel->Load(std::string("ui_editor"));
    editorPanel->ThrowRequest(engLayoutRequest::KIND_VISIBLE, "put", TaggedValue(0));
    editorPanel->ThrowRequest(engLayoutRequest::KIND_VISIBLE, "import_cancel", TaggedValue(0));
    const int* screen = g_AppContext ? g_AppContext->GetScreenSize() : nullptr;
    const float sw = screen ? static_cast<float>(screen[0]) : static_cast<float>(screenWidth);
    const float sh = screen ? static_cast<float>(screen[1]) : static_cast<float>(screenHeight);
    editorPanel->SetSize(sw, sh);
    // The corner pieces are placed by hand on the lower edge of the screen, the left one at (0,
    // height) and the right one at (width, height).
    if (engLayoutObject* corner = editorPanel->FindObject("left_down")) corner->SetPosition(0.0f, sh);
    if (engLayoutObject* corner = editorPanel->FindObject("right_down")) corner->SetPosition(sw, sh);

    segmentPanel = SharedRef<engLayout>(new engLayout());
    segmentPanel->Load(std::string("ui_editor_segment"));

    new Config("data/world.xml");  // becomes the current Config

    editWorld = new World();
    // Has to precede the creation of Water below, which takes whatever world is current at that
    // moment.
    CurrentWorld = editWorld.Get();
    editWorld->LoadResourceBinds("data/rodad_resources.xml");
    editWorld->LoadItems("data/items.xml");
    editWorld->LoadBlocks("data/blocks.xml");
    editWorld->LoadMasks("data/masks.xml");
    editWorld->LoadSkyTextures();
    // A starting grid so that the world is usable behind the level list; NewLevel sets the real
    // size through Create.
    editWorld->InitGrid(100, 100);
    editWorld->showGrid = 1;
    editWorld->gameMode = 0;
    editWorld->noBackgrounds = 1;

    new Water();  // binds to the current World

    Render* render = Render::Instance();
    for (const int layer : {13, 14, 73, 78, 79, 80, 83, 91, 92, 93, 94}) render->disabled[layer] = true;
}

void WorldEditor::Update(float dt) {
    WorldZoomEnabled = true;
    // Each dialog state returns early, so the world, the panel and the palette stand still until
    // the dialog has been answered.
    switch (state) {
        case STATE_LEVEL_LIST:
            if (levelList) OnDialogResult(levelList->Update(dt));
            return;
        case STATE_WORLD_SIZE:
            if (worldSizeDialog) OnDialogResult(worldSizeDialog->Update(dt));
            return;
        case STATE_FILE_NAME:
            if (fileNameDialog) OnDialogResult(fileNameDialog->Update(dt));
            return;
        case STATE_PROPERTIES:
            if (propertiesDialog) OnDialogResult(propertiesDialog->Update(dt));
            return;
        default: break;
    }
    if (!editWorld) return;
    if (World* world = CurrentWorld) {
        // The speed change for this frame: at dt = 0.016 it is 12.8. Two opposite directions held
        // together cancel out.
        const float step = 800.0f * dt;
        if (scrollLeft) world->scrollVelocity.x += step;
        if (scrollRight) world->scrollVelocity.x -= step;
        if (scrollUp) world->scrollVelocity.y += step;
        if (scrollDown) world->scrollVelocity.y -= step;
        // Applied after the velocity changes and before the world's update, so the update already
        // works with this frame's scroll.
        world->ApplyScrollDelta();
        world->Update(dt);
        // The water may be absent, hence the look at the existing instance and the null test.
        if (Water* water = Water::PeekInstance()) water->Update(dt);
    }
    if (!previewWorld && selectedSegment >= 0) UpdateSegmentPanel(dt);
    if (editorPanel.IsValid()) {
        editorPanel->engLayoutObject::Update(dt);
        engLayoutRequest event;
        // Takes one panel event per call; further ones wait for the next frame.
        if (editorPanel->GetEventCount() > 0 && editorPanel->PopEvent(event) && event.IsClick())
            RunCommand(event.name.ToString());
    }
    // A null result means no leaf was clicked, so the brush chosen earlier stays current. During a
    // preview the palette is not updated at all.
    if (!previewWorld)
        if (Brush* chosen = UpdatePalette(dt)) currentBrush = chosen;
}

void WorldEditor::OnDialogResult(int result) {
    // Zero means the dialog has no answer yet, which is the usual case on most frames.
    if (result == 0) return;
    const bool ok = result == ResultHash("ok");
    const bool cancel = result == ResultHash("cancel");
    switch (state) {
        case STATE_LEVEL_LIST:
            if (ok) {
                levelList->Hide();
                state = STATE_EDITING;
                const std::wstring name = levelList->GetSelectedName();
                // On a failed load levelName and the view stay as they were, though the state is
                // already back to editing.
                if (editWorld && editWorld->LoadMapFile(nullptr, levelList->GetFolder() + L"/" + name)) {
                    levelName = name;
                    editWorld->CenterView();
                    if (editWorld->levelProperties.values.empty()) editWorld->ResetLevelProperties();
                }
            } else if (result == ResultHash("new")) {
                levelList->Hide();
                state = STATE_WORLD_SIZE;
                // Mode 0 makes a new level and mode 1 resizes the open one. The result branch for
                // the size dialog reads it back, so it is set before each opening.
                worldSizeDialog->mode = 0;
                worldSizeDialog->Open();
            } else if (cancel) {
                levelList->Hide();
                state = STATE_EDITING;
                // NewLevel is what fills the palette. If there is none, cancelling the list makes
                // a 30 by 30 level to work on; once a palette exists, cancelling simply returns to
                // the open level.
                if (rootBrushes.empty()) NewLevel(30, 30);
            }
            break;
        case STATE_WORLD_SIZE:
            if (ok) {
                worldSizeDialog->Hide();
                state = STATE_EDITING;
                if (worldSizeDialog->mode == 0)
                    NewLevel(worldSizeDialog->width, worldSizeDialog->height);
                else if (editWorld)
                    editWorld->Resize(worldSizeDialog->width, worldSizeDialog->height);
            } else if (cancel) {
                worldSizeDialog->Hide();
                state = STATE_EDITING;
            }
            break;
        case STATE_FILE_NAME:
            if (ok) {
                fileNameDialog->Hide();
                // Set before the call, because SaveLevel builds the path from levelName. A refused
                // or failed save also goes back to editing, with the reason in statusMessage.
                levelName = fileNameDialog->GetName();
                SaveLevel(fileNameDialog->GetFolder());
                state = STATE_EDITING;
            } else if (cancel) {
                fileNameDialog->Hide();
                state = STATE_EDITING;
            }
            break;
        case STATE_PROPERTIES:
            if (ok) {
                if (propertiesDialog) propertiesDialog->Hide();
                state = STATE_EDITING;
            }
            break;
        default: break;
    }
}

void WorldEditor::RunCommand(const std::string& name) {
    // Command names are matched without regard to case.
    const auto is = [&name](const char* command) { return strcasecmp(name.c_str(), command) == 0; };
    if (is("save") || is("save_block")) {
        state = STATE_FILE_NAME;
        fileNameDialog->SetName(levelName);
        // The separator is part of the folder here because SaveLevel joins folder and name
        // directly. The load branch passes its folders without one, as OnDialogResult adds the
        // slash itself when it builds the path.
        fileNameDialog->SetFolder(is("save") ? UserLevels() + L"/" : std::wstring(L"levels/"));
        fileNameDialog->Open();
    } else if (is("load") || is("load_block")) {
        state = STATE_LEVEL_LIST;
        levelList->SetFolder(is("load") ? UserLevels() : std::wstring(L"levels"));
        levelList->newButtonMode = 0;
        levelList->Open();
    } else if (is("change_size")) {
        state = STATE_WORLD_SIZE;
        worldSizeDialog->mode = 1;
        if (editWorld) worldSizeDialog->SetSize(editWorld->width);
        worldSizeDialog->Open();
    } else if (is("properties")) {
        // Ends the preview first so that editWorld, the world handed to the dialog, is also the
        // current one.
        if (previewWorld) EndPreview();
        state = STATE_PROPERTIES;
        propertiesDialog = new PropertiesDialog(editWorld.Get());
        propertiesDialog->Open();
    } else if (is("preview")) {
        if (previewWorld)
            EndPreview();
        else
            StartPreview();
    } else if (is("fill_dirt")) {
        FillDirt();
    }
}

void WorldEditor::EndPreview() {
    if (!previewWorld) return;
    // The order matters: the scroll is read while the preview still exists, and CurrentWorld is
    // moved to the edited world before Reset, or it could be left pointing at a released world.
    // Copying the scroll keeps the view where the preview had it.
    if (editWorld) editWorld->SetScroll(previewWorld->scroll.x, previewWorld->scroll.y);
    CurrentWorld = editWorld.Get();
    previewWorld.Reset();
}

void WorldEditor::NewLevel(int width, int height) {
    if (!editWorld) return;
    editWorld->Create(width, height);
    BuildPalette(*editWorld);
}

bool WorldEditor::ComputeUsedArea() {
    if (!editWorld) return false;
    World& world = *editWorld;
    const int dirt = world.FindBlockTypeIndex(HashStringBase<32>("dirt"));
    const auto isDirt = [&](int type) {
        // A negative dirt index means the type is unknown. Without this test it would equal the
        // parentIndex of -1 that types without a parent carry, and those would all pass for dirt.
        if (dirt < 0 || type < 0) return false;
        if (type == dirt) return true;
        BlockType* blockType = world.GetBlockType(type);
        return blockType && blockType->parentIndex == dirt;
    };
    // Starts inverted, so the first used cell sets both corners. In a 30 by 30 level with used
    // cells (3, 5) and (7, 2), low becomes (3, 2) and high (7, 5), both inclusive.
    vec2<int> low(world.width, world.height);
    vec2<int> high(-1, -1);
    for (int y = 0; y < world.height; ++y)
        for (int x = 0; x < world.width; ++x) {
            const WorldCell& cell = world.cells[static_cast<size_t>(x + y * world.width)];
            if (cell.fg < 0 && cell.bg < 0) continue;
            // A cell with the same dirt type in both layers counts as filling and does not extend
            // the area. Dirt in front of a different or empty background does count as used.
            if (cell.fg == cell.bg && isDirt(cell.fg)) continue;
            low = vec2<int>(std::min(low.x, x), std::min(low.y, y));
            high = vec2<int>(std::max(high.x, x), std::max(high.y, y));
        }
    // Written even when no used cell was found, in which case it holds the inverted rectangle.
    // Callers therefore have to check the result before cropping.
    world.usedArea[0] = low;
    world.usedArea[1] = high;
    return high.x >= 0;
}

bool WorldEditor::Crop() {
    if (!ComputeUsedArea()) {
        // Cropping nothing would leave an inverted rectangle for a grid.
        statusMessage = L"nothing to crop: the level has no used cell";
        Refusal(L"Crop refused: the level has no used cell");
        return false;
    }
    // ComputeUsedArea returns false without a world, so the pointer is known to be set from here
    // on.
    editWorld->CropToUsedArea();
    editWorld->CenterView();
    statusMessage.clear();
    return true;
}

bool WorldEditor::SaveLevel(const std::wstring& folder) {
    if (!ComputeUsedArea()) {
        statusMessage = L"not saved: the level has no used cell";
        Refusal(L"Save of \"" + levelName + L"\" refused: the level has no used cell");
        return false;
    }
    // The level in memory is cropped before it is written, so it stays cropped even if writing the
    // file then fails. The refusal above comes earlier and leaves the level untouched.
    editWorld->CropToUsedArea();
    editWorld->CenterView();
    // Joined as they are: a folder holding '%' is never read as a pattern.
    if (!editWorld->SaveMapFile(folder + levelName)) {
        statusMessage = L"save failed";
        Refusal(L"Save of \"" + folder + levelName + L"\" failed; the old file is kept");
        return false;
    }
    statusMessage.clear();
    return true;
}

void WorldEditor::FillDirt() {
    if (!editWorld) return;
    World& world = *editWorld;
    const int dirt = world.FindBlockTypeIndex(HashStringBase<32>("dirt"));
    // Negative indices mark an empty cell, so an unknown dirt type must not reach the fill.
    if (dirt < 0) return;
    world.FillEmptyCells(dirt);
}


namespace {

constexpr int BRUSHES_PER_ROW = 15;

int ScreenWidth() {
    const int* screen = g_AppContext ? g_AppContext->GetScreenSize() : nullptr;
    return screen ? screen[0] : 0;
}

// Rows of fifteen where the screen has room for them beside the group
// column at its right edge, fewer on a narrower screen.
int BrushesPerRow() {
    const int width = ScreenWidth();
    // Without a context ScreenWidth gives 0, and the full row length is used.
    if (width <= 0) return BRUSHES_PER_ROW;
    // A brush is some 84 wide around its x; the group icons' left edge lies
    // at the width - 125.
    const int room = (width - 125 - 42 - 50) / 85 + 1;
    // For a width of 1280, 1063 / 85 is 12, plus 1 makes 13 per row; for 1920 the sum is 21 and is
    // cut to 15. The lower limit of 1 keeps at least one column on a very narrow screen, where
    // room can reach 0 or less.
    return std::clamp(room, 1, BRUSHES_PER_ROW);
}

// The next free cell of the brush's grid.
void Place(Brush& grid, Brush& brush, int top) {
    // The position is taken before the counters advance. With 15 per row and a top of 30, the
    // first brush lies at (50, 30), the second at (135, 30) and the sixteenth at (50, 125).
    brush.x = grid.nextColumn * 85 + 50;
    brush.y = grid.nextRow * 95 + top;
    if (++grid.nextColumn >= BrushesPerRow()) {
        grid.nextColumn = 0;
        ++grid.nextRow;
    }
}

Ref<Brush> MakeBlockBrush(BlockType* type) {
    return Ref<Brush>(new Brush(BrushTarget{type, nullptr, BRUSH_BLOCK}, type->file,
                                WorldEditor::MakeDisplayName(type->name.ToString())));
}

bool IsComposite(const BlockType& type) {
    return type.containerKind == CONTAINER_COLUMN || type.containerKind == CONTAINER_ROW ||
           type.containerKind == CONTAINER_BORDER;
}

// The result is an index into the groups array in BuildPalette, so the two must keep the same
// order. A type without a valid resource falls into group 1.
int GroupOf(const World& world, const BlockType& type) {
    const int resource = type.primaryResourceIndex;
    if (resource < 0 || resource >= static_cast<int>(world.resources.size())) return 1;
    const int application = world.resources[static_cast<size_t>(resource)].application;
    if (application == APPLICATION_MINING) return 0;
    if (application == APPLICATION_FURNITURE) return 2;
    return 1;
}

}  // namespace

std::string WorldEditor::MakeDisplayName(const std::string& name) {
    std::string shown = name;
    for (char& c : shown)
        if (c == '_') c = ' ';
    return shown;
}

Brush* WorldEditor::CreateGroupBrush(int index, const std::string& icon, const std::string& name) {
    Ref<Brush> group(new Brush(BrushTarget{nullptr, nullptr, BRUSH_GROUP}, icon, name));
    group->x = ScreenWidth() - 80;
    group->y = index * 95 + 30;
    // The list holds the reference that keeps the group alive, which is why a plain pointer can be
    // returned.
    rootBrushes.push_back(group);
    return group.Get();
}

Brush* WorldEditor::UpdatePalette(float dt) {
    Brush* clicked = nullptr;
    for (const Ref<Brush>& root : rootBrushes) {
        // All roots are updated even after a click was found, so each one handles its own events
        // in this frame; the first click wins.
        Brush* inner = root->Update(dt);
        if (!clicked) clicked = inner;
    }
    if (!clicked) return nullptr;
    // A brush with children merely opens or closes, so it becomes the path to keep and nothing is
    // chosen. A leaf is the choice itself: with a null target the roots close and the leaf is
    // returned.
    Brush* keep = clicked->IsLeaf() ? nullptr : clicked;
    for (const Ref<Brush>& root : rootBrushes) root->CollapseExcept(keep);
    return keep ? nullptr : clicked;
}

void WorldEditor::BuildPalette(World& world) {
    // Brushes hold plain pointers to the world's block types and items, so the tree has to be
    // rebuilt when those objects are replaced.
    rootBrushes.clear();
    // Entries of a braced list are evaluated from left to right, so the groups also enter
    // rootBrushes in this order, at y = 30, 125 and 220.
    Brush* groups[3] = {
        CreateGroupBrush(0, "gfx/ui/icons/groups/ico_res", "Minning"),
        CreateGroupBrush(1, "gfx/ui/icons/groups/ico_constr", "Construct"),
        CreateGroupBrush(2, "gfx/ui/icons/groups/ico_furniture", "Furniture"),
    };
    for (BlockType* type : world.blockTypes) {
        // Variants are left out here because they are added under their parent below, and map
        // objects because they go to the Items group at the end.
        if (!type || type->mapObject || type->properties.bits.Has(PROPERTY_EXCLUDE_EDITOR) || type->item ||
            type->parentIndex != -1)
            continue;
        Brush& group = *groups[GroupOf(world, *type)];
        Ref<Brush> brush = MakeBlockBrush(type);
        Place(group, *brush, 30);
        group.AddChild(brush);
        // Column, row and border containers stay leaves: their variants get no brushes, and a
        // click picks the container itself.
        if (IsComposite(*type)) continue;
        for (BlockType* variant : world.blockTypes) {
            if (!variant || variant->parentIndex != type->index) continue;
            Ref<Brush> child = MakeBlockBrush(variant);
            Place(*brush, *child, 200);
            brush->AddChild(child);
        }
        if (!brush->children.empty()) {
            // The base type is repeated as the last entry of its own variants. A brush with
            // children is never returned as a choice, so without this copy the base type could not
            // be picked.
            Ref<Brush> self = MakeBlockBrush(type);
            Place(*brush, *self, 200);
            brush->AddChild(self);
        }
    }
    Ref<Brush> items(new Brush(BrushTarget{nullptr, nullptr, BRUSH_GROUP}, "gfx/ui/icons/recipes", "Items"));
    items->x = ScreenWidth() - 80;
    // The same spacing as the groups, at row 5: 5 * 95 + 30 = 505.
    items->y = 505;
    rootBrushes.push_back(items);
    for (const Ref<Item>& item : world.items) {
        if (!item || item->bits.Has(PROPERTY_MAGIC) || item->bits.Has(PROPERTY_EXCLUDE_EDITOR)) continue;
        Ref<Brush> brush(new Brush(BrushTarget{nullptr, item.Get(), BRUSH_ITEM}, item->file,
                                   MakeDisplayName(item->name.ToString())));
        Place(*items, *brush, 100);
        items->AddChild(brush);
    }
    for (BlockType* type : world.blockTypes) {
        if (!type || !type->mapObject) continue;
        Ref<Brush> brush = MakeBlockBrush(type);
        // Continues in the grid the items have begun, so map objects follow the last item without
        // a gap.
        Place(*items, *brush, 100);
        items->AddChild(brush);
    }
}
