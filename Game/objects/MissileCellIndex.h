// The live missiles filed under the cells their boxes sweep this frame, so
// that a target asks only after the missiles near its box instead of testing
// every one. Rebuilt on the first question after any missile moved, was
// launched or went; answers keep the missiles' list order.
#pragma once

#include <cstdint>
#include <vector>

#include "session/BBox.h"

class MissileWeapon;
class World;

class MissileCellIndex {
public:
    // The index of the current World.
    static MissileCellIndex& Shared();

    // The missiles, in list order, whose swept boxes may meet the box: every
    // missile that does is among them.
    void Collect(const World& world, const BBox& box, std::vector<MissileWeapon*>& out);

private:
    void Rebuild(const World& world);
    // Files the list position under the cell, once per missile.
    void File(int cellIndex, int32_t missile);

    const World* world_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t blockSize_ = 0;
    uint64_t builtAt_ = ~uint64_t(0);
    // Per cell the first entry, -1 none; entries chain to the next.
    std::vector<int32_t> heads_;
    std::vector<int32_t> touched_;
    struct Entry {
        int32_t missile;
        int32_t next;
    };
    std::vector<Entry> entries_;
    std::vector<MissileWeapon*> missiles_;
    // The last missile filed under each cell, so a missile is filed once.
    std::vector<int32_t> lastFiled_;
    std::vector<uint8_t> seen_;
    std::vector<int32_t> found_;
};
