// A creature's way through a block: the digging capability of the species
// that tunnel. For now the record its creature saves with it; the digging
// itself comes with the block behaviours.
#pragma once

#include <cstdint>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class Creature;
class engFile;

class CanDigs : public ReferenceCount {
public:
    explicit CanDigs(Creature* owner_) : owner(owner_) {}
    virtual bool Save(engFile& stream);
    // The flag from version 131 on, the dig cell from 141 on.
    virtual bool Load(engFile& stream);

    void StartDig(const vec2<int>& cell);
    // Every frame while the owner may dig: opens the work order on the first
    // call, then ends the dig when the block went or changed.
    void DigStep();
    // One strike; true when the block is done.
    bool Update(float strength);

    Creature* owner = nullptr;
    int32_t blockType = -1;
    int32_t value = 0;
    uint8_t starting = 0;
    vec2<int> digCell;
    uint8_t flag = 0;
};
