/*
 * Collects pictures, emitters and draw callbacks in numbered layers and paints them in ascending
 * order, so a higher layer covers a lower one. The Add methods fill the layers, DrawLayers walks
 * them and DrawEntry paints one entry. Some layers also, or only, run a hook that asks the world,
 * the colony, the effects or the weather to draw themselves. Drawing does not empty the queues:
 * entries are painted again on each DrawLayers call until Clear.
 */
#include "session/Render.h"

#include "IEngine.h"
#include "data/Scale.h"
#include "dwarves/AIManager.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/engLog.h"
#include "framework/media/Matrix3.h"
#include "framework/media/engImage.h"
#include "framework/media/engParticleEmitterRef.h"
#include "session/DrawFunctions.h"
#include "session/Effecter.h"
#include "world/DynamicLighting.h"
#include "world/World.h"
#include "world/nature/BlocksManager.h"
#include "world/nature/Precipitation.h"
#include "world/nature/Weather.h"

namespace {

// Loads the picture before asking for its texture; -1 stands for no picture.
int32_t TextureOf(engImage* image) {
    if (!image) return -1;
    image->Load();
    return image->GetTexture();
}

// Which layers run a hook, and which of them draw no entries of their own.
enum LayerHook : uint8_t { HOOK_NONE = 0, HOOK_ONLY = 1, HOOK_THEN_ENTRIES = 2 };

// Has to agree with the switch in RunHook: a layer named only there never runs, and one named only
// here runs an empty hook. Entries queued for a HOOK_ONLY layer are not painted.
LayerHook HookOf(int layer) {
    switch (layer) {
        case 9: case 13: case 14: case 16: case 73: case 78: case 79: case 82: case 83: case 91: case 92: case 93:
            return HOOK_ONLY;
        case 76: case 80: case 94:
            return HOOK_THEN_ENTRIES;
        default:
            return HOOK_NONE;
    }
}

void RunHook(int layer, World* world) {
    const vec2<float> scroll = world ? world->scroll : vec2<float>();
    AIManager* colony = AIManager::Instance();
    // The three block passes run in layers 13, 80 and 92, so whatever the layers between them draw
    // lies between the passes. Without a world or a blocks manager a pass draws nothing.
    auto blockPass = [&](int pass) {
        BlocksManager* blocks = BlocksManager::PeekInstance();
        if (world && blocks) blocks->DrawPass(pass, scroll);
    };
    switch (layer) {
        case 9:
            Effecter::Instance()->DrawLayer(9, scroll);
            break;
        case 13:
            // Blocks first, so that this layer's effects appear on top of them.
            blockPass(0);
            Effecter::Instance()->DrawLayer(13, scroll);
            break;
        case 14: case 82:
            colony->DrawOrderMarks(layer);
            break;
        case 16: case 73: case 78:
            colony->DrawAgents(layer);
            break;
        case 76:
            if (world) world->DrawDynamicObjectsOfKind(76);
            break;
        case 79: case 83:
            colony->DrawAgents(layer);
            if (world) world->DrawDynamicObjectsOfKind(layer);
            break;
        case 80:
            blockPass(1);
            break;
        case 91:
            for (const Ref<Precipitation>& field : Weather::Instance()->fields) field->Draw();
            for (const Ref<WeatherObject>& object : Weather::Instance()->objects)
                if (object) object->Draw();
            break;
        case 92:
            blockPass(2);
            colony->DrawOrderMarks(92);
            break;
        case 93:
            colony->DrawAgents(93);
            Effecter::Instance()->DrawLayer(93, scroll);
            break;
        case 94:
            colony->DrawOverlays();
            if (world) world->DrawFlyAwayers();
            break;
        default:
            break;
    }
}

}  // namespace

// Places the emitter at the middle of the entry's box: position (100, 50), size (40, 40) and zoom
// 2 give the point (240, 140). Mirroring negates only the x scale, so the emitter flips about that
// middle and does not move.
Matrix3 EmitterTransform(const RenderEntry& entry, float zoom) {
    const float s = entry.emitterScale;
    Matrix3 transform;
    transform.m00 = entry.mirror ? -s * zoom : s * zoom;
    transform.m11 = s * zoom;
    transform.m02 = (entry.position.x + entry.size.x / 2) * zoom;
    transform.m12 = (entry.position.y + entry.size.y / 2) * zoom;
    return transform;
}

uint32_t PackColor(const TBaseColor3<int>& color) { return PackColor(TBaseColor<int>(color.r, color.g, color.b, 255)); }

Render::~Render() {
    // As the layers' own members would go: the last layer first.
    for (int layer = LAYER_COUNT - 1; layer >= 0; --layer)
        for (Drawer* drawer : drawers_[layer]) delete drawer;
}

bool Render::Accepts(int layer) {
    if (layer >= 0 && layer < LAYER_COUNT) return true;
    engLog::Instance()->Write(
        engLog::Message(engLog::LEVEL_ERROR, "Render: an entry for layer " + std::to_string(layer) + " refused"));
    return false;
}

// Accepts is called for the log line it writes; its result is not needed, as the answer here is
// null in any case.
RenderEntry* Render::Refuse(int layer) {
    Accepts(layer);
    return nullptr;
}

RenderEntry* Render::AddImage(int layer, const vec2<float>& position, float side, int image,
                              const TBaseColor<int>& color) {
    return Append(layer, position, vec2<float>(side, side), image, 0.0f, PackColor(color));
}

// The texture is looked up when the entry is queued, not when it is drawn.
RenderEntry* Render::AddImage(int layer, const vec2<float>& position, float side, engImage* image,
                              const TBaseColor<int>& color) {
    return Append(layer, position, vec2<float>(side, side), TextureOf(image), 0.0f, PackColor(color));
}

RenderEntry* Render::AddImage(int layer, const vec2<float>& position, const vec2<float>& size, engImage* image,
                              const TBaseColor<int>& color) {
    return Append(layer, position, size, TextureOf(image), 0.0f, PackColor(color));
}

RenderEntry* Render::AddImageCornerColors(int layer, const vec2<float>& position, float side, engImage* image,
                                          const TBaseColor3<int> colors[4]) {
    const float at[2] = {position.x, position.y};
    const float size[2] = {side, side};
    return AddImageCornerColors(layer, at, size, false, image, 0.0f, colors);
}

// Colours start at the corner at position and go on to the one at +x, the opposite one and the one
// at +y, the order DrawEntry uses for light. The returned pointer refers into the layer's list and
// must not be used after Clear.
RenderEntry* Render::AddImageCornerColors(int layer, const float position[2], const float size[2], bool mirror,
                                          engImage* image, float angle, const TBaseColor3<int> colors[4]) {
    // A refused layer loads no picture.
    if (!Accepts(layer)) return nullptr;
    RenderEntry& entry =
        layers[layer].emplace_back(vec2<float>(position[0], position[1]), vec2<float>(size[0], size[1]),
                                   TextureOf(image), angle, PackColor(colors[0]));
    entry.mirror = mirror;
    // Corner 0 was passed to the constructor above, so the loop starts at 1.
    for (int i = 1; i < 4; ++i) entry.colors[i] = PackColor(colors[i]);
    return &entry;
}

// The entry has no texture; its side only fixes the box whose middle EmitterTransform uses.
RenderEntry* Render::AddEmitter(int layer, const vec2<float>& position, float side, engParticleEmitterRef* emitter,
                                const TBaseColor<int>& color, bool mirror) {
    RenderEntry* entry = Append(layer, position, vec2<float>(side, side), -1, 0.0f, PackColor(color));
    if (!entry) return nullptr;
    entry->emitter = emitter;
    entry->mirror = mirror;
    return entry;
}

// Takes ownership of the drawable in every case: a refused one is deleted at once, an accepted one
// lives until Clear or the destructor. The caller must not delete it, nor queue the same one
// twice, or it would be deleted twice.
void Render::AddDrawCallback(int layer, Drawer* drawable, const TBaseColor<int>& color) {
    if (!Accepts(layer)) {
        delete drawable;
        return;
    }
    drawers_[layer].push_back(drawable);
    layers[layer].emplace_back(vec2<float>(), vec2<float>(), -1, 0.0f, PackColor(color)).drawable = drawable;
}

void Render::Clear() {
    // Layer by layer, each in queue order, as the drawables were queued.
    for (int layer = 0; layer < LAYER_COUNT; ++layer) {
        // Entries go before the drawers they point at, so none is left holding a deleted drawable.
        layers[layer].clear();
        for (Drawer* drawer : drawers_[layer]) delete drawer;
        drawers_[layer].clear();
    }
}

void Render::DrawLayers() {
    const float zoom = Scale::Instance()->GetZoom();
    World* world = CurrentWorld;
    for (int layer = 0; layer < LAYER_COUNT; ++layer) {
        // A disabled layer skips its hook as well as its entries.
        if (disabled[layer]) continue;
        const LayerHook hook = HookOf(layer);
        if (hook != HOOK_NONE) RunHook(layer, world);
        if (hook == HOOK_ONLY) continue;
        for (const RenderEntry& entry : layers[layer]) DrawEntry(entry, zoom);
    }
}

// A drawable wins over an emitter, and an emitter over a picture. Clip, light and uv matter only
// for pictures.
void Render::DrawEntry(const RenderEntry& entry, float zoom) {
    if (!g_Engine) return;
    const TBaseColor<int> first(entry.colors[0]);
    if (entry.drawable) {
        g_Engine->SetColor(first.r, first.g, first.b, 255);
        entry.drawable->Draw();
        return;
    }
    if (entry.emitter) {
        const Matrix3 transform = EmitterTransform(entry, zoom);
        engParticleEmitterRef* emitter = entry.emitter;
        if (emitter->GetAlpha() != 1.0f) emitter->SetAlpha(1.0f);
        // The tint is set just before each draw, and RefreshColors has to follow it and come
        // before DrawTransformed for the new tint to be used.
        emitter->tint = TBaseColor3<int>(first.r, first.g, first.b);
        emitter->RefreshColors();
        emitter->DrawTransformed(transform);
        return;
    }
    // Four zeros mean no clipping, which is also how the last call below lifts the rectangle
    // again.
    const bool clipped = entry.clip[0] || entry.clip[1] || entry.clip[2] || entry.clip[3];
    if (clipped) g_Engine->SetClipRect(entry.clip[0], entry.clip[1], entry.clip[2], entry.clip[3]);
    uint32_t colors[4] = {entry.colors[0], entry.colors[1], entry.colors[2], entry.colors[3]};
    World* world = CurrentWorld;
    // Light replaces the queued colours instead of mixing with them; without a world the queued
    // ones stay.
    if (entry.lit && world) {
        const vec2<float> scroll = world->scroll;
        if (Scale::Instance()->ShowFineDetail()) {
            // Taking off the scroll turns the entry's position into the world point that the light
            // is sampled at.
            const float x = entry.position.x - scroll.x;
            const float y = entry.position.y - scroll.y;
            const float points[4][2] = {
                {x, y}, {x + entry.size.x, y}, {x + entry.size.x, y + entry.size.y}, {x, y + entry.size.y}};
            for (int k = 0; k < 4; ++k)
                colors[k] = PackColor(DynamicLighting::LightColorAt(*world, points[k], 0, -1));
        } else {
            // The extra pixel moves the point off the entry's edge and into the cell. One sample
            // at the cell's centre then colours all four corners: cell (3, 2) with blocks of 64
            // gives (224, 160).
            const vec2<int> cell = world->ScreenToCellPoint(
                vec2<float>(entry.position.x * zoom + 1.0f, entry.position.y * zoom + 1.0f));
            const float b = static_cast<float>(world->blockSize);
            const float centre[2] = {static_cast<float>(cell.x) * b + b / 2, static_cast<float>(cell.y) * b + b / 2};
            const uint32_t one = PackColor(DynamicLighting::LightColorAt(*world, centre, 0, -1));
            for (uint32_t& c : colors) c = one;
        }
    }
    // An all-zero uv stands for the whole picture. The region call below takes neither mirror nor
    // angle, so those two act only on whole pictures.
    const bool whole = entry.uv[0] == 0.0f && entry.uv[1] == 0.0f && entry.uv[2] == 0.0f && entry.uv[3] == 0.0f;
    if (whole)
        DrawImageColored(entry.mirror, entry.image, entry.position.x, entry.position.y, entry.size.x, entry.size.y,
                         entry.zoomed, entry.angle, colors);
    else
        DrawImageRegionColored(entry.image, entry.zoomed, entry.position.x, entry.position.y, entry.size.x,
                               entry.size.y, entry.uv[0], entry.uv[1], entry.uv[2], entry.uv[3], colors);
    g_Engine->SetClipRect(0, 0, 0, 0);
}
