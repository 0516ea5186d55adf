// The horn spell that calls the dwarves. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class MHorn : public ItemEntity {
public:
    explicit MHorn(const Item* type) : ItemEntity(type) { ++liveCount; }
    ~MHorn() override { --liveCount; }
    MHorn(const MHorn&) = delete;
    MHorn& operator=(const MHorn&) = delete;

    // Horns in being: while one sounds the dwarves ignore what they avoid.
    static inline int32_t liveCount = 0;
};
