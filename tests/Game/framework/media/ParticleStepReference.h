// The particle step as first written, kept in the tests: the engine's step
// must leave every particle exactly as this one does.
#pragma once

#include <cstdint>
#include <string>

#include "framework/media/engParticleEmitterRef.h"

class ParticleStepReference {
public:
    static void Start(engParticleEmitterRef& r, const vec2<float>& at);
    static void Step(engParticleEmitterRef& r);
    static void BuildQuads(engParticleEmitterRef& r);
    static void RefreshColors(engParticleEmitterRef& r);

    // The first thing that differs, to the bit, between two emitters'
    // counters and particles (quad corners included; each emitter may hold
    // its own texture); empty when nothing does.
    static std::string Difference(const engParticleEmitterRef& a, const engParticleEmitterRef& b);

    // Two emitters of one effect started and stepped in turn, each on its own
    // generator seeded alike: the first through the engine, the second
    // through the plain form, while both are moved, turned, scaled,
    // retinted and stopped at the same steps. The first difference after a
    // step, with that step; empty when there is none.
    static std::string StepSideBySide(engParticleEmitterRef& engine, engParticleEmitterRef& plain, int steps,
                                      unsigned seed);

    // A float's bits, to compare floats exactly.
    static uint32_t Bits(float v);

private:
    static int Alpha(const engParticleEmitterRef& r, float age, const engParticleSystem::Emitter& e);
    static void Colour(const engParticleEmitterRef& r, TBaseColor<int>& out, float age,
                       const engParticleSystem::Emitter& e);
    static void ApplyColor(const engParticleEmitterRef& r, engParticle& p, float age,
                           const engParticleSystem::Emitter& e);
};
