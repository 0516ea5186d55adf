// A creature's way through a block: the digging capability of the species
// that tunnel. It steps the creature to the dig cell, opens a work order on
// it sized by the block's hardness, turns each strike into progress shared
// among the creatures digging the same cell, and breaks the block when the
// work is done.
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
    void StopDig();
    // Creatures of the range in state 2 digging self's cell.
    static int CountDiggersAt(const Ref<Creature>* first, const Ref<Creature>* last, const CanDigs* self);
    // The work a block takes from a creature at the cell: its hardness,
    // half the back wall's up to as much again, outside houses times the
    // ratio; 0.1 for a creeping plant.
    static float WorkAmount(const vec2<int>& cell);

    Creature* owner = nullptr;
    int32_t blockType = -1;
    int32_t value = 0;
    uint8_t starting = 0;
    vec2<int> digCell;
    uint8_t flag = 0;

private:
    void RemoveFromHistory();
};
