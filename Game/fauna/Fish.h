// A fish of the level's ponds: the creature a fishing dwarf calls to its
// line, hooks and lands. Its swimming, drifting and bubbles come with the
// rest of the fauna; this holds what the fishing job asks of it.
#pragma once

#include <cstdint>

#include "creatures/Creature.h"
#include "data/PropertyKeywords.h"

class Fish : public Creature {
public:
    Fish(const HashStringBase<32>& typeName, const vec2<int>& cell, int32_t kind = KIND_FISH);

    // On the line at the point: still, in the hooked state.
    void Hook(const vec2<float>& point);
    // A fishing line calls the fish to the cell.
    void SwimTo(const vec2<int>& goal);

    // Out of water, and also the time spent hooked.
    float dryTimer = 0.0f;
    // Where the last call sent the fish; the no-point value when none.
    vec2<int> swimGoal;
};

// The fish of the level's ponds as the creature descriptions name it.
class Piranha : public Fish {
public:
    static constexpr int32_t KIND = 0x2407;

    Piranha(const HashStringBase<32>& typeName, const vec2<int>& cell) : Fish(typeName, cell, KIND) {}
};
