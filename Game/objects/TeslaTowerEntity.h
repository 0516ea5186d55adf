// The tesla tower: a stackable defence that strikes hostile creatures in its
// radius with a chained spark. A tesla block placed on top of a tower (up to
// level 3) or under its base raises that tower instead of standing on its
// own; each break lowers it a level. The level picks the item type, the
// length of the spark's chain and the cells the tower stands on. After each
// shot its own light sits on the target for a moment.
#pragma once

#include <cstdint>

#include "objects/BattleEntity.h"
#include "world/DynamicLighting.h"

class TeslaTowerEntity : public BattleEntity, public DLight {
public:
    static constexpr int KIND_TESLA_TOWER = 0x1019;
    static constexpr int KIND_TESLA_TOWER_PEER = 0x9823;
    // A tower is raised from above only up to this level.
    static constexpr int MAX_LEVEL_FROM_ABOVE = 3;
    // How long the light stays on the target after a shot, seconds.
    static constexpr float LIGHT_TIME = 0.3f;
    // Save versions: older records hold ints the tower no longer uses.
    static constexpr int32_t VERSION_ONE_OLD_INT = 66;
    static constexpr int32_t VERSION_OBJECT_RECORD = 67;
    static constexpr int32_t VERSION_BUILDING_RECORD = 69;
    enum State : int32_t { STATE_NONE = 0, STATE_IDLE = 1, STATE_ATTACK = 2 };

    explicit TeslaTowerEntity(const Item* type);
    ~TeslaTowerEntity() override;

    // Resets the tower's numbers and light from its item type.
    void LoadParams();
    // Nothing for (0, 0). The first placement may raise a tower standing
    // just below or just above instead; this object then goes.
    void SetCell(int x, int y) override;
    // True when a tower of the same column took this block as a level.
    bool MergeIntoTower();
    // Takes the item type of the current level (the last one stays when no
    // type has it) and the block type of level 1 for the materials.
    void ApplyLevelType();
    bool OccupiesCell(const vec2<int>& at) const override;
    void GetCellSpan(vec2<int>& first, vec2<int>& last) const override;
    // Above level 1 the tower loses a level and its materials and stays.
    bool OnBreak() override;
    // Plays the state's animation once the graphics are ready.
    void SetState(int s);
    bool Update(float dt) override;
    // Strikes the target with the spark of the tower's level.
    void Shoot();
    void Render(const vec2<float>& scroll) override;
    // The skeleton is made with the rest of the graphics, so that the state's
    // animation can be set before the first drawing.
    bool Precache() override;
    bool Load(engFile& stream) override;

    int GetKind() override { return remote ? KIND_TESLA_TOWER_PEER : KIND_TESLA_TOWER; }
    int GetThreatClass() override { return 2; }
    int GetSide() override;
    vec2<int> GetSize() override { return vec2<int>(60, 60 * level); }

    vec2<int> GetLightCell() const override;
    vec2<float> GetLightPosition() const override;

    // Whether the target may be chosen, apart from the line of sight.
    bool IsCandidate(IEnemyBase& other);
    // The nearest candidate in clear line of the tower, the first of equals
    // in the registry's identifier order; null when none.
    IEnemyBase* FindTarget();
    // The same choice by walking every registered target.
    IEnemyBase* FindTargetLinear();
    // The barrel bone of the skeleton, relative to the object; zero
    // without one.
    vec2<float> BarrelPoint();

    int32_t state = STATE_NONE;
    int32_t level = 1;
    bool firstPlacement = true;
    int32_t radius = 3;
    float shotInterval = 1.0f;
    float retargetCountdown = 0.0f;
    Ref<IEnemyBase> target;
    float attackTimer = 0.0f;
    float sinceShot = 0.0f;
};
