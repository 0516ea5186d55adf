// A precipitation field: the rain or snow of one weather band between a left
// and a right edge in world pixels. The weather creates the fields, moves
// their edges and starts their fade-out. For now a field keeps its band, its
// sound and its fade; its particles and the ground outline come later.
#pragma once

#include <cstdint>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class SoundInstance;

class Precipitation : public ReferenceCount {
public:
    Precipitation(float fallSpeed, float intensity);
    ~Precipitation() override;
    Precipitation(const Precipitation&) = delete;
    Precipitation& operator=(const Precipitation&) = delete;

    // 0 rain, 1 snow; the network sends it.
    virtual int GetKind() const { return 0; }
    virtual void LoadImages() {}
    virtual void Update(float dt);
    virtual void UpdatePaused(float dt) { (void)dt; }
    virtual void Draw() {}

    // The fade-out begins: nothing new is made once it reaches 0.
    void StartStopping();
    // Still making particles or still showing some.
    bool IsLive() const { return active || liveCount > 0; }

    int32_t id;
    Ref<SoundInstance> sound;
    // World pixels; (0, 0) is no band (the whole view).
    float left = 0.0f;
    float right = 0.0f;
    // Largest wind, px/s.
    float windLimit = 0.0f;
    // Particles per pixel of band width per second.
    float intensity;
    // Base fall speed, px/s.
    float fallSpeed;
    bool needImages = true;
    vec2<float> lastScroll;
    bool active = true;
    bool stopping = false;
    float fadeIn = 0.0f;
    int32_t liveCount = 0;
    vec2<int> lastView;
    float fadeOut = 1.0f;
    float maxY = 0.0f;
    float windTimer = 0.0f;
    float windTarget = 0.0f;
    float wind = 0.0f;
};

class Rain : public Precipitation {
public:
    using Precipitation::Precipitation;
};

class Snow : public Precipitation {
public:
    using Precipitation::Precipitation;
    int GetKind() const override { return 1; }
};
