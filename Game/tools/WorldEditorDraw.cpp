// The editor's picture: dialogs, world, cursor, palette, panels and help.
#include "tools/WorldEditor.h"

#include "framework/app/engGameApp.h"
#include "framework/media/engSprite.h"
#include "framework/ui/engLayout.h"
#include "objects/ItemEntity.h"

#include "IEngine.h"
#include "framework/core/AppContext.h"
#include "framework/core/DrawHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/TaggedValue.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/engFont.h"
#include "framework/media/engImage.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayoutRequest.h"
#include "session/DrawFunctions.h"
#include "session/Render.h"
#include "ui/FileNameDialog.h"
#include "ui/PropertiesDialog.h"
#include "ui/SelectLevelDialog.h"
#include "world/World.h"

namespace {

// Paints one editor frame from back to front, picked by the editor's state and by whether a
// preview world exists. The list, size and file name states draw their dialog alone and return;
// editing and properties go on to a pale fill, one world picture and what lies over it. During a
// preview that is the panel, title and strips; otherwise it is the cursor, palette, panel and
// help. The engine's colour persists between calls, so a colour call must stay directly before the
// drawing that relies on it. Text helpers look their font up on each call and draw nothing when
// there is none.
struct HelpLine {
    float y;
    const char* text;
};

constexpr HelpLine HELP_HIDDEN = {30.0f, "Press H to show/hide help."};
constexpr HelpLine HELP_SHOWN[] = {
    {30.0f, "Press 1 or 2 to switch Foreground or Background block."},
    {45.0f, "Right mouse button erase block."},
    {60.0f, "Press Ctrl+C to crop empty blocks."},
    {75.0f, "Press Ctrl+A to center blocks."},
    {90.0f, "Press Ctrl+Z to undo."},
    {105.0f, "Press W,S,A,D to scroll level."},
    {120.0f, "Press hold Shift key to edit segments."},
};

// The editor panel's command buttons and what their labels read.
constexpr const char* PANEL_LABELS[][2] = {
    {"save_label", "Save"},
    {"load_label", "Load"},
    {"save_block_label", "Save block"},
    {"load_block_label", "Load block"},
    {"change_size_label", "Size"},
    {"properties_label", "Properties"},
    {"preview_label", "Preview"},
    {"fill_dirt_label", "Fill dirt"},
    {"put_label", "Put"},
    {"import_cancel_label", "Cancel"},
};

// The registry's font at the index, its default font when fewer are listed;
// loaded, or null.
engFont* ListedFont(int index) {
    FontRegistry* fonts = FontRegistry::PeekInstance();
    return fonts ? fonts->GetListedFont(index) : nullptr;
}

// The width comes from the application context, and the fallback is used when there is no context
// or it has no size to give.
float ScreenWidthOf(int fallback) {
    const int* screen = g_AppContext ? g_AppContext->GetScreenSize() : nullptr;
    return static_cast<float>(screen ? screen[0] : fallback);
}

// The viewport is updated before drawing, and the overlay follows Render's layers so that it lands
// on top of them.
void DrawWorldPicture(World& world) {
    world.UpdateViewport();
    world.Draw();
    Render::Instance()->DrawLayers();
    world.DrawOverlay();
}

// One open root is enough. Draw uses the answer both to dim the world and to leave out help and
// title.
bool AnyGroupOpen(const std::vector<Ref<Brush>>& roots) {
    for (const Ref<Brush>& root : roots)
        if (root && root->open) return true;
    return false;
}

}  // namespace

void WorldEditor::LabelEditorPanel() {
    if (panelLabelled || !editorPanel.IsValid()) return;
    // Set after the panel is known to be valid, so a frame without a panel leaves the labels to be
    // sent later.
    panelLabelled = 1;
    for (const auto& label : PANEL_LABELS)
        editorPanel->ThrowRequest(engLayoutRequest::KIND_VALUE, label[0], TaggedValue::FromString(label[1]));
}

void WorldEditor::DrawTitle(const std::wstring& title) {
    engFont* font = ListedFont(1);
    if (!font) return;
    // The title starts 450 pixels from the right edge: on a screen 1280 wide, x is 830.
    const float x = ScreenWidthOf(screenWidth) - 450.0f;
    const vec2<float> half(0.5f, 0.5f);
    font->DrawTransformed(vec2<float>(x, 15.0f), title.c_str(), 0.0f, half);
    // Why the last save or crop was refused, so that a refusal is seen.
    if (!statusMessage.empty())
        font->DrawTransformed(vec2<float>(x, 15.0f + static_cast<float>(font->GetLineHeight()) * 0.5f + 4.0f),
                              statusMessage.c_str(), 0.0f, half);
}

void WorldEditor::DrawHelp() {
    engFont* font = ListedFont(0);
    if (!font) return;
    if (!helpShown) {
        font->Draw(vec2<float>(10.0f, HELP_HIDDEN.y), HELP_HIDDEN.text);
        return;
    }
    for (const HelpLine& line : HELP_SHOWN) font->Draw(vec2<float>(10.0f, line.y), line.text);
}

// The cell goes to unzoomed pixels as block size times cell plus scroll: with blocks of 32, cell 3
// and scroll -10, x is 86. The position is the one SetCursor recorded.
void WorldEditor::DrawCursor() {
    if (!editWorld || !g_Engine) return;
    const World& world = *editWorld;
    const float side = static_cast<float>(world.blockSize);
    const float x = side * static_cast<float>(cursorRecordX) + world.scroll.x;
    const float y = world.scroll.y + side * static_cast<float>(cursorRecordY);
    engImage* image = nullptr;
    if (cursorBrush) {
        const SharedRef<engSprite> sprite = cursorBrush->GetSprite();
        if (sprite.IsValid()) image = sprite->GetImage();
    }
    if (image) {
        g_Engine->SetColor(cursorColor.r, cursorColor.g, cursorColor.b, cursorColor.a);
        DrawImage(false, image->GetTexture(), x, y, side, side, true);
        return;
    }
    DrawImage(false, -1, x, y, side, side, true);
}

void WorldEditor::Draw() {
    // Set before the state is looked at, so it also holds while a dialog is drawn alone.
    WorldZoomEnabled = true;
    switch (state) {
        case STATE_LEVEL_LIST:
            if (levelList) levelList->Draw();
            return;
        case STATE_WORLD_SIZE:
            if (worldSizeDialog) worldSizeDialog->Draw();
            return;
        case STATE_FILE_NAME:
            if (fileNameDialog) fileNameDialog->Draw();
            return;
        default: break;
    }
    // From here on the state is editing or properties; both show the level.
    if (!editWorld || !g_Engine) return;
    LabelEditorPanel();
    DrawHelper* helper = DrawHelper::Instance();
    g_Engine->SetColor(214, 251, 254, 255);
    helper->FillScreen();

    if (previewWorld) {
        DrawWorldPicture(*previewWorld);
        if (editorPanel.IsValid()) editorPanel->Draw();
        // The panel leaves its own colour; the title keeps the name's.
        g_Engine->SetColor(200, 0, 200, 255);
        DrawTitle(levelName + L": Preview");
        DrawPreviewStrips();
    } else {
        DrawWorldPicture(*editWorld);
        DrawCursor();
        // Taken once, so the dimming and the missing help and title agree within the frame.
        const bool groupOpen = AnyGroupOpen(rootBrushes);
        if (groupOpen) {
            // This darkens the world and cursor already drawn; the palette and panel come later
            // and keep their brightness.
            g_Engine->SetColor(0, 0, 0, 200);
            helper->FillScreen();
        }
        for (const Ref<Brush>& root : rootBrushes)
            if (root) root->Draw();
        if (editorPanel.IsValid()) editorPanel->Draw();
        g_Engine->SetColor(200, 0, 200, 255);
        if (!groupOpen) {
            DrawHelp();
            DrawTitle(levelName);
        }
    }
    // Outside both branches, so the segment boxes lie over world, panel and title, with the
    // properties dialog on top of them.
    if (engInput::Instance()->shift) DrawSegmentOverlay();
    if (state == STATE_PROPERTIES && propertiesDialog) propertiesDialog->Draw();
}
