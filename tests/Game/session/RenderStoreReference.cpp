/*
 * Queues draw entries in one list per layer and later replays them to the engine. The adding
 * methods go through Append, which refuses layers out of range, and most hand back the entry so
 * the caller can still set its clip, light, zoom or emitter scale. That pointer holds only until
 * the same layer grows or is cleared. DrawLayers walks the layers in rising order and DrawEntry
 * turns each entry into engine calls. Drawing removes nothing, so entries repeat until Clear.
 */
#include "RenderStoreReference.h"

#include "IEngine.h"
#include "data/Scale.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/engLog.h"
#include "framework/media/Matrix3.h"
#include "framework/media/engImage.h"
#include "framework/media/engParticleEmitterRef.h"
#include "session/DrawFunctions.h"
#include "world/DynamicLighting.h"
#include "world/World.h"

namespace {

// No image gives -1, the same value an entry starts with. The image is loaded first so that its
// texture can be read, which means loading happens while queueing and not while drawing.
int32_t TextureOf(engImage* image) {
    if (!image) return -1;
    image->Load();
    return image->GetTexture();
}

void Fill(ReferenceEntry& entry, const TBaseColor<int>& color) {
    const uint32_t packed = PackColor(color);
    for (uint32_t& corner : entry.colors) corner = packed;
}

void Fill(ReferenceEntry& entry, const TBaseColor3<int> colors[4]) {
    for (int i = 0; i < 4; ++i) entry.colors[i] = PackColor(colors[i]);
}

// Says what a layer's hook means for its entries: with HOOK_ONLY they are never drawn, with the
// other two they are. An entry on layer 9 is kept until the clear but skipped, while one on layer
// 76 is drawn as on a plain layer.
enum LayerHook : uint8_t { HOOK_NONE = 0, HOOK_ONLY = 1, HOOK_THEN_ENTRIES = 2 };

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

// Places an emitter at the centre of its box. With position 10, size 40 and zoom 0.5 the x offset
// is (10 + 20) * 0.5 = 15. The emitter's scale changes the two diagonal factors but not the
// offset, and mirroring negates the horizontal one.
Matrix3 Transform(const ReferenceEntry& entry, float zoom) {
    const float s = entry.emitterScale;
    Matrix3 transform;
    transform.m00 = entry.mirror ? -s * zoom : s * zoom;
    transform.m11 = s * zoom;
    transform.m02 = (entry.position.x + entry.size.x / 2) * zoom;
    transform.m12 = (entry.position.y + entry.size.y / 2) * zoom;
    return transform;
}

}  // namespace

ReferenceEntry* RenderStoreReference::Append(int layer) {
    // A refused layer costs one error line and yields null, so each caller must test the result
    // before writing to it.
    if (layer < 0 || layer >= LAYER_COUNT) {
        engLog::Instance()->Write(
            engLog::Message(engLog::LEVEL_ERROR, "Render: an entry for layer " + std::to_string(layer) + " refused"));
        return nullptr;
    }
    std::vector<ReferenceEntry>& entries = layers[layer];
    entries.emplace_back();
    return &entries.back();
}

ReferenceEntry* RenderStoreReference::AddImage(int layer, const vec2<float>& position, const vec2<float>& size, int image, float angle,
                              const TBaseColor<int>& color) {
    // The other picture overloads, the region and the emitter end up here, so one null test covers
    // their refused layers too.
    ReferenceEntry* entry = Append(layer);
    if (!entry) return nullptr;
    entry->position = position;
    entry->size = size;
    entry->image = image;
    entry->angle = angle;
    Fill(*entry, color);
    return entry;
}

ReferenceEntry* RenderStoreReference::AddImage(int layer, const vec2<float>& position, float side, int image,
                              const TBaseColor<int>& color) {
    return AddImage(layer, position, vec2<float>(side, side), image, 0.0f, color);
}

ReferenceEntry* RenderStoreReference::AddImage(int layer, const vec2<float>& position, float side, engImage* image,
                              const TBaseColor<int>& color) {
    // The texture is fetched before the layer is checked, so the image gets loaded even if the
    // entry is then refused.
    return AddImage(layer, position, vec2<float>(side, side), TextureOf(image), 0.0f, color);
}

ReferenceEntry* RenderStoreReference::AddImage(int layer, const vec2<float>& position, const vec2<float>& size, engImage* image,
                              const TBaseColor<int>& color) {
    return AddImage(layer, position, size, TextureOf(image), 0.0f, color);
}

ReferenceEntry* RenderStoreReference::AddImageCornerColors(int layer, const vec2<float>& position, float side, engImage* image,
                                          const TBaseColor3<int> colors[4]) {
    const float at[2] = {position.x, position.y};
    const float size[2] = {side, side};
    return AddImageCornerColors(layer, at, size, false, image, 0.0f, colors);
}

ReferenceEntry* RenderStoreReference::AddImageCornerColors(int layer, const float position[2], const float size[2], bool mirror,
                                          engImage* image, float angle, const TBaseColor3<int> colors[4]) {
    ReferenceEntry* entry = Append(layer);
    if (!entry) return nullptr;
    entry->position = vec2<float>(position[0], position[1]);
    entry->size = vec2<float>(size[0], size[1]);
    entry->mirror = mirror;
    // Here the layer has already been accepted, so a refused entry does not load its image.
    entry->image = TextureOf(image);
    entry->angle = angle;
    Fill(*entry, colors);
    return entry;
}

ReferenceEntry* RenderStoreReference::AddImageUV(const vec2<float>& position, const vec2<float>& size, int image,
                                const TBaseColor<int>& color, const vec2<float>& uv0, const vec2<float>& uv1) {
    // Regions go to layer 7 whatever the caller does. Four zero coordinates would later be read as
    // the whole picture.
    ReferenceEntry* entry = AddImage(7, position, size, image, 0.0f, color);
    if (!entry) return nullptr;
    entry->uv[0] = uv0.x;
    entry->uv[1] = uv0.y;
    entry->uv[2] = uv1.x;
    entry->uv[3] = uv1.y;
    return entry;
}

ReferenceEntry* RenderStoreReference::AddEmitter(int layer, const vec2<float>& position, float side, engParticleEmitterRef* emitter,
                                const TBaseColor<int>& color, bool mirror) {
    // The side only fixes the centre the emitter is drawn around; its size comes from
    // emitterScale. The emitter is not owned and must outlive the queued entry.
    ReferenceEntry* entry = AddImage(layer, position, vec2<float>(side, side), -1, 0.0f, color);
    if (!entry) return nullptr;
    entry->emitter = emitter;
    entry->mirror = mirror;
    return entry;
}

void RenderStoreReference::AddDrawCallback(int layer, Drawer* drawable, const TBaseColor<int>& color) {
    ReferenceEntry* entry = Append(layer);
    if (!entry) {
        // The store takes over the drawable in either case, so a refused one is deleted here and
        // the caller must not touch it afterwards.
        delete drawable;
        return;
    }
    entry->drawable.reset(drawable);
    Fill(*entry, color);
}

void RenderStoreReference::Clear() {
    // Dropping the entries also destroys their drawables, while emitters are left alone.
    for (std::vector<ReferenceEntry>& entries : layers) entries.clear();
}

void RenderStoreReference::DrawLayers() {
    const float zoom = Scale::Instance()->GetZoom();
    for (int layer = 0; layer < LAYER_COUNT; ++layer) {
        if (disabled[layer]) continue;
        if (HookOf(layer) == HOOK_ONLY) continue;
        for (const ReferenceEntry& entry : layers[layer]) DrawEntry(entry, zoom);
    }
}

// A drawable takes precedence over an emitter, and an emitter over a picture. The first two return
// early, so clip, light and texture region count for pictures only.
void RenderStoreReference::DrawEntry(const ReferenceEntry& entry, float zoom) {
    if (!g_Engine) return;
    const TBaseColor<int> first(entry.colors[0]);
    if (entry.drawable) {
        // The drawable starts with the first corner's colour, but always at full alpha.
        g_Engine->SetColor(first.r, first.g, first.b, 255);
        entry.drawable->Draw();
        return;
    }
    if (entry.emitter) {
        const Matrix3 transform = Transform(entry, zoom);
        engParticleEmitterRef* emitter = entry.emitter;
        if (emitter->GetAlpha() != 1.0f) emitter->SetAlpha(1.0f);
        // The tint stays on the emitter after the draw, so entries sharing one emitter each set it
        // again, and the colours are refreshed before drawing.
        emitter->tint = TBaseColor3<int>(first.r, first.g, first.b);
        emitter->RefreshColors();
        emitter->DrawTransformed(transform);
        return;
    }
    // Four zeros mean no clip; one value other than zero is enough to set it.
    const bool clipped = entry.clip[0] || entry.clip[1] || entry.clip[2] || entry.clip[3];
    if (clipped) g_Engine->SetClipRect(entry.clip[0], entry.clip[1], entry.clip[2], entry.clip[3]);
    uint32_t colors[4] = {entry.colors[0], entry.colors[1], entry.colors[2], entry.colors[3]};
    World* world = CurrentWorld;
    // Light replaces the queued colours entirely. Without a world they are kept.
    if (entry.lit && world) {
        const vec2<float> scroll = world->scroll;
        if (Scale::Instance()->ShowFineDetail()) {
            const float x = entry.position.x - scroll.x;
            const float y = entry.position.y - scroll.y;
            // The corners run round the box from its position, matching colours 0 to 3. Angle and
            // mirroring do not move the sampled points.
            const float points[4][2] = {
                {x, y}, {x + entry.size.x, y}, {x + entry.size.x, y + entry.size.y}, {x, y + entry.size.y}};
            for (int k = 0; k < 4; ++k)
                colors[k] = PackColor(DynamicLighting::LightColorAt(*world, points[k], 0, -1));
        } else {
            // One pixel is added so that a picture starting on a cell's edge falls inside that
            // cell. One light value at the cell's centre then serves all four corners: with blocks
            // of 40, cell 3 is sampled at 3 * 40 + 20 = 140.
            const vec2<int> cell = world->ScreenToCellPoint(
                vec2<float>(entry.position.x * zoom + 1.0f, entry.position.y * zoom + 1.0f));
            const float b = static_cast<float>(world->blockSize);
            const float centre[2] = {static_cast<float>(cell.x) * b + b / 2, static_cast<float>(cell.y) * b + b / 2};
            const uint32_t one = PackColor(DynamicLighting::LightColorAt(*world, centre, 0, -1));
            for (uint32_t& c : colors) c = one;
        }
    }
    // Only a whole picture is drawn with its angle and mirroring; the region call is given
    // neither.
    const bool whole = entry.uv[0] == 0.0f && entry.uv[1] == 0.0f && entry.uv[2] == 0.0f && entry.uv[3] == 0.0f;
    if (whole)
        DrawImageColored(entry.mirror, entry.image, entry.position.x, entry.position.y, entry.size.x, entry.size.y,
                         entry.zoomed, entry.angle, colors);
    else
        DrawImageRegionColored(entry.image, entry.zoomed, entry.position.x, entry.position.y, entry.size.x,
                               entry.size.y, entry.uv[0], entry.uv[1], entry.uv[2], entry.uv[3], colors);
    // Reset after each picture, so that a clip does not carry over to the next entry.
    g_Engine->SetClipRect(0, 0, 0, 0);
}
