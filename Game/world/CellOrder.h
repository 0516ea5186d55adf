// The digging work order of one cell and the World's container of them,
// keyed by cell index. The diggers create and advance the orders; drawing
// reads their progress for the crack frames.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

struct CellOrder {
    // GameClock when a timed order was set; 0 for a work order.
    float startTime = 0.0f;
    // Seconds of a timed order; 0 for a work order.
    float duration = 0.0f;
    uint8_t done = 0;
    float workLeft = 0.0f;
    float workTotal = 0.0f;
    float idleTime = 0.0f;
    uint8_t breakEffectPending = 0;
};

// Orders in a dense vector, found by cell index.
struct CellOrders {
    // Null when the cell has none.
    const CellOrder* Find(int cellIndex) const {
        auto it = index.find(cellIndex);
        return it == index.end() ? nullptr : &orders[static_cast<size_t>(it->second)];
    }

    std::map<int32_t, int32_t> index;
    std::vector<CellOrder> orders;
    std::vector<int32_t> keys;
};
