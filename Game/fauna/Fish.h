// A fish of the level's ponds. It drifts back and forth a few cells at a
// time, wobbling up and down, blows bubbles, dies a little more than a
// second after it is left on land, and can be called to a fishing line
// (a swim along a path of water cells) and hooked there by a dwarf.
// Nothing of its own is saved: a loaded fish simply starts a new drift.
#pragma once

#include <cstdint>

#include "creatures/Creature.h"
#include "creatures/PathMaker.h"
#include "data/PropertyKeywords.h"

class Fish : public Creature {
public:
    static constexpr int32_t KIND = KIND_FISH;
    // Seconds a hooked fish stays on the line before it swims free again,
    // unless the dwarf has taken it by then.
    static constexpr float HOOK_TIME = 0.5f;
    // Seconds a called fish waits at the line.
    static constexpr float LINE_WAIT = 4.0f;
    // Cells of a dwarf within which a fish out of view still lives.
    static constexpr int NEAR_DWARF = 5;
    // Render layer of its bubbles.
    static constexpr int BUBBLE_LAYER = 93;

    Fish(const HashStringBase<32>& typeName, const vec2<int>& cell, int32_t kind = KIND);
    ~Fish() override;

    void Update(float dt) override;
    void DrawEffects(const vec2<float>& offset) override;
    // A fish has one body box whatever it plays.
    void SetAnimationIndex(int index) override { animationIndex = index; }
    void Die() override;
    void GetNeighbours(std::vector<PathPoint*>& out, PathPoint* node, PathPoint* goal, PathMaker* maker) override;
    // Every water cell carries a fish.
    bool IsWalkableCell(int x, int y, bool standFlag, bool diagonalBelow) override {
        (void)x;
        (void)y;
        (void)standFlag;
        (void)diagonalBelow;
        return true;
    }

    // A fishing line calls the fish to the cell: a swim search unless one
    // of its own is still pending.
    void SwimTo(const vec2<int>& goal);
    void OnSwimPathBuilt(bool found);
    // On the line at the pixel point: still, in the hooked state.
    void Hook(const vec2<float>& point);

    // The draw angle of a fish moving with the velocity, in degrees: the
    // slope of its motion, nose down when it sinks forward.
    static float DrawRotation(const vec2<float>& velocity);

    // Out of water, and also the time spent hooked.
    float dryTimer = 0.0f;
    // Pixels of the current drift.
    int32_t swimDistance = 0;
    // Where the current drift began.
    float startX = 0.0f;
    float startY = 0.0f;
    // Seconds to the next bubbles.
    float bubbleTimer = -1.0f;
    // The bubbles that follow the fish; -1 none.
    int32_t bubbleEffect = -1;

private:
    // The water at its pixel position holds any of it.
    bool IsInWater() const;
    void Drift();
    void UpdateBubbles();
    void SwimAlongPath(float dt);
};

// The fish of the level's ponds as the creature descriptions name it; it
// behaves exactly as a Fish.
class Piranha : public Fish {
public:
    static constexpr int32_t KIND = 0x2407;

    Piranha(const HashStringBase<32>& typeName, const vec2<int>& cell) : Fish(typeName, cell, KIND) {}

    void Update(float dt) override { Fish::Update(dt); }
};

// A swim through water cells to one goal cell.
class PathFishSwim : public PathMaker {
public:
    PathFishSwim(AI* owner, PathContainer* container) : PathMaker(owner, container) {}

    bool IsPassable(const vec2<int>& cell, const vec2<int>& from) override;
    PathPoint* CheckGoal(PathPoint* node, PathPoint* goal) override;
};
