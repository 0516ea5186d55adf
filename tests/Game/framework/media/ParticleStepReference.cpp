// The particle step as first written, kept to check the engine's step
// against: over the same draws both must leave every particle the same to
// the bit.
#include "ParticleStepReference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "framework/media/engParticleManager.h"

namespace {

using Sys = engParticleSystem;
constexpr float kRadians = 3.14159265358979f / 180.0f;

// Every draw made here goes through g_ParticleRandom, so StepSideBySide can swap in its seeded
// generators without touching the step itself.
float Random() { return g_ParticleRandom.Float(); }

// The range is tested before the cast because converting a float that does not fit an int is
// undefined. Written as !(v > 0), the first test also sends NaN to 0. The fraction is cut, not
// rounded: 254.9 gives 254.
int TruncByte(float v) {
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255 : static_cast<int>(v);
}

// Maps an age of 0 to 1 onto gradient indices 0 to 499. An age of 0.5 gives 249.5 and so index
// 249, and only an age of 1 or more reaches 499.
int AgeIndex(float age) {
    const float scaled = std::floor(age * 499.0f);
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 499.0f ? 499 : static_cast<int>(scaled);
}

// Floors to a whole count. Negative values and NaN give 0, and the cap of 2000000000 keeps the
// cast inside int32_t.
int32_t Steps(float value) {
    const float whole = std::floor(value);
    if (!(whole > 0.0f)) return 0;
    return whole >= 2.0e9f ? 2000000000 : static_cast<int32_t>(whole);
}

// Two seeded generators, one per emitter, so that the emitters can step in
// turn and still each see the draws of a run on its own.
std::minstd_rand g_generators[2];
// Selects the generator both seeded functions draw from. It must be set before any code that may
// draw runs for an emitter, or that emitter eats into the other one's sequence.
int g_current = 0;
float SeededFloat() { return static_cast<float>(g_generators[g_current]() % 1000000) / 1000000.0f; }
int SeededInt() { return static_cast<int>(g_generators[g_current]() % 32768); }

}  // namespace

// Both visibilities are percentages: a gradient value of 201, a system visibility of 50 and a
// curve value of 100 give 100.5, stored as 100. Keep the order of the factors, since regrouping
// float products can change the last bit.
int ParticleStepReference::Alpha(const engParticleEmitterRef& r, float age, const engParticleSystem::Emitter& e) {
    const float value = static_cast<float>(e.alphaGradient.Get(AgeIndex(age))) * r.System(Sys::VISIBILITY) * 0.01f *
                        e.Visibility.GetValue(r.stepCounter) * 0.01f;
    return TruncByte(value);
}

void ParticleStepReference::Colour(const engParticleEmitterRef& r, TBaseColor<int>& out, float age,
                                   const engParticleSystem::Emitter& e) {
    const int i = AgeIndex(age);
    // A repeat of 1 runs the gradient twice over a life: index 300 becomes 600 % 499 = 101. The
    // product is taken in 64 bits so that a large repeat does not overflow it. With a repeat of 0
    // the index is used as it is, so 499 can be reached.
    const int repeat = e.colorGradient.repeat;
    // A repeat below -1 would give an index below 0: Get clamps it.
    const int index = repeat != 0 ? static_cast<int>((static_cast<int64_t>(i) * (repeat + 1)) % 499) : i;
    const TBaseColor3<int> col = e.colorGradient.Get(index);
    // Blends the gradient colour towards the tint: at strength 25, a tint of 200 over a gradient
    // value of 100 gives 50 + 75 = 125. A strength above 100 gives the gradient a negative weight,
    // so channels can leave the byte range before the Clamp at the end.
    const float k = r.System(Sys::TINT_STRENGTH) * 0.01f;
    if (k > 0.0f) {
        out.r = static_cast<int>(r.tint.r * k + col.r * (1.0f - k));
        out.g = static_cast<int>(r.tint.g * k + col.g * (1.0f - k));
        out.b = static_cast<int>(r.tint.b * k + col.b * (1.0f - k));
    } else {
        out.r = col.r;
        out.g = col.g;
        out.b = col.b;
    }
    // Alpha is read at the repeated index here, whereas Alpha() uses the plain age index. Step
    // overwrites this value with Alpha(), so it lasts only when the call comes from RefreshColors.
    const float a = static_cast<float>(e.alphaGradient.Get(index)) * r.System(Sys::VISIBILITY) * 0.01f *
                    e.Visibility.GetValue(r.stepCounter) * 0.01f;
    out.a = TruncByte(a);
    out.Clamp();
}

void ParticleStepReference::ApplyColor(const engParticleEmitterRef& r, engParticle& p, float age,
                                       const engParticleSystem::Emitter& e) {
    TBaseColor<int> c;
    Colour(r, c, age, e);
    p.r = c.r;
    p.g = c.g;
    p.b = c.b;
    p.alpha = c.a;
}

// Does nothing if the description cannot be loaded. Single-particle emitters get their one
// particle here because Step never emits for them; it only renews the particle they already have.
// The position is set first, since the emission takes it.
void ParticleStepReference::Start(engParticleEmitterRef& r, const vec2<float>& at) {
    if (!r.Load()) return;
    r.Clear();
    r.state = engParticleEmitterRef::PLAYING;
    r.position = r.previousPosition = at;
    r.stepCounter = 0;
    r.timeAccumulator = r.lastStepTime = 0.0f;
    for (engParticleEmitterRef::EmitterState& s : r.states)
        if (s.emitter->SingleParticle) r.EmitParticle(0.0f, s, r.position);
    // Preloaded steps run before anything is drawn, so the effect appears already under way. Quads
    // are built once afterwards, as Step itself only marks them dirty.
    for (int i = 0; i < r.description->FramesToPreload; ++i) Step(r);
    BuildQuads(r);
}

// Advances the effect by one step. Each emitter first ages, moves and colours the particles it has
// and only then emits, so a new particle is first moved on the following step. The order of
// emitters, particles and draws is part of the result: changing it hands different random numbers
// to the particles.
void ParticleStepReference::Step(engParticleEmitterRef& r) {
    if (!r.Load()) return;
    const int f = ++r.stepCounter;
    // A LifeTime of 0 or less sets no limit. The test for PLAYING keeps an effect that is already
    // stopping from being stopped again.
    if (r.state == engParticleEmitterRef::PLAYING && r.description->LifeTime > 0 && f >= r.description->LifeTime)
        r.Stop(20);

    // phi is the fade applied to single particles: with a fadeLength of 20 and a fadeCounter of 5
    // it is 0.75. The comparison also keeps a fadeLength of 0 away from the division. After the
    // fade phi stays 0, and the effect is cleared once its last particle is gone.
    float phi = 1.0f;
    if (r.state == engParticleEmitterRef::STOPPING) {
        if (r.fadeCounter < r.fadeLength) {
            phi = 1.0f - static_cast<float>(r.fadeCounter) / static_cast<float>(r.fadeLength);
        } else {
            phi = 0.0f;
            if (r.liveCount == 0) {
                r.Clear();
                return;
            }
        }
        ++r.fadeCounter;
    }
    const bool stopping = r.state == engParticleEmitterRef::STOPPING;

    // The system settings are percentages, turned into factors once for all emitters. The grouping
    // of the constants affects rounding, so it has to stay as it is for a match to the bit.
    const float Z = r.System(Sys::ZOOM) * 0.01f;
    const float MR = r.System(Sys::MOTION_RAND) * 0.01f / 3.0f;
    const float WT = r.System(Sys::WEIGHT) * 0.01f * 0.0033333336f;
    const float V = r.System(Sys::VELOCITY) * 0.01f / 60.0f;
    const float S = r.System(Sys::SIZE) * 0.01f * 0.0073333336f;
    const float SP = r.System(Sys::SPIN) * 0.01f / 3.0f;
    const float LF = r.System(Sys::LIFE) * 0.01f * 2.0f;
    const float N = r.System(Sys::NUMBER) * 0.01f * 3.1f;

    engParticleManager* manager = engParticleManager::Instance();
    for (engParticleEmitterRef::EmitterState& s : r.states) {
        const engParticleSystem::Emitter& E = *s.emitter;
        const bool single = E.SingleParticle != 0;
        engParticle* previous = nullptr;
        for (engParticle* p = s.first; p;) {
            // Read before the particle can be given back, because p must not be used to find its
            // successor after that.
            engParticle* next = p->next;
            // Life is counted down before the test, so a particle with a life of 3 is moved on two
            // steps and removed on the third.
            if (--p->life > 0) {
                p->age += p->ageStep;
            } else if (!single || stopping) {
                // Unlinks p from the singly linked list. previous is left alone on this path, as
                // it is still the last particle kept; if p was the only one, first and last both
                // become null.
                if (previous)
                    previous->next = next;
                else
                    s.first = next;
                if (s.last == p) s.last = previous;
                manager->GiveBack(p);
                --s.count;
                // Both counts must fall together: liveCount covers all emitters, and a stopping
                // effect is cleared only when it reaches 0.
                --r.liveCount;
                p = next;
                continue;
            } else {
                // A single particle is renewed in place instead of being replaced. A life that
                // floors to 0 becomes 1000000 steps, which also avoids dividing by 0 for ageStep.
                p->life = Steps(E.Life.GetValue(f) * LF);
                if (p->life == 0) p->life = 1000000;
                p->age = 0.0f;
                p->ageStep = 1.0f / static_cast<float>(p->life);
            }
            const float t = p->age;

            // A higher AnimSpeed means fewer steps per frame: 15 changes the frame on every fifth
            // step, and 19 or more on every step. Without frames the index falls back to 0.
            if (E.Animated && ++p->frameTimer >= 20 - E.AnimSpeed) {
                p->frameTimer = 0;
                if (++p->frame >= static_cast<int>(s.frames.size())) p->frame = 0;
            }

            // A single particle sits on the emitter and takes its size and spin from the curves at
            // the effect's step count, not from values fixed when it was emitted.
            if (single) {
                p->x = r.position.x;
                p->y = r.position.y;
                p->sizeX = E.Size.GetValue(f);
                p->sizeY = E.uniformSize ? p->sizeX : E.SizeY.GetValue(f);
                p->spin = E.Spin.GetValue(f);
            } else {
                const float m = p->motionRandomness * MR * E.MotionRand.OverLife(t) * 0.01f * Z;
                // A random number is drawn only when the push is large enough. The threshold
                // therefore decides how many draws are used up, and changing it shifts the numbers
                // of every later particle.
                if (std::fabs(m) > 0.1f) {
                    const float psi = (Random() * 360.0f + p->direction - 180.0f) * kRadians;
                    p->vx += std::cos(psi) * m;
                    p->vy += std::sin(psi) * m;
                }
                // fall builds up from step to step and is kept apart from vx and vy, so the
                // velocity curve does not scale it.
                p->fall += E.Weight.OverLife(t) * 0.01f * p->weight * WT;
                const float k = E.Velocity.OverLife(t) * 0.01f;
                const float dx = k * p->vx * V;
                const float dy = k * p->vy * V;
                p->x += dx * r.scale.x * Z;
                p->y += r.scale.y * (p->fall + dy) * Z;
                // Measured from the velocity alone, without fall or the emitter's scale. Rounding
                // can push dx / length slightly past 1, where acos would give NaN, hence the
                // clamp.
                const float length = std::sqrt(dx * dx + dy * dy);
                // A particle that did not move keeps its direction.
                if (length > 0.0f) p->direction = std::acos(std::clamp(dx / length, -1.0f, 1.0f)) * 57.29578f;
            }

            const float b = E.Size.OverLife(t) * 0.01f;
            p->scaleX = b * p->sizeX * S * Z;
            p->scaleY = b * p->sizeY * S * Z;

            // An emitter that keeps its alignment has its rotation set afresh from the direction
            // on each step; in the other cases spin is added to the rotation so far.
            if (E.angleType != engParticleSystem::Emitter::ANGLE_ALIGN || E.KeepAlign == 0)
                p->rotation += E.Spin.OverLife(t) * 0.01f * p->spin * SP;
            else
                p->rotation = E.Specify + p->direction;

            if (!engParticleEmitterRef::UsesColorKeys(E)) ApplyColor(r, *p, t, E);
            p->alpha = Alpha(r, t, E);
            // Only single particles fade with phi. The others simply live out their remaining
            // life, since a stopping effect emits no more.
            if (single) p->alpha = TruncByte(static_cast<float>(p->alpha) * phi);

            previous = p;
            p = next;
        }

        if (!single && !stopping) {
            // Carries the fraction of a particle over between steps. At a system number of 100, a
            // curve value of 4 adds about 0.413 a step, so from 0 the third step reaches 1.24,
            // emits one and keeps 0.24. A sum of exactly 1 waits for the next step.
            s.accumulator += E.Number.GetValue(f) * N / 30.0f;
            if (s.accumulator > 1.0f) {
                const float whole = std::floor(s.accumulator);
                s.accumulator -= whole;
                int n = Steps(whole);
                // With a maxnum of 50 and 48 alive, a burst of 5 is cut to 2. The whole part has
                // already left the accumulator, so particles held back by the limit are not made
                // up for later.
                if (E.maxnum > 0) {
                    n = std::min(n, E.maxnum - s.count);
                    if (n > 0) r.EmitBurst(s, n);
                } else {
                    r.EmitBurst(s, n);
                }
            }
        }
        s.peak = std::max(s.peak, s.count);
    }
    r.peakLiveCount = std::max(r.peakLiveCount, r.liveCount);
    // Updated after the loop, so that emission during this step still sees the earlier value.
    r.previousPosition = r.position;
    r.quadsDirty = true;
}

// Works out the drawn corners from the state Step left behind, without changing the motion. The
// effect's alpha goes into drawAlpha and not into alpha, so repeated calls do not darken the
// particle further.
void ParticleStepReference::BuildQuads(engParticleEmitterRef& r) {
    for (engParticleEmitterRef::EmitterState& s : r.states) {
        const engParticleSystem::Emitter& E = *s.emitter;
        const vec2<int> picture = s.picture ? s.picture->GetSize() : vec2<int>();
        const int texture = s.picture ? s.picture->GetTexture() : -1;
        const int frameCount = static_cast<int>(s.frames.size());
        for (engParticle* p = s.first; p; p = p->next) {
            p->drawAlpha = TruncByte(static_cast<float>(p->alpha) * r.alpha);
            float W = static_cast<float>(picture.x);
            float H = static_cast<float>(picture.y);
            float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
            if (frameCount > 0) {
                // The frame index is clamped to the frames that exist. The cut is in pixels and
                // becomes a fraction of the picture: x 64 and width 32 in a picture 128 wide give
                // u from 0.5 to 0.75.
                const ImageRect& cut = s.frames[static_cast<size_t>(std::clamp(p->frame, 0, frameCount - 1))];
                W = static_cast<float>(cut.width);
                H = static_cast<float>(cut.height);
                u0 = static_cast<float>(cut.x) / picture.x;
                v0 = static_cast<float>(cut.y) / picture.y;
                u1 = static_cast<float>(cut.x + cut.width) / picture.x;
                v1 = static_cast<float>(cut.y + cut.height) / picture.y;
            }
            const float sx = p->scaleX * r.scale.x;
            const float sy = p->scaleY * r.scale.y;
            // Taking the angle from 360 reverses the turn, so a rotation of 90 moves the right
            // edge towards the bottom, that is, clockwise.
            const float theta = (360.0f - p->rotation) * kRadians;
            const float c = std::cos(theta);
            const float n = std::sin(theta);
            const float cx = p->x + static_cast<float>(E.drawOffset.x);
            const float cy = p->y + static_cast<float>(E.drawOffset.y);
            // The reference point, counted from the picture's centre, lands on cx, cy and is the
            // pivot of the turn. A width of 32 with a reference x of 4 spans -20 to 12.
            const float left = -static_cast<float>(E.referencePoint.x) - W / 2.0f;
            const float top = -static_cast<float>(E.referencePoint.y) - H / 2.0f;
            const float corners[4][4] = {
                {left, top, u0, v0}, {left + W, top, u1, v0}, {left + W, top + H, u1, v1}, {left, top + H, u0, v1}};
            for (int i = 0; i < 4; ++i) {
                const float px = corners[i][0];
                const float py = corners[i][1];
                // The scales act along the picture's own axes before it is turned, so an uneven
                // scale stretches the picture without skewing it.
                p->quad.vertices[i] = {cx + sx * c * px + sy * n * py, cy - sx * n * px + sy * c * py, corners[i][2],
                                       corners[i][3]};
            }
            p->quad.texture = texture;
        }
    }
}

// Recolours live particles at their current age without advancing them, so a new tint shows at
// once. Emitters with colour keys are passed over, as in Step.
void ParticleStepReference::RefreshColors(engParticleEmitterRef& r) {
    for (engParticleEmitterRef::EmitterState& s : r.states) {
        if (engParticleEmitterRef::UsesColorKeys(*s.emitter)) continue;
        for (engParticle* p = s.first; p; p = p->next) ApplyColor(r, *p, p->age, *s.emitter);
    }
}

// Returns an empty string when both agree, otherwise a description of the first difference found.
// The number of emitters is compared before the loop because b.states is indexed by the size of
// a.states.
std::string ParticleStepReference::Difference(const engParticleEmitterRef& a, const engParticleEmitterRef& b) {
    if (a.state != b.state || a.stepCounter != b.stepCounter || a.liveCount != b.liveCount ||
        a.peakLiveCount != b.peakLiveCount || a.states.size() != b.states.size())
        return "emitter counters";
    for (size_t e = 0; e < a.states.size(); ++e) {
        const engParticleEmitterRef::EmitterState& sa = a.states[e];
        const engParticleEmitterRef::EmitterState& sb = b.states[e];
        const std::string at = "emitter " + std::to_string(e);
        if (sa.count != sb.count || sa.peak != sb.peak || Bits(sa.accumulator) != Bits(sb.accumulator))
            return at + " counters";
        const engParticle* p = sa.first;
        const engParticle* q = sb.first;
        for (int i = 0; p && q; ++i, p = p->next, q = q->next) {
            const std::string which = at + " particle " + std::to_string(i) + ": ";
            // A mismatch is reported by its position in this table, so 0 is rotation, 1 is x and
            // 15 is ageStep. Reordering the rows changes what a reported number means.
            const float floats[][2] = {{p->rotation, q->rotation},
                                       {p->x, q->x},
                                       {p->y, q->y},
                                       {p->vx, q->vx},
                                       {p->vy, q->vy},
                                       {p->direction, q->direction},
                                       {p->fall, q->fall},
                                       {p->motionRandomness, q->motionRandomness},
                                       {p->sizeX, q->sizeX},
                                       {p->sizeY, q->sizeY},
                                       {p->scaleX, q->scaleX},
                                       {p->scaleY, q->scaleY},
                                       {p->weight, q->weight},
                                       {p->spin, q->spin},
                                       {p->age, q->age},
                                       {p->ageStep, q->ageStep}};
            for (size_t f = 0; f < std::size(floats); ++f)
                if (Bits(floats[f][0]) != Bits(floats[f][1]))
                    return which + "value " + std::to_string(f) + " " + std::to_string(floats[f][0]) + " against " +
                           std::to_string(floats[f][1]);
            if (p->life != q->life || p->r != q->r || p->g != q->g || p->b != q->b || p->alpha != q->alpha ||
                p->frame != q->frame || p->frameTimer != q->frameTimer || p->drawAlpha != q->drawAlpha)
                return which + "life, colour or frame";
            for (int v = 0; v < 4; ++v) {
                const TexturedVertex& va = p->quad.vertices[v];
                const TexturedVertex& vb = q->quad.vertices[v];
                if (Bits(va.x) != Bits(vb.x) || Bits(va.y) != Bits(vb.y) || Bits(va.u) != Bits(vb.u) ||
                    Bits(va.v) != Bits(vb.v))
                    return which + "quad corner " + std::to_string(v);
            }
        }
        // The walk ends with the shorter list, so a particle left on either side means the lists
        // differ in length even though the counters matched.
        if (p || q) return at + " particle lists";
    }
    return "";
}

// Runs both steps from the same seed and compares them after the start and after each step, ending
// at the first difference. The global random source is replaced for the whole run and put back on
// the way out, so other code must not draw from it meanwhile.
std::string ParticleStepReference::StepSideBySide(engParticleEmitterRef& engine, engParticleEmitterRef& plain,
                                                  int steps, unsigned seed) {
    const ParticleRandom saved = g_ParticleRandom;
    g_ParticleRandom.Float = SeededFloat;
    g_ParticleRandom.Int = SeededInt;
    g_generators[0].seed(seed);
    g_generators[1].seed(seed);
    // The two wrappers choose the generator before acting, which keeps the two sequences apart
    // although the emitters take turns.
    auto onEngine = [](auto&& act) {
        g_current = 0;
        act();
    };
    auto onPlain = [](auto&& act) {
        g_current = 1;
        act();
    };
    const vec2<float> at(300.0f, 200.0f);
    onEngine([&] { engine.Start(at); });
    onPlain([&] { Start(plain, at); });
    std::string difference = Difference(engine, plain);
    // In a run of 100 steps the changes fall on steps 25, 40, 50, 75 and 95. Very short runs lose
    // some of them: with 4 steps the move and the turn both fall on step 1, and only the move is
    // made.
    for (int step = 1; step <= steps && difference.empty(); ++step) {
        // What owners do to a running effect, at the same step on both: it
        // is carried along, turned, scaled, retinted and stopped.
        if (step == steps / 4) {
            engine.position = engine.position + vec2<float>(40.0f, -25.0f);
            plain.position = plain.position + vec2<float>(40.0f, -25.0f);
        } else if (step == steps * 2 / 5) {
            engine.SetAngle(35.0f);
            plain.SetAngle(35.0f);
        } else if (step == steps / 2) {
            engine.SetScale(1.25f);
            plain.SetScale(1.25f);
            engine.Move(vec2<float>(-10.0f, 5.0f));
            plain.Move(vec2<float>(-10.0f, 5.0f));
        } else if (step == steps * 3 / 4) {
            engine.tint = plain.tint = TBaseColor3<int>(40, 200, 90);
            onEngine([&] { engine.RefreshColors(); });
            RefreshColors(plain);
        } else if (step == steps * 19 / 20) {
            engine.Stop(10);
            plain.Stop(10);
        }
        // Quads are built on every step because Difference also compares drawAlpha and the
        // corners.
        onEngine([&] {
            engine.Step();
            engine.BuildQuads();
        });
        onPlain([&] {
            Step(plain);
            BuildQuads(plain);
        });
        difference = Difference(engine, plain);
        if (!difference.empty()) difference = "step " + std::to_string(step) + ", " + difference;
    }
    g_ParticleRandom = saved;
    return difference;
}

// Comparing bits is stricter than ==: 0.0 and -0.0 count as different, while two NaNs with the
// same bits count as equal. memcpy reads the bits without breaking the aliasing rules.
uint32_t ParticleStepReference::Bits(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
