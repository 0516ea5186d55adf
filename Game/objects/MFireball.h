// The fireball: a flying spell whose impact burns every creature it hits,
// throws them back from the point of impact and, for the kinds that
// "crash_blocks", burns the colony's built blocks in a circle around it.
#pragma once

#include <cstdint>
#include <vector>

#include "objects/MFlyMagicBase.h"

class IEnemyBase;

class MFireball : public MFlyMagicBase {
public:
    // The state the peer needs to fly the same fireball: attacker id,
    // flight time, destination x and y.
    static constexpr int SYNC_SIZE = 16;
    // The damage kind of a fireball's burn.
    static constexpr int DAMAGE_KIND = 127;
    // A target at the point of impact is thrown at this many pixels a
    // second; the push falls to nothing at PUSH_REACH pixels.
    static constexpr float PUSH_SPEED = 140.0f;
    static constexpr float PUSH_REACH = 300.0f;
    // The longest flight a peer's record may ask for, in seconds.
    static constexpr float MAX_SYNC_FLIGHT = 10.0f;

    explicit MFireball(const Item* type) : MFlyMagicBase(type) {}

    void OnHit(std::vector<IEnemyBase*>& targets) override;
    int GetSyncData(std::vector<uint8_t>& out, unsigned maxSize) override;
    void ApplySyncData(const void* data, unsigned size) override;

    // Burns the built blocks of the circle of that radius around the cell
    // that nothing protects.
    static void BurnCircle(const vec2<int>& centre, int radius);
};

// Sends a fireball of the item type from one pixel point to another for
// the owner; false when the type makes no fireball.
bool LaunchFireball(const vec2<float>& from, const vec2<float>& to, const Item* type, IEnemyBase* owner, float power);
