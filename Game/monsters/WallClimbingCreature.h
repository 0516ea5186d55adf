// Wall climbing for the species that go up and down rock faces: the twelve
// climbing animations and the two scans of the owner's path that find where
// a climb up ends and whether a way down needs a climb along a wall.
#pragma once

#include <cstdint>

#include "creatures/AI.h"
#include "framework/core/vec2.h"

class engXmlNode;

class WallClimbingCreature {
public:
    // The first slot of the climbing animations and one past the last.
    static constexpr int32_t FIRST_SLOT = 40;
    static constexpr int32_t SLOT_END = 52;

    explicit WallClimbingCreature(AI* owner) : climber(owner) {}
    virtual ~WallClimbingCreature() = default;
    // The owner's own update serves here too.
    virtual void Update(float dt) { (void)dt; }

    // The climbing names with their slots.
    static const AI::AnimationNameTable& ClimbAnimationNames();
    // Loads the description's climbing animations into their slots.
    void LoadClimbAnimations(const engXmlNode& element);
    // direction: -1 a wall on the left, +1 on the right. The top cell of the
    // vertical run the path climbs from here; true when that run needs a
    // real climb up a wall that holds all along and the path then steps
    // off to the wall's side.
    bool FindClimbTop(int8_t direction, vec2<int>& out);
    // True when the way down from the next waypoint needs a climb down the
    // wall on that side; out is the lowest cell of the run.
    bool FindClimbDownStart(int8_t direction, vec2<int>& out);

    AI* climber = nullptr;
    // Ladders and footholds make a run no climb; when clear every run is one.
    bool ladderCheck = true;

private:
    bool Standable(const vec2<int>& at);
};
