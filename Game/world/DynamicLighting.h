// The light of any world point, computed on demand: sky light tinted by the
// time of day, the static lights, glowing dynamic objects, movable lights
// (DLight) and a soft light around the cursor.
#pragma once

#include <vector>

#include "framework/core/Colors.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class DynamicEntity;
class DLight;
class World;

class DynamicLighting : public ReferenceCount, public IInstance<DynamicLighting> {
public:
    DynamicLighting() = default;
    DynamicLighting(const DynamicLighting&) = delete;
    DynamicLighting& operator=(const DynamicLighting&) = delete;

    // flags is the cell's flags word, typeIndex its foreground type (-1).
    static TBaseColor3<int> LightColorAt(World& world, const float point[2], uint16_t flags, int typeIndex);
    // Objects, movable lights and the cursor light, no sky, no lamps.
    static TBaseColor3<int> SumDynamicLights(World& world, const float point[2]);
    // The glowing objects as last listed, and how many times they were.
    static const std::vector<DynamicEntity*>& GlowingObjects();
    static uint32_t GlowGeneration();
    // The movable lights alone.
    TBaseColor3<int> SumLights(const float point[2], int blockSize) const;

    // In registration order.
    std::vector<DLight*> lights;
};

// A light that moves with its owner (dwarves, spells, lifts, towers).
class DLight {
public:
    // Joins the lighting, creating it when needed.
    DLight(int radius_, float intensity_, const TBaseColor3<int>& color_);
    DLight(const DLight&) = delete;
    DLight& operator=(const DLight&) = delete;
    virtual ~DLight();

    virtual vec2<int> GetLightCell() const { return vec2<int>(); }
    // World pixels of the light centre.
    virtual vec2<float> GetLightPosition() const = 0;
    virtual bool IsLightOn() const { return true; }

    // In cells.
    int radius;
    float intensity;
    TBaseColor3<int> color;
};
