// The digging work order of one cell and the World's container of them,
// keyed by cell index. The diggers create and advance the orders; drawing
// reads their progress for the crack frames.
#pragma once

#include <cstddef>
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

// Orders in a dense vector in insertion order, found by cell index.
struct CellOrders {
    // Null when the cell has none.
    const CellOrder* Find(int cellIndex) const {
        auto it = index.find(cellIndex);
        return it == index.end() ? nullptr : &orders[static_cast<size_t>(it->second)];
    }
    CellOrder* Find(int cellIndex) {
        return const_cast<CellOrder*>(static_cast<const CellOrders&>(*this).Find(cellIndex));
    }
    // A zeroed order for the cell, appended; the existing one when it has one.
    CellOrder& Add(int cellIndex) {
        if (CellOrder* found = Find(cellIndex)) return *found;
        index[cellIndex] = static_cast<int32_t>(orders.size());
        keys.push_back(cellIndex);
        orders.emplace_back();
        return orders.back();
    }
    // Removes the order at a position; the later ones keep their order.
    void EraseAt(size_t position) {
        if (position >= orders.size()) return;
        index.erase(keys[position]);
        orders.erase(orders.begin() + static_cast<std::ptrdiff_t>(position));
        keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(position));
        for (auto& entry : index)
            if (entry.second > static_cast<int32_t>(position)) --entry.second;
    }
    void Clear() {
        index.clear();
        orders.clear();
        keys.clear();
    }

    std::map<int32_t, int32_t> index;
    std::vector<CellOrder> orders;
    std::vector<int32_t> keys;
};
