#include "session/Render.h"

#include "framework/media/engImage.h"

namespace {

uint32_t Byte(int value) { return static_cast<uint32_t>(value) & 0xFFu; }

int32_t TextureOf(engImage* image) {
    if (!image) return -1;
    image->Load();
    return image->GetTexture();
}

}  // namespace

uint32_t PackColor(const TBaseColor<int>& color) {
    return Byte(color.a) << 24 | Byte(color.r) << 16 | Byte(color.g) << 8 | Byte(color.b);
}

uint32_t PackColor(const TBaseColor3<int>& color) { return PackColor(TBaseColor<int>(color.r, color.g, color.b, 255)); }

RenderEntry& Render::Append(int layer) {
    std::vector<RenderEntry>& entries = layers[layer];
    entries.emplace_back();
    return entries.back();
}

RenderEntry* Render::AddImage(int layer, const vec2<float>& position, const vec2<float>& size, engImage* image,
                              const TBaseColor<int>& color) {
    RenderEntry& entry = Append(layer);
    entry.position = position;
    entry.size = size;
    entry.image = TextureOf(image);
    const uint32_t packed = PackColor(color);
    for (uint32_t& corner : entry.colors) corner = packed;
    return &entry;
}

RenderEntry* Render::AddImageCornerColors(int layer, const float position[2], const float size[2], bool mirror,
                                          engImage* image, float angle, const TBaseColor3<int> colors[4]) {
    RenderEntry& entry = Append(layer);
    entry.position = vec2<float>(position[0], position[1]);
    entry.size = vec2<float>(size[0], size[1]);
    entry.mirror = mirror;
    entry.image = TextureOf(image);
    entry.angle = angle;
    for (int i = 0; i < 4; ++i) entry.colors[i] = PackColor(colors[i]);
    return &entry;
}

void Render::AddDrawCallback(int layer, Drawer* drawable, const TBaseColor<int>& color) {
    RenderEntry& entry = Append(layer);
    entry.drawable.reset(drawable);
    const uint32_t packed = PackColor(color);
    for (uint32_t& corner : entry.colors) corner = packed;
}

void Render::Clear() {
    for (std::vector<RenderEntry>& entries : layers) entries.clear();
}
