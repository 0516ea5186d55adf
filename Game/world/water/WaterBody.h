// A connected body of water collected from one position: its filled
// sub-rows, its open surface and the sub-rows capped by blocks. A working
// object of the water flow, made and dropped within one call.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/vec2.h"

class Water;

class WaterBody {
public:
    explicit WaterBody(Water& water) : owner(&water) {}

    // Floods from start: downward only takes what lies below start, else
    // the body at start's level and up.
    void Collect(const vec2<int>& from, bool downwardOnly);
    // Marks up to n surface cells to sink half a step; once every one is
    // marked the surface sinks one sub-row. Returns how many were marked.
    int Lower(int n);
    void LowerAll();
    // Marks up to n surface cells to rise half a step, spreads the surface
    // where it can; once every one is marked the surface rises a sub-row.
    int Raise(int n);
    void RaiseAll();
    // Brings a ragged surface down to its lowest open level.
    void Flatten();

    vec2<int> start;
    std::vector<vec2<int>> capped;
    std::vector<vec2<int>> surface;
    std::vector<vec2<int>> filled;
    Water* owner = nullptr;
    int minColumn = 99999;
    int surfaceLevel = 0;
    int maxColumn = 0;
    int minSubRow = 99999;

private:
    // The half-step marks of the position's cell (bit 0 raise, bit 1 lower).
    uint8_t* Marks(const vec2<int>& position) const;
    void Empty(const vec2<int>& position);
};
