// The render layers' entry store as first written, kept in the tests: each
// entry owns its drawable and every field starts at its default before the
// queueing call writes it. Drawn in layer order without the layer hooks, it
// must hand the engine exactly the calls the Render does.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "session/Render.h"

struct ReferenceEntry {
    vec2<float> position;
    vec2<float> size;
    bool mirror = false;
    int32_t image = -1;
    bool zoomed = true;
    float angle = 0.0f;
    engParticleEmitterRef* emitter = nullptr;
    std::unique_ptr<Drawer> drawable;
    int32_t clip[4] = {0, 0, 0, 0};
    bool lit = false;
    float emitterScale = 1.0f;
    float uv[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t colors[4] = {0, 0, 0, 0};
};

class RenderStoreReference {
public:
    static constexpr int LAYER_COUNT = Render::LAYER_COUNT;

    ReferenceEntry* AddImage(int layer, const vec2<float>& position, const vec2<float>& size, int image, float angle,
                             const TBaseColor<int>& color);
    ReferenceEntry* AddImage(int layer, const vec2<float>& position, float side, int image,
                             const TBaseColor<int>& color);
    ReferenceEntry* AddImage(int layer, const vec2<float>& position, float side, engImage* image,
                             const TBaseColor<int>& color);
    ReferenceEntry* AddImage(int layer, const vec2<float>& position, const vec2<float>& size, engImage* image,
                             const TBaseColor<int>& color);
    ReferenceEntry* AddImageCornerColors(int layer, const vec2<float>& position, float side, engImage* image,
                                         const TBaseColor3<int> colors[4]);
    ReferenceEntry* AddImageCornerColors(int layer, const float position[2], const float size[2], bool mirror,
                                         engImage* image, float angle, const TBaseColor3<int> colors[4]);
    ReferenceEntry* AddImageUV(const vec2<float>& position, const vec2<float>& size, int image,
                               const TBaseColor<int>& color, const vec2<float>& uv0, const vec2<float>& uv1);
    ReferenceEntry* AddEmitter(int layer, const vec2<float>& position, float side, engParticleEmitterRef* emitter,
                               const TBaseColor<int>& color, bool mirror);
    void AddDrawCallback(int layer, Drawer* drawable, const TBaseColor<int>& color);
    void Clear();
    // The layers not disabled, in order, without their hooks.
    void DrawLayers();

    bool disabled[LAYER_COUNT] = {};
    std::vector<ReferenceEntry> layers[LAYER_COUNT];

private:
    ReferenceEntry* Append(int layer);
    void DrawEntry(const ReferenceEntry& entry, float zoom);
};
