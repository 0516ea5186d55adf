// The tree mite: a dwarf starting to dig a tall tree may let one out at the
// tree's top. It drops onto a dwarf digging in its column or the next one,
// fights back whoever hurts it, and with nothing to do walks back into its
// tree, where it fades away. Doors stop it.
#pragma once

#include <cstdint>

#include "creatures/PathMakers.h"
#include "monsters/Monster.h"

class Mite : public Monster {
public:
    static constexpr int32_t KIND = 0x8C0B;
    // Seconds between two mites once a draw has passed.
    static constexpr float SPAWN_PAUSE = 60.0f;
    static constexpr float APPEAR_TIME = 0.6f;
    static constexpr float FADE_HOME_TIME = 0.5f;
    // A falling mite slides towards its victim's x, and snaps onto it when near.
    static constexpr float FALL_SLIDE_SPEED = 60.0f;
    static constexpr float FALL_SNAP = 4.0f;
    // Standing this long it goes home.
    static constexpr float IDLE_BEFORE_HOME = 1.0f;

    Mite(const HashStringBase<32>& typeName, const vec2<int>& cell);
    ~Mite() override;

    void Update(float dt) override;
    void SetCell(int x, int y) override;
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;
    Ref<IEnemyBase> FindCandidate() override { return FindNearestVisibleDwarf(); }
    // The walk home.
    void Expire() override;
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override;

    void OnHomePath(bool found, PathMaker* maker);

    // Called by the dig task when a dwarf begins to dig the cell.
    static void TrySpawnFromTree(const vec2<int>& cell);
    // The first active dwarf of the roster digging in the cell's column or
    // one beside it, at any height; null when none.
    static Ref<IEnemyBase> FindDiggingDwarf(const vec2<int>& cell);
    // The cell's block, foreground else background, is a tree or part of one.
    static bool IsTreeCell(int x, int y);

    // Kept unused: the path search asks the agent's own tests.
    bool IsHomeWalkable(int x, int y, bool home);
    bool CanHoldInTree(int x, int y, bool flag);

    // Fields, in order.
    vec2<int> homeCell;
    // Not saved: seconds to the next bite animation while attacking.
    float biteTimer = 0.0f;
};

// The mite's way home: the agent's moves, but never more than the column
// limit away from the home column; a tree cell over solid ground costs more.
class PathMite : public PathMonster {
public:
    PathMite(AI* owner, PathContainer* container, int32_t columnLimit, const vec2<int>& home);

    int StepCost(PathPoint* from, PathPoint* to) override;
    void GetNeighbours(std::vector<PathPoint*>& out, PathPoint* node, PathPoint* goal) override;

    // A tree cell over a blocked one.
    static constexpr int TREE_ON_GROUND_COST = 30;

    int32_t columnLimit = 0;
    int32_t homeColumn = 0;
    int32_t homeRow = 0;
};
