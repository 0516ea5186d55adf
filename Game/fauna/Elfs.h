// The elves of the elf biome: archers shoot from a distance, spearmen fight
// close and drive an enslaved creature with a whip, witches fly round the
// biome's crystal and dive at their targets. An elf can be held at a cell;
// witches come in over time while the level is the elf biome.
#pragma once

#include <cstdint>
#include <string>

#include "creatures/AI_Task.h"
#include "monsters/Monster.h"

class EntityMessage;

class Elfs : public Monster, public AI_TaskManagerV2 {
public:
    static constexpr int32_t KIND = 0x8C25;
    static constexpr int32_t KIND_YETI = 0x0426;
    static constexpr int32_t KIND_LARVA = 0x8C17;
    enum Specialization : int32_t { ARCHER = 0, SPEARMAN = 1, WITCH = 2 };
    enum : int32_t {
        ANI_BOW = 40,
        ANI_BOW_UP = 41,
        ANI_BOW_DOWN = 42,
        ANI_AIR_IDLE = 43,
        ANI_AIR_ATTACK = 44,
        ANI_WHIP = 45,
        ANI_SLOTS = 46
    };
    static constexpr int JOB_GO = 39;
    static constexpr int JOB_LEAVE_CELL = 41;
    // Squared cell distances.
    static constexpr int CRYSTAL_REACH_SQ = 36;
    static constexpr int SLAVE_REACH_SQ = 16;
    static constexpr float RETURN_CHANCE = 0.1f;
    static constexpr float WHIP_WAIT = 2.5f;
    static constexpr float ARROW_FACTOR = 0.9f;
    static constexpr float WITCH_INTERVAL = 60.0f;
    static constexpr int WITCH_LIMIT = 2;
    static constexpr int WITCH_PLANET = 5;
    static constexpr int SYNC_SIZE = 16;
    static const AnimationNameTable& AnimationNames();

    Elfs(const HashStringBase<32>& typeName, const vec2<int>& cell);
    ~Elfs() override;

    void Update(float dt) override;
    void UpdateMovement() override;
    void StepMove() override;
    void UpdateTargetPoint() override;
    void OnAnimationEvent(float dt) override;
    void SetAnimationIndex(int index) override;
    void Die() override;
    void LoadParams(engXmlNode& element) override;
    bool IsWalkableCell(int x, int y, bool standFlag, bool diagonalBelow) override;
    bool AvoidsFalls() override { return specialization != WITCH; }
    bool CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) override;
    bool CanDropTo(const vec2<int>& cand, const vec2<int>& cur) override;
    bool CanJumpTo(const vec2<int>& cand, const vec2<int>& cur) override;
    bool CanGoUp(const vec2<int>& cand, const vec2<int>& cur) override;
    bool CanGoDown(const vec2<int>& cand, const vec2<int>& cur) override;
    Ref<IEnemyBase> FindCandidate() override;
    // The attack reaction, also after each arrow.
    void ReturnToIdle() override;
    void OnFirstUpdate() override;
    // An archer's stroke looses an arrow; the others strike as monsters.
    void AttackBuilding() override;
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override;
    bool IsHostileTo(IEnemyBase* other) override;
    int GetStateBlob(void** out, int maxSize) override;
    void ApplyStateBlob(const void* data, int size) override;
    void Think() override;
    void HandleMessage(const std::string& key, const EntityMessage& value) override;

    // After the blow landed: the attacker becomes the target unless the
    // creature already fights it or someone no farther away, or has given up
    // on it.
    static void TurnOnAttacker(Creature& self, IEnemyBase* attacker);

    // The witch spawner's tick.
    static void UpdateWitchSpawner(float dt);
    static void ResetWitches();
    // Living witches, and the seconds to the next one.
    static int32_t witchCount;
    static float witchCountdown;

    // The first cell, breadth-first from the slave's over side neighbours,
    // farther than sqrt(3) from it where the elf can stand; the slave's
    // cell itself without one.
    vec2<int> NearSlaveCell(const vec2<int>& slaveCell);
    bool IsFlying() const { return specialization == WITCH; }
    // A witch that hovers: moving, or with no place to stand.
    bool IsStanding();

    // Fields, in order.
    bool held = false;
    vec2<int> heldCell{0, 0};
    int32_t slaveId = 0;
    int32_t specialization = SPEARMAN;
    bool whipping = false;
    int32_t whipTarget = 0;
    vec2<int> homeCell{0, 0};
    float whipTimer = 0.0f;

    // The whip check of a spearman with a slave, standing still.
    void UpdateWhip(float dt);
    // The bow animation for a shot from one cell at another.
    static int BowAnimation(const vec2<int>& from, const vec2<int>& to);

    // A witch's straight flight at its current waypoint.
    void UpdateWitchFlight(float dt);

private:
    bool AtHeldCell();
    bool TallAndCovered(const vec2<int>& cand);
    uint8_t syncRecord[SYNC_SIZE] = {};
    bool counted = false;
};

// The angle in radians between two integer vectors.
float AngleBetween(const vec2<int>& a, const vec2<int>& b);
