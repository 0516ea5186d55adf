/*
 * Plays one placed instance of a particle system description. Start loads the pictures, empties
 * the lists and may run some steps ahead; Update then runs Step when enough time has passed and
 * rebuilds the quads when something marked them dirty; the draw methods only send out quads
 * already built. Each emitter of the description has a state with its picture, its frames and a
 * linked list of particles borrowed from the manager's pool. EmitParticle appends to that list,
 * Step unlinks the dead and Clear returns everything, and all three must keep the per-emitter
 * count and liveCount in line with the lists.
 */
#include "framework/media/engParticleEmitterRef.h"

#include <algorithm>
#include <cmath>

#include "Platform.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/media/FrameSheet.h"
#include "framework/media/engOBB.h"
#include "framework/media/engParticleManager.h"
#include "framework/media/engTransform.h"

namespace {

using System = engParticleSystem;
constexpr float kRadians = 3.14159265358979f / 180.0f;
const char* const kFrameSheetOperation = "engParticleEmitterRef::LoadEmitterTexture()";

float Random() { return g_ParticleRandom.Float(); }

// Truncated and held to 0..255; not a number gives 0.
int TruncByte(float v) {
    if (!(v > 0.0f)) return 0;
    // The upper limit is tested before the cast, because converting a float beyond the range of
    // int is undefined.
    return v >= 255.0f ? 255 : static_cast<int>(v);
}

// floor(age x 499) as a table index; ages outside 0..1 (or not a number)
// land on the first or the last entry. Between 1 and 499 truncation is the
// floor, and it costs no call.
int AgeIndex(float age) {
    // An age of 0.5 gives 249.5 and so entry 249.
    const float scaled = age * 499.0f;
    if (!(scaled >= 1.0f)) return 0;
    return scaled >= 499.0f ? 499 : static_cast<int>(scaled);
}

// A step count from a channel value: floor, held inside int.
int32_t Steps(float value) {
    // 2.7 gives 2 and -0.5 gives 0. The cap is applied before the cast, which could not hold a
    // larger value.
    const float whole = std::floor(value);
    if (!(whole > 0.0f)) return 0;
    return whole >= 2.0e9f ? 2000000000 : static_cast<int32_t>(whole);
}

// An over-life curve read for every particle of a step: one that gives a
// single value at every age returns it without searching its points.
class LifeCurve {
public:
    explicit LifeCurve(const engParticleSystem::Curve& curve) : curve_(curve), flat_(curve.IsFlat(&value_)) {}
    float operator()(float age) const { return flat_ ? value_ : curve_.Evaluate(age); }

private:
    // Only a reference is kept, so the curve must outlive this object; Step makes these objects
    // afresh for each emitter and drops them with the loop body.
    const engParticleSystem::Curve& curve_;
    // Must stay declared before flat_. Members are initialised in declaration order, and IsFlat
    // writes value_ while flat_ is being set; the other way round, this 0 would overwrite the
    // result.
    float value_ = 0.0f;
    bool flat_;
};

int ClampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// The colour gradient's entry for an age index: the gradient runs repeat + 1
// times over a life. A repeat below -1 gives an index below 0, which
// MixTint clamps.
int ColourIndex(int repeat, int ageIndex) {
    // With repeat 1, index 300 becomes 600 % 499 = 101, which is in the second run. The product is
    // taken in 64 bits so that a large repeat cannot overflow it.
    return repeat != 0 ? static_cast<int>((static_cast<int64_t>(ageIndex) * (repeat + 1)) % 499) : ageIndex;
}

// Three components handed back in registers: the colour class carries a
// table pointer and would come back through memory.
struct Rgb {
    int r;
    int g;
    int b;
};

// The gradient's colour at an index, mixed with the tint by strength k;
// components held to 0..255.
inline Rgb MixTint(const TBaseColor3<int>* table, int index, const TBaseColor3<int>& tint, float k) {
    const TBaseColor3<int>& col = table[std::clamp(index, 0, System::GRADIENT_SIZE - 1)];
    if (!(k > 0.0f)) return Rgb{ClampByte(col.r), ClampByte(col.g), ClampByte(col.b)};
    const float rest = 1.0f - k;
    // A tint of 200 over a gradient value of 100 at k = 0.25 gives 50 + 75 = 125. A k above 1
    // makes rest negative, which is why the results are clamped.
    return Rgb{ClampByte(static_cast<int>(tint.r * k + col.r * rest)),
               ClampByte(static_cast<int>(tint.g * k + col.g * rest)),
               ClampByte(static_cast<int>(tint.b * k + col.b * rest))};
}

}  // namespace

// ---- Binding and resources --------------------------------------------------------------------

engParticleEmitterRef::engParticleEmitterRef(engParticleSystem* description_)
    : description(description_) {
    // An emitter without a description stays unbound: Load returns false, and Start and Step give
    // up on that.
    if (!description) return;
    valid = true;
    // Taken as this instance's own tint; the colour methods read this one and not the
    // description's.
    tint = description->tint;
    BuildEmitterStates();
    // The description now holds a pointer to this object, which Release has to take out again.
    description->liveEmitters.insert(this);
}

engParticleEmitterRef::~engParticleEmitterRef() { Release(); }

// Runs from the destructor too. The null description left at the end makes a second call do
// nothing.
void engParticleEmitterRef::Release() {
    if (!description) return;
    engParticleSystem* bound = description;
    valid = false;
    // Called separately because Unload returns early, without clearing, when nothing is loaded.
    Clear();
    Unload();
    for (EmitterState& s : states) {
        // The states own their pictures through plain pointers, so each one is deleted here by
        // hand.
        delete s.picture;
        s.picture = nullptr;
    }
    bound->liveEmitters.erase(this);
    description = nullptr;
}

bool engParticleEmitterRef::Load() {
    if (!description) return false;
    if (loaded) return true;
    // The outcome of each picture's own Load is not passed on: an emitter whose picture is not
    // loaded simply gets no frames, and this still returns true.
    loaded = true;
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].picture) states[i].picture->Load();
        BuildFrames(i);
    }
    return true;
}

void engParticleEmitterRef::Unload() {
    if (!loaded) return;
    // Particles go back first, since their quads carry texture handles of the pictures about to be
    // unloaded. The picture objects stay, ready for another Load.
    Clear();
    loaded = false;
    for (EmitterState& s : states)
        if (s.picture) s.picture->Unload();
}

void engParticleEmitterRef::BuildEmitterStates() {
    // Clear and the deletes must come before assign, which overwrites the states and with them the
    // only pointers to the particles and pictures. Afterwards states[i] belongs to
    // description->emitters[i].
    Clear();
    for (EmitterState& s : states) delete s.picture;
    states.assign(description->emitters.size(), EmitterState());
    for (size_t i = 0; i < states.size(); ++i) {
        states[i].emitter = description->emitters[i];
        LoadEmitterTexture(i);
    }
}

// Replaces one emitter's picture and rereads its frame sheet, a text file named like the picture
// with ".txt" added. It also works while particles are alive.
void engParticleEmitterRef::LoadEmitterTexture(size_t index) {
    EmitterState& s = states[index];
    delete s.picture;
    s.picture = new engImage();
    const std::string name =
        engParticleManager::Instance()->folder + s.emitter->Texture;
    s.picture->SetFileName(name);
    std::vector<std::string> numbers;
    // Zeroed first, so a missing or short file leaves frameCount at 0 and the emitter draws the
    // whole picture. Numbers after the third are ignored.
    s.frameWidth = s.frameHeight = s.frameCount = 0;
    const std::wstring sheet = TextConverter::Instance()->Utf8ToWide((name + ".txt").c_str());
    if (ReadDescriptionLine(sheet, 128, numbers)) {
        if (numbers.size() >= 3) {
            s.frameWidth = StringToInt(numbers[0]);
            s.frameHeight = StringToInt(numbers[1]);
            s.frameCount = StringToInt(numbers[2]);
        } else {
            WarnShortDescription(kFrameSheetOperation, sheet);
        }
    }
    // When not loaded, the rest is left to Load, which loads every picture and cuts its frames.
    if (!loaded) return;
    s.picture->Load();
    BuildFrames(index);
    const int texture = s.picture->GetTexture();
    // Living particles still hold the old picture's handle and would draw with it until the next
    // BuildQuads.
    for (engParticle* p = s.first; p; p = p->next) p->quad.texture = texture;
}

void engParticleEmitterRef::BuildFrames(size_t index) {
    EmitterState& s = states[index];
    // An empty list is a valid result: BuildQuads then uses the full picture, and Step keeps the
    // frame number at 0.
    s.frames.clear();
    if (!s.picture || !s.picture->IsLoaded() || s.frameCount <= 0) return;
    // Cut to the frames that lie inside the picture, whatever the file says.
    s.frames = CutFrames(s.frameWidth, s.frameHeight, s.frameCount, s.picture->GetSize());
    WarnFramesCut(kFrameSheetOperation, s.picture->GetFileName() + L".txt", s.frameCount,
                  static_cast<int>(s.frames.size()));
}

// ---- Values -----------------------------------------------------------------------------------

float engParticleEmitterRef::System(int channel) const {
    // There is no null check here, so a description must be bound; GetSystemValue makes that check
    // first. The channel is read at the current step.
    return description->GetChannel(channel).GetValue(stepCounter);
}

float engParticleEmitterRef::GetSystemValue(int channel) const {
    return description ? System(channel) : 0.0f;
}

int engParticleEmitterRef::GetParticleAlpha(float age, const engParticleSystem::Emitter& e) const {
    // Both visibilities are percentages. A gradient value of 200 with each of them at 50 gives 200
    // x 0.5 x 0.5 = 50.
    const float value = static_cast<float>(e.alphaGradient.Get(AgeIndex(age))) *
                        System(System::VISIBILITY) * 0.01f * e.Visibility.GetValue(stepCounter) *
                        0.01f;
    return TruncByte(value);
}

void engParticleEmitterRef::GetParticleColor(TBaseColor<int>& out, float age,
                                             const engParticleSystem::Emitter& e) const {
    const int index = ColourIndex(e.colorGradient.repeat, AgeIndex(age));
    const Rgb col = MixTint(e.colorGradient.table, index, tint, System(System::TINT_STRENGTH) * 0.01f);
    out.r = col.r;
    out.g = col.g;
    out.b = col.b;
    // Alpha is read at the colour index, repeats included, whereas GetParticleAlpha and Step read
    // it at the plain age index.
    const float a = static_cast<float>(e.alphaGradient.Get(index)) *
                    System(System::VISIBILITY) * 0.01f * e.Visibility.GetValue(stepCounter) * 0.01f;
    out.a = TruncByte(a);
}

// Decides whether a particle keeps the colour picked at birth: where this is true, Step and
// RefreshColors leave red, green and blue alone.
bool engParticleEmitterRef::UsesColorKeys(const engParticleSystem::Emitter& e) {
    // Types 1 and 2 pick among the keys; without keys they act as type 0.
    return e.colorGradient.colorType != 0 && !e.colorGradient.keys.empty();
}

void engParticleEmitterRef::ApplyColor(engParticle& p, float age,
                                       const engParticleSystem::Emitter& e) const {
    TBaseColor<int> c;
    GetParticleColor(c, age, e);
    p.r = c.r;
    p.g = c.g;
    p.b = c.b;
    p.alpha = c.a;
}

void engParticleEmitterRef::InitParticleColor(const engParticleSystem::Emitter& e,
                                              engParticle& p) const {
    if (!UsesColorKeys(e)) {
        ApplyColor(p, 0.0f, e);
    } else if (e.colorGradient.colorType == 1) {
        // The last key's second value scales the random age. UsesColorKeys has already ruled out
        // an empty list, which back() here and the modulo below could not handle.
        ApplyColor(p, Random() * e.colorGradient.keys.back().second, e);
    } else {
        const auto& keys = e.colorGradient.keys;
        // Converting to unsigned before the modulo keeps the index inside the list, even for a
        // negative random number.
        ApplyColor(p, keys[static_cast<size_t>(g_ParticleRandom.Int()) % keys.size()].second, e);
    }
}

// ---- Life cycle -------------------------------------------------------------------------------

void engParticleEmitterRef::Start() { Start(position); }

void engParticleEmitterRef::Start(const vec2<float>& at) {
    if (!Load()) return;
    // Clear sets the state to IDLE, so PLAYING has to be set after it.
    Clear();
    state = PLAYING;
    // Both positions are set alike, so that the first burst is not spread along the way from
    // wherever the emitter stood before.
    position = previousPosition = at;
    // Must be reset before the emission below, because EmitParticle reads its channels at this
    // step.
    stepCounter = 0;
    timeAccumulator = lastStepTime = 0.0f;
    // Emitters with a single particle get it here and nowhere else; Step only renews it.
    for (EmitterState& s : states)
        if (s.emitter->SingleParticle) EmitParticle(0.0f, s, position);
    for (int i = 0; i < description->FramesToPreload; ++i) Step();
    // Gives Draw finished quads even when it is called before the first Update.
    BuildQuads();
}

// Emission ends at once and ordinary particles live out their lives, while single ones are faded
// over fadeSteps. A negative count acts as 0, and a call during a fade starts the fade again.
void engParticleEmitterRef::Stop(int fadeSteps) {
    if (state == IDLE) return;
    const int n = std::max(fadeSteps, 0);
    state = STOPPING;
    fadeCounter = 1;
    fadeLength = n + 1;
    // A single particle would otherwise be renewed or outlast the fade by far. With 20 fade steps
    // it gets a life of 50, so it reaches zero alpha before it is removed.
    for (EmitterState& s : states)
        if (s.emitter->SingleParticle)
            for (engParticle* p = s.first; p; p = p->next) p->life = n + 30;
}

void engParticleEmitterRef::Clear() {
    // Also while idle: particles of steps taken before Start go back to the
    // pool rather than being lost from it.
    state = IDLE;
    liveCount = 0;
    // No manager is made here: at the end of the program it may be gone.
    engParticleManager* manager = engParticleManager::PeekInstance();
    for (EmitterState& s : states) {
        for (engParticle* p = s.first; p;) {
            // The link is read first, because the particle belongs to the pool once it is given
            // back.
            engParticle* next = p->next;
            if (manager) manager->GiveBack(p);
            p = next;
        }
        s.first = s.last = nullptr;
        s.count = 0;
    }
}

void engParticleEmitterRef::Update(float seconds) {
    if (state == IDLE || state == PAUSED) return;
    timeAccumulator += seconds;
    // At most one step runs per call, however large seconds is. The excess is dropped by the
    // assignment below, so a long frame slows the effect instead of making it jump.
    if (timeAccumulator - lastStepTime > STEP_SECONDS) {
        Step();
        lastStepTime = timeAccumulator;
    }
    // Also reached without a step, so a new alpha or scale shows up between steps. While idle or
    // paused the flag just waits.
    if (quadsDirty) {
        quadsDirty = false;
        BuildQuads();
    }
}

// ---- Step -------------------------------------------------------------------------------------

void engParticleEmitterRef::Step() {
    if (!Load()) return;
    // Advanced before any channel is read, so this step's values all belong to the same f; step 0
    // is left to the particles Start emits.
    const int f = ++stepCounter;
    // Placed ahead of the fade code, so the fade already begins in this step. A LifeTime of 0 or
    // less sets no end.
    if (state == PLAYING && description->LifeTime > 0 && f >= description->LifeTime) Stop(20);

    float phi = 1.0f;
    if (state == STOPPING) {
        if (fadeCounter < fadeLength) {
            // With a fadeLength of 21 the factor runs 20/21, 19/21 and so on down to 1/21, then
            // stays at 0.
            phi = 1.0f - static_cast<float>(fadeCounter) / static_cast<float>(fadeLength);
        } else {
            phi = 0.0f;
            // The emitter turns idle only after its last particle has gone, which can be well
            // after the fade has ended.
            if (liveCount == 0) {
                Clear();
                return;
            }
        }
        ++fadeCounter;
    }
    const bool stopping = state == STOPPING;

    // The channels hold percentages, so 0.01 makes each a factor; the other constants bring it to
    // one step. A velocity of 100, for example, gives V = 1/60.
    const float Z = System(System::ZOOM) * 0.01f;
    const float MR = System(System::MOTION_RAND) * 0.01f / 3.0f;
    const float WT = System(System::WEIGHT) * 0.01f * 0.0033333336f;
    const float V = System(System::VELOCITY) * 0.01f / 60.0f;
    const float S = System(System::SIZE) * 0.01f * 0.0073333336f;
    const float SP = System(System::SPIN) * 0.01f / 3.0f;
    // EmitParticle uses the same product for a first life, so the two must change together. An
    // emitter life of 30 with the channel at 100 lasts 60 steps.
    const float LF = System(System::LIFE) * 0.01f * 2.0f;
    const float N = System(System::NUMBER) * 0.01f * 3.1f;

    engParticleManager* manager = engParticleManager::Instance();
    const float tintStrength = System(System::TINT_STRENGTH) * 0.01f;
    const float visibility = System(System::VISIBILITY);
    for (EmitterState& s : states) {
        const engParticleSystem::Emitter& E = *s.emitter;
        const bool single = E.SingleParticle != 0;
        const bool recolour = !UsesColorKeys(E);
        const float emitterVisibility = E.Visibility.GetValue(f);
        const bool align = E.angleType == engParticleSystem::Emitter::ANGLE_ALIGN && E.KeepAlign != 0;
        // Read once here rather than searched for every particle.
        const LifeCurve motionOverLife(E.MotionRand.overLife);
        const LifeCurve weightOverLife(E.Weight.overLife);
        const LifeCurve velocityOverLife(E.Velocity.overLife);
        const LifeCurve sizeOverLife(E.Size.overLife);
        const LifeCurve spinOverLife(E.Spin.overLife);
        // Held in locals: the compiler cannot tell that writing a particle
        // leaves the emitter and its description alone.
        const bool animated = E.Animated != 0;
        // Steps per picture frame: an AnimSpeed of 15 gives 5, and 20 or more changes the frame at
        // every step.
        const int frameTimeout = 20 - E.AnimSpeed;
        const int frameCount = static_cast<int>(s.frames.size());
        const vec2<float> at = position;
        const vec2<float> scaled = scale;
        const float specify = E.Specify;
        const int colourRepeat = E.colorGradient.repeat;
        const TBaseColor3<int>* const colourTable = E.colorGradient.table;
        const TBaseColor3<int> tintColour = tint;
        const unsigned char* const alphaTable = E.alphaGradient.table;
        // The list is linked one way only, so the last surviving particle is remembered in order
        // to unlink the one after it.
        engParticle* previous = nullptr;
        for (engParticle* p = s.first; p;) {
            engParticle* next = p->next;
            // Life counts the steps left. A particle that reaches 0 here is removed or renewed
            // without being aged first.
            if (--p->life > 0) {
                p->age += p->ageStep;
            } else if (!single || stopping) {
                // Unlinking has to mend the head or the previous link, and also the tail, or
                // EmitParticle would append behind a particle that is back in the pool. previous
                // stays as it is, since p has left the list.
                if (previous)
                    previous->next = next;
                else
                    s.first = next;
                if (s.last == p) s.last = previous;
                manager->GiveBack(p);
                --s.count;
                --liveCount;
                p = next;
                continue;
            } else {
                // A single particle is renewed in place and starts again at age 0.
                p->life = Steps(E.Life.GetValue(f) * LF);
                // A life of 0 becomes a million steps, which also keeps the division below finite.
                if (p->life == 0) p->life = 1000000;
                p->age = 0.0f;
                p->ageStep = 1.0f / static_cast<float>(p->life);
            }
            const float t = p->age;

            if (animated && ++p->frameTimer >= frameTimeout) {
                p->frameTimer = 0;
                // With no frames cut, frameCount is 0 and the number returns to 0 each time.
                if (++p->frame >= frameCount) p->frame = 0;
            }

            if (single) {
                // A single particle is pinned to the emitter and rereads its size and spin at
                // every step; no velocity or weight moves it.
                p->x = at.x;
                p->y = at.y;
                p->sizeX = E.Size.GetValue(f);
                p->sizeY = E.uniformSize ? p->sizeX : E.SizeY.GetValue(f);
                p->spin = E.Spin.GetValue(f);
            } else {
                const float m = p->motionRandomness * MR * motionOverLife(t) * 0.01f * Z;
                // Small pushes are skipped, along with their random number and trigonometry.
                if (std::fabs(m) > 0.1f) {
                    const float psi = (Random() * 360.0f + p->direction - 180.0f) * kRadians;
                    p->vx += std::cos(psi) * m;
                    p->vy += std::sin(psi) * m;
                }
                // Builds up from step to step, so weight acts as an acceleration. It is kept apart
                // from vy, so neither the velocity curve nor the direction below is affected by
                // it.
                p->fall += weightOverLife(t) * 0.01f * p->weight * WT;
                const float k = velocityOverLife(t) * 0.01f;
                const float dx = k * p->vx * V;
                const float dy = k * p->vy * V;
                p->x += dx * scaled.x * Z;
                p->y += scaled.y * (p->fall + dy) * Z;
                const float length = std::sqrt(dx * dx + dy * dy);
                // A particle that did not move keeps its direction; one that
                // moved the same way as before keeps it without recomputing.
                if (length > 0.0f) {
                    // Rounding can push the quotient just past 1, where acos would return not a
                    // number.
                    const float cosine = std::clamp(dx / length, -1.0f, 1.0f);
                    if (!(cosine == p->directionCosine)) {
                        p->directionCosine = cosine;
                        p->direction = std::acos(cosine) * 57.29578f;
                    }
                }
            }

            const float b = sizeOverLife(t) * 0.01f;
            // A size of 50 with the curve, the size channel and the zoom all at 100 gives 50 x
            // 0.00733, a scale of about 0.37.
            p->scaleX = b * p->sizeX * S * Z;
            p->scaleY = b * p->sizeY * S * Z;

            // Spin adds up over the steps, while an aligned particle that keeps its alignment gets
            // a fresh rotation from its direction each time.
            if (!align)
                p->rotation += spinOverLife(t) * 0.01f * p->spin * SP;
            else
                p->rotation = specify + p->direction;

            const int i = AgeIndex(t);
            if (recolour) {
                const Rgb c = MixTint(colourTable, ColourIndex(colourRepeat, i), tintColour, tintStrength);
                p->r = c.r;
                p->g = c.g;
                p->b = c.b;
            }
            // The same formula as GetParticleAlpha, using the values read once before the loop.
            p->alpha = TruncByte(static_cast<float>(alphaTable[i]) * visibility * 0.01f * emitterVisibility * 0.01f);
            // Only single particles take the fade factor; the others end through their own alpha
            // curve and life.
            if (single) p->alpha = TruncByte(static_cast<float>(p->alpha) * phi);

            previous = p;
            p = next;
        }

        if (!single && !stopping) {
            // The fraction is carried over so that slow rates still emit: at 0.7 a step the sum
            // reaches 1.4 on the second step, emits one and keeps 0.4.
            s.accumulator += E.Number.GetValue(f) * N / 30.0f;
            if (s.accumulator > 1.0f) {
                const float whole = std::floor(s.accumulator);
                s.accumulator -= whole;
                int n = Steps(whole);
                if (E.maxnum > 0) {
                    // With a maxnum of 50 and 48 alive, a burst of 5 is cut to 2. The part cut off
                    // is not made up for later.
                    n = std::min(n, E.maxnum - s.count);
                    if (n > 0) EmitBurst(s, n);
                } else {
                    EmitBurst(s, n);
                }
            }
        }
        s.peak = std::max(s.peak, s.count);
    }
    peakLiveCount = std::max(peakLiveCount, liveCount);
    // Recorded after emission, because EmitBurst needs the place the emitter had at the end of the
    // step before.
    previousPosition = position;
    quadsDirty = true;
}

// ---- Emission ---------------------------------------------------------------------------------

void engParticleEmitterRef::EmitBurst(EmitterState& s, int count) {
    const vec2<float> way = position - previousPosition;
    const float d = std::sqrt(way.LengthSquared());
    if (d > 0.0f) {
        // Spread along the way travelled since the last step.
        const vec2<float> u(way.x / d, way.y / d);
        for (int i = 0; i < count; ++i) {
            // For 3 points over a way of 30 this gives 0, 10 and 20. The end is left out, as it is
            // where the next burst begins.
            const float along = static_cast<float>(i) * d / static_cast<float>(count);
            EmitFromShape(s, vec2<float>(previousPosition.x + u.x * along,
                                         previousPosition.y + u.y * along));
        }
    } else {
        for (int i = 0; i < count; ++i) EmitFromShape(s, position);
    }
}

void engParticleEmitterRef::EmitFromShape(EmitterState& s, const vec2<float>& point) {
    // The matrix is rebuilt only after SetAngle or SetScale has marked it. It holds no
    // translation; emit adds the point itself.
    if (transformDirty) {
        transformDirty = false;
        transform = MakeTransformMatrix(angle, scale, vec2<float>());
    }
    const engParticleSystem& D = *description;
    const float a = angle;
    // Takes a place in the shape's own coordinates and d, the turn that EmitParticle adds to the
    // direction.
    auto emit = [&](float lx, float ly, float d) {
        EmitParticle(d, s, vec2<float>(point.x + transform.m00 * lx + transform.m01 * ly,
                                       point.y + transform.m10 * lx + transform.m11 * ly));
    };
    // Each point emits inwards and outwards as the flags ask.
    auto emitBoth = [&](float lx, float ly, float in, float out) {
        if (D.In) emit(lx, ly, in);
        if (D.Out) emit(lx, ly, out);
    };
    const bool fromChannels = shapeFromChannels != 0;
    const float w = fromChannels ? System(System::X) : shapeSize.x;
    const float h = fromChannels ? System(System::Y) : shapeSize.y;
    const float startAngle = System(System::ANGLE);
    const bool fixed = D.EmitAtPoints != 0;
    // Scales the random counts below; fixed points are emitted in full whatever the density.
    const float density = engParticleManager::Instance()->density;

    switch (D.shape) {
        case System::SHAPE_POINT: emit(0.0f, 0.0f, -a); break;
        case System::SHAPE_LINE: {
            const float L = fromChannels ? w : shapeSize.x;
            if (fixed) {
                // A length of 100 with 4 points gives -50, -25, 0 and 25, so the far end is left
                // out.
                for (int k = 0; k < D.Points; ++k)
                    emitBoth(L / D.Points * k - L / 2.0f, 0.0f, -a, -180.0f - a);
            } else {
                // A length of 100 at density 1 gives 3.5, cut to 3 points.
                const int n = static_cast<int>((L * 0.025f + 1.0f) * density);
                for (int k = 0; k < n; ++k) emitBoth(Random() * L - L / 2.0f, 0.0f, -a, -180.0f - a);
            }
            break;
        }
        case System::SHAPE_CIRCLE:
        case System::SHAPE_ELLIPSE: {
            const bool circle = D.shape == System::SHAPE_CIRCLE;
            // The channel value is used as a radius, but shapeSize is a full width and has to be
            // halved.
            const float rx = fromChannels ? w : shapeSize.x / 2.0f;
            const float ry = circle ? rx : (fromChannels ? h : shapeSize.y / 2.0f);
            auto at = [&](float theta, float turn) {
                const float r = theta * kRadians;
                emitBoth(rx * std::cos(r), ry * std::sin(r), theta - 90.0f - turn,
                         theta - 270.0f - turn);
            };
            if (fixed) {
                // Points are spaced evenly from startAngle: 4 of them lie 90 degrees apart.
                for (int k = 0; k < D.Points; ++k)
                    at(startAngle + static_cast<float>(k) * 360.0f / D.Points, a);
            } else {
                // Random points on a circle do not turn with the emitter.
                const int n = circle ? static_cast<int>(std::floor(rx * 0.05f + 1.0f) * density)
                                     : static_cast<int>((1.0f + std::trunc(rx * 0.05f)) * density);
                for (int k = 0; k < n; ++k) at(startAngle + Random() * 360.0f, circle ? 0.0f : a);
            }
            break;
        }
        case System::SHAPE_AREA:
            if (fixed) {
                // A grid that starts at the low corner: a width of 90 with 3 points puts columns
                // at -45, -15 and 15.
                for (int i = 0; i < D.PointsBy; ++i)
                    for (int j = 0; j < D.Points; ++j)
                        emit(w / D.Points * j - w / 2.0f, h / D.PointsBy * i - h / 2.0f, -a);
            } else if (w * h >= 1.0f) {
                // Below an area of 1 the count, ln(w x h), would be negative
                // or not a number.
                const int n = static_cast<int>(std::trunc(std::log(w * h)) * density);
                // The logarithm makes the count grow slowly: an area of 10000 at density 1 gives 9
                // particles.
                for (int k = 0; k < n; ++k) {
                    const float lx = Random() * w - w / 2.0f;
                    const float ly = Random() * h - h / 2.0f;
                    emit(lx, ly, -a);
                }
            }
            break;
        case System::SHAPE_AREA_HOLLOW:
            if (fixed) {
                // Dividing by one more than the number of points keeps them off the corners: a
                // width of 100 with 4 points gives a spacing of 20 and places at -30, -10, 10 and
                // 30. Opposite sides swap their two angles, because inwards on one is outwards on
                // the other.
                const float spacing = w / static_cast<float>(D.Points + 1);
                for (int k = 1; k <= D.Points; ++k)
                    emitBoth(k * spacing - w / 2.0f, -h / 2.0f, -180.0f - a, -a);
                for (int k = 1; k <= D.Points; ++k)
                    emitBoth(w / 2.0f - k * spacing, h / 2.0f, -a, -180.0f - a);
                for (int k = 1; k <= D.PointsBy; ++k)
                    emitBoth(w / 2.0f, k * spacing - h / 2.0f, -90.0f - a, -270.0f - a);
                for (int k = 1; k <= D.PointsBy; ++k)
                    emitBoth(-w / 2.0f, h / 2.0f - k * spacing, -270.0f - a, -90.0f - a);
            } else {
                // Count for each of the two sides of length w: 200 at density 1 gives 1 + 2 = 3.
                const int cx = static_cast<int>((1.0f + std::trunc(w * 0.0125f)) * density);
                const int cy = static_cast<int>((1.0f + std::trunc(h * 0.0125f)) * density);
                for (int k = 0; k < cx; ++k)
                    emitBoth(Random() * w - w / 2.0f, -h / 2.0f, -180.0f - a, -a);
                for (int k = 0; k < cx; ++k)
                    emitBoth(Random() * w - w / 2.0f, h / 2.0f, -a, -180.0f - a);
                for (int k = 0; k < cy; ++k)
                    emitBoth(-w / 2.0f, Random() * h - h / 2.0f, -270.0f - a, -90.0f - a);
                for (int k = 0; k < cy; ++k)
                    emitBoth(w / 2.0f, Random() * h - h / 2.0f, -90.0f - a, -270.0f - a);
            }
            break;
        default: break;  // image: nothing
    }
}

void engParticleEmitterRef::EmitParticle(float d, EmitterState& s, const vec2<float>& point) {
    engParticle* p = engParticleManager::Instance()->TakeParticle();
    // When the pool hands out nothing, the particle is skipped and no counter changes.
    if (!p) return;
    const engParticleSystem::Emitter& E = *s.emitter;
    const int f = stepCounter;
    *p = engParticle();
    p->life = Steps(E.Life.GetValue(f) * System(System::LIFE) * 0.01f * 2.0f);
    // Keeps a single particle with no life of its own from ending at once.
    if (E.SingleParticle && p->life == 0) p->life = 100000;
    p->frame = E.RandomStartFrame && s.frames.size() > 1
                   ? g_ParticleRandom.Int() % static_cast<int>(s.frames.size())
                   : 0;
    p->x = point.x;
    p->y = point.y;
    p->age = 0.0f;
    // A life of 0 makes this infinite, but Step removes such a particle before adding it to the
    // age.
    p->ageStep = 1.0f / static_cast<float>(p->life);
    p->sizeX = E.Size.GetValue(f);
    p->sizeY = E.uniformSize ? p->sizeX : E.SizeY.GetValue(f);
    p->weight = E.Weight.GetSpread(f);
    p->spin = E.Spin.GetSpread(f);
    p->motionRandomness = E.MotionRand.GetSpread(f);
    // The emission angle is subtracted: with no spread and no d, an angle of 90 gives 270, so the
    // particle sets off towards negative y.
    p->direction = description->GetChannel(System::EMISSION_RANGE).GetSpread(f) + 360.0f -
                   System(System::EMISSION_ANGLE) + d;
    const float speed = E.Velocity.GetSpread(f) * E.Velocity.OverLife(0.0f) * 0.01f *
                        System(System::VELOCITY) * 0.01f;
    p->vx = std::cos(p->direction * kRadians) * speed;
    p->vy = std::sin(p->direction * kRadians) * speed;
    p->fall = 0.0f;
    InitParticleColor(E, *p);
    // InitParticleColor has also written an alpha, for key colours taken at the picked age; this
    // replaces it with the value at age 0.
    p->alpha = GetParticleAlpha(0.0f, E);
    p->alpha = TruncByte(static_cast<float>(p->alpha) * alpha);
    switch (E.angleType) {
        case engParticleSystem::Emitter::ANGLE_ALIGN: p->rotation = E.Specify + p->direction; break;
        case engParticleSystem::Emitter::ANGLE_RANDOM:
            p->rotation = static_cast<float>(E.Range) * Random() + static_cast<float>(E.Offset);
            break;
        default: p->rotation = E.Specify;
    }
    // The emitter's angle is subtracted once at birth; SetAngle later corrects single particles by
    // the difference.
    p->rotation = 360.0f - angle + p->rotation;
    // Uses the same factors as Step, so a new particle has its proper size before its first step.
    const float sizeFactor = System(System::ZOOM) * 0.01f * System(System::SIZE) * 0.01f *
                             E.Size.OverLife(0.0f) * 0.01f * 0.0073333336f;
    p->scaleX = sizeFactor * p->sizeX;
    p->scaleY = sizeFactor * p->sizeY;
    p->quad.texture = s.picture ? s.picture->GetTexture() : -1;
    ++liveCount;
    // Appending at the tail keeps the list in order of birth, so older particles are drawn first.
    if (s.last)
        s.last->next = p;
    else
        s.first = p;
    s.last = p;
    ++s.count;
}

// ---- Drawing ----------------------------------------------------------------------------------

void engParticleEmitterRef::BuildQuads() {
    for (EmitterState& s : states) {
        const engParticleSystem::Emitter& E = *s.emitter;
        const vec2<int> picture = s.picture ? s.picture->GetSize() : vec2<int>();
        const int texture = s.picture ? s.picture->GetTexture() : -1;
        const int frameCount = static_cast<int>(s.frames.size());
        for (engParticle* p = s.first; p; p = p->next) {
            // Kept separate from alpha, so rebuilding the quads several times in one step does not
            // apply the emitter's alpha again and again.
            p->drawAlpha = TruncByte(static_cast<float>(p->alpha) * alpha);
            float W = static_cast<float>(picture.x);
            float H = static_cast<float>(picture.y);
            float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
            if (frameCount > 0) {
                // The frame number is clamped because the list may have been cut anew since the
                // particle chose it.
                const ImageRect& r = s.frames[static_cast<size_t>(std::clamp(p->frame, 0, frameCount - 1))];
                W = static_cast<float>(r.width);
                H = static_cast<float>(r.height);
                // In a picture 256 wide, a frame at x = 64 with a width of 64 covers 0.25 to 0.5.
                u0 = static_cast<float>(r.x) / picture.x;
                v0 = static_cast<float>(r.y) / picture.y;
                u1 = static_cast<float>(r.x + r.width) / picture.x;
                v1 = static_cast<float>(r.y + r.height) / picture.y;
            }
            const float sx = p->scaleX * scale.x;
            const float sy = p->scaleY * scale.y;
            // A particle that has not turned since the last build keeps its
            // cosine and sine.
            if (!(p->rotation == p->quadRotation)) {
                const float theta = (360.0f - p->rotation) * kRadians;
                p->quadRotation = p->rotation;
                p->quadCos = std::cos(theta);
                p->quadSin = std::sin(theta);
            }
            const float c = p->quadCos;
            const float n = p->quadSin;
            const float cx = p->x + static_cast<float>(E.drawOffset.x);
            const float cy = p->y + static_cast<float>(E.drawOffset.y);
            // A reference point of 0 centres the picture on the particle: a width of 64 runs from
            // -32 to 32. Another value shifts the picture against the point it turns around.
            const float left = -static_cast<float>(E.referencePoint.x) - W / 2.0f;
            const float top = -static_cast<float>(E.referencePoint.y) - H / 2.0f;
            const float corners[4][4] = {{left, top, u0, v0},
                                         {left + W, top, u1, v0},
                                         {left + W, top + H, u1, v1},
                                         {left, top + H, u0, v1}};
            for (int i = 0; i < 4; ++i) {
                const float px = corners[i][0];
                const float py = corners[i][1];
                // Scale acts along the particle's own axes, before the turn. A rotation of 90 has
                // cosine 0 and sine -1 here, so at scale 1 the corner (1,0) lands on (0,1).
                p->quad.vertices[i] = {cx + sx * c * px + sy * n * py, cy - sx * n * px + sy * c * py,
                                       corners[i][2], corners[i][3]};
            }
            p->quad.texture = texture;
        }
    }
}

void engParticleEmitterRef::DrawEmitter(size_t index) {
    const EmitterState& s = states[index];
    // The engine is not checked here; Draw does that before the loop.
    if (s.emitter->Intense) g_Engine->SetMaterial(2);
    DrawHelper* helper = DrawHelper::Instance();
    for (const engParticle* p = s.first; p; p = p->next) {
        g_Engine->SetColor(p->r, p->g, p->b, p->drawAlpha);
        helper->DrawQuad(p->quad);
    }
    // Set back for every emitter, so that an intense one does not pass its material on to whatever
    // is drawn next.
    g_Engine->SetMaterial(1);
}

void engParticleEmitterRef::DrawEmitterTransformed(size_t index, const Matrix3& m) {
    const EmitterState& s = states[index];
    if (s.emitter->Intense) g_Engine->SetMaterial(2);
    DrawHelper* helper = DrawHelper::Instance();
    QuadVertices placed;
    for (const engParticle* p = s.first; p; p = p->next) {
        g_Engine->SetColor(p->r, p->g, p->b, p->drawAlpha);
        // The particle's quad stays unchanged and only the copy is moved, so the same quads can be
        // drawn through different matrices.
        TransformQuad(placed, m, p->quad);
        helper->DrawQuad(placed);
    }
    g_Engine->SetMaterial(1);
}

void engParticleEmitterRef::Draw() {
    if (!loaded || !g_Engine) return;
    for (size_t i = 0; i < states.size(); ++i) DrawEmitter(i);
}

void engParticleEmitterRef::DrawTransformed(const Matrix3& m) {
    if (!loaded || !g_Engine) return;
    for (size_t i = 0; i < states.size(); ++i) DrawEmitterTransformed(i, m);
}

// ---- Placement --------------------------------------------------------------------------------

void engParticleEmitterRef::Move(const vec2<float>& offset) {
    if (offset.x == 0.0f && offset.y == 0.0f) return;
    position = position + offset;
    // Moved along too, so the next burst treats this as a jump and does not spread particles along
    // it.
    previousPosition = position;
    for (EmitterState& s : states) {
        for (engParticle* p = s.first; p; p = p->next) {
            p->x += offset.x;
            p->y += offset.y;
            // The finished quads are shifted directly, which saves a rebuild and takes effect even
            // while paused.
            for (TexturedVertex& v : p->quad.vertices) {
                v.x += offset.x;
                v.y += offset.y;
            }
        }
    }
}

void engParticleEmitterRef::SetAlpha(float value) {
    // Written so that a value that is not a number ends up as 0.
    value = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    if (value == alpha) return;
    alpha = value;
    quadsDirty = true;
}

void engParticleEmitterRef::SetAngle(float degrees) {
    if (degrees == angle) return;
    const float turn = degrees - angle;
    angle = degrees;
    transformDirty = true;
    // Going from 30 to 50 takes 20 off a rotation of 330 and leaves 310, as if the particle had
    // been emitted at 50. Other particles keep the rotation they have.
    for (EmitterState& s : states)
        if (s.emitter->SingleParticle)
            for (engParticle* p = s.first; p; p = p->next) p->rotation -= turn;
}

void engParticleEmitterRef::SetScale(const vec2<float>& value) {
    if (value == scale) return;
    const vec2<float> factor(value.x - scale.x + 1.0f, value.y - scale.y + 1.0f);
    for (EmitterState& s : states) {
        for (engParticle* p = s.first; p; p = p->next) {
            p->x = position.x + (p->x - position.x) * factor.x;
            p->y = position.y + (p->y - position.y) * factor.y;
        }
    }
    scale = value;
    // The emission matrix and the quads both contain the scale, so both have to be rebuilt.
    transformDirty = true;
    quadsDirty = true;
}

void engParticleEmitterRef::RefreshColors() {
    for (EmitterState& s : states) {
        // These particles carry a colour picked at birth, which ApplyColor would replace with the
        // one for their age.
        if (UsesColorKeys(*s.emitter)) continue;
        for (engParticle* p = s.first; p; p = p->next) ApplyColor(*p, p->age, *s.emitter);
    }
}
