/*
 * A short-lived lightning strip from a point to a target creature, with its damage and its jumps
 * to further creatures. Cast deals the damage at once, so the entity left behind only shows the
 * strip and lights the target until its lifetime runs out. CastChain repeats Cast from creature to
 * creature, asking FindNextTarget for each jump. Update creates and steps the SparkEffect,
 * DrawImages queues the drawing, and Render hands both ends to the effect in screen coordinates.
 * The sync methods carry just the target's identifier and the time left.
 */
#include "objects/MSpark.h"
#include "objects/ItemLooks.h"

#include <algorithm>
#include <cmath>

#include "framework/core/GlobalObjects.h"
#include "creatures/IEnemyBase.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "data/Scale.h"
#include "framework/core/Random.h"
#include "net/NetMessage.h"
#include "session/Render.h"
#include "session/Sounds.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"

namespace {

// Pixels to cell, cutting off the fraction: with 32-pixel blocks, (100, 40) gives (3, 1). A block
// size below 1 is taken as 1 to avoid dividing by zero.
vec2<int> CellOfPoint(const World& world, const vec2<float>& p) {
    const float b = static_cast<float>(std::max(world.blockSize, 1));
    return vec2<int>(static_cast<int>(p.x / b), static_cast<int>(p.y / b));
}

}  // namespace

SparkEffect::SparkEffect(float timeLeft_) : timeLeft(timeLeft_), frame(RandomRange(0, FRAME_COUNT - 1)) {
    if (!g_Engine) return;
    texture = g_Engine->LoadTexture(L"gfx/particles/lightining", 0);
    if (texture >= 0) g_Engine->GetTextureSize(texture, &width, &height);
}

SparkEffect::~SparkEffect() = default;

// The strip flickers by jumping to a random frame, possibly the same one, whenever the timer
// passes FRAME_TIME. The timer restarts from zero, so a long dt still changes the frame only once.
void SparkEffect::Step(float dt) {
    timeLeft -= dt;
    if (timeLeft <= 0.0f) return;
    frameTimer += dt;
    if (frameTimer > FRAME_TIME) {
        frameTimer = 0.0f;
        frame = RandomRange(0, FRAME_COUNT - 1);
    }
}

// Both points arrive already multiplied by zoom, so the length is in screen pixels. It is divided
// by zoom for the local corners because the corner loop multiplies by zoom again.
void SparkEffect::Draw(float zoom, const vec2<float>& a, const vec2<float>& b) {
    if (timeLeft <= 0.0f || texture < 0 || !g_Engine || width <= 0 || height <= 0) return;
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // The strip's own y axis runs from A toward B; across it, x.
    vec2<float> along(0.0f, 1.0f);
    // With both ends on the same point the default direction stays, which avoids a division by
    // zero.
    if (length > 0.0f) along = vec2<float>(dx / length, dy / length);
    const vec2<float> across(along.y, -along.x);
    const float half = static_cast<float>(width) / FRAME_COUNT / 2.0f;
    // The strip reaches past both ends in proportion to its stretch. For length 200, texture
    // height 100 and zoom 2 the overhang is 20, so local y runs from -20 to 120, and on screen
    // from 40 pixels before A to 40 past B.
    const float overhang = 10.0f * length / static_cast<float>(height);
    const float top = -overhang;
    const float bottom = length / zoom + overhang;
    const float localX[4] = {-half, half, half, -half};
    const float localY[4] = {top, top, bottom, bottom};
    float xs[4];
    float ys[4];
    for (int i = 0; i < 4; ++i) {
        xs[i] = a.x + zoom * (localX[i] * across.x + localY[i] * along.x);
        ys[i] = a.y + zoom * (localX[i] * across.y + localY[i] * along.y);
    }
    // The frames lie side by side in the texture, so u picks one frame's column while v covers the
    // full height. Corners 0 and 1 are at A's end, 2 and 3 at B's.
    const float u0 = static_cast<float>(frame) / FRAME_COUNT;
    const float u1 = static_cast<float>(frame + 1) / FRAME_COUNT;
    const float us[4] = {u0, u1, u1, u0};
    const float vs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    g_Engine->SetColor(255, 255, 255, 255);
    g_Engine->DrawQuadTextured(xs, ys, texture, us, vs);
}

MSpark::MSpark(const Item* type) : MTimeredSpell(type), DLight(1, 1.0f, TBaseColor3<int>(255, 255, 255)) {
    drawLayer = 94;
}

MSpark::~MSpark() = default;

bool MSpark::Update(float dt) {
    // Made on the first update rather than in the constructor, because Cast sets the lifetime only
    // after the entity exists. Until then DrawImages and Render draw nothing.
    if (!effect)
        effect = new SparkEffect(lifetime);
    else
        effect->Step(dt);
    MTimeredSpell::Update(dt);
    // Kept once set: a load or a refused launch may have removed it first.
    if (expired) removed = 1;
    return true;
}

bool MSpark::IsOnScreen() const {
    const Frustum* view = Frustum::Instance();
    return view->IsPointVisible(position) || (target && view->IsPointVisible(target->GetPosition()));
}

void MSpark::DrawImages(const vec2<float>& scroll) {
    if (!target || !effect) return;
    ::Render::Instance()->AddDrawCallback(drawLayer, new ItemEntityDrawer(this, scroll),
                                          TBaseColor<int>(255, 255, 255, 255));
}

void MSpark::Render(const vec2<float>& scroll) {
    if (!target || !effect || !IsOnScreen()) return;
    const float zoom = Scale::Instance()->GetZoom();
    const vec2<float> end = target->GetPosition();
    // Scroll is added in world pixels before zooming: position 100 with scroll -20 at zoom 2 lands
    // at 160.
    const vec2<float> from((position.x + scroll.x) * zoom, (position.y + scroll.y) * zoom);
    const vec2<float> to((end.x + scroll.x) * zoom, (end.y + scroll.y) * zoom);
    effect->Draw(zoom, from, to);
}

bool MSpark::Load(engFile& stream) {
    const bool read = MTimeredSpell::Load(stream);
    // A spark read from a save is dropped, but its data is still consumed from the stream first.
    removed = 1;
    return read;
}

// Layout shared with ApplySyncData: the target's identifier at byte 0, with 0 for no target, and
// the lifetime at byte 4. A limit that is too small returns 0 and leaves out untouched.
int MSpark::GetSyncData(std::vector<uint8_t>& out, unsigned maxSize) {
    if (maxSize < static_cast<unsigned>(SYNC_SIZE)) return 0;
    out.assign(SYNC_SIZE, 0);
    PutNetInt32(out, 0, target ? static_cast<int32_t>(target->id) : 0);
    PutNetFloat(out, 4, lifetime);
    return SYNC_SIZE;
}

void MSpark::ApplySyncData(const void* data, unsigned size) {
    if (!data || size < static_cast<unsigned>(SYNC_SIZE)) {
        RefuseNetMessage("MSpark sync", "short data: " + std::to_string(size) + " bytes");
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    const float left = GetNetFloat(bytes, 4);
    // Checked before any field changes, so a refused message leaves the spark as it was. NaN would
    // pass through the clamp below, since its comparisons are all false.
    if (!std::isfinite(left)) {
        RefuseNetMessage("MSpark sync", "a lifetime that is not finite");
        return;
    }
    const uint32_t identifier = static_cast<uint32_t>(GetNetInt32(bytes, 0));
    EnemyManager* registry = EnemyManager::PeekInstance();
    target = identifier != 0 && registry ? registry->FindTarget(identifier) : nullptr;
    // A peer's spark never outlives one of our own.
    lifetime = std::clamp(left, 0.0f, LIFETIME);
}

// The light sits at the struck creature, not at the spark's origin, and falls back to the spark's
// own place without a target.
vec2<int> MSpark::GetLightCell() const { return target ? target->GetCell() : cell; }

vec2<float> MSpark::GetLightPosition() const { return target ? target->GetPosition() : position; }

bool MSpark::Cast(const vec2<float>& point, IEnemyBase* target, const Item* type, IEnemyBase* attacker, bool playSound,
                  float factor) {
    World* world = CurrentWorld;
    if (!world || !type || !target) return false;
    ItemEntity* made = world->CreateEntity(type, CellOfPoint(*world, point));
    auto* spark = dynamic_cast<MSpark*>(made);
    if (!spark) {
        // Not left standing in the level as a stray object.
        if (made) made->removed = 1;
        return false;
    }
    spark->target = target;
    // CreateEntity was given only a cell; this puts the strip's start on the exact pixel.
    spark->SetPosition(point.x, point.y);
    spark->lifetime = LIFETIME;
    if (playSound) Sounds::Instance()->PlayByName("tesla", point);
    // The sign of the property does not matter: -30 with factor 0.8 deals 24.
    const float damage = std::fabs(type->GetFloat(PROPERTY_HEALT, 0.0f, -1.0f)) * factor;
    // The target must still be a valid object after this call, because CastChain then reads its
    // position.
    target->OnDamage(attacker, damage, DAMAGE_SOURCE);
    return true;
}

// count includes the first target, and each further hit is a fifth weaker: count 4 with factor 1
// deals 1, 0.8, 0.64 and 0.512 of the damage. Only the first strike plays the sound.
void MSpark::CastChain(const vec2<float>& point, IEnemyBase* first, const Item* type, IEnemyBase* attacker, int count,
                       int radius, float factor) {
    std::vector<IEnemyBase*> excluded{first};
    // Cast refuses a null first target, so first is not dereferenced below in that case.
    if (!Cast(point, first, type, attacker, true, factor) || count <= 1) return;
    vec2<float> from = first->GetPosition();
    for (int link = 1; link < count; ++link) {
        IEnemyBase* next = FindNextTarget(from, radius, excluded);
        if (!next) continue;
        factor *= 0.8f;
        Cast(from, next, type, attacker, false, factor);
        // Creatures already struck stay excluded for the whole chain, so it cannot jump back and
        // forth between two of them.
        excluded.push_back(next);
        from = next->GetPosition();
    }
}

// Returns the nearest creature that passes the filters, or null. Distances are compared squared:
// radius 3 with 32-pixel blocks gives a limit of 96 * 96 = 9216, so a creature 100 pixels away
// (10000) is out of reach.
IEnemyBase* MSpark::FindNextTarget(const vec2<float>& point, int radius, const std::vector<IEnemyBase*>& excluded) {
    World* world = CurrentWorld;
    EnemyManager* registry = EnemyManager::PeekInstance();
    if (!world || !registry) return nullptr;
    const float reach = static_cast<float>(radius) * static_cast<float>(world->blockSize);
    const float limit = reach * reach;
    const vec2<int> from = CellOfPoint(*world, point);
    IEnemyBase* best = nullptr;
    float bestDistance = 0.0f;
    for (IEnemyBase* candidate : registry->byIdentifier) {
        // The registry can hold empty slots. These filters apply only to jumps; the first target
        // of a chain is taken as the caller gives it.
        if (!candidate || !(candidate->GetKind() & 0x800) || !candidate->IsAlive() || candidate->IsTame()) continue;
        if (std::find(excluded.begin(), excluded.end(), candidate) != excluded.end()) continue;
        const float d = candidate->PixelDistanceSq(point);
        // A target at the point itself needs neither reach nor a clear line.
        if (d > 1.0f && (d > limit || !GridLineWalk(world, from, candidate->GetCell()))) continue;
        // The strict comparison keeps the earlier registry entry when two are equally near.
        if (!best || d < bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    return best;
}
