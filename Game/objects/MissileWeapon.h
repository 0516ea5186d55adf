// A flying missile (an arrow, a bolt, a bullet). Shooters build it aimed at
// a point and launch it into the world's loose objects, whose physics fly it
// under a weak gravity, turned along its course, until the first solid cell
// stops it. The creatures and buildings it may hit test only the missiles,
// which are listed while they live, and judge each one by the same rule
// (Judge).
#pragma once

#include <cstdint>

#include "framework/core/CacheContainer.h"
#include "framework/core/ReferenceCount.h"
#include "objects/DynamicEntity.h"
#include "session/BBox.h"

class IEnemyBase;

// What a missile may strike: a creature's body or a building with health.
struct MissileVictim {
    // Hostility is asked of the shooter about it; it takes the damage.
    IEnemyBase* target = nullptr;
    vec2<int> cell;
    // Where the hit sounds.
    vec2<float> position;
    BBox box;
    // A creature takes damage kind 182 and hears the missile's own hit
    // sound, and only sees visible missiles; a building takes kind 0 and
    // always hears "arrow_hit".
    bool creature = true;
};

class MissileWeapon : public DynamicEntity, public CacheContainer<MissileWeapon> {
public:
    // Its claimed mark: in flight and still armed, then judged once.
    static constexpr int32_t CLAIMED_FLYING = 2;
    static constexpr int32_t CLAIMED_SPENT = 3;
    static constexpr float SPEED = 700.0f;
    static constexpr float GRAVITY = 150.0f;
    static constexpr int DAMAGE_KIND_CREATURE = 182;

    MissileWeapon() : DynamicEntity(-1, -1) {}
    // Aimed from one point at another; lift bends the throw upwards (a
    // negative lift). size is the larger side of its picture in pixels. The
    // last argument is taken and not used. Without a shooter or with a
    // resource outside the table it stays a plain loose object.
    MissileWeapon(IEnemyBase* shooter, const vec2<float>& from, const vec2<float>& to, int resource, float power,
                  int size, float lift, int unused = 0);
    ~MissileWeapon() override;

    // Sets it flying in the world's loose objects; it fades out after 3 s
    // and is gone after 4.5 s.
    void Launch();
    bool Update(float dt) override;

    // Counts every step, launch and end of a missile: what was worked out
    // from the missiles' places is stale once it changes.
    static uint64_t Moves();

    enum class Verdict { Passed, Missed, Hit };
    // A flying missile crossing the victim's box, shot by someone hostile to
    // it, is judged once, hit or miss: later victims let it pass.
    Verdict Judge(const MissileVictim& victim);
    // The chance of a hit n cells from the shooter: the accuracy within the
    // effective distance, falling to nothing at twice it; no falloff without
    // an effective distance.
    static float HitChance(float accuracy, float effectiveDistance, int n);

    Ref<IEnemyBase> shooter;
    float damage = 0.0f;
    // 0 to 1 within the effective distance; set by the shooter.
    float accuracy = 0.0f;
    // Cells; set by the shooter.
    float effectiveDistance = 0.0f;
    // The larger side of its picture, pixels.
    int32_t displaySize = 0;

private:
    // Out of the world from this frame on.
    void Vanish();
};
