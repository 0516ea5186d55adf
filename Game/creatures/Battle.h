// The combat layer: every creature and every dwarf is an agent that is also
// an attack target. It keeps the current target, the targets given up for a
// while and the threats seen while fleeing, decides each frame whether to
// take, approach, strike, keep or drop a target, and mirrors a local
// creature to the peer (a remote copy only follows what it receives).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "creatures/AI.h"
#include "creatures/BattleMessages.h"
#include "creatures/IEnemyBase.h"
#include "net/NetworkParamsManager.h"

// A target remembered for a while.
struct BattleTargetEntry {
    int32_t identifier = 0;
    Ref<IEnemyBase> target;
    vec2<int> cell;
    // Game clock when the entry was made.
    float time = 0.0f;
    float duration = 0.0f;
};

// A position received from the peer for a remote copy.
struct BattlePositionRecord {
    float time = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float interval = 0.0f;
};

class Battle : public AI, public IEnemyBase, public NetworkParamsManager {
public:
    Battle(World* world, const std::string& kindName);
    ~Battle() override;

    // The combat slots, in order.
    virtual void ChooseTarget(float dt);
    virtual void UpdateCombat(float dt);
    virtual void RestoreTargets();
    virtual Ref<IEnemyBase> FindCandidate() { return nullptr; }
    virtual void OnCandidateSeen(IEnemyBase* candidate) { (void)candidate; }
    virtual void ReturnToIdle() {}
    virtual bool IsEnemy(IEnemyBase* candidate) {
        (void)candidate;
        return true;
    }
    virtual bool ShouldAvoid(IEnemyBase* candidate) {
        (void)candidate;
        return false;
    }
    virtual void HandleNonEnemy(IEnemyBase* candidate) { (void)candidate; }
    virtual int CountOtherAttackers();
    virtual void AttackStep() {}
    virtual bool CanFight() { return job != AIAction::TimedAction; }
    virtual bool DropTarget();
    virtual void DecideIdleOrEscape() { ReturnToIdle(); }
    virtual bool IsTargetValid();
    virtual void SendSpawnOrRemove(bool create, bool remove);
    virtual void CombatTick(float dt);

    // Agent slots that also tell the peer.
    void StartAnimation(bool loop) override;
    void ToggleAnimation(bool pause) override;
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;

    // The target's view of the agent.
    int GetKind() override { return 0; }
    const HashStringBase<32>& GetName() override { return name; }
    vec2<float> GetPosition() override { return position; }
    vec2<int> GetCell() override { return cell; }
    int GetState() override { return state; }
    int GetJob() override { return job; }
    vec2<int> GetSize() override { return vec2<int>(width, height); }
    int8_t GetDirection() override { return facing; }
    bool IsAlive() override { return !removed && !IsInactive(); }
    float GetHealth() override { return health; }
    float GetMaxHealth() override { return maxHealth; }
    float GetShotTime() override { return shotTime; }
    BBox GetBoundingBox() override;
    // Every frame: the hostile missiles flying through the body strike it
    // or miss, and are spent either way.
    void OnProjectileHit() override;
    IEnemyBase* GetTarget() override { return target.Get(); }
    bool ContainsPoint(const vec2<float>& point, bool useSize) override;
    void DrawMarker(float dx, float dy) override;
    void OnMessage(int kind, const NetMessage* message) override;
    float PixelDistanceSq(const vec2<float>& p) override { return AI::PixelDistanceSq(p); }
    int CellDistanceSq(const vec2<int>& c) override { return AI::CellDistanceSq(c); }
    float GetAttack() override { return 0.0f; }

    // The memory list: 0 for a null target; the index of an entry already
    // held for the target; else the entry is appended and 0 answered.
    int AddTarget(IEnemyBase* target, float time = -1.0f);
    bool IsTargetRemembered(IEnemyBase* target);
    void ForgetTarget(IEnemyBase* target);
    // A peer sees the creature, or a dwarf is near it.
    bool IsSeenByPeer();
    // The animation event of kind 28: 0 start (with the animation's flag),
    // 2 pause, 3 resume.
    void SendAnimation(int action, bool flag);

    // The combat section without the agent's, which follows it.
    void SaveCombat(engFile& stream);
    bool LoadCombat(engFile& stream);
    // A position of the owner's copy: glided to when near, jumped to when
    // 100 pixels or more away.
    void ReceivePosition(float time, const vec2<float>& at);
    // The point lies on the level's grid (a peer's positions must).
    static bool IsInLevel(const World* level, const vec2<float>& point);
    // What the peer's copy plays the current animation at.
    float AnimationSpeedRatio();

    // Fields, in order.
    std::vector<BattlePositionRecord> positionHistory;
    Ref<IEnemyBase> target;
    Ref<IEnemyBase> previousTarget;
    std::vector<BattleTargetEntry> memory;
    std::vector<BattleTargetEntry> threats;
    int32_t candidateCounter = 0;
    vec2<int> recordedTargetCell;
    uint8_t keepTargetWhileFleeing = 0;
    uint8_t ranged = 0;
    int32_t speciesValue = 0;
    float verticalReach = 1.0f;
    int32_t savedTargetId = 0;
    uint8_t restoreNeeded = 0;
    float turnTimer = 0.0f;
    int8_t lastFacing = 0;
    float syncAccumulator = 0.0f;
    float syncInterval = 0.07f;
    // On a peer's copy: the most maximum health its kind's data and the
    // hardest difficulty give; 0 where no bound was taken.
    float netHealthCeiling = 0.0f;
    CreatureStateRecord lastSentState;
    vec2<float> lastSentPosition;
};
