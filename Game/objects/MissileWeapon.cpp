#include "objects/MissileWeapon.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "creatures/IEnemyBase.h"
#include "data/ResourceType.h"
#include "framework/core/MathHelpers.h"
#include "framework/core/Random.h"
#include "session/Sounds.h"
#include "world/World.h"

namespace {
uint64_t g_moves = 0;
}  // namespace

uint64_t MissileWeapon::Moves() { return g_moves; }

float MissileWeapon::HitChance(float accuracy, float effectiveDistance, int n) {
    if (effectiveDistance <= 0.0f || static_cast<float>(n) <= effectiveDistance) return accuracy;
    return (1.0f - (static_cast<float>(n) - effectiveDistance) / effectiveDistance) * accuracy;
}

MissileWeapon::Verdict MissileWeapon::Judge(const MissileVictim& victim) {
    if (claimed != CLAIMED_FLYING || resting || (victim.creature && !visible) || !victim.target)
        return Verdict::Passed;
    if (!IntersectsBox(victim.box)) return Verdict::Passed;
    IEnemyBase* from = shooter.Get();
    if (!from || !from->IsHostileTo(victim.target)) return Verdict::Passed;
    // Judged by this victim alone, hit or miss.
    claimed = CLAIMED_SPENT;
    const int n = IntSqrt(from->CellDistanceSq(victim.cell));
    const float chance = HitChance(accuracy, effectiveDistance, n);
    if (!(chance * 100.0f > static_cast<float>(RandomRange(0, 99)))) return Verdict::Missed;

    std::string sound = "arrow_hit";
    if (victim.creature) {
        const World* world = CurrentWorld;
        if (world && resourceIndex >= 0 && resourceIndex < static_cast<int>(world->resources.size())) {
            const Properties& properties = world->resources[static_cast<size_t>(resourceIndex)].properties;
            if (properties.bits.Has(PROPERTY_HIT_SOUND)) {
                const std::string own = properties.FindValue(PROPERTY_HIT_SOUND).value.ToString();
                if (!own.empty()) sound = own;
            }
        }
    }
    victim.target->OnDamage(from, damage, victim.creature ? DAMAGE_KIND_CREATURE : 0);
    Sounds::Instance()->PlayByName(sound.c_str(), victim.position);
    Vanish();
    // The peer drops the struck missile too.
    if (victim.creature) QueueNetChange(true);
    return Verdict::Hit;
}

void MissileWeapon::Vanish() {
    // Spent before it vanishes, so the missile index may keep it until its
    // next step: a hit does not make every later target rebuild it.
    visible = 0;
}

MissileWeapon::MissileWeapon(IEnemyBase* shooter, const vec2<float>& from, const vec2<float>& to, int resource,
                             float power, int size, float lift, int)
    : DynamicEntity(resource, -1), shooter(shooter), damage(power), displaySize(size) {
    ++g_moves;
    // Set directly: no step has started from here yet.
    position = from;
    const int cs = CurrentWorld && CurrentWorld->blockSize > 0 ? CurrentWorld->blockSize : 40;
    cell = vec2<int>(TruncatedPixel(from.x) / cs, TruncatedPixel(from.y) / cs);
    const ResourceType* type = GetResource();
    if (!shooter || !type) return;
    bounce = false;
    claimed = CLAIMED_FLYING;
    gravity = vec2<float>(0.0f, GRAVITY);
    imageIndex = type->images.size() > 1 ? 1 : 0;
    const vec2<float> d = to - from;
    const float length = std::sqrt(d.LengthSquared());
    // Aimed at its own start it has no direction: the lift alone throws it.
    const vec2<float> u = length > 0.0f ? vec2<float>(d.x / length, d.y / length) : vec2<float>();
    // The lift counts more on a target nearer than 6 pixels; one under a
    // pixel away would divide by zero.
    const float squared = shooter->PixelDistanceSq(to);
    const int h = squared < 36.0f ? std::max(1, IntSqrt(static_cast<int>(std::max(0.0f, squared)))) : 6;
    velocity = vec2<float>(u.x * SPEED, (lift / static_cast<float>(h) + u.y) * SPEED);
    // Drawn at its picture's size, hit by a small box that follows it from
    // its first step on.
    SetExtent(static_cast<float>(size), static_cast<float>(size));
    bounds.SetCentreSize(bounds.centre, vec2<float>(5.0f, 5.0f));
    angleOffset = 90.0f;
    resting = true;
    playSounds = false;
}

MissileWeapon::~MissileWeapon() { ++g_moves; }

void MissileWeapon::Launch() {
    rotateWithVelocity = true;
    FadeOutAndRemove(3.0f, 1.5f);
    resting = false;
    angleOffset = 90.0f;
    ++g_moves;
    if (CurrentWorld) {
        CurrentWorld->dynamicObjects.push_back(Ref<DynamicEntity>(this));
        CurrentWorld->dynamicCells.File(this, CurrentWorld->DynamicObjectCell(*this));
    }
}

bool MissileWeapon::Update(float dt) {
    // The loose object's physics flies it: its own gravity, no bounce, so
    // the first solid cell stops it where it is.
    if (!resting) ++g_moves;
    return DynamicEntity::Update(dt);
}
