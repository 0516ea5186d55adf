// The World's list of world objects, in the order they were added, with an
// index from cell to the objects standing there. The agents' cell tests ask
// after the objects of a cell many times per path node; the index answers
// without a walk over the whole list. It follows every change the list and
// the objects make: objects added, erased or cleared, and every new cell an
// object takes (Entity::SetCell, SetPosition, a load, ItemEntity::MoveToCell).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class ItemEntity;

class WorldObjectList {
public:
    using const_iterator = std::vector<Ref<ItemEntity>>::const_iterator;

    WorldObjectList() = default;
    ~WorldObjectList();
    WorldObjectList(const WorldObjectList&) = delete;
    WorldObjectList& operator=(const WorldObjectList&) = delete;

    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const Ref<ItemEntity>& operator[](size_t i) const { return items_[i]; }
    const Ref<ItemEntity>& front() const { return items_.front(); }
    const Ref<ItemEntity>& back() const { return items_.back(); }
    void reserve(size_t n);

    // An object is indexed by the last list that took it.
    void push_back(const Ref<ItemEntity>& object);
    const_iterator erase(const_iterator at);
    void clear();

    // The objects whose cell span (ItemEntity::GetCellSpan, which holds the
    // object's own cell) holds the cell, in list order; each may still answer
    // OccupiesCell false (flag cleared, a wide object's gap) or be marked for
    // removal, so callers test the objects they get.
    const std::vector<ItemEntity*>& At(const vec2<int>& cell) const;

    // The object's cells changed; nothing when this list does not hold it.
    void Reindex(ItemEntity* object);

private:
    struct Slot {
        int64_t key = 0;
        int32_t bucket = -1;  // -1: empty
    };

    static int64_t Key(const vec2<int>& cell) {
        return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(cell.x)) << 32) |
                                    static_cast<uint32_t>(cell.y));
    }
    size_t Home(int64_t key) const;
    // The slot of the key, or of the empty place where it would go.
    size_t Probe(int64_t key) const;
    void Grow();
    void Add(ItemEntity* object, const vec2<int>& cell);
    void Remove(ItemEntity* object, const vec2<int>& cell);
    void Index(ItemEntity* object);
    void Unindex(ItemEntity* object);
    void Detach(ItemEntity* object);

    std::vector<Ref<ItemEntity>> items_;
    // Open addressing with linear probing from cell key to bucket; a bucket
    // holds its objects sorted by the order they joined the list.
    std::vector<Slot> table_;
    size_t used_ = 0;
    std::vector<std::vector<ItemEntity*>> buckets_;
    std::vector<int32_t> freeBuckets_;
    uint64_t nextOrder_ = 1;
};
