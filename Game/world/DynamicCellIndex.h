// The World's dynamic objects filed under the cell under their position, so
// that a breaking block finds the objects lying at and above it without a
// walk over the whole list. The World files an object when it makes, loads or
// steps it and takes it out when it drops it or clears its list; an object
// that moves itself to another cell (its step, SetPosition, SetCell) is filed
// anew, and one that dies leaves. A position written directly by other code
// is filed at the object's next step, so callers test the cell of what they
// get. Each object carries its links, so filing and leaving take no search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "framework/core/vec2.h"

class DynamicEntity;

class DynamicCellIndex {
public:
    DynamicCellIndex() = default;
    // Lets go of the objects still filed: they outlive it unharmed.
    ~DynamicCellIndex();
    DynamicCellIndex(const DynamicCellIndex&) = delete;
    DynamicCellIndex& operator=(const DynamicCellIndex&) = delete;

    // Files the object under the cell, taking it from wherever it was filed
    // before, in this index or another.
    void File(DynamicEntity* object, const vec2<int>& cell);
    // Nothing when this index does not hold the object.
    void Remove(DynamicEntity* object);
    void Clear();
    // Appends the objects filed under the cell.
    void Collect(const vec2<int>& cell, std::vector<DynamicEntity*>& out) const;
    bool Holds(const DynamicEntity* object) const;
    size_t size() const { return count_; }

private:
    static int64_t Key(const vec2<int>& cell) {
        return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(cell.x)) << 32) |
                                    static_cast<uint32_t>(cell.y));
    }
    void Unlink(DynamicEntity* object);

    // The first object of each cell that holds any; the rest chain on
    // through the objects.
    std::unordered_map<int64_t, DynamicEntity*> heads_;
    size_t count_ = 0;
};
