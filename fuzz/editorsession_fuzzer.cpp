// Level editor sessions over the shipped data: the input drives a stream of
// pointer events (any kind, inside and beyond the screen), keys (the zoom
// digits, the scroll and command letters, the control keys; Shift and
// Control held or not) and typed characters into an editor on a small
// level, a frame between each. Afterwards the grid must be whole with every
// block index valid, and the level written as a map must read back with the
// same size and cells.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "IEngine.h"
#include "framework/core/Random.h"
#include "framework/ui/engInput.h"
#include "objects/ItemEntity.h"
#include "tools/WorldEditor.h"
#include "ui/FileNameDialog.h"
#include "ui/PropertiesDialog.h"
#include "ui/SelectLevelDialog.h"
#include "world/World.h"

namespace {

constexpr int kWidth = 16;
constexpr int kHeight = 12;
constexpr float kFrame = 1.0f / 60.0f;

const int kPointerKinds[] = {IEngine::MOUSE_LEFT_UP,    IEngine::MOUSE_RIGHT_UP,   IEngine::MOUSE_LEFT_DOWN,
                             IEngine::MOUSE_RIGHT_DOWN, IEngine::MOUSE_MOVE,       IEngine::MOUSE_WHEEL,
                             IEngine::MOUSE_DRAG,       IEngine::MOUSE_MIDDLE_UP,  IEngine::MOUSE_MIDDLE_DOWN,
                             IEngine::MOUSE_LEFT_DOUBLE, 0};
const int kKeys[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 'A', 'D', 'W', 'S', 'C',
                     'Z', 'H', 'L', 0xA2, 0xA3, 0x10, 0x11, 0xA0, 13, 27, 'X', 8, 46};

template <size_t N>
int Pick(const int (&table)[N], uint8_t byte) {
    return table[byte % N];
}

// The editor, made once: Init over the shipped data, then a small new level
// with the palette.
WorldEditor& Editor() {
    static WorldEditor* editor = [] {
        fuzzsupport::World().world.engine.diskFolder = TOLVANE_CONTENT_DIR;
        // The crack frames are read until one is missing: only files load.
        fuzzsupport::World().world.engine.texturesNeedFiles = true;
        auto* made = new WorldEditor();
        made->Init();
        made->OnDialogResult(static_cast<int>(HashStringBase<32>("cancel").hash));
        made->NewLevel(kWidth, kHeight);
        return made;
    }();
    return *editor;
}

// Each input starts editing a fresh small level, no dialog open, nothing held.
void StartSession(WorldEditor& editor) {
    SeedRandom(5489u);
    editor.EndPreview();
    if (editor.levelList) editor.levelList->Hide();
    if (editor.fileNameDialog) editor.fileNameDialog->Hide();
    if (editor.worldSizeDialog) editor.worldSizeDialog->Hide();
    if (editor.propertiesDialog) editor.propertiesDialog->Hide();
    editor.state = WorldEditor::STATE_EDITING;
    editor.editWorld->Create(kWidth, kHeight);
    CurrentWorld = editor.editWorld.Get();
    editor.undoHistory.clear();
    editor.selectedSegment = -1;
    editor.anchorX = editor.anchorY = 0;
    editor.leftHeld = editor.dragging = editor.controlHeld = 0;
    editor.scrollLeft = editor.scrollRight = editor.scrollUp = editor.scrollDown = 0;
    editor.helpShown = 0;
    editor.paintLayer = 1;
    editor.currentBrush.Reset();
    editor.levelName = L"session.map";
    engInput* input = engInput::Instance();
    input->shift = input->control = input->alt = 0;
}

bool ValidGrid(const World& world) {
    if (world.width < 0 || world.height < 0) return false;
    if (world.cells.size() != static_cast<size_t>(world.width) * static_cast<size_t>(world.height)) return false;
    const int types = static_cast<int>(world.blockTypes.size());
    for (const WorldCell& cell : world.cells)
        if (cell.fg < -1 || cell.fg >= types || cell.bg < -1 || cell.bg >= types) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WorldEditor& editor = Editor();
    StartSession(editor);
    engInput* input = engInput::Instance();
    const int screenW = editor.screenWidth > 0 ? editor.screenWidth : 1920;
    const int screenH = editor.screenHeight > 0 ? editor.screenHeight : 1080;
    size_t at = 0;
    // At most 400 events: a session, not a soak.
    for (int events = 0; at < size && events < 400; ++events) {
        const uint8_t op = data[at++];
        switch (op % 4) {
            case 0: {  // pointer: kind, then x and y as signed fractions of the screen
                if (size - at < 3) {
                    at = size;
                    break;
                }
                const int kind = op & 0x80 ? data[at] : Pick(kPointerKinds, data[at]);
                const int x = static_cast<int8_t>(data[at + 1]) * screenW / 96 + screenW / 2;
                const int y = static_cast<int8_t>(data[at + 2]) * screenH / 96 + screenH / 2;
                at += 3;
                input->pointer = vec2<int>(x, y);
                editor.OnPointer(kind, x, y);
                break;
            }
            case 1: {  // key: code, with Shift and Control from the op's bits
                if (size - at < 1) {
                    at = size;
                    break;
                }
                const int key = op & 0x80 ? data[at] : Pick(kKeys, data[at]);
                ++at;
                input->shift = (op >> 2) & 1;
                input->control = (op >> 3) & 1;
                editor.OnKey(key, (op >> 4) & 1);
                break;
            }
            case 2:  // a typed character
                if (at < size) editor.OnChar(data[at++]);
                break;
            default:  // a few frames without input
                for (int frame = 0; frame < 1 + (op >> 6); ++frame) editor.Update(kFrame);
                break;
        }
        editor.Update(kFrame);
    }
    editor.EndPreview();

    World& world = *editor.editWorld;
    if (!ValidGrid(world)) std::abort();
    if (world.width == 0 || world.height == 0) return 0;
    const std::wstring path = L"/user/fuzz/session.map";
    if (!world.SaveMapFile(path)) std::abort();
    Ref<World> back(new World());
    const bool loaded = back->LoadMapFile(&world, path);
    CurrentWorld = &world;
    if (!loaded || back->width != world.width || back->height != world.height) std::abort();
    for (size_t i = 0; i < world.cells.size(); ++i)
        if (back->cells[i].fg != world.cells[i].fg || back->cells[i].bg != world.cells[i].bg) std::abort();
    return 0;
}
