// The board's drawing: order marks and build previews in their layers, the
// dwarves (own and the peer's) in theirs, and the dwarves' overlays. The
// World owns the mark pictures and the highlight effects; one emitter of
// each effect serves every order, moved to each in turn.
#include <string>

#include "creatures/AI.h"
#include "data/BlockType.h"
#include "data/Item.h"
#include "data/PropertyKeywords.h"
#include "data/Scale.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "framework/core/GlobalObjects.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/engFont.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/iqMPImage.h"
#include "monsters/MonstersManager.h"
#include "objects/TypePreview.h"
#include "session/DebugDisplay.h"
#include "session/DrawFunctions.h"
#include "session/Game.h"
#include "world/DynamicLighting.h"
#include "world/World.h"
#include "world/WorldCell.h"

namespace {

// Indices into World::highlightEmitters.
enum Highlight { HIGHLIGHT = 1, HIGHLIGHT_FISHING = 2, HIGHLIGHT_HARVEST = 3, HIGHLIGHT_WATER = 4, BUILDING = 5 };

constexpr int MARK_ALPHA = 255;
constexpr int PREVIEW_ALPHA = 100;
// The held reason of a suspended order in the cell's extra bits.
constexpr uint8_t EXTRA_HELD = 0x04;

// White leaves the picture's own colours as they are, so only the transparency changes.
void SetEngineColor(int alpha) {
    if (g_Engine) g_Engine->SetColor(255, 255, 255, alpha);
}

// A null type has no properties, which lets the drawing code skip separate null tests for empty
// cells.
bool Has(const BlockType* type, int id) { return type && type->properties.bits.Has(id); }

bool Visible(const Frustum& view, const vec2<float>& point) {
    const float p[2] = {point.x, point.y};
    return view.IsPointVisible(p);
}

// The shared emitter moved to the cell's centre on screen, rescaled when the
// zoom changed, then drawn.
void DrawHighlight(const World& world, int index, const vec2<int>& cell) {
    engParticleEmitterRef* emitter = world.highlightEmitters[index];
    if (!emitter) return;
    const float zoom = Scale::Instance()->GetZoom();
    const float b = static_cast<float>(world.blockSize);
    // The zero-time update follows a change of scale without moving the effect on in time. When
    // the zoom is unchanged both calls are skipped.
    if (emitter->GetScale().x != zoom || emitter->GetScale().y != zoom) {
        emitter->SetScale(zoom);
        emitter->Update(0.0f);
    }
    // Half a cell is added to reach the centre, then scroll and zoom are applied. With blocks of
    // 32, cell 3, scroll -16 and zoom 2 this gives (112 - 16) * 2 = 192.
    const vec2<float> target(((static_cast<float>(cell.x) + 0.5f) * b + world.scroll.x) * zoom,
                             ((static_cast<float>(cell.y) + 0.5f) * b + world.scroll.y) * zoom);
    // Move takes an offset, not a position, so the emitter's present place is subtracted. This is
    // what lets one emitter serve cell after cell.
    emitter->Move(target - emitter->position);
    emitter->Draw();
}

// Skipped on the even phases while the cell blinks.
bool BlinkHides(const World& world, const vec2<int>& cell) {
    // The first record for the cell decides: with 4 toggles left the mark is hidden, with 3 it
    // shows.
    for (const BlinkRecord& blink : world.blinks)
        if (blink.x == cell.x && blink.y == cell.y) return blink.togglesLeft % 2 == 0;
    return false;
}

void DrawBanOverCell(const World& world, const vec2<int>& cell, bool held) {
    const int texture = world.markerTextures[held ? 1 : 0];
    const float b = static_cast<float>(world.blockSize);
    // The position is passed without the zoom, unlike in DrawHighlight, which has to multiply it
    // in for the emitter.
    DrawImage(false, texture, static_cast<float>(cell.x) * b + world.scroll.x,
              static_cast<float>(cell.y) * b + world.scroll.y, b, b, true);
}

// What a build or replace order will make, in the preview colour.
void DrawBuildPreview(World& world, const CharTask& order) {
    const BlockType* type = world.BlockTypeOfResource(order.param1);
    const float b = static_cast<float>(world.blockSize);
    const vec2<int>& cell = order.cell;
    // This alpha is still set on return; DrawOrderMarks puts the full value back after each order.
    SetEngineColor(PREVIEW_ALPHA);
    // A seed order is shown by the effect alone, so the function leaves before any image or ban
    // mark is drawn.
    if (Has(type, PROPERTY_SEED)) {
        DrawHighlight(world, HIGHLIGHT_HARVEST, cell);
        return;
    }
    const float x = static_cast<float>(cell.x) * b + world.scroll.x;
    const float y = static_cast<float>(cell.y) * b + world.scroll.y;
    if (type && type->item) {
        // A type preview is placed by its centre, hence the half block; images below are placed by
        // their corner.
        DrawTypePreview(type->item, x + b * 0.5f, y + b * 0.5f);
    } else if (type && !type->images.empty()) {
        iqMPImage* image = type->images[0].Get();
        // The image is loaded before its size is asked for, as the layout below depends on it. If
        // loading fails only the mark is drawn.
        if (image && image->Load()) {
            const vec2<int> size = image->GetSize();
            // The placement test leaves its refusal reason for the build
            // panel; drawing must not change what it reads.
            const int32_t error = world.buildError;
            const vec2<int> blocked = world.buildBlockedCell;
            // Types with PROPERTY_MIRRORX count as fitting whatever the placement test says.
            const bool fit = world.CanPlaceResourceAt(cell.x, cell.y, order.param1) || Has(type, PROPERTY_MIRRORX);
            world.buildError = error;
            world.buildBlockedCell = blocked;
            // Starts as the full block without offset, for ComputeTypeImageSize to adjust to the
            // picture's size.
            float ox = 0.0f, oy = 0.0f, w = b, h = b;
            ComputeTypeImageSize(type->properties, size.x, size.y, fit, ox, oy, w, h, 1.0f, b);
            DrawImage(false, image->GetTexture(), x + ox, y + oy, w, h, true);
        }
    }
    // A suspended order that is not kept gets the ban picture, any other the building effect.
    if (!order.active && !order.keepWhenSuspended)
        DrawImage(false, world.markerTextures[0], x, y, b, b, true);
    else
        DrawHighlight(world, BUILDING, cell);
}

}  // namespace

// Called once per drawing layer and walks all orders each time. Ground marks appear in layer 14 or
// 82, depending on what fills the cell; build previews and the highlights of water, objects and
// top-layer blocks appear in layer 92.
void AIManager::DrawOrderMarks(int layer) {
    if (!world) return;
    const World& w = *world;
    const Frustum& view = *Frustum::Instance();
    const float b = static_cast<float>(w.blockSize);
    const bool debug = DebugDisplay;
    for (const Ref<CharTask>& ref : orders) {
        const CharTask* order = ref.Get();
        if (!order || order->kind == CharTaskKind::Light) continue;
        const vec2<int>& cell = order->cell;
        const vec2<float> corner(static_cast<float>(cell.x) * b, static_cast<float>(cell.y) * b);
        // The test uses the cell's corner in world units; the scroll is added only when something
        // is drawn.
        if (!Visible(view, corner)) continue;

        if (debug) {
            std::string label;
            if (order->active) label += "v";
            if (order->keepWhenSuspended) label += "w";
            DrawAgentLabel(label, corner + w.scroll);
        }

        const BlockType* target = w.GetBlockType(order->param2);
        const BlockType* front = w.GetBlockTypeAt(cell.x, cell.y);
        const BlockType* back = w.GetBackBlockTypeAt(cell.x, cell.y);
        // The mark goes to 14 when the cell shows a back-layer block or just a back wall, and to
        // 82 for other front blocks and for empty cells.
        const int markLayer = front ? (front->drawLayer == DRAW_LAYER_BACK ? 14 : 82) : (back ? 14 : 82);
        const bool dig = order->kind == CharTaskKind::Dig;
        const bool banned = !order->active && !order->keepWhenSuspended;

        if (layer == markLayer) {
            // Comes first in the chain, so a suspended order shows the ban picture in this layer
            // in place of its work highlight.
            if (banned) {
                const WorldCell* c = w.CellAt(cell.x, cell.y);
                if (!BlinkHides(w, cell)) {
                    SetEngineColor(MARK_ALPHA);
                    // The held bit of the cell picks the second marker picture. A missing cell
                    // counts as not held.
                    DrawBanOverCell(w, cell, c && (c->extra & EXTRA_HELD));
                }
            } else if (order->kind == CharTaskKind::Fishing) {
                DrawHighlight(w, HIGHLIGHT_FISHING, cell);
            } else if (dig && Has(target, PROPERTY_PLANT)) {
                DrawHighlight(w, HIGHLIGHT_HARVEST, cell);
            } else if (dig && target && !Has(target, PROPERTY_WATER)) {
                // Water is left out here because it has its own effect in layer 92.
                DrawHighlight(w, HIGHLIGHT, cell);
            }
        }
        if (layer == 92) {
            if (dig) {
                if (Has(target, PROPERTY_WATER))
                    DrawHighlight(w, HIGHLIGHT_WATER, cell);
                else if (order->object || (target && target->drawLayer == DRAW_LAYER_TOP))
                    DrawHighlight(w, HIGHLIGHT, cell);
            }
            if (order->kind == CharTaskKind::Build || order->kind == CharTaskKind::Replace)
                DrawBuildPreview(*world, *order);
        }
        // Undoes the preview's lower alpha, so the next order and whatever is drawn afterwards are
        // not faded.
        SetEngineColor(MARK_ALPHA);
    }
}

// Layer 78 is the pass for the figures of all dwarves in view. In other layers a dwarf takes part
// only when its own drawLayer matches, and then just its effects are drawn.
void AIManager::DrawAgents(int layer) {
    // When the zoom hides fine detail the whole figure pass is dropped, the monsters' part
    // included.
    if (layer == 78 && !Scale::Instance()->ShowFineDetail()) return;
    // Stands before the world test, so creatures are drawn even when the board has no world.
    if (MonstersManager* monsters = MonstersManager::PeekInstance()) monsters->DrawCreatures(layer);
    if (!world) return;
    const Frustum& view = *Frustum::Instance();
    const vec2<float> scroll = world->scroll;
    auto draw = [&](Worker* dwarf) {
        if (layer == 78)
            dwarf->Draw(scroll);
        else
            dwarf->DrawEffects(scroll);
    };
    for (const Ref<Worker>& ref : workers) {
        Worker* dwarf = ref.Get();
        if (!dwarf || (layer != 78 && dwarf->drawLayer != layer) || !Visible(view, dwarf->position)) continue;
        draw(dwarf);
    }
    const Game* game = Game::PeekInstance();
    if (!game || !game->IsNetworkGame()) return;
    for (const Ref<Worker>& ref : remoteWorkers) {
        Worker* dwarf = ref.Get();
        if (!dwarf || (layer != 78 && dwarf->drawLayer != layer) || !Visible(view, dwarf->position)) continue;
        const WorldCell* c = world->CellAt(dwarf->cell.x, dwarf->cell.y);
        // Starts black, so a peer's dwarf in an unrevealed or missing cell counts as unlit.
        TBaseColor3<int> light(0, 0, 0);
        if (c && !(c->flags & CELL_UNREVEALED)) {
            const float point[2] = {dwarf->position.x, dwarf->position.y};
            light = DynamicLighting::LightColorAt(*world, point, c->flags, c->fg);
        }
        // All three channels must be below 2 to count as dark: (1, 1, 1) is dark, (0, 2, 0) is
        // not. A dark dwarf is replaced by a marker, drawn in its own layer only so that it does
        // not appear in every pass.
        if (light.r < 2 && light.g < 2 && light.b < 2) {
            // The explicit AI:: calls that class's version directly, past any override in Worker.
            if (dwarf->drawLayer == layer) dwarf->AI::DrawMarker(scroll);
            continue;
        }
        // The tint is the peer dwarf's alone: what is drawn next keeps the
        // colour it had.
        uint8_t before[4] = {255, 255, 255, 255};
        if (g_Engine) {
            g_Engine->GetColor(&before[0], &before[1], &before[2], &before[3]);
            g_Engine->SetColor(light.r, light.g, light.b, 255);
        }
        draw(dwarf);
        if (g_Engine) g_Engine->SetColor(before[0], before[1], before[2], before[3]);
    }
}

// Covers the colony's dwarves, then the peer's, then the creatures. Debug text is shown for the
// colony's own dwarves only, raised by the dwarf's height so that it sits above the position
// point.
void AIManager::DrawOverlays() {
    if (world) {
        const Frustum& view = *Frustum::Instance();
        const vec2<float> scroll = world->scroll;
        const bool debug = DebugDisplay;
        for (const Ref<Worker>& ref : workers) {
            Worker* dwarf = ref.Get();
            if (!dwarf || !Visible(view, dwarf->position)) continue;
            dwarf->DrawOverlay(scroll.x, scroll.y);
            if (debug)
                DrawAgentLabel(dwarf->GetDebugText(),
                               dwarf->position + scroll - vec2<float>(0.0f, static_cast<float>(dwarf->height)));
        }
        for (const Ref<Worker>& ref : remoteWorkers) {
            Worker* dwarf = ref.Get();
            // No network test is needed here: an empty remoteWorkers list draws nothing.
            if (dwarf && Visible(view, dwarf->position)) dwarf->DrawOverlay(scroll.x, scroll.y);
        }
    }
    // Outside the world test, like the creature drawing in DrawAgents.
    if (MonstersManager* monsters = MonstersManager::PeekInstance()) monsters->DrawCreatureOverlays();
}
