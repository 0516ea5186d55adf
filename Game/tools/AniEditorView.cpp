// The animation editor's screen, keys and pointer.
#include "tools/AniEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "data/Scale.h"
#include "framework/app/engGameApp.h"
#include "framework/core/AppContext.h"
#include "framework/core/DrawHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/StringHelpers.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/engFont.h"
#include "framework/ui/engInput.h"
#include "session/AnimationEntity.h"
#include "world/World.h"

namespace {

// The wheel keeps the zoom factor between these two limits. Draw multiplies it by 7, so
// displayScale runs from 2.1 to 17.5.
constexpr float MIN_ZOOM = 0.3f;
constexpr float MAX_ZOOM = 2.5f;
// One wheel step out multiplies the zoom by this and one step in divides by it, so a step each way
// returns to the start unless a limit cut in.
constexpr float ZOOM_STEP = 0.9f;
// In screen pixels, and the distance must exceed it: a shift of (2, 2) is 2.83 and still a click,
// (3, 1) is 3.16 and starts a drag.
constexpr int DRAG_THRESHOLD = 3;
// In animation units, before displayScale is applied, so a key press moves a layer by the same
// amount at any zoom.
constexpr float MOVE_STEP = 0.02f;
constexpr float SCALE_STEP = 0.01f;
constexpr float TEXT_SMALL = 0.4f;
constexpr int DEFAULT_BLOCK_SIZE = 40;

struct HelpLine {
    int y;
    const char* text;
};

// These texts are not tied to OnKey, so a changed key must be edited in both places. The y values
// are fixed screen rows 15 apart, with the template frame notice further down at 405.
const HelpLine HELP[] = {
    {65, "Press R - reload animations"},
    {80, "Press Ctrl+S - save animations"},
    {95, "Press PgUp/PgDn - change animations"},
    {110, "Press Home/End - change frame"},
    {125, "Press Arrows to change position of selected layer"},
    {140, "Press +/- to change scale of selected layer"},
    {155, "Press [/] to change angle of selected layer"},
    {170, "Press Space to play/stop current animation"},
    {185, "Press Ctrl+P to set current layer position and angle on all frames"},
    {200, "Press V to show/hide current selected layer"},
    {215, "Press Alt+1..0 to add/replace group of layers"},
    {230, "Press Ctrl+Z to undo"},
    {245, "Press Ctrl+ +/- to move down/up layer place"},
    {260, "Press Ctrl+Del to reset scale selected layers"},
    {275, "Press Ctrl+O to set pos and angle from prev frame"},
    {290, "Press Ctrl+U to adapt second sel. layer from prev frame of first sel. layer"},
    {305, "Press Ctrl+T to insert template layers"},
    {320, "Press Ctrl+N to smooth move for frames"},
};

// Both outputs are zeroed first, so without an application context callers work with a 0 by 0
// screen instead of unset values.
void ScreenSize(int& w, int& h) {
    w = 0;
    h = 0;
    if (!g_AppContext) return;
    const int* screen = g_AppContext->GetScreenSize();
    w = screen[0];
    h = screen[1];
}

// May be null; Text then draws nothing and TextWidth gives 0.
engFont* TextFont() { return FontRegistry::Instance()->GetListedFont(1); }

void Text(float x, float y, const std::string& text, float scale, float angle = 0.0f) {
    if (engFont* font = TextFont()) font->DrawTransformed(vec2<float>(x, y), text.c_str(), angle, vec2<float>(scale, scale));
}

// The width is unscaled; a caller that draws with a text scale must multiply by that same scale.
float TextWidth(const char* text) {
    engFont* font = TextFont();
    return font ? static_cast<float>(font->GetTextWidth(text)) : 0.0f;
}

// The colour is engine state that stays until the next call, which is why drawing code sets white
// again after coloured lines or rows.
void Colour(int r, int g, int b) {
    if (g_Engine) g_Engine->SetColor(r, g, b, 255);
}

// The text is taken by value because FormatArg fills the placeholder in its first argument; the
// caller's string stays as it was.
std::string Filled(std::string text, const std::string& arg) { return FormatArg(text, arg); }

bool Held(int32_t modifier) { return modifier != 0; }

bool Contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The screen box of layer i at layer frame lf; false when the layer has no
// picture, no frames or no such move.
bool LayerBox(const AniEditor& editor, AnimationEntity& entity, int i, int lf, BBox& box) {
    if (i < 0 || static_cast<size_t>(i) >= entity.layers.size() || lf < 0) return false;
    AnimationLayer& layer = entity.layers[static_cast<size_t>(i)];
    // The check on frames also guards the division below, and a layer may have fewer moves than
    // the animation has frames.
    if (static_cast<size_t>(lf) >= layer.moves.size() || !layer.sprite || layer.frames < 1 || !g_Engine) return false;
    int iw = 0;
    int ih = 0;
    int image = layer.sprite->GetImageHandle();
    // A sprite without a picture of its own is measured by its mask.
    if (image < 0 && layer.sprite->mask) image = layer.sprite->mask->GetImageHandle();
    if (!g_Engine->GetTextureSize(image, &iw, &ih)) return false;
    // The frames lie side by side in one picture. The division is whole-number, so a 100 pixel
    // picture with 3 frames gives 33 per frame.
    const float fw = static_cast<float>(iw / layer.frames);
    float width = fw;
    float height = static_cast<float>(ih);
    // A scale of zero on both axes means unscaled, so the picture size is kept. If just one axis
    // is zero, the box collapses on that axis.
    if (layer.scale.x != 0.0f || layer.scale.y != 0.0f) {
        width = fw * layer.scale.x;
        height = static_cast<float>(ih) * layer.scale.y;
    }
    int w = 0;
    int h = 0;
    ScreenSize(w, h);
    // Pixels per animation unit. With displayScale 7 and an animation scale of 0.5 this is 3.5, so
    // a move.x of 2 lies 7 pixels right of the centre.
    const float k = editor.displayScale * (entity.animation ? entity.animation->scale : 1.0f);
    const AnimationMove& move = layer.moves[static_cast<size_t>(lf)];
    // The entity position is added in pixels, without k. The whole-number halves match the centre
    // that Draw uses for its cross.
    const vec2<float> centre(static_cast<float>(w / 2) + move.x * k + entity.position.x,
                             static_cast<float>(h / 2) + move.y * k + entity.position.y);
    // A mirrored layer has a negative scale, so the absolute values keep the size positive for hit
    // tests. The layer's angle plays no part in the box.
    box.SetCentreSize(centre, vec2<float>(std::fabs(width * k), std::fabs(height * k)));
    return true;
}

// A click that was no drag: a panel row toggles, else the scene picks the
// next layer under the pointer after the last one picked.
void Pick(AniEditor& editor, int x, int y) {
    AnimationEntity* entity = editor.GetCurrent();
    if (!entity) return;
    // Without control the search resumes above the last picked layer. With layers 2 and 5 under
    // the pointer, successive clicks pick 2, then 5, then nothing, then 2 again. With control the
    // selection is kept and the search starts at layer 0.
    int last = -1;
    if (!Held(engInput::Instance()->control) && !editor.selection.empty()) {
        last = editor.selection.back();
        editor.selection.clear();
    }
    const vec2<float> point(static_cast<float>(x), static_cast<float>(y));
    // Panel rows are tested before the scene, using the boxes stored by the last DrawLayerPanel.
    for (const AniRowBox& row : editor.rowBoxes) {
        if (!row.box.Contains(point)) continue;
        // Without control the selection is already empty here, so the click leaves just this row
        // selected. Taking a row out of the selection needs control.
        auto found = std::find(editor.selection.begin(), editor.selection.end(), row.layer);
        if (found != editor.selection.end())
            editor.selection.erase(found);
        else
            editor.selection.push_back(row.layer);
        ++editor.changeCounter;
        return;
    }
    const int lf = editor.GetLayerFrame();
    for (int i = last + 1; i < static_cast<int>(entity->layers.size()); ++i) {
        const AnimationLayer& layer = entity->layers[static_cast<size_t>(i)];
        // Layers hidden as a whole, or hidden or missing at this frame, cannot be picked, and the
        // click falls through to the next one.
        if (!layer.show || lf < 0 || static_cast<size_t>(lf) >= layer.moves.size()) continue;
        if (!layer.moves[static_cast<size_t>(lf)].show) continue;
        BBox box;
        if (!LayerBox(editor, *entity, i, lf, box) || !box.Contains(point)) continue;
        if (!Contains(editor.selection, i)) editor.selection.push_back(i);
        ++editor.changeCounter;
        return;
    }
}

}  // namespace

void AniEditor::Draw() {
    WorldZoomEnabled = false;
    int w = 0;
    int h = 0;
    ScreenSize(w, h);
    DrawHelper* helper = DrawHelper::Instance();
    Colour(255, 255, 255);
    QuadVertices sky;
    // Corners run clockwise from the top left, and the texture is stretched once over the whole
    // screen.
    const float xs[4] = {0.0f, static_cast<float>(w), static_cast<float>(w), 0.0f};
    const float ys[4] = {0.0f, 0.0f, static_cast<float>(h), static_cast<float>(h)};
    const float us[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    const float vs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i) sky.vertices[i] = TexturedVertex{xs[i], ys[i], us[i], vs[i]};
    sky.texture = skyTexture;
    helper->DrawQuad(sky);

    // The animation draws at zoom 1; the editor's zoom comes in through the
    // display scale.
    Scale* scale = Scale::Instance();
    // The zoom is read before index changes, since it is needed for displayScale and is put back
    // at the end of Draw.
    const float z = scale->GetZoom();
    scale->index = 0;
    // Dragging, picking and the selection boxes use this value too, so they follow the zoom of the
    // last draw.
    displayScale = 7.0f * z;

    if (AnimationEntity* entity = GetCurrent()) {
        const float cx = static_cast<float>(w / 2);
        const float cy = static_cast<float>(h / 2);
        Colour(0, 0, 255);
        helper->DrawLine(vec2<float>(cx, 0.0f), vec2<float>(cx, static_cast<float>(h)));
        helper->DrawLine(vec2<float>(0.0f, cy), vec2<float>(static_cast<float>(w), cy));
        // The square marks one world block around the animation's origin; at the default size of
        // 40 and displayScale 7 its side is 280 pixels.
        const float block = static_cast<float>(CurrentWorld ? CurrentWorld->blockSize : DEFAULT_BLOCK_SIZE);
        const float side = block * displayScale;
        helper->DrawRect(cx - side / 2.0f, cy - side / 2.0f, side, side, false);

        Colour(255, 255, 255);
        // The old style drawing gets neither the selection nor the drag state; it takes the block
        // size instead.
        if (entity->animation && entity->animation->isNew)
            entity->DrawAt(displayScale, vec2<float>(cx, cy), false, false, selection, dragging);
        else
            entity->DrawOldStyle(block, displayScale, vec2<float>(cx, cy));
        if (!selection.empty()) DrawSelectionInfo();

        Colour(255, 255, 255);
        const int lf = GetLayerFrame();
        // The calls below fill the placeholders in turn, so their order must match the text. Frame
        // numbers are 0-based inside and shown from 1.
        std::string status = "ani: '%1', layer_frame: %2, frame: %3";
        FormatArg(status, entity->animation ? entity->animation->name.ToString() : std::string());
        FormatArgInt(status, lf + 1);
        FormatArgInt(status, entity->orderPosition + 1);
        Text(20.0f, 30.0f, status, 0.5f);
        // A failed save or reload stays in sight below the status.
        if (!statusMessage.empty()) Text(20.0f, 45.0f, statusMessage, 0.5f);
        for (const HelpLine& line : HELP) Text(20.0f, static_cast<float>(line.y), line.text, 1.0f);
        // The first test is needed because both values can be -1, which would otherwise count as a
        // match.
        if (templateFrame >= 0 && lf == templateFrame) Text(20.0f, 405.0f, "This frame is selected as template layer for adapt", 1.5f);
        DrawLayerPanel();
    }

    // The wheel code reads and changes this factor, so it must hold the zoom again once the frame
    // is drawn.
    scale->index = Scale::FREE_ZOOM;
    scale->factors[Scale::FREE_ZOOM] = z;
}

void AniEditor::DrawSelectionInfo() {
    AnimationEntity* entity = GetCurrent();
    if (!entity || selection.empty()) return;
    const int lf = GetLayerFrame();
    if (lf < 0) return;
    int w = 0;
    int h = 0;
    ScreenSize(w, h);
    float sumX = 0.0f;
    float sumY = 0.0f;
    for (int index : selection) {
        if (index < 0 || static_cast<size_t>(index) >= entity->layers.size()) continue;
        const AnimationLayer& layer = entity->layers[static_cast<size_t>(index)];
        if (static_cast<size_t>(lf) >= layer.moves.size()) continue;
        const AnimationMove& move = layer.moves[static_cast<size_t>(lf)];
        // One selected layer hidden at this frame ends the whole readout; boxes of layers earlier
        // in the selection have been drawn by then.
        if (!move.show) return;
        BBox box;
        if (LayerBox(*this, *entity, index, lf, box))
            DrawHelper::Instance()->DrawRect(box.min.x, box.min.y, box.size.x, box.size.y, false);
        sumX += move.x;
        sumY += move.y;
    }
    const float count = static_cast<float>(selection.size());
    const float x = static_cast<float>(w - 250);
    std::string position = "Position: %1,%2";
    // The position is the mean over the selection: layers at x 1 and 3 show 2.
    FormatArg(position, FloatToString(sumX / count));
    FormatArg(position, FloatToString(sumY / count));
    Text(x, 65.0f, position, 1.0f);

    // The angle is not averaged; it comes from the layer that was selected first.
    const int first = selection.front();
    const bool firstValid = first >= 0 && static_cast<size_t>(first) < entity->layers.size() &&
                            static_cast<size_t>(lf) < entity->layers[static_cast<size_t>(first)].moves.size();
    if (!firstValid) return;
    const AnimationLayer& layer = entity->layers[static_cast<size_t>(first)];
    const AnimationMove& move = layer.moves[static_cast<size_t>(lf)];
    Text(x, 80.0f, Filled("Angle: %1", IntToString(move.angle)), 1.0f);
    // Name, scale and visibility describe a single layer, so they are left out for a larger
    // selection.
    if (selection.size() != 1) return;
    Text(x, 50.0f, Filled("Name: %1", layer.name.ToString()), 1.0f);
    Text(x, 95.0f, Filled("Scale: %1", FloatToString(layer.scale.x)), 1.0f);
    Text(x, 110.0f, Filled("is show: %1", move.show ? "yes" : "no"), 1.0f);
}

void AniEditor::DrawLayerPanel() {
    // Cleared before the early return, so that without a current animation no old rows remain for
    // Pick to hit.
    rowBoxes.clear();
    AnimationEntity* entity = GetCurrent();
    if (!entity) return;
    int w = 0;
    int h = 0;
    ScreenSize(w, h);
    const float px = panelPosition.x;
    const float py = panelPosition.y;
    // The animation's own layers, as opposed to those of the playing copy; each has its own show
    // flag.
    const std::vector<AnimationLayer>* data = entity->animation ? &entity->animation->layers : nullptr;
    const int count = static_cast<int>(entity->layers.size());
    Text(px, py, Filled("Layers(%1):", IntToString(count)), 1.0f);
    Text(px, py + 15.0f, "Name", 1.0f);

    float widest = 0.0f;
    for (int i = 0; i < count; ++i) {
        // The row slot on screen. The first visible layer gets slot 1: with panelScroll 3, layer 3
        // gives 1 and layer 4 gives 2.
        const float r = static_cast<float>(i - panelScroll + 1);
        // In a scrolled list, the pass for layer 0 draws the upper arrow instead of a row.
        if (panelScroll > 0 && i == 0) {
            Text(px - 50.0f, py + 30.0f, "^^^", TEXT_SMALL);
            continue;
        }
        if (i < panelScroll) continue;
        const AnimationLayer& layer = entity->layers[static_cast<size_t>(i)];
        const bool dataShown = data && static_cast<size_t>(i) < data->size() ? (*data)[static_cast<size_t>(i)].show
                                                                              : layer.show;
        // Blue marks a selected layer. White needs both the animation and the playing copy to show
        // it; grey means at least one hides it.
        if (Contains(selection, i))
            Colour(0, 0, 255);
        else if (dataShown && layer.show)
            Colour(255, 255, 255);
        else
            Colour(127, 127, 127);
        const float y = py + 30.0f + 30.0f * r;
        Text(px - 50.0f, y, dataShown ? "vis" : "invis", TEXT_SMALL);
        const std::string name = layer.name.ToString();
        Text(px, y, name, TEXT_SMALL);
        const float width = TextWidth(name.c_str()) * TEXT_SMALL;
        widest = std::max(widest, width);
        const float top = py + 30.0f * r + 32.0f;
        DrawHelper::Instance()->DrawRect(px, top, width, 28.0f, false);
        AniRowBox row;
        // The same area as the rectangle drawn above. With py at 140, slot 1 spans 202 to 230 and
        // slot 2 starts at 232.
        row.box.SetMinMax(vec2<float>(px, top), vec2<float>(px + width, py + 30.0f * r + 60.0f));
        row.layer = i;
        rowBoxes.push_back(row);
        // The row that crosses the limit is still drawn, then the list stops. With h 720 and py
        // 140 that is slot 15, whose bottom is at 650. The last layer is exempt, as no arrow is
        // needed after it.
        if (py + 30.0f * r + 60.0f > static_cast<float>(h - 100) && i != count - 1) {
            Text(px - 50.0f + TextWidth("^^^") * TEXT_SMALL, py + 30.0f * (r + 3.0f), "^^^", TEXT_SMALL, 180.0f);
            break;
        }
    }

    // Group columns start right of the widest name drawn in this pass and stand 10 pixels apart,
    // each with a bar at the height of its member layers.
    float column = widest;
    for (const AniLayerGroup& group : groups) {
        Text(px + column, py + 15.0f, IntToString(group.number), TEXT_SMALL);
        for (int i = 0; i < count; ++i) {
            if (!Contains(group.layers, i)) continue;
            if (group.shown)
                Colour(255, 255, 255);
            else
                Colour(127, 127, 127);
            Text(px + column, py + 30.0f + 30.0f * static_cast<float>(i - panelScroll + 1), "|", TEXT_SMALL);
        }
        column += 10.0f;
    }
}

void AniEditor::OnPointer(int action, int x, int y) {
    switch (action) {
        case IEngine::MOUSE_LEFT_DOWN: pressPoint = vec2<int>(x, y); break;
        case IEngine::MOUSE_DRAG: {
            if (dragging) {
                // Only the shift since the previous event is passed on, turned from pixels into
                // animation units: 14 pixels at displayScale 7 move by 2.
                MoveSelected(vec2<float>((static_cast<float>(x) - lastPointer.x) / displayScale,
                                         (static_cast<float>(y) - lastPointer.y) / displayScale),
                             UNDO_DRAG);
            } else if (!selection.empty()) {
                const float dx = static_cast<float>(x - pressPoint.x);
                const float dy = static_cast<float>(y - pressPoint.y);
                if (std::sqrt(dx * dx + dy * dy) > static_cast<float>(DRAG_THRESHOLD)) {
                    // Raised once when the drag starts and not by this method for the moves that
                    // follow.
                    ++changeCounter;
                    dragging = true;
                }
            }
            // Stored on every drag event, including the one that starts the drag, so the first
            // move measures from there and the layer does not jump by the threshold distance.
            lastPointer = vec2<float>(static_cast<float>(x), static_cast<float>(y));
            break;
        }
        case IEngine::MOUSE_LEFT_UP:
            // The flag must be read before it is cleared, or the end of a drag would also change
            // the selection.
            if (!dragging) Pick(*this, x, y);
            dragging = false;
            break;
        case IEngine::MOUSE_WHEEL: {
            // For the wheel, y carries the signed number of steps, so the position is taken from
            // the input object.
            const int d = y;
            const vec2<int> pointer = engInput::Instance()->pointer;
            // Right of the panel's left edge the wheel scrolls the list, positive steps towards
            // the top and no further than layer 0; elsewhere it zooms.
            if (static_cast<float>(pointer.x) > panelPosition.x) {
                panelScroll = std::max(0, panelScroll - d);
                break;
            }
            Scale* scale = Scale::Instance();
            const float z0 = scale->factors[Scale::FREE_ZOOM];
            float z = z0;
            // Negative steps zoom out: from 1, d of -2 gives 0.81 and d of 1 gives about 1.11.
            for (int i = 0; i < std::abs(d); ++i) z *= d < 0 ? ZOOM_STEP : 1.0f / ZOOM_STEP;
            z = std::min(MAX_ZOOM, std::max(MIN_ZOOM, z));
            scale->index = Scale::FREE_ZOOM;
            scale->factors[Scale::FREE_ZOOM] = z;
            // The world point under the pointer stays put.
            if (World* world = CurrentWorld) {
                const float pxf = static_cast<float>(pointer.x);
                const float pyf = static_cast<float>(pointer.y);
                // With the pointer at 450 and the zoom going from 1 to 0.9, 450 / z grows to 500,
                // so the scroll rises by 50. The limited z is used, so at a limit the scroll stays
                // too.
                world->SetScroll(world->scroll.x - pxf / z0 + pxf / z, world->scroll.y - pyf / z0 + pyf / z);
            }
            break;
        }
        default: break;
    }
}

void AniEditor::OnKey(int key, bool down) {
    // Key releases are ignored, and without a current animation even the keys that change
    // animation or reload do nothing.
    if (!down || !GetCurrent()) return;
    const engInput* input = engInput::Instance();
    const bool control = Held(input->control);
    // Letters arrive as their upper-case character codes, such as 82 for R and 90 for Z.
    switch (key) {
        case 32: playing = !playing; break;
        case 33: PreviousAnimation(); break;
        case 34: NextAnimation(); break;
        case 35: NextFrame(); break;
        case 36: PreviousFrame(); break;
        case 37: MoveSelected(vec2<float>(-MOVE_STEP, 0.0f), UNDO_KEY_MOVE); break;
        // Screen y grows downwards, so up is the negative step.
        case 38: MoveSelected(vec2<float>(0.0f, -MOVE_STEP), UNDO_KEY_MOVE); break;
        case 39: MoveSelected(vec2<float>(MOVE_STEP, 0.0f), UNDO_KEY_MOVE); break;
        case 40: MoveSelected(vec2<float>(0.0f, MOVE_STEP), UNDO_KEY_MOVE); break;
        case 45: ToggleTemplateFrame(); break;
        case 46:
            if (control) ResetScaleSelected();
            break;
        case 65:
            if (!control) SelectAll();
            break;
        case 78:
            if (control) SmoothFrames();
            break;
        case 79:
            if (control) CopyFromPreviousFrame();
            break;
        case 80:
            if (control) CopyFrameToAllFrames();
            break;
        case 82: ReloadCurrent(); break;
        case 83:
            // The result is not used here; a failed save is reported through statusMessage, which
            // Draw shows.
            if (control) SaveAll();
            break;
        case 84:
            if (control) InsertTemplateLayers();
            break;
        case 85:
            if (control) AdaptToFirstLayer();
            break;
        case 86: ToggleVisibility(); break;
        case 90:
            if (control) Undo();
            break;
        case 107:
            if (control)
                MoveLayersDown();
            else
                ScaleSelected(SCALE_STEP);
            break;
        case 109:
            if (control)
                MoveLayersUp();
            else
                ScaleSelected(-SCALE_STEP);
            break;
        case 219: RotateSelected(-1.0f); break;
        case 221: RotateSelected(1.0f); break;
        default:
            // The digit keys map straight to group numbers, 48 to group 0 and 57 to group 9.
            if (key >= 48 && key <= 57) UseGroup(key - 48);
            break;
    }
}
