// One running instance of a particle effect: started at a position, stepped
// 30 times a second (at most once per Update), moved, turned, scaled, faded,
// stopped with a fade and drawn as one quad per particle.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/Colors.h"
#include "framework/core/vec2.h"
#include "framework/media/Matrix3.h"
#include "framework/media/engImage.h"
#include "framework/media/engParticleSystem.h"
#include "framework/media/engResource.h"

struct engParticle;

class engParticleEmitterRef : public engAbstractResource {
public:
    enum State : int32_t { IDLE = 0, PLAYING = 1, PAUSED = 2, STOPPING = 3 };
    static constexpr float STEP_SECONDS = 1.0f / 30.0f;

    struct EmitterState {
        const engParticleSystem::Emitter* emitter = nullptr;
        // Fractional emissions carried from step to step.
        float accumulator = 0.0f;
        engImage* picture = nullptr;
        engParticle* first = nullptr;
        engParticle* last = nullptr;
        int32_t count = 0;
        int32_t peak = 0;
        int32_t frameCount = 0;
        int32_t frameWidth = 0;
        int32_t frameHeight = 0;
        std::vector<ImageRect> frames;
    };

    explicit engParticleEmitterRef(engParticleSystem* description);
    ~engParticleEmitterRef() override;
    engParticleEmitterRef(const engParticleEmitterRef&) = delete;
    engParticleEmitterRef& operator=(const engParticleEmitterRef&) = delete;

    // Unbinds from the description and lets every particle go.
    void Release() override;
    // Loads the textures; false when not bound.
    bool Load() override;
    void Unload() override;

    int GetParticleAlpha(float age, const engParticleSystem::Emitter& e) const;
    void GetParticleColor(TBaseColor<int>& out, float age, const engParticleSystem::Emitter& e) const;

    void Start(const vec2<float>& at);
    void Start();
    // Emission ends at once; the effect fades over fadeSteps + 1 steps.
    void Stop(int fadeSteps);
    // Every particle back to the pool; idle.
    void Clear();
    // At most one step, after strictly more than 1/30 s since the last.
    void Update(float seconds);
    void Step();
    void BuildQuads();
    void Draw();
    void DrawTransformed(const Matrix3& m);
    // Moves the emitter and every particle; leaves no emission trail.
    void Move(const vec2<float>& offset);
    void SetAlpha(float value);
    void SetAngle(float degrees);
    void SetScale(const vec2<float>& value);
    void SetScale(float value) { SetScale(vec2<float>(value, value)); }
    // Recolours the live particles after the tint changed.
    void RefreshColors();
    // The description's system channel at the current step.
    float GetSystemValue(int channel) const;

    int GetState() const { return state; }
    int GetStepCounter() const { return stepCounter; }
    int GetLiveCount() const { return liveCount; }
    int GetPeakLiveCount() const { return peakLiveCount; }
    float GetAlpha() const { return alpha; }
    const vec2<float>& GetScale() const { return scale; }
    engParticleSystem* GetDescription() const { return description; }
    const std::vector<EmitterState>& GetStates() const { return states; }

    // Owners set these directly.
    vec2<float> position;
    vec2<float> shapeSize{50.0f, 50.0f};
    TBaseColor3<int> tint{255, 255, 255};
    // Take the shape's size from the system channels "X" and "Y".
    int32_t shapeFromChannels = 1;

private:
    // Tests step particles by the step's plain form beside this one.
    friend class ParticleStepReference;

    void BuildEmitterStates();
    void LoadEmitterTexture(size_t index);
    void BuildFrames(size_t index);
    void EmitBurst(EmitterState& s, int count);
    void EmitFromShape(EmitterState& s, const vec2<float>& point);
    void EmitParticle(float directionOffset, EmitterState& s, const vec2<float>& point);
    void InitParticleColor(const engParticleSystem::Emitter& e, engParticle& p) const;
    void ApplyColor(engParticle& p, float age, const engParticleSystem::Emitter& e) const;
    void DrawEmitter(size_t index);
    void DrawEmitterTransformed(size_t index, const Matrix3& m);
    float System(int channel) const;
    static bool UsesColorKeys(const engParticleSystem::Emitter& e);

    int32_t state = IDLE;
    float timeAccumulator = 0.0f;
    float lastStepTime = 0.0f;
    int32_t stepCounter = 0;
    vec2<float> previousPosition;
    int32_t fadeLength = 0;
    int32_t fadeCounter = 0;
    float alpha = 1.0f;
    float angle = 0.0f;
    vec2<float> scale{1.0f, 1.0f};
    bool transformDirty = true;
    Matrix3 transform;
    std::vector<EmitterState> states;
    int32_t liveCount = 0;
    int32_t peakLiveCount = 0;
    engParticleSystem* description = nullptr;
    bool quadsDirty = false;
};
