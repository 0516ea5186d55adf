// A precipitation field: the rain or snow of one weather band between a left
// and a right edge in world pixels. The weather creates the fields, moves
// their edges and starts their fade-out. Only the part of the band on screen
// is simulated: particles start at the top of the view (or in the strips a
// scroll uncovered) and fall until they hit the ground outline or leave the
// view.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class SoundInstance;
class iqMPImage;

// One drop or flake; world pixels and pixels per second.
struct PrecipitationParticle {
    float previousX = 0.0f;
    float previousY = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // Only snow sways sideways; y stays 0.
    float drawOffsetX = 0.0f;
    float drawOffsetY = 0.0f;
    float alpha = 0.0f;
    // Engine texture; 0 without an image (size 0: not seen).
    int32_t image = 0;
};
static_assert(sizeof(PrecipitationParticle) == 48, "a particle is 48 bytes");

// One piece of the ground outline, world pixels.
struct SurfaceSegment {
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
};

// The top of the terrain over the visible columns, left to right; shared by
// all fields and rebuilt by them every frame.
extern std::vector<SurfaceSegment> SurfaceSegments;
void BuildSurfaceSegments();
// The first outline segment (in list order) that the line from-to crosses;
// false when none does.
bool IntersectSurface(const vec2<float>& from, const vec2<float>& to, vec2<float>& out);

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
    // While the game is paused: particles stand, those out of view go, and a
    // scrolled view is filled.
    virtual void UpdatePaused(float dt);
    virtual void Draw();
    // Velocity, image, size and alpha of a new particle.
    virtual void InitParticle(const vec2<float>& position, PrecipitationParticle& particle) {
        (void)position;
        (void)particle;
    }
    virtual bool IsParticleGone(PrecipitationParticle& particle);

    // The fade-out begins: nothing new is made once it reaches 0.
    void StartStopping();
    // Still making particles or still showing some.
    bool IsLive() const { return active || liveCount > 0; }
    // Adds particles in the strips of the view that a scroll uncovered.
    void FillExposedArea();
    // The first free entry of particles; its size when none is free.
    size_t FindFreeSlot() const;
    // Particles that exist now.
    int CountParticles() const;

    int32_t id;
    Ref<SoundInstance> sound;
    // World pixels; (0, 0) is no band (the whole view).
    float left = 0.0f;
    float right = 0.0f;
    // Largest wind, px/s.
    float windLimit = 0.0f;
    // A removed particle leaves a null entry that a new one reuses.
    std::vector<std::unique_ptr<PrecipitationParticle>> particles;
    // Particles per pixel of band width per second.
    float intensity;
    // Base fall speed, px/s.
    float fallSpeed;
    bool needImages = true;
    vec2<float> lastScroll;
    bool active = true;
    bool stopping = false;
    float fadeIn = 0.0f;
    // Particles stepped in the current frame.
    int32_t liveCount = 0;
    vec2<int> lastView;
    float fadeOut = 1.0f;
    // The lowest point any particle reached.
    float maxY = 0.0f;
    float windTimer = 0.0f;
    float windTarget = 0.0f;
    float wind = 0.0f;

protected:
    bool HasBand() const { return left != 0.0f || right != 0.0f; }
    // A particle at the point, stored in the first free entry.
    void AddParticle(const vec2<float>& position);
    // Frees the entry; the last one is dropped instead. False when it was
    // the last.
    bool RemoveParticle(size_t index);
    void StoreView();
};

// Rain and snow draw from the numbered pictures of their base name.
class ImagedPrecipitation : public Precipitation {
public:
    ImagedPrecipitation(float fallSpeed, float intensity, const char* imageBase);
    ~ImagedPrecipitation() override;

    void LoadImages() override;
    // Gone when its leading point crossed the outline (hit set), else when
    // it left the view.
    bool IsParticleGone(PrecipitationParticle& particle) override;

    std::vector<Ref<iqMPImage>> images;

protected:
    // Picks an image for the particle: its texture and its pixel size (0, 0
    // without images).
    vec2<float> PickImage(PrecipitationParticle& particle);
    virtual void OnHitSurface(const vec2<float>& hit) { (void)hit; }

private:
    const char* imageBase_;
};

class Rain : public ImagedPrecipitation {
public:
    Rain(float fallSpeed, float intensity);
    void InitParticle(const vec2<float>& position, PrecipitationParticle& particle) override;

protected:
    // A splash at fine detail, for about one drop in ten.
    void OnHitSurface(const vec2<float>& hit) override;
};

class Snow : public ImagedPrecipitation {
public:
    Snow(float fallSpeed, float intensity);
    int GetKind() const override { return 1; }
    void Update(float dt) override;
    void InitParticle(const vec2<float>& position, PrecipitationParticle& particle) override;
};
