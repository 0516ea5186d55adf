// The larva: it sleeps inside the deep dirt until the colony digs near it,
// then crawls along any surface (floors, ceilings and walls), turning round
// inner and outer corners by its skeleton's "edge" points instead of a path
// search, digs through soft blocks ahead of it, drops onto dwarves passing
// below and bites whatever stands next to it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "monsters/Monster.h"

class Larva : public Monster {
public:
    static constexpr int32_t KIND = 0x8C17;
    static constexpr int32_t DRAW_LAYER = 79;
    // The surface it clings to.
    static constexpr int32_t CEILING = 0;
    static constexpr int32_t FLOOR = 1;
    static constexpr int32_t LEFT_WALL = 2;
    static constexpr int32_t RIGHT_WALL = 3;
    // Records of these versions carry the digging component's state.
    static constexpr int32_t DIGS_FIRST_VERSION = 158;
    static constexpr int32_t DIGS_LAST_VERSION = 189;
    static constexpr int32_t RECORD_MARKER = 0x7FFFFFFF;
    // On a floor or ceiling the box is this share of the base height thick.
    static constexpr float BOX_THICKNESS = 0.65f;

    Larva(const HashStringBase<32>& typeName, const vec2<int>& cell);
    ~Larva() override;

    void Update(float dt) override;
    void OnAnimationEvent(float dt) override;
    void LoadParams(engXmlNode& element) override;
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;
    bool CanReachTarget(const vec2<int>& cell, int kind) override {
        (void)cell;
        (void)kind;
        return false;
    }
    // The skeleton's point lifted by half the base height rather than the
    // described one: the box turns with the side, the body does not grow.
    void GetAnimationPoint(vec2<float>& out, const std::string& bone, int index, int direction = 0) override;
    Ref<IEnemyBase> FindCandidate() override;
    // Attacks where it stands.
    void ReturnToIdle() override;
    // None while falling: the dwarf it lands on is taken with the landing's
    // bite, which a target taken first would skip.
    void AttackStep() override;
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override;
    void OnSignal(const std::string& key) override;

    // A new direction and side after turning a corner.
    struct Turn {
        int32_t side;
        int32_t direction;
    };
    static Turn OuterTurn(int32_t side, int32_t direction);
    static Turn InnerTurn(int32_t side, int32_t direction);

    void SetSide(int32_t value);
    void Wake();
    // The cell it crawls into and the cell that holds it.
    vec2<int> AheadCell() const;
    vec2<int> SupportCell() const;
    // The corner line ahead on the surface: where a wall ahead begins or
    // where the surface ends.
    vec2<float> CornerPoint() const;
    bool HasSupport();
    void CheckDwarfBelow();
    bool IsTurning() const { return animationIndex == ANIM_CLIMB || animationIndex == ANIM_CLIMB_DOWN; }

    // Fields, in order.
    uint8_t asleep = 0;
    int32_t tourTimeMin = 60;
    int32_t tourTimeMax = 300;
    int32_t baseWidth = 0;
    int32_t baseHeight = 0;
    int32_t side = FLOOR;
    int32_t direction = -1;
    float tourTimer = 0.0f;
    std::array<uint8_t, 8> reserved{};
    vec2<float> cornerPoint;
    float reservedFloat = -1.0f;
    float pauseTimer = 0.0f;
    vec2<float> edgeOffset;
    uint8_t turningOuterCorner = 0;
    float digTimer = 0.0f;
    float digInterval = 60.0f;
    float digDamage = 1.0f;

    // Not saved: the death animations have played.
    bool deathDone = false;

private:
    static constexpr int ANIM_MOVE = 1;
    static constexpr int ANIM_STOP = 2;
    static constexpr int ANIM_CLIMB = 4;
    static constexpr int ANIM_CLIMB_DOWN = 5;
    static constexpr int ANIM_ACTION = 8;
    static constexpr int ANIM_DIES = 13;
    static constexpr int ANIM_DIES_END = 14;
    static constexpr int ANIM_IDLE = 16;
    static constexpr int ANIM_IDLE2 = 18;
    static constexpr int ANIM_ESCAPE = 24;
    static constexpr int ANIM_ACTION_DOWN = 39;

    void UpdateAsleep(float dt);
    void UpdateDig();
    void Crawl(float dt);
    void TryDig(float dt);
    bool TurnDone() const;
    void ApplyTurn(const Turn& turn);
    // The skeleton point of the animation turned to the side.
    vec2<float> RotatedPoint(const char* bone, int index);
    // Places the body so that the "move" animation's "edge2" point lies on
    // the corner.
    void PlaceByEdge2();
    bool OnWall() const { return side == LEFT_WALL || side == RIGHT_WALL; }
    bool Blocked(const vec2<int>& at);
    bool Diggable(const vec2<int>& at);
};
