// The spark: a short lightning stroke from a point to one target, which it
// damages at once; chained, it jumps on to further targets, weaker at each
// jump. Its flash lights the struck target.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "objects/MTimeredSpell.h"
#include "world/DynamicLighting.h"

class IEnemyBase;

// The drawn stroke: one of the seven columns of the lightning picture,
// stretched from one screen point to another, changing column now and then.
class SparkEffect : public ReferenceCount {
public:
    static constexpr int FRAME_COUNT = 7;
    static constexpr float FRAME_TIME = 0.04f;

    explicit SparkEffect(float timeLeft_);
    ~SparkEffect() override;

    // Counts the time down and, while it lasts, picks another column once
    // FRAME_TIME has passed.
    void Step(float dt);
    // A and B in screen pixels.
    void Draw(float zoom, const vec2<float>& a, const vec2<float>& b);

    float timeLeft;
    int texture = -1;
    int frame = 0;
    float frameTimer = 0.0f;
    int width = 0;
    int height = 0;
};

class MSpark : public MTimeredSpell, public DLight {
public:
    static constexpr float LIFETIME = 0.3f;
    // The damage source the target is told of: the spark's property id.
    static constexpr int DAMAGE_SOURCE = 230;
    // Target identifier and lifetime left.
    static constexpr int SYNC_SIZE = 8;

    explicit MSpark(const Item* type);
    ~MSpark() override;

    bool Update(float dt) override;
    void DrawImages(const vec2<float>& scroll) override;
    void Render(const vec2<float>& scroll) override;
    // A spark is never resumed from a saved game: it is read and removed.
    bool Load(engFile& stream) override;
    // Either end of the stroke is in view.
    bool IsOnScreen() const override;

    // The peer's copy learns the target and the time left: SYNC_SIZE bytes
    // put into out; 0, and nothing written, when maxSize is smaller.
    int GetSyncData(std::vector<uint8_t>& out, unsigned maxSize) override;
    // Refused with a log line when short or when the time is not finite;
    // the time is held to 0..LIFETIME, and an identifier nobody has leaves
    // the spark without a target.
    void ApplySyncData(const void* data, unsigned size) override;

    vec2<int> GetLightCell() const override;
    vec2<float> GetLightPosition() const override;

    // Strikes the target from the point with |"healt"| x factor damage;
    // false without a type or target, or when the type makes no spark.
    static bool Cast(const vec2<float>& point, IEnemyBase* target, const Item* type, IEnemyBase* attacker,
                     bool playSound, float factor);
    // Chain lightning: the first target, then up to count - 1 more, each
    // within radius cells of the last and weaker.
    static void CastChain(const vec2<float>& point, IEnemyBase* first, const Item* type, IEnemyBase* attacker,
                          int count, int radius, float factor);
    // The nearest live target with the creature bit 0x800, no farm animal
    // and not excluded, within radius cells and in clear line of the point.
    static IEnemyBase* FindNextTarget(const vec2<float>& point, int radius, const std::vector<IEnemyBase*>& excluded);

    Ref<IEnemyBase> target;
    Ref<SparkEffect> effect;
};
