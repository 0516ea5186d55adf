// The imp: a small flying servant of the colony, summoned by a spell, that
// fetches dropped resources to a warehouse. Its catches and its life are
// limited; when either runs out it drops its load and flies off the top of
// the map.
#pragma once

#include <cstdint>
#include <vector>

#include "creatures/Creature.h"
#include "framework/media/SpineAnimationEntity.h"

class DynamicEntity;
class ExPair;
class Sprite;
struct Pair;

class Imp : public Creature {
public:
    static constexpr int32_t KIND = 0x414;
    static constexpr HashStringBase<32> KIND_NAME{"imp"};
    // Jobs of its own cycle beside the shared ones.
    static constexpr int JOB_DELIVER = 49;
    // Grabbing and lifting the target.
    static constexpr int STATE_GRAB = 50;
    static constexpr int STATE_LIFT = 51;
    // Thefts of the other side's objects that unlock the achievement.
    static constexpr int THEFTS_FOR_ACHIEVEMENT = 100;
    static constexpr int ACHIEVEMENT_THIEF = 53;
    static constexpr int MAX_VISITED = 5;

    Imp(const HashStringBase<32>& typeName, const vec2<int>& cell);
    ~Imp() override;

    // Live imps of the process; dropped objects read it.
    static int liveCount;

    void Update(float dt) override;
    // The update sets the velocity itself.
    void UpdateMovement() override {}
    void StepMove() override {}
    void UpdateGoTo() override {}
    void UpdateTargetPoint() override;
    void OnAnimationEvent(float dt) override;
    bool ReplanPath(AI* other) override;
    void SetState(int value) override;
    void Die() override;
    void LoadParams(engXmlNode& element) override;
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;
    bool IsCellBlocked(int x, int y, bool flag, const vec2<int>& from) override;
    bool IsWalkableCell(int x, int y, bool standFlag, bool diagonalBelow) override;
    bool CanEnterCell(int x, int y, const vec2<int>& from) override;
    bool CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) override;
    bool CanDropTo(const vec2<int>& cand, const vec2<int>& cur) override;
    bool CanJumpTo(const vec2<int>& cand, const vec2<int>& cur) override;
    bool CanGoUp(const vec2<int>& cand, const vec2<int>& cur) override;
    bool CanGoDown(const vec2<int>& cand, const vec2<int>& cur) override;

    // The board's hand-over: an idle, empty imp with catches left.
    bool IsReadyToCollect() const override;
    void TakeCandidate(const Pair& candidate) override { TakePair(candidate); }
    void TakePair(const Pair& pair);
    // A flight to the nearest revealed warehouse; unless forced, not before
    // the retry timer has run out.
    void SeekDelivery(bool forced);
    // Drops the load and flies out through the top row.
    void Leave();
    // The skeleton's "cargo_slot": the carried resource's icon.
    void DrawCargo(SpineAnimationEntity::SlotGeom* slot);

    // Search results.
    void OnPairPath(bool found);
    void OnDeliveryPath(bool found);
    void OnLeavePath(bool found);
    void OnEscapePath(bool found);

    DynamicEntity* Target() const;
    void ReleasePair();
    // One unit of the load where the imp is; the load is gone after.
    void DropCargo();

    // Fields, in order.
    float emptySpeed = 40.0f;
    float cargoSpeed = 40.0f;
    // The resource carried; -1 none.
    int32_t cargo = -1;
    Ref<ExPair> currentPair;
    float retryTimer = 0.0f;
    int32_t catchesLeft = 10;
    std::vector<vec2<int>> visited;
    float life = 300.0f;

    // Not saved.
    float idleTime0 = 0.0f;
    // A fade-out of the departure is running.
    bool fadeStarted = false;
    Ref<Sprite> cargoIcon;
    int32_t cargoIconIndex = -1;
};
