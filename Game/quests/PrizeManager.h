// The seasonal prizes of the running game. For now its state word and its
// section of the game file; the prizes themselves come with the quests.
#pragma once

#include <cstdint>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class engFile;

class PrizeManager : public ReferenceCount, public IInstance<PrizeManager> {
public:
    PrizeManager() = default;
    PrizeManager(const PrizeManager&) = delete;
    PrizeManager& operator=(const PrizeManager&) = delete;

    // One int32. Files older than the prizes hold none: Load then reads
    // nothing and keeps the state.
    void Save(engFile& stream) const;
    bool Load(engFile& stream);

    // Builds a "pumpkin" at the cell when it is off screen, between 13
    // October and 5 November of the local date, on a level that is not a
    // biome; counts it in state.
    void TryPlacePumpkin(const vec2<int>& cell);

    // Once per played frame with the frame time; the prizes' own timers
    // come with the quests.
    void Update(float dt) { (void)dt; }

    // The pumpkins placed so far.
    int32_t state = 0;
};
