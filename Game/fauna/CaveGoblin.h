// The cave goblin of the settlements: a small digger that belongs to one
// settlement, works for it from a queue of tasks, defends it against the
// dwarves and strangers, and in its invasion form comes down by parachute
// and climbs with the ladders it carries. The gravestones it leaves are
// "cave_gravestone" blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "creatures/AI_Task.h"
#include "creatures/CanDigs.h"
#include "creatures/ToolSet.h"
#include "framework/core/HashStringBase.h"
#include "monsters/Monster.h"
#include "monsters/ParachuteImpl.h"

class DynamicEntity;
class PathMaker;
struct CaveGoblinSettlement;

enum CaveGoblinSpecialization : int32_t {
    CAVE_GOBLIN_COMMON = 0,
    CAVE_GOBLIN_WARRIOR = 1,
    CAVE_GOBLIN_INVASION = 2,
};

enum CaveGoblinTask : int32_t {
    CAVE_GOBLIN_TASK_IDLE = 0,
    CAVE_GOBLIN_TASK_PATROL = 1,
    CAVE_GOBLIN_TASK_COLLECT = 2,
    CAVE_GOBLIN_TASK_GO_HOME = 3,
    CAVE_GOBLIN_TASK_EXPLORE = 4,
    CAVE_GOBLIN_TASK_GO_TO = 5,
    CAVE_GOBLIN_TASK_DIG_AT = 6,
    CAVE_GOBLIN_TASK_MOURN = 7,
    CAVE_GOBLIN_TASK_SHEAR = 8,
};

class CaveGoblin : public Monster, public AI_TaskManager, public ParachuteImpl {
public:
    static constexpr int32_t KIND = 0x8C1E;
    static constexpr HashStringBase<32> KIND_NAME{"cave_goblin"};
    static constexpr HashStringBase<32> GRAVESTONE_KIND_NAME{"cave_gravestone"};
    // Seconds between two calls of the settlement to arms.
    static constexpr float ALARM_PERIOD = 10.0f;
    // Animation indices of the species.
    enum : int {
        ANI_ATTACK_SPEAR = 40,
        ANI_DIG_FIRST = 41,
        ANI_DIG_LAST = 45,
        ANI_FLY = 46,
        ANI_LANDING = 47,
        ANI_CLIMB_IDLE = 48,
        ANI_COUNT = 49,
    };

    // Whether an object of this kind name hash is a cave gravestone.
    static constexpr bool IsGravestoneKind(uint32_t kindNameHash) { return kindNameHash == GRAVESTONE_KIND_NAME.hash; }

    CaveGoblin(const HashStringBase<32>& typeName, const vec2<int>& cell);
    ~CaveGoblin() override;

    // The creature's frame (goblin body).
    void Update(float dt) override;
    // A common goblin works, walks and fights with its pick in hand.
    void UpdateExtra() override;
    void UpdateMovement() override;
    void OnAnimationEvent(float dt) override;
    void DrawEffects(const vec2<float>& offset) override;
    void SetJob(int value) override;
    void Die() override;
    void LoadParams(engXmlNode& element) override;
    // Settlement, specialization, tool name, bag, then the creature's record.
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;
    bool IsCellBlocked(int x, int y, bool flag, const vec2<int>& from) override;
    bool AvoidsFalls() override;
    bool CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) override;
    void UpdateCombat(float dt) override;
    Ref<IEnemyBase> FindCandidate() override;
    void ReturnToIdle() override;
    bool IsEnemy(IEnemyBase* candidate) override;
    void DecideIdleOrEscape() override;
    bool GoToCell(const vec2<int>& target, bool force) override;
    PathMaker* CreatePathMaker() override;
    int GetKind() override { return KIND; }
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override;

    // Shows the tool of that name on every skeleton; an unknown or empty
    // name shows none.
    void SetTool(const std::string& name);
    // The carried resources at the "bag" point.
    void DrawBag(const vec2<float>& offset);
    // The attack path of DecideIdleOrEscape ended.
    void OnAttackPathBuilt(bool found, PathMaker* maker);

    // The work cycle (CaveGoblinTasks.cpp).
    void Think() override;
    // The anchor of its settlement; (0, 0) without one.
    vec2<int> HomeCell();
    CaveGoblinSettlement* Settlement();
    // The first dropped resource within the dig radius of home; null without.
    DynamicEntity* FindLooseResource();
    void OnWalkPathBuilt(bool found, PathMaker* maker);
    bool TaskIdle(AI_TaskInstance& task);
    bool TaskPatrol(AI_TaskInstance& task);
    bool TaskGoHome(AI_TaskInstance& task);
    bool TaskDigAt(AI_TaskInstance& task);
    bool TaskExplore(AI_TaskInstance& task);
    bool TaskGoTo(AI_TaskInstance& task);
    bool TaskCollect(AI_TaskInstance& task);
    bool TaskMourn(AI_TaskInstance& task);
    bool TaskShear(AI_TaskInstance& task);
    // Set once its digging reached a cell the colony built.
    uint8_t colonyAttack = 0;

    // "warrior" 1, "invasion" 2, anything else 0.
    static int32_t SpecializationOf(const std::string& text);
    // The species' animation names and their slots.
    static const AI::AnimationNameTable& AnimationNames();

    // Fields, in order.
    int32_t settlementId = 0;
    int32_t specialization = CAVE_GOBLIN_COMMON;
    ToolSet tools;
    vec2<int> homeCell;
    int32_t digRadius = 50;
    int32_t activityRadius = 30;
    std::vector<int32_t> bag;
    int32_t ladders = 1;
    float alarmCooldown = 0.0f;
    // The dig capability is the creature's canDigs, made at construction.

private:
    // Its settlement in the spawner's list; null without one.
    CaveGoblinSettlement* OwnSettlement() const;
    // Every other member not yet fighting takes the same target.
    void CallToArms(CaveGoblinSettlement& settlement);
    void LeaveSettlement();
    // The first creature idling on its cell makes it walk off.
    void LeaveCrowdedCell();
    void PlaceLadder();
    // A dig task for the cell waits at the front of the queue.
    bool DigQueued(const vec2<int>& at) const;
    // The first waypoint that is not its own cell; (-1, -1) for none.
    vec2<int> NextPathCell() const;
    void ChooseGoblinAnimation();
};
