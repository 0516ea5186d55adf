// The registry of the game's quests. For now it holds only the list the
// profile walks: each quest's name hash and its two flags.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class QuestInstance : public ReferenceCount {
public:
    uint32_t nameHash = 0;
    // Set once the quest's XML definition has been read.
    bool definitionRead = false;
    bool completed = false;
};

class QuestsManager : public ReferenceCount, public IInstance<QuestsManager> {
public:
    // In list order; game events pass through the quests in this order.
    std::vector<Ref<QuestInstance>> quests;
};
