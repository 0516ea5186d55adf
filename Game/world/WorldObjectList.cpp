/*
 * Keeps a list of references and, beside it, a hash table that leads from a cell to a bucket of
 * the objects whose span holds it. Adding an object stores its span and its order number in the
 * object itself; moving or erasing it walks that stored span to undo the entries before new ones
 * are made. Each object points back to the one list that indexes it, and the changes here check or
 * reset that pointer, so an object taken over by a second list is left alone by the first.
 */
#include "objects/ItemEntity.h"
#include "world/WorldObjectList.h"

#include <algorithm>

namespace {

const std::vector<ItemEntity*> kNone;

}  // namespace

// Objects may outlive the list through other references, so their back pointers are cleared here.
WorldObjectList::~WorldObjectList() {
    for (const Ref<ItemEntity>& object : items_)
        if (object) Detach(object.Get());
}

void WorldObjectList::reserve(size_t n) { items_.reserve(n); }

void WorldObjectList::push_back(const Ref<ItemEntity>& object) {
    items_.push_back(object);
    ItemEntity* o = object.Get();
    if (!o) return;
    // The same object may stand in the list more than once; it is indexed once, and listSlots_
    // counts the places so that erase drops the index entry with the last of them.
    if (o->indexList_ == this) {
        ++o->listSlots_;
        return;
    }
    // The old list must let go first: its entries are found by the span stored in the object,
    // which Index overwrites.
    if (o->indexList_) o->indexList_->Unindex(o);
    o->indexList_ = this;
    o->listSlots_ = 1;
    o->listOrder_ = nextOrder_++;
    Index(o);
}

WorldObjectList::const_iterator WorldObjectList::erase(const_iterator at) {
    // Held until the list is consistent again: the last count may go with
    // the erase, and the object's destructor may look at the world.
    const Ref<ItemEntity> keep = *at;
    ItemEntity* o = keep.Get();
    if (o && o->indexList_ == this && --o->listSlots_ <= 0) {
        Unindex(o);
        Detach(o);
    }
    return items_.erase(at);
}

void WorldObjectList::clear() {
    for (const Ref<ItemEntity>& object : items_)
        if (object) Detach(object.Get());
    std::fill(table_.begin(), table_.end(), Slot());
    used_ = 0;
    buckets_.clear();
    freeBuckets_.clear();
    // The references go last, from a local vector, so that a destructor run by them meets a list
    // that is already empty.
    std::vector<Ref<ItemEntity>> old;
    old.swap(items_);
}

const std::vector<ItemEntity*>& WorldObjectList::At(const vec2<int>& cell) const {
    // Also covers the table before its first growth, where Probe would have no slot to read.
    if (used_ == 0) return kNone;
    const Slot& slot = table_[Probe(Key(cell))];
    return slot.bucket < 0 ? kNone : buckets_[static_cast<size_t>(slot.bucket)];
}

void WorldObjectList::Reindex(ItemEntity* object) {
    if (!object || object->indexList_ != this) return;
    vec2<int> first;
    vec2<int> last;
    object->GetCellSpan(first, last);
    if (first == object->spanFirst_ && last == object->spanLast_) return;
    Unindex(object);
    Index(object);
}

size_t WorldObjectList::Home(int64_t key) const {
    // The mask in place of a modulo needs a power-of-two table size, which Grow keeps: 16, 32, 64
    // and so on.
    uint64_t h = static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 32;
    return static_cast<size_t>(h) & (table_.size() - 1);
}

size_t WorldObjectList::Probe(int64_t key) const {
    const size_t mask = table_.size() - 1;
    size_t i = Home(key);
    while (table_[i].bucket >= 0 && table_[i].key != key) i = (i + 1) & mask;
    return i;
}

void WorldObjectList::Grow() {
    std::vector<Slot> old;
    old.swap(table_);
    table_.assign(std::max<size_t>(16, old.size() * 2), Slot());
    for (const Slot& slot : old)
        if (slot.bucket >= 0) table_[Probe(slot.key)] = slot;
}

void WorldObjectList::Add(ItemEntity* object, const vec2<int>& cell) {
    // At most half full, so that a probe always meets an empty slot.
    if ((used_ + 1) * 2 > table_.size()) Grow();
    const int64_t key = Key(cell);
    Slot& slot = table_[Probe(key)];
    if (slot.bucket < 0) {
        if (freeBuckets_.empty()) {
            slot.bucket = static_cast<int32_t>(buckets_.size());
            buckets_.emplace_back();
        } else {
            slot.bucket = freeBuckets_.back();
            freeBuckets_.pop_back();
        }
        slot.key = key;
        ++used_;
    }
    std::vector<ItemEntity*>& bucket = buckets_[static_cast<size_t>(slot.bucket)];
    if (std::find(bucket.begin(), bucket.end(), object) != bucket.end()) return;
    // Inserting by listOrder_ gives an object that moved into the cell its place in list order,
    // not the last place.
    const auto later = std::find_if(bucket.begin(), bucket.end(),
                                    [object](const ItemEntity* o) { return o->listOrder_ > object->listOrder_; });
    bucket.insert(later, object);
}

void WorldObjectList::Remove(ItemEntity* object, const vec2<int>& cell) {
    if (used_ == 0) return;
    size_t hole = Probe(Key(cell));
    if (table_[hole].bucket < 0) return;
    std::vector<ItemEntity*>& bucket = buckets_[static_cast<size_t>(table_[hole].bucket)];
    bucket.erase(std::remove(bucket.begin(), bucket.end(), object), bucket.end());
    if (!bucket.empty()) return;
    // The emptied bucket stays in buckets_ for Add to reuse, so the indices held by other slots
    // remain valid.
    freeBuckets_.push_back(table_[hole].bucket);
    // Backward-shift deletion: later entries of the probe run move into the
    // hole unless their home lies after it.
    const size_t mask = table_.size() - 1;
    for (size_t j = (hole + 1) & mask; table_[j].bucket >= 0; j = (j + 1) & mask) {
        const size_t home = Home(table_[j].key);
        // The second form handles a run that wraps round the table's end. With the hole at 14 and
        // j at 1, an entry with home 15 stays, while one with home 14 moves into the hole.
        const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (stays) continue;
        table_[hole] = table_[j];
        hole = j;
    }
    table_[hole] = Slot();
    --used_;
}

void WorldObjectList::Index(ItemEntity* object) {
    object->GetCellSpan(object->spanFirst_, object->spanLast_);
    // The 64-bit counters let a span end at the largest int without overflowing the loop.
    for (int64_t y = object->spanFirst_.y; y <= object->spanLast_.y; ++y)
        for (int64_t x = object->spanFirst_.x; x <= object->spanLast_.x; ++x)
            Add(object, vec2<int>(static_cast<int>(x), static_cast<int>(y)));
}

// Walks the span stored by Index and not the object's present one, which may already have changed.
void WorldObjectList::Unindex(ItemEntity* object) {
    for (int64_t y = object->spanFirst_.y; y <= object->spanLast_.y; ++y)
        for (int64_t x = object->spanFirst_.x; x <= object->spanLast_.x; ++x)
            Remove(object, vec2<int>(static_cast<int>(x), static_cast<int>(y)));
}

void WorldObjectList::Detach(ItemEntity* object) {
    if (object->indexList_ != this) return;
    object->indexList_ = nullptr;
    object->listSlots_ = 0;
}
