// Named particle effects of the world, each running in a numbered slot: the
// handle a caller keeps to move, rewind or stop its effect. The Effecter
// adds to the particle system the timing (stop, fades, removal), the world
// placement, culling outside the view and lighting by the cell's light.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class engParticleEmitterRef;

struct EffectSlot {
    // Owned; deleted when the slot is released.
    engParticleEmitterRef* emitter = nullptr;
    // Ends only through Effecter::Stop.
    bool looping = false;
    bool stopping = false;
    // World pixels.
    vec2<float> position;
    // Drawn by its owner through Effecter::DrawEffect, not by its layer.
    bool ownerDrawn = false;
    float elapsed = 0.0f;
    int32_t layer = 0;
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
    // Neither stepped nor drawn while outside the view.
    bool cull = false;
    // Dimmed by the light at its cell.
    bool lit = false;
    float stopTime = 0.0f;
    float removalTime = 0.0f;
    bool active = false;
    float scale = 1.0f;
};

class Effecter : public ReferenceCount, public IInstance<Effecter> {
public:
    Effecter() = default;
    Effecter(const Effecter&) = delete;
    Effecter& operator=(const Effecter&) = delete;
    ~Effecter() override;

    // The handle of the new effect; -1 when the effect cannot be loaded.
    // A removal time of 0 means the stop time + 3 s.
    int Spawn(const std::string& name, const vec2<float>& position, int looping, int ownerDrawn, float stopTime,
              int layer, float fadeIn, int cull, int lit, float fadeOut, float removalTime, float scale = 1.0f);
    // The small portal flash a creature appears or vanishes in.
    int SpawnSmallPortal(const vec2<float>& position) {
        return Spawn("portal_small", position, 0, 0, 2.0f, 93, 0.0f, 1, 1, 0.0f, 0.0f);
    }
    // Stops emission: at once for fadeSteps < 1, else fading over that many
    // particle steps. A looping effect is released extraTime seconds later.
    void Stop(int handle, int fadeSteps, float extraTime);
    // Takes seconds off the elapsed time, not below the fade-in time.
    void Rewind(int handle, float seconds);
    // Moves the effect with its live particles; culled from now on.
    void MoveTo(int handle, const vec2<float>& position);
    // Places the emitter without moving live particles; no longer culled.
    void SetPosition(int handle, const vec2<float>& position);
    // True for no effect and for one that is stopping or has burnt out;
    // never for a looping one.
    bool IsFinished(int handle) const;
    bool IsActive(int handle) const;
    void Update(float dt);
    // The effects of a render layer; scroll is the World's scroll offset.
    void DrawLayer(int layer, const vec2<float>& scroll);
    // One effect for its owner, without fades or light.
    void DrawEffect(int handle);

    std::vector<EffectSlot> slots;
    // Where the next search for a free slot starts; it never wraps.
    int32_t cursor = 0;

private:
    EffectSlot* Slot(int handle);
    const EffectSlot* Slot(int handle) const;
    bool OutOfView(const EffectSlot& slot) const;
    void Release(size_t index);
};
