// Named particle effects running in numbered slots. For now the slots the
// world starts and stops and the per-layer draw hook; running and drawing
// the emitters comes with the particle effects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class Effecter : public ReferenceCount, public IInstance<Effecter> {
public:
    struct Slot {
        std::string name;
        vec2<float> position;
        int32_t layer = 0;
        bool looping = false;
        bool running = false;
        // Seconds until a stopped slot is freed.
        float removeIn = 0.0f;
    };

    Effecter() = default;
    Effecter(const Effecter&) = delete;
    Effecter& operator=(const Effecter&) = delete;

    // The slot of the new effect; -1 none.
    int Spawn(const std::string& name, const vec2<float>& position, int looping, int ownerDrawn, float stopTime,
              int layer, float fadeIn, int cull, int lit, float fadeOut, float removalTime);
    // Emission fades over fadeSteps steps; the slot goes removeAfter seconds later.
    void Stop(int slot, int fadeSteps, float removeAfter);
    // The effects of a render layer.
    void DrawLayer(int layer, const vec2<float>& scroll);

    std::vector<Slot> slots;
};
