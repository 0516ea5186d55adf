// The jobs, states and paths an agent returns to after an interruption such
// as digging.
#pragma once

#include <cstdint>
#include <vector>

#include "creatures/PathContainer.h"
#include "framework/core/ReferenceCount.h"

class AI;

class AIStateStack : public ReferenceCount {
public:
    explicit AIStateStack(AI* owner_) : owner(owner_) {}

    // Pushes the owner's current job and state.
    void Store();
    // Sets the owner's job, then its state, from the tops and pops them;
    // nothing unless both stacks hold one.
    void Restore();
    // The owner's path takes the top entry's walk (index, goal, start,
    // found, flags, point count, points); the entry is popped.
    void RestorePath();

    AI* owner = nullptr;
    // Vectors: every creature has a stack and most never use it, so it
    // allocates nothing until it does.
    std::vector<int32_t> jobs;
    std::vector<int32_t> states;
    // Copies of paths pushed by the requester.
    std::vector<PathContainer> paths;
};
