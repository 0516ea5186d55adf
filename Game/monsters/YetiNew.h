// The yeti of the elf camps: held captive until a dwarf frees it, then it carries
// for the clan. For now a monster of its kind; its tasks and climbing come with
// its species.
#pragma once

#include <cstdint>

#include "monsters/Monster.h"

class YetiNew : public Monster {
public:
    static constexpr int32_t KIND = 0x8C2A;

    YetiNew(const HashStringBase<32>& typeName, const vec2<int>& cell) : Monster(typeName, cell, KIND) {}
};
