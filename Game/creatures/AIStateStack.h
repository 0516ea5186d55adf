// The saved jobs, states and paths an agent returns to after an
// interruption. For now the record the agent creates; its operations come
// with the path requests.
#pragma once

#include <cstdint>
#include <vector>

#include "creatures/PathContainer.h"
#include "framework/core/ReferenceCount.h"

class AI;

class AIStateStack : public ReferenceCount {
public:
    explicit AIStateStack(AI* owner_) : owner(owner_) {}

    std::vector<int32_t> jobs;
    std::vector<int32_t> states;
    std::vector<Ref<PathContainer>> paths;
    AI* owner = nullptr;
};
