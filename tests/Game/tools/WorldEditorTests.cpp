// The level editor mode over the shipped data, headless, with a temporary
// user folder: start-up, the dialogs' answers, the panel commands and the
// level files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ShippedDialogFixture.h"
#include "WorldEditorFixture.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/Scale.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/HashStringBase.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutRequest.h"
#include "session/Render.h"
#include "tools/WorldEditor.h"
#include "ui/FileNameDialog.h"
#include "ui/PropertiesDialog.h"
#include "ui/SelectLevelDialog.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace fs = std::filesystem;
using testsupport::Narrow;

namespace {

using editortest::EditorAnswer;
using editortest::WorldEditorTest;

TEST_F(WorldEditorTest, InitMakesAGriddedEditorWorldWithTheGameOnlyLayersOff) {
    ASSERT_TRUE(editor->editWorld);
    EXPECT_EQ(CurrentWorld, editor->editWorld.Get());
    EXPECT_EQ(editor->state, WorldEditor::STATE_LEVEL_LIST);
    EXPECT_EQ(editor->levelName, L"unknown");
    // This is the size Init gives the world; the first cancel of the list later replaces it with a
    // 30 x 30 level.
    EXPECT_EQ(W().width, 100);
    EXPECT_EQ(W().height, 100);
    EXPECT_EQ(W().showGrid, 1);
    EXPECT_EQ(W().gameMode, 0);
    EXPECT_EQ(W().noBackgrounds, 1);
    // The data files were read into it.
    EXPECT_FALSE(W().resources.empty());
    EXPECT_FALSE(W().items.empty());
    EXPECT_GE(Dirt(), 0);
    EXPECT_NE(Config::PeekInstance(), nullptr);
    EXPECT_NE(Water::PeekInstance(), nullptr);
    // The palette waits for the first new level.
    EXPECT_TRUE(editor->rootBrushes.empty());
    ASSERT_TRUE(editor->levelList);
    EXPECT_EQ(editor->levelList->GetFolder(), userLevels);
    EXPECT_EQ(editor->levelList->newButtonMode, 0);

    // The loop below checks both directions: the layers named here must be off and every other one
    // on. A layer added to the editor's list has to be added here too.
    const std::vector<int> off = {13, 14, 73, 78, 79, 80, 83, 91, 92, 93, 94};
    Render* render = Render::PeekInstance();
    ASSERT_NE(render, nullptr);
    for (int layer = 0; layer < Render::LAYER_COUNT; ++layer) {
        const bool expected = std::find(off.begin(), off.end(), layer) != off.end();
        EXPECT_EQ(render->disabled[layer], expected) << "layer " << layer;
    }
}

TEST_F(WorldEditorTest, OnlyTheFirstCancelOfTheListBuildsALevelAndThePalette) {
    CancelList();
    EXPECT_EQ(editor->state, WorldEditor::STATE_EDITING);
    EXPECT_EQ(W().width, 30);
    EXPECT_EQ(W().height, 30);
    ASSERT_FALSE(editor->rootBrushes.empty());
    // Remembered to show that a second cancel does not append the palette's groups again.
    const size_t groups = editor->rootBrushes.size();

    const int rock = Rock();
    ASSERT_GE(rock, 0);
    // A marker block. A rebuilt level would also be 30 wide, so the size alone could not show that
    // the level was kept.
    W().SetBlock(4, 5, rock, false);
    editor->RunCommand("load");
    EXPECT_EQ(editor->state, WorldEditor::STATE_LEVEL_LIST);
    CancelList();
    EXPECT_EQ(editor->state, WorldEditor::STATE_EDITING);
    EXPECT_EQ(W().width, 30);
    EXPECT_EQ(W().GetBlockIndexAt(4, 5), rock);
    EXPECT_EQ(editor->rootBrushes.size(), groups);
}

TEST_F(WorldEditorTest, TheLoadCommandsListTheirOwnFolders) {
    CancelList();
    struct Case {
        const char* command;
        std::wstring folder;
    };
    // The mixed spellings show that commands are matched without regard to case. The user's folder
    // stands between two block loads, so the list has to switch its folder each way.
    const std::vector<Case> cases = {{"load_block", L"levels"}, {"LOAD", userLevels}, {"Load_Block", L"levels"}};
    for (const Case& c : cases) {
        editor->state = WorldEditor::STATE_EDITING;
        // Set to the wrong value first, so that the 0 expected below must have been written by the
        // command. The state is put back for the same reason, as the command before left it on the
        // list.
        editor->levelList->newButtonMode = 1;
        editor->RunCommand(c.command);
        EXPECT_EQ(editor->state, WorldEditor::STATE_LEVEL_LIST) << c.command;
        EXPECT_EQ(editor->levelList->GetFolder(), c.folder) << c.command;
        EXPECT_EQ(editor->levelList->newButtonMode, 0) << c.command;
    }
}

TEST_F(WorldEditorTest, SavingAnUnnamedLevelWritesUnknownMapCroppedToItsBlocks) {
    CancelList();
    editor->NewLevel(100, 100);
    const int rock = Rock();
    ASSERT_GE(rock, 0);
    // A block of 10 x 4 rocks from (20, 40) to (29, 43), far from the level's edges. Three cells
    // of border on each side make it 16 x 10, and its corners move to (3, 3) and (12, 6).
    for (int y = 40; y < 44; ++y)
        for (int x = 20; x < 30; ++x) W().SetBlock(x, y, rock, false);

    editor->RunCommand("save");
    EXPECT_EQ(editor->state, WorldEditor::STATE_FILE_NAME);
    EXPECT_EQ(editor->fileNameDialog->GetName(), L"unknown");
    editor->fileNameDialog->AppendExtension();  // what "ok" in the dialog does
    // The extension has to be in the dialog's name before the answer is given, because the editor
    // takes the level's name from the dialog when it handles "ok".
    editor->OnDialogResult(EditorAnswer("ok"));
    EXPECT_EQ(editor->state, WorldEditor::STATE_EDITING);
    EXPECT_EQ(editor->levelName, L"unknown.map");
    EXPECT_TRUE(editor->statusMessage.empty());

    const std::wstring path = userLevels + L"/unknown.map";
    ASSERT_TRUE(fs::exists(Narrow(path)));
    EXPECT_EQ(W().width, 16);
    EXPECT_EQ(W().height, 10);
    // Read into a world of its own, so these checks are about the file and not about the level
    // still held by the editor.
    Ref<World> back = ReadBack(path);
    EXPECT_EQ(back->width, 16);
    EXPECT_EQ(back->height, 10);
    EXPECT_EQ(back->GetBlockIndexAt(3, 3), rock);
    EXPECT_EQ(back->GetBlockIndexAt(12, 6), rock);
    // Column 2 belongs to the border left of the rocks and must be empty.
    EXPECT_LT(back->GetBlockIndexAt(2, 3), 0);
}

TEST_F(WorldEditorTest, SaveBlockOffersTheGamesLevelsFolder) {
    CancelList();
    editor->RunCommand("save_block");
    EXPECT_EQ(editor->state, WorldEditor::STATE_FILE_NAME);
    EXPECT_EQ(editor->fileNameDialog->GetFolder(), L"levels/");
}

// A cell is unused when both its layers are empty, or when both hold dirt or a kind of dirt.
// Anything else counts, even dirt in front with nothing behind it. Crop and save depend on this
// rule to find the part of the level worth keeping.
TEST_F(WorldEditorTest, UsedCellsFollowTheDirtRule) {
    CancelList();
    const int dirt = Dirt();
    const int rock = Rock();
    ASSERT_GE(dirt, 0);
    ASSERT_GE(rock, 0);
    int dirtChild = -1;
    // Keeps the last type whose parent is dirt. If the data has none, dirtChild stays -1 and its
    // case is left out of the table.
    for (BlockType* type : W().blockTypes)
        if (type->parentIndex == dirt && type->index != dirt) dirtChild = type->index;
    struct Case {
        const char* what;
        int fg;
        int bg;
        bool used;
    };
    std::vector<Case> cases = {
        {"empty", -1, -1, false},          {"dirt on both layers", dirt, dirt, false},
        {"background only", -1, rock, true}, {"foreground only", rock, -1, true},
        {"dirt before rock", dirt, rock, true}, {"rock on both layers", rock, rock, true},
        {"dirt alone in front", dirt, -1, true},
    };
    if (dirtChild >= 0) cases.push_back({"a kind of dirt on both layers", dirtChild, dirtChild, false});
    for (const Case& c : cases) {
        editor->NewLevel(20, 20);
        // Cells are stored row by row, so (7, 9) in a level 20 wide is 7 + 9 * 20 = 187. The
        // layers are written straight into the cell, bypassing SetBlock, so ComputeUsedArea has to
        // find the cell by itself.
        WorldCell& cell = W().cells[static_cast<size_t>(7 + 9 * W().width)];
        cell.fg = static_cast<int16_t>(c.fg);
        cell.bg = static_cast<int16_t>(c.bg);
        EXPECT_EQ(editor->ComputeUsedArea(), c.used) << c.what;
        if (c.used) {
            // Both corners are inclusive: a single used cell gives (7, 9) as the low and the high
            // one.
            EXPECT_EQ(W().usedArea[0].x, 7) << c.what;
            EXPECT_EQ(W().usedArea[0].y, 9) << c.what;
            EXPECT_EQ(W().usedArea[1].x, 7) << c.what;
            EXPECT_EQ(W().usedArea[1].y, 9) << c.what;
        }
    }
}

TEST_F(WorldEditorTest, FillDirtFillsOnlyEmptyCellsAndLeavesNoUsedCell) {
    CancelList();
    const int rock = Rock();
    // A block behind is enough to make the cell count as filled, so its front must still be empty
    // after the fill.
    W().SetBackBlock(2, 2, rock);
    editor->FillDirt();
    const int dirt = Dirt();
    EXPECT_EQ(W().GetBackBlockIndexAt(W().CellIndex(2, 2)), rock);
    EXPECT_LT(W().GetBlockIndexAt(2, 2), 0);
    EXPECT_EQ(W().GetBlockIndexAt(0, 0), dirt);
    EXPECT_EQ(W().GetBackBlockIndexAt(W().CellIndex(29, 29)), dirt);

    // A fresh level drops the rock, which would otherwise remain a used cell. With dirt on both
    // layers everywhere, ComputeUsedArea must then find nothing.
    editor->NewLevel(30, 30);
    editor->RunCommand("fill_dirt");
    for (int y = 0; y < W().height; ++y)
        for (int x = 0; x < W().width; ++x) ASSERT_EQ(W().GetBlockIndexAt(x, y), dirt) << x << "," << y;
    EXPECT_FALSE(editor->ComputeUsedArea());
}

// A level with no used cells has no area to crop to. Both calls must return false, say so in the
// status message and leave the size alone, and the save must not create a file.
TEST_F(WorldEditorTest, CropAndSaveOfALevelWithoutUsedCellsAreRefusedAndTheLevelKept) {
    CancelList();
    struct Case {
        const char* what;
        bool dirt;
    };
    for (const Case& c : {Case{"empty", false}, Case{"dirt everywhere", true}}) {
        editor->NewLevel(30, 30);
        if (c.dirt) editor->FillDirt();
        // Cleared before each call, so that a message found afterwards belongs to that call.
        editor->statusMessage.clear();
        EXPECT_FALSE(editor->Crop()) << c.what;
        EXPECT_EQ(W().width, 30) << c.what;
        EXPECT_EQ(W().height, 30) << c.what;
        EXPECT_FALSE(editor->statusMessage.empty()) << c.what;

        editor->statusMessage.clear();
        editor->levelName = L"nothing.map";
        EXPECT_FALSE(editor->SaveLevel(userLevels + L"/")) << c.what;
        EXPECT_EQ(W().width, 30) << c.what;
        EXPECT_FALSE(fs::exists(Narrow(userLevels + L"/nothing.map"))) << c.what;
        EXPECT_FALSE(editor->statusMessage.empty()) << c.what;
    }
}

TEST_F(WorldEditorTest, AFailedSaveIsShownAndAGoodOneClearsIt) {
    CancelList();
    W().SetBlock(5, 5, Rock(), false);
    // A folder that is a file cannot take the level.
    const std::string blocker = Narrow(userLevels) + "/plain";
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // save tries to use its path as a folder.
    std::ofstream(blocker) << "x";
    editor->levelName = L"a.map";
    EXPECT_FALSE(editor->SaveLevel(testsupport::Wide(blocker) + L"/"));
    EXPECT_EQ(editor->statusMessage, L"save failed");
    // Just the target folder changes between the two saves, so the first failure is due to the
    // path, and the second call shows that it left the level fit to save.
    EXPECT_TRUE(editor->SaveLevel(userLevels + L"/"));
    EXPECT_TRUE(editor->statusMessage.empty());
    EXPECT_TRUE(fs::exists(Narrow(userLevels) + "/a.map"));
}

TEST_F(WorldEditorTest, ListOkLoadsTheChosenLevelAndAFailedLoadKeepsTheName) {
    CancelList();
    W().SetBlock(5, 5, Rock(), false);
    editor->levelName = L"room.map";
    ASSERT_TRUE(editor->SaveLevel(userLevels + L"/"));
    // Another size and name, so that both have to come back from the file.
    editor->NewLevel(40, 40);
    editor->levelName = L"other";

    editor->RunCommand("load");
    // Stands in for picking a row: the answer "ok" loads whatever name the list holds as selected.
    editor->levelList->selectedName = L"room.map";
    editor->OnDialogResult(EditorAnswer("ok"));
    EXPECT_EQ(editor->state, WorldEditor::STATE_EDITING);
    EXPECT_EQ(editor->levelName, L"room.map");
    // One used cell with three cells of border on each side: 1 + 3 + 3 = 7.
    EXPECT_EQ(W().width, 7);

    editor->RunCommand("load");
    editor->levelList->selectedName = L"missing.map";
    editor->OnDialogResult(EditorAnswer("ok"));
    EXPECT_EQ(editor->state, WorldEditor::STATE_EDITING);
    // The name changes only after a load succeeds, so the next save still goes to the level that
    // was really loaded.
    EXPECT_EQ(editor->levelName, L"room.map");
}

TEST_F(WorldEditorTest, TheWorldSizeDialogMakesANewLevelOrResizesThisOne) {
    // The list from start-up is still open here, with no cancel before it. This route therefore
    // has to build the palette itself, which is checked below.
    editor->OnDialogResult(EditorAnswer("new"));
    EXPECT_EQ(editor->state, WorldEditor::STATE_WORLD_SIZE);
    EXPECT_EQ(editor->worldSizeDialog->mode, 0);
    editor->worldSizeDialog->width = 50;
    editor->worldSizeDialog->height = 40;
    editor->OnDialogResult(EditorAnswer("ok"));
    EXPECT_EQ(editor->state, WorldEditor::STATE_EDITING);
    EXPECT_EQ(W().width, 50);
    EXPECT_EQ(W().height, 40);
    EXPECT_FALSE(editor->rootBrushes.empty());

    editor->RunCommand("change_size");
    EXPECT_EQ(editor->state, WorldEditor::STATE_WORLD_SIZE);
    // The mode tells what "ok" will do: 0 makes a new level, 1 resizes the present one.
    EXPECT_EQ(editor->worldSizeDialog->mode, 1);
    editor->OnDialogResult(EditorAnswer("cancel"));
    // The cancel must leave the level at the 50 cells it had.
    EXPECT_EQ(W().width, 50);
    editor->RunCommand("change_size");
    editor->worldSizeDialog->width = 60;
    editor->worldSizeDialog->height = 60;
    editor->OnDialogResult(EditorAnswer("ok"));
    EXPECT_EQ(W().width, 60);
    EXPECT_EQ(editor->state, WorldEditor::STATE_EDITING);
}

TEST_F(WorldEditorTest, PropertiesDuringAPreviewEndItFirst) {
    CancelList();
    // Puts the editor into a preview by hand: a second world that is also the current one,
    // scrolled away from the start so that the scroll can be told apart.
    editor->previewWorld = new World();
    editor->previewWorld->SetScroll(-120.0f, -80.0f);
    // Read back from the world and not repeated from the arguments, so the test does not depend on
    // how SetScroll treats them.
    const vec2<float> scroll = editor->previewWorld->scroll;
    CurrentWorld = editor->previewWorld.Get();

    editor->RunCommand("properties");
    EXPECT_FALSE(editor->previewWorld);
    // The dialog must edit the level and not the preview, so the current world has to be switched
    // back before the dialog gets its world. The view stays where the preview had scrolled.
    EXPECT_EQ(CurrentWorld, editor->editWorld.Get());
    EXPECT_FLOAT_EQ(W().scroll.x, scroll.x);
    EXPECT_FLOAT_EQ(W().scroll.y, scroll.y);
    EXPECT_EQ(editor->state, WorldEditor::STATE_PROPERTIES);
    ASSERT_TRUE(editor->propertiesDialog);
    EXPECT_EQ(editor->propertiesDialog->world, editor->editWorld.Get());

    PropertiesDialog* first = editor->propertiesDialog.Get();
    editor->OnDialogResult(EditorAnswer("ok"));
    EXPECT_EQ(editor->state, WorldEditor::STATE_EDITING);
    editor->RunCommand("properties");
    // The dialog is built anew for each opening, so a pointer to it must not be kept from one
    // opening to the next.
    EXPECT_NE(editor->propertiesDialog.Get(), first);
}

TEST_F(WorldEditorTest, AnOpenDialogHoldsTheWorldStill) {
    CancelList();
    editor->RunCommand("save");
    // While editing, half a second of this key would move the view by 400 screen pixels; with the
    // dialog open it must not move at all.
    editor->scrollLeft = 1;
    const vec2<float> before = W().scroll;
    editor->Update(0.5f);
    EXPECT_EQ(editor->state, WorldEditor::STATE_FILE_NAME);
    EXPECT_FLOAT_EQ(W().scroll.x, before.x);
}

TEST_F(WorldEditorTest, HeldScrollKeysMoveTheView800ScreenPixelsASecond) {
    CancelList();
    const float zoom = Scale::Instance()->GetZoom();
    struct Case {
        // A pointer to the member that holds the key's state, so one loop can press and release
        // all four keys.
        uint8_t WorldEditor::*key;
        const char* what;
        float dx;
        float dy;
    };
    const std::vector<Case> cases = {{&WorldEditor::scrollLeft, "A", 400.0f, 0.0f},
                                     {&WorldEditor::scrollRight, "D", -400.0f, 0.0f},
                                     {&WorldEditor::scrollUp, "W", 0.0f, 400.0f},
                                     {&WorldEditor::scrollDown, "S", 0.0f, -400.0f}};
    for (const Case& c : cases) {
        const vec2<float> before = W().scroll;
        (*editor).*c.key = 1;
        // Half a second at 800 screen pixels a second is 400 pixels, divided by the zoom to get
        // world units: at a zoom of 2 that would be 200. Moving the view left raises scroll.x, and
        // moving it up raises scroll.y.
        editor->Update(0.5f);
        (*editor).*c.key = 0;
        // Measured from the position before this key, since the cases share one level and each
        // starts where the last one stopped.
        EXPECT_NEAR(W().scroll.x - before.x, c.dx / zoom, 0.01f) << c.what;
        EXPECT_NEAR(W().scroll.y - before.y, c.dy / zoom, 0.01f) << c.what;
    }
}

TEST_F(WorldEditorTest, APanelClickRunsItsCommandOneEventAFrame) {
    CancelList();
    ASSERT_TRUE(editor->editorPanel.IsValid());
    // The shipped panel's objects announce themselves once when loaded and
    // laid out.
    editor->Update(0.1f);
    // Receives the announcements and is not read. They have to be out of the queue, or the next
    // frame would take one of them in place of the click.
    engLayoutRequest announced;
    while (editor->editorPanel->GetEventCount() > 0) editor->editorPanel->PopEvent(announced);
    // Two clicks wait for a single frame. If both ran, the save would leave the editor on the
    // file-name dialog; the list on the game's folder and one event left in the queue show that
    // just the first was taken.
    editor->editorPanel->PostEvent(nullptr, engLayoutRequest::KIND_EVENT, "Load_Block", TaggedValue::FromString("click"));
    editor->editorPanel->PostEvent(nullptr, engLayoutRequest::KIND_EVENT, "save", TaggedValue::FromString("click"));
    editor->Update(0.1f);
    EXPECT_EQ(editor->state, WorldEditor::STATE_LEVEL_LIST);
    EXPECT_EQ(editor->levelList->GetFolder(), L"levels");
    EXPECT_EQ(editor->editorPanel->GetEventCount(), 1);
}

}  // namespace
