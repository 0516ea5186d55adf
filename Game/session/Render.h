// The frame's draw queue of the world view: 95 numbered layers of queued
// draws, filled while the world and its objects prepare the frame and drawn
// in layer order afterwards, so the layer number is the depth. For now the
// queue itself: what is queued, in which layer and order.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/Colors.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class engImage;

// Something that draws itself when its layer is drawn.
class Drawer {
public:
    virtual ~Drawer() = default;
    // Called with the engine colour already set.
    virtual void Draw() = 0;
};

struct RenderEntry {
    // Top-left corner in unzoomed view pixels, and the size.
    vec2<float> position;
    vec2<float> size;
    bool mirror = false;
    // Engine texture, -1 for an untextured quad.
    int32_t image = -1;
    bool zoomed = true;
    // Degrees, about the quad's centre.
    float angle = 0.0f;
    // Owned by the entry from the moment it is queued.
    std::unique_ptr<Drawer> drawable;
    // ARGB, top-left, top-right, bottom-right, bottom-left.
    uint32_t colors[4] = {0, 0, 0, 0};
};

class Render : public ReferenceCount, public IInstance<Render> {
public:
    static constexpr int LAYER_COUNT = 95;

    Render() = default;
    Render(const Render&) = delete;
    Render& operator=(const Render&) = delete;

    // The returned entry stays valid until the next entry of that layer.
    RenderEntry* AddImage(int layer, const vec2<float>& position, const vec2<float>& size, engImage* image,
                          const TBaseColor<int>& color);
    RenderEntry* AddImageCornerColors(int layer, const float position[2], const float size[2], bool mirror,
                                      engImage* image, float angle, const TBaseColor3<int> colors[4]);
    // The layer takes the drawable.
    void AddDrawCallback(int layer, Drawer* drawable, const TBaseColor<int>& color);
    // Empties every layer, destroying the drawables; the arrays keep their
    // room for the next frame.
    void Clear();

    bool disabled[LAYER_COUNT] = {};
    std::vector<RenderEntry> layers[LAYER_COUNT];

private:
    RenderEntry& Append(int layer);
};

// a<<24 | r<<16 | g<<8 | b.
uint32_t PackColor(const TBaseColor<int>& color);
uint32_t PackColor(const TBaseColor3<int>& color);
