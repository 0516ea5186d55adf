// The passage rules an agent carries: a list of rules, any one of which may
// let it pass a block.
#pragma once

#include <vector>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class BlockType;

class PassRightsItem : public ReferenceCount {
public:
    virtual bool Allows(const BlockType* type, const vec2<int>& cell, const vec2<int>& from) = 0;
};

class PassRights : public ReferenceCount {
public:
    // Without a type, the cell's foreground type is asked about. The first
    // rule that allows decides; an empty list allows nothing.
    bool CanPass(const BlockType* type, const vec2<int>& cell, const vec2<int>& from);

    std::vector<Ref<PassRightsItem>> items;
};

// Doors, and any move the one-way directions of the two cells forbid.
class PassRightsBlockDoor : public PassRightsItem {
public:
    bool Allows(const BlockType* type, const vec2<int>& cell, const vec2<int>& from) override;
};
