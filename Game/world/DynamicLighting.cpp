/*
 * Adds up the light that falls on a world point. LightColorAt joins the tinted sky, the static
 * lights and SumDynamicLights, which adds glowing objects, the DLights and the cursor in that
 * order and stops once the sum is white. The glowing objects sit in a shared list of raw pointers
 * that the next query rebuilds when GlowListDirty is set; the build count tells a frame's tables
 * whether their copy still matches. A DLight enters the lights vector in its constructor and
 * leaves it in its destructor.
 */
#include "world/DynamicLighting.h"

#include <algorithm>

#include "data/Scale.h"
#include "framework/core/MathHelpers.h"
#include "objects/DynamicEntity.h"
#include "session/Game.h"
#include "world/FrameLightTables.h"
#include "world/StaticLights.h"
#include "world/World.h"

// Starts set so that the first query builds the list. It must be set before a listed object is
// gone, because the list does not keep its objects alive.
uint8_t GlowListDirty = 1;

namespace {

// The glowing dynamic objects, rebuilt when an object is made or destroyed.
std::vector<DynamicEntity*>& GlowList() {
    static std::vector<DynamicEntity*> list;
    return list;
}

uint32_t glowBuilds = 0;

const TBaseColor3<int> kWhite(255, 255, 255);

}  // namespace

TBaseColor3<int> DynamicLighting::LightColorAt(World& world, const float point[2], uint16_t flags, int typeIndex) {
    const TBaseColor3<int> sky = world.AmbientLightAt(vec2<float>(point[0], point[1]));
    if (!world.gameMode || NoLightingSwitch) return kWhite;
    if (flags & CELL_UNREVEALED) {
        // No lamp, object or cursor reaches an unrevealed cell.
        if (std::max({sky.r, sky.g, sky.b}) > world.darkLevel) return TBaseColor3<int>::Modulate(world.ambientTint, sky);
        return TBaseColor3<int>(1, 1, 1);
    }
    // Without a lava type an empty cell (-1) is not lava.
    if (typeIndex == world.lavaType && typeIndex >= 0) return kWhite;
    const TBaseColor3<int> tinted = TBaseColor3<int>::Modulate(world.ambientTint, sky);
    const TBaseColor3<int> dynamic = SumDynamicLights(world, point);
    const TBaseColor3<int> fixed = world.staticLights.LightAt(point);
    return TBaseColor3<int>::AddClamped(TBaseColor3<int>::AddClamped(fixed, dynamic), tinted);
}

TBaseColor3<int> DynamicLighting::SumDynamicLights(World& world, const float point[2]) {
    TBaseColor3<int> color;
    const int reach = 4 * world.blockSize;
    const float reach2 = static_cast<float>(reach * reach);
    std::vector<DynamicEntity*>& glowing = GlowList();
    if (GlowListDirty) {
        GlowListDirty = 0;
        ++glowBuilds;
        glowing.clear();
        for (const Ref<DynamicEntity>& object : world.dynamicObjects)
            if (object && object->scrollGlow) glowing.push_back(object.Get());
    }
    // The frame's table skips only objects too far to reach the point.
    DynamicEntity* const* begin = glowing.data();
    // The range starts as the whole list; when the tables cannot answer, it stays so and the walk
    // below visits every listed object.
    DynamicEntity* const* end = begin + glowing.size();
    int cx = 0, cy = 0;
    const FrameLightTables* tables = FrameLightTables::For(world);
    if (tables && FrameLightTables::CellOf(point, world.blockSize, cx, cy))
        tables->GlowAt(cx, cy, glowBuilds, begin, end);
    float a = 0.0f;
    for (DynamicEntity* const* it = begin; it != end; ++it) {
        const DynamicEntity* object = *it;
        const float dx = object->position.x - point[0];
        const float dy = object->position.y - point[1];
        const float d2 = dx * dx + dy * dy;
        if (d2 >= reach2) continue;
        // The share falls with the squared distance, from 0.78 at the object to 0 at four cells.
        // With 16-pixel blocks reach2 is 4096, so an object 32 pixels away adds 0.78 - 0.195 =
        // 0.585, and two of them pass 1 and end the sum.
        a += 0.78f - d2 * 0.78f / reach2;
        if (a >= 1.0f) return TBaseColor3<int>::FromFloat(a, a, a);
    }
    if (a > 0.0f) {
        const TBaseColor3<int> grey = TBaseColor3<int>::FromFloat(a, a, a);
        color = TBaseColor3<int>::AddClamped(color, grey);
        if (color.IsWhite()) return color;
    }
    color = TBaseColor3<int>::AddClamped(color, Instance()->SumLights(point, world.blockSize));
    if (color.IsWhite()) return color;
    if (!FreeCameraMode && !world.cursorLight.IsZero()) {
        const int cursorReach = 2 * world.blockSize;
        const float cursorReach2 = static_cast<float>(cursorReach * cursorReach);
        const float zoom = Scale::Instance()->GetZoom();
        // The cursor is held in screen pixels; dividing by the zoom and taking off the scroll
        // gives world pixels, like point.
        const float cx = static_cast<float>(world.cursorLight.x) / zoom - world.scroll.x;
        const float cy = static_cast<float>(world.cursorLight.y) / zoom - world.scroll.y;
        const float d2 = (cx - point[0]) * (cx - point[0]) + (cy - point[1]) * (cy - point[1]);
        if (cursorReach2 > d2) {
            // Gives 150 at the cursor and 0 at two cells. At one cell d2 is a quarter of
            // cursorReach2, the sine of 22.5 degrees is about 0.383, and the amount is 92.
            const int amount = static_cast<int>((1.0f - SinDeg(90.0f * d2 / cursorReach2)) * 150.0f);
            color = TBaseColor3<int>::AddClamped(color, TBaseColor3<int>(amount, amount, amount));
        }
    }
    return color;
}

const std::vector<DynamicEntity*>& DynamicLighting::GlowingObjects() { return GlowList(); }

uint32_t DynamicLighting::GlowGeneration() { return glowBuilds; }

TBaseColor3<int> DynamicLighting::SumLights(const float point[2], int blockSize) const {
    TBaseColor3<int> color;
    for (const DLight* light : lights) {
        if (!light->IsLightOn()) continue;
        const vec2<float> q = light->GetLightPosition();
        const int reach = blockSize * light->radius;
        const float reach2 = static_cast<float>(reach * reach);
        const float d2 = (q.x - point[0]) * (q.x - point[0]) + (q.y - point[1]) * (q.y - point[1]);
        // Written as a negation so that a position that is not a number is skipped too, as is a
        // light of radius 0.
        if (!(reach2 > d2)) continue;
        const float strength = light->intensity * 200.0f;
        color = TBaseColor3<int>::AddClamped(
            color, TBaseColor3<int>::Scaled(light->color, static_cast<int>(strength - strength * d2 / reach2)));
        if (color.IsWhite()) break;
    }
    return color;
}

DLight::DLight(int radius_, float intensity_, const TBaseColor3<int>& color_)
    : radius(radius_), intensity(intensity_), color(color_) {
    DynamicLighting::Instance()->lights.push_back(this);
}

// Peeks instead of asking for the instance, so that a light outliving the lighting does not create
// it anew.
DLight::~DLight() {
    DynamicLighting* lighting = DynamicLighting::PeekInstance();
    if (!lighting) return;
    std::vector<DLight*>& lights = lighting->lights;
    auto it = std::find(lights.begin(), lights.end(), this);
    if (it == lights.end()) return;
    *it = lights.back();
    lights.pop_back();
}
