// The base of the land animals: a creature that wanders, flees from what
// hurts it, swims out of water, keeps out of deep water and of the dwarves
// it flees past, and pays clan experience when it is killed. The chicken,
// the sheep (with the yak and the cave beast) and the octopus stand on it.
#pragma once

#include <cstdint>

#include "creatures/Creature.h"
#include "creatures/PathMaker.h"

class IEnemyBase;

class Animal : public Creature {
public:
    static constexpr int32_t KIND = 0x4000;

    Animal(const HashStringBase<32>& typeName, const vec2<int>& cell, int32_t kind = KIND);
    ~Animal() override;

    void Update(float dt) override;
    void UpdateMovement() override;
    // Holding on or swimming needs more than a one-cell climb.
    bool CanClimbHere() override { return overHigh > 1; }
    void LoadParams(engXmlNode& element) override;
    int GetSide() override { return 2; }
    bool CanEnterCell(int x, int y, const vec2<int>& from) override;
    bool CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) override { return CanMoveUp(cand, cur); }
    bool CanDropTo(const vec2<int>& cand, const vec2<int>& cur) override;
    bool CanJumpTo(const vec2<int>& cand, const vec2<int>& cur) override;
    // Animals move only orthogonally.
    bool CanGoUp(const vec2<int>&, const vec2<int>&) override { return false; }
    bool CanGoDown(const vec2<int>&, const vec2<int>&) override { return false; }
    // A threat the combat layer will not attack: the animal flees it.
    void HandleNonEnemy(IEnemyBase* candidate) override { StartEscape(candidate); }

    // The animal's own slot: walks on (state 4) along what it has planned;
    // species with searches of their own plan here.
    virtual bool ResumeWalk();

    // The climb test of the path finder: swimming up, or beside a wall no
    // higher than overHigh.
    bool CanMoveUp(const vec2<int>& to, const vec2<int>& from);
    // A flight from the threat (may be null) over escapeDistance columns.
    void StartEscape(IEnemyBase* threat);
    void OnEscapePathBuilt(bool found);
    // The escape search found no room: the animal stands and fights or waits.
    bool IsCornered() const;

    // The steps of the update after the creature's own.
    void GiveWayToKin();
    void PayKillExperience();
    void LeaveDeepWater();
    void JumpOutOfWater();

    // Cells it climbs in one move, cells it may drop, columns a flight covers.
    int32_t overHigh = 1;
    int32_t jumpDown = 10000;
    int32_t escapeDistance = 0;
    // The clan was paid for its kill; not saved (a dead animal is not kept).
    uint8_t killPaid = 0;
};

// A flight: any node far enough sideways from the start that is not the
// threat's cell.
class PathAnimalEscape : public PathMaker {
public:
    PathAnimalEscape(AI* owner, PathContainer* container, IEnemyBase* threat, int32_t distance);
    ~PathAnimalEscape() override;
    PathPoint* CheckGoal(PathPoint* node, PathPoint* goal) override;

    Ref<IEnemyBase> threat;
    int32_t escapeDistance = 0;
};
