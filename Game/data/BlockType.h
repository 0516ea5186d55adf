// A block type of "data/blocks.xml". For now only what the resource types
// read of the block they build: its index, name and properties.
#pragma once

#include <cstdint>

#include "data/Properties.h"
#include "framework/core/HashStringBase.h"

class BlockType {
public:
    // Own position in the World's block-type table.
    int32_t index = 0;
    HashStringBase<32> name;
    Properties properties;
};
