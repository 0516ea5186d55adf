// The floating eye. The level generator leaves beholders dormant in the
// ground; one wakes when its cell is revealed or a dwarf comes into sight,
// then hovers a fixed height over the ground, drifts sideways turn about and
// attacks the dwarves it sees. A beholder of a monster wave heads for the
// colony's houses (or its warehouses) instead.
#pragma once

#include <cstdint>
#include <vector>

#include "creatures/PathMakers.h"
#include "creatures/PathMan.h"
#include "monsters/Monster.h"

class engFile;

// The wild drift: no goal and no distance bound, only sideways in the walk
// direction (or in the owner's column), through cells two high.
class PathBeholderWalk : public PathMonster {
public:
    // direction: its sign is the side (positive right).
    PathBeholderWalk(AI* owner, PathContainer* container, int32_t direction);

    // Without a goal the search ends at the standable node nearest the
    // world's edge on its side.
    int Heuristic(PathPoint* node, PathPoint* goal) override;
    bool IsPassable(const vec2<int>& cell, const vec2<int>& from) override;

    int32_t walkDirection = 1;
};

// The bounded tour: the walk's bounds, and never into the ground's surface
// (a solid cell with open air above it).
class PathBeholderWalkDist : public PathWalk {
public:
    // distance: cells, its sign the side (positive right).
    PathBeholderWalkDist(AI* owner, PathContainer* container, int32_t distance);

    bool IsPassable(const vec2<int>& cell, const vec2<int>& from) override;
};

// The makers a queued request of the beholder makes for itself when it has
// none.
template <>
inline PathBeholderWalk* NewQueuedMaker<PathBeholderWalk>(AI* owner, PathContainer* container) {
    return new PathBeholderWalk(owner, container, 1);
}
template <>
inline PathBeholderWalkDist* NewQueuedMaker<PathBeholderWalkDist>(AI* owner, PathContainer* container) {
    return new PathBeholderWalkDist(owner, container, 5);
}

class Beholder : public Monster {
public:
    static constexpr int32_t KIND = 0x8C0E;
    // Hover band over the ground, in pixels, and the speeds that keep it.
    static constexpr int HOVER_LOW = 50;
    static constexpr int HOVER_HIGH = 55;
    static constexpr float SINK_SPEED = 200.0f;
    static constexpr float RISE_SPEED = 50.0f;
    // The cell row is read this far below the body's centre.
    static constexpr float CELL_OFFSET = 25.0f;
    // The ground is looked for this many cells down, the own cell first.
    static constexpr int GROUND_SCAN = 5;
    // A dormant beholder checks for dwarves this often; an awake wild one
    // drifts again after this long.
    static constexpr float WAKE_CHECK = 0.5f;
    static constexpr float TOUR_PAUSE = 1.0f;
    // A wave goal whose failed search left at most this many points is not
    // tried again.
    static constexpr int REFUSE_POINTS = 5;

    Beholder(const HashStringBase<32>& typeName, const vec2<int>& cell);

    // The frame: waking, the monster frame, the hover, the cell and the
    // wild tours or the wave goal.
    void Update(float dt) override;
    // Skips ahead to the waypoint it drifted into instead of turning back.
    void UpdateTargetPoint() override;
    void UpdateMovement() override;
    // The hover cell holds for the walker as for the rest of the frame.
    void UpdateGoTo() override;
    bool IsWalkableCell(int x, int y, bool standFlag, bool diagonalBelow) override;
    bool CanEnterCell(int x, int y, const vec2<int>& from) override;
    bool CanClimbHere() override { return true; }
    bool CanDropTo(const vec2<int>& cand, const vec2<int>& cur) override;
    bool GoToCell(const vec2<int>& target, bool force) override;
    bool WalkAround(int minDistance, int maxDistance, bool force) override;
    bool IsNearWorker(int radius) override;
    Ref<IEnemyBase> FindCandidate() override { return FindNearestVisibleDwarf(); }
    void AttackStep() override;
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override;
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;
    int GetKind() override { return KIND; }
    // Placed in its hover band over the ground of its cell.
    void OnPlaced() override;

    // A "beholder" made by the registry at the cell; false when none was
    // made (the kind is switched off).
    static bool SpawnAt(const vec2<int>& cell);
    // Pixels from the body's centre down to the ground or deep water below
    // it, looked for over at most five cells.
    int GroundDistance() const;
    // The wave member's goal: the nearest house, else the nearest revealed
    // warehouse, else a short tour.
    void ChooseWaveGoal();
    void OnWaveGoalPath(bool found, PathMaker* maker);
    // The cell of the pixel position with the row read below the centre.
    vec2<int> HoverCell() const;

    // Fields, in order.
    int8_t walkSign = 1;
    float wakeTimer = 0.0f;
    bool dormant = true;
    // Not saved: wave goals whose search found no way.
    std::vector<vec2<int>> refusedGoals;

private:
    // False while the frame ends with the waking checks.
    bool UpdateDormant();
    void UpdateWave();
    void UpdateWild();
    // The hover cell as the agent's cell and raw cell.
    void TakeHoverCell();
    vec2<int> lastHoverCell{-1, -1};
};
