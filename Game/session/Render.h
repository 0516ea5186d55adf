// The frame's draw queue of the world view: 95 numbered layers of queued
// draws (image quads, particle emitters, drawables), filled while the world
// and its objects prepare the frame and drawn in layer order afterwards, so
// the layer number is the depth. Some layers first run a hook in which
// effects, block instances, creatures and weather draw themselves.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/Colors.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class engImage;
class engParticleEmitterRef;

// Something that draws itself when its layer is drawn.
class Drawer {
public:
    virtual ~Drawer() = default;
    // Called with the engine colour already set.
    virtual void Draw() = 0;
};

// Plain data, so that emptying a layer is a size reset: the drawable is
// owned by the Render that queued it.
struct RenderEntry {
    RenderEntry() = default;
    // Every field written once: an image quad in one colour.
    RenderEntry(const vec2<float>& position_, const vec2<float>& size_, int32_t image_, float angle_, uint32_t color)
        : position(position_), size(size_), image(image_), angle(angle_), colors{color, color, color, color} {}

    // Top-left corner in unzoomed view pixels (world plus scroll), and the size.
    vec2<float> position;
    vec2<float> size;
    // Engine texture, -1 for an untextured quad.
    int32_t image = -1;
    // Degrees, about the quad's centre.
    float angle = 0.0f;
    // ARGB, top-left, top-right, bottom-right, bottom-left.
    uint32_t colors[4] = {0, 0, 0, 0};
    // Left u, top v, right u, bottom v; all zero: the whole texture.
    float uv[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Screen pixels; all zero: no clipping.
    int32_t clip[4] = {0, 0, 0, 0};
    // Kept alive by the caller until the layers are drawn.
    engParticleEmitterRef* emitter = nullptr;
    // Owned by the Render from the moment it is queued until its Clear.
    Drawer* drawable = nullptr;
    float emitterScale = 1.0f;
    bool mirror = false;
    bool zoomed = true;
    // The corner colours come from the world light when drawn.
    bool lit = false;
};

class Render : public ReferenceCount, public IInstance<Render> {
public:
    static constexpr int LAYER_COUNT = 95;

    Render() = default;
    ~Render() override;
    Render(const Render&) = delete;
    Render& operator=(const Render&) = delete;

    // Each Add returns the new entry, valid until the next entry of that
    // layer; null (nothing queued) for a layer outside 0..94.
    RenderEntry* AddImage(int layer, const vec2<float>& position, const vec2<float>& size, int image, float angle,
                          const TBaseColor<int>& color);
    RenderEntry* AddImage(int layer, const vec2<float>& position, float side, int image, const TBaseColor<int>& color);
    RenderEntry* AddImage(int layer, const vec2<float>& position, float side, engImage* image,
                          const TBaseColor<int>& color);
    RenderEntry* AddImage(int layer, const vec2<float>& position, const vec2<float>& size, engImage* image,
                          const TBaseColor<int>& color);
    RenderEntry* AddImageCornerColors(int layer, const vec2<float>& position, float side, engImage* image,
                                      const TBaseColor3<int> colors[4]);
    RenderEntry* AddImageCornerColors(int layer, const float position[2], const float size[2], bool mirror,
                                      engImage* image, float angle, const TBaseColor3<int> colors[4]);
    // Always layer 7, the open-air water strips; uv0 and uv1 are the
    // top-left and bottom-right texture coordinates.
    RenderEntry* AddImageUV(const vec2<float>& position, const vec2<float>& size, int image,
                            const TBaseColor<int>& color, const vec2<float>& uv0, const vec2<float>& uv1);
    RenderEntry* AddEmitter(int layer, const vec2<float>& position, float side, engParticleEmitterRef* emitter,
                            const TBaseColor<int>& color, bool mirror);
    // The layer takes the drawable (deleted at once on a refused layer).
    void AddDrawCallback(int layer, Drawer* drawable, const TBaseColor<int>& color);
    // Empties every layer, destroying the drawables; the arrays keep their
    // room for the next frame.
    void Clear();
    // Every layer that is not disabled, 0 to 94: its hook, then its entries.
    void DrawLayers();

    bool disabled[LAYER_COUNT] = {};
    std::vector<RenderEntry> layers[LAYER_COUNT];

private:
    bool Accepts(int layer);
    // Inline: the world's passes queue an entry per cell or fifth.
    RenderEntry* Append(int layer, const vec2<float>& position, const vec2<float>& size, int32_t image, float angle,
                        uint32_t color) {
        if (layer < 0 || layer >= LAYER_COUNT) return Refuse(layer);
        return &layers[layer].emplace_back(position, size, image, angle, color);
    }
    // Logs the refused layer; null.
    RenderEntry* Refuse(int layer);
    void DrawEntry(const RenderEntry& entry, float zoom);

    // The drawables of each layer's entries, in queue order.
    std::vector<Drawer*> drawers_[LAYER_COUNT];
};

struct Matrix3;
// Where an emitter entry draws its particles: scaled by its emitter scale
// (the horizontal one negated when mirrored) about the entry's centre, then
// zoomed.
Matrix3 EmitterTransform(const RenderEntry& entry, float zoom);

// a<<24 | r<<16 | g<<8 | b.
inline uint32_t PackColor(const TBaseColor<int>& color) {
    return (static_cast<uint32_t>(color.a) & 0xFFu) << 24 | (static_cast<uint32_t>(color.r) & 0xFFu) << 16 |
           (static_cast<uint32_t>(color.g) & 0xFFu) << 8 | (static_cast<uint32_t>(color.b) & 0xFFu);
}
uint32_t PackColor(const TBaseColor3<int>& color);

// Inline: the water passes queue one of these per cell fifth.
inline RenderEntry* Render::AddImage(int layer, const vec2<float>& position, const vec2<float>& size, int image,
                                     float angle, const TBaseColor<int>& color) {
    return Append(layer, position, size, image, angle, PackColor(color));
}

inline RenderEntry* Render::AddImageUV(const vec2<float>& position, const vec2<float>& size, int image,
                                       const TBaseColor<int>& color, const vec2<float>& uv0, const vec2<float>& uv1) {
    RenderEntry* entry = Append(7, position, size, image, 0.0f, PackColor(color));
    entry->uv[0] = uv0.x;
    entry->uv[1] = uv0.y;
    entry->uv[2] = uv1.x;
    entry->uv[3] = uv1.y;
    return entry;
}
