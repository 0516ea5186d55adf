// The octopus: a flyer of the sky above the surface. It builds its nest on
// ground high above the horizon, flies to trees near the nest to graze and
// back, and attacks dwarves that come near it or its nest. New octopuses
// hatch from nests with eggs or appear in free sky cells while the level
// has fewer than its width allows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "creatures/AI_Task.h"
#include "creatures/PathMaker.h"
#include "fauna/Animal.h"

class IEnemyBase;

class Octopus : public Animal, public AI_TaskManagerV2 {
public:
    static constexpr int32_t KIND = 0x4C1F;
    static constexpr int32_t KIND_NEST = 0x1820;
    // Seconds between two spawn steps.
    static constexpr float SPAWN_INTERVAL = 180.0f;
    // Draws of a free sky cell per spawn step; the last one never creates.
    static constexpr int SPAWN_DRAWS = 20;
    // Nests keep this squared cell distance from one another and more.
    static constexpr int NEST_SPACING_SQ = 100;

    Octopus(const HashStringBase<32>& typeName, const vec2<int>& cell);
    ~Octopus() override;

    void Update(float dt) override;
    void StepMove() override {}
    void UpdateGoTo() override {}
    void UpdateTargetPoint() override;
    bool IsWalkableCell(int x, int y, bool standFlag, bool diagonalBelow) override;
    bool CanEnterCell(int x, int y, const vec2<int>& from) override;
    bool CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) override;
    bool CanDropTo(const vec2<int>& cand, const vec2<int>& cur) override;
    bool CanJumpTo(const vec2<int>& cand, const vec2<int>& cur) override;
    bool CanGoUp(const vec2<int>& cand, const vec2<int>& cur) override;
    bool CanGoDown(const vec2<int>& cand, const vec2<int>& cur) override;
    Ref<IEnemyBase> FindCandidate() override { return FindTarget(); }
    void Think() override;
    void HandleMessage(const std::string& key, const EntityMessage& value) override;
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;
    int GetKind() override { return KIND; }
    // Passive while captive or in a timed action, else hostile.
    int GetThreatClass() override { return captive || state == AIAction::TimedAction ? 8 : 2; }

    // Plans a flight to a nest place; true when it did, or while it aligns.
    bool TryBuildNest();
    bool CanPlaceNest(int x, int y);
    // The nest's cell; a nest that is gone is forgotten and (0, 0) answered.
    vec2<int> GetNestCell();
    // A free tree cell on ground near the nest, (0, 0) when none.
    vec2<int> FindPastureCell(const vec2<int>& nestCell);
    Ref<IEnemyBase> FindTarget();

    // The spawn step of the spawner frame.
    static void Spawn();
    // The rows a spawn draws from, ordered: 5 and horizon - 10.
    static void SpawnRows(int horizonRow, int& low, int& high);

    // The persistent identifier of its nest; 0 none.
    int32_t nest = 0;

private:
    bool IsSkyRow(int y) const;
};

// The octopus's wandering flight: vertical moves, or sideways to its
// direction; a captive one keeps to "farm_fence" cells.
class PathOctopusPasture : public PathMaker {
public:
    PathOctopusPasture(AI* owner, PathContainer* container);
    bool IsPassable(const vec2<int>& cell, const vec2<int>& from) override;
    PathPoint* PickFallback() override;

    // -1 or +1.
    int32_t direction = 1;
};

// Sends the target the message when the target stands on the cell; fails
// otherwise.
class AI_TaskSendMessageAtPos : public AI_TaskBaseCommon {
public:
    AI_TaskSendMessageAtPos(IEnemyBase* target_, const vec2<int>& cell_, std::string message_);
    ~AI_TaskSendMessageAtPos() override;
    int OnStart() override;
    int OnUpdate(float) override { return 1; }

    Ref<IEnemyBase> target;
    vec2<int> cell;
    std::string message;
};
