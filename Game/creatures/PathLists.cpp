#include "creatures/PathLists.h"

#include <algorithm>

#include "creatures/PathContainer.h"

bool PathOpenList::literal = false;

void PathOpenList::Reserve(size_t n) {
    entries_.reserve(n);
    heap_.reserve(n);
}

bool PathOpenList::Contains(const PathPoint* p) const {
    if (literal) return std::find(entries_.begin(), entries_.end(), p) != entries_.end();
    return p->openSlot >= 0;
}

bool PathOpenList::Less(const PathPoint* a, const PathPoint* b) const {
    return a->f < b->f || (a->f == b->f && a->openSlot < b->openSlot);
}

void PathOpenList::Place(size_t i, PathPoint* p) {
    heap_[i] = p;
    p->heapSlot = static_cast<int32_t>(i);
}

void PathOpenList::SiftUp(size_t i) {
    PathPoint* p = heap_[i];
    while (i > 0) {
        const size_t parent = (i - 1) / 2;
        if (!Less(p, heap_[parent])) break;
        Place(i, heap_[parent]);
        i = parent;
    }
    Place(i, p);
}

void PathOpenList::SiftDown(size_t i) {
    PathPoint* p = heap_[i];
    const size_t n = heap_.size();
    for (;;) {
        size_t child = 2 * i + 1;
        if (child >= n) break;
        if (child + 1 < n && Less(heap_[child + 1], heap_[child])) ++child;
        if (!Less(heap_[child], p)) break;
        Place(i, heap_[child]);
        i = child;
    }
    Place(i, p);
}

void PathOpenList::Push(PathPoint* p) {
    p->openSlot = static_cast<int32_t>(entries_.size());
    entries_.push_back(p);
    if (literal) return;
    heap_.push_back(p);
    SiftUp(heap_.size() - 1);
}

void PathOpenList::Remove(PathPoint* p) {
    size_t gap = 0;
    if (literal) {
        const auto it = std::find(entries_.begin(), entries_.end(), p);
        if (it == entries_.end()) return;
        gap = static_cast<size_t>(it - entries_.begin());
    } else {
        if (p->openSlot < 0) return;
        gap = static_cast<size_t>(p->openSlot);
        // Out of the heap first, while every key is still as the heap holds it.
        const size_t at = static_cast<size_t>(p->heapSlot);
        PathPoint* last = heap_.back();
        heap_.pop_back();
        if (at < heap_.size()) {
            Place(at, last);
            SiftUp(at);
            SiftDown(static_cast<size_t>(last->heapSlot));
        }
        p->heapSlot = -1;
    }
    PathPoint* moved = entries_.back();
    entries_[gap] = moved;
    entries_.pop_back();
    p->openSlot = -1;
    if (moved != p) {
        moved->openSlot = static_cast<int32_t>(gap);
        // Its position, and so its key, only went down.
        if (!literal) SiftUp(static_cast<size_t>(moved->heapSlot));
    }
}

void PathOpenList::Update(PathPoint* p) {
    if (literal || p->heapSlot < 0) return;
    SiftUp(static_cast<size_t>(p->heapSlot));
    SiftDown(static_cast<size_t>(p->heapSlot));
}

PathPoint* PathOpenList::Best() const {
    if (entries_.empty()) return nullptr;
    if (!literal) return heap_.front();
    PathPoint* best = entries_.front();
    for (PathPoint* p : entries_)
        if (p->f < best->f) best = p;
    return best;
}

void PathOpenList::Clear() {
    for (PathPoint* p : entries_) p->openSlot = p->heapSlot = -1;
    entries_.clear();
    heap_.clear();
}

size_t PathNodeIndex::Home(int32_t key) const {
    // Fibonacci hashing spreads neighbouring keys over the table.
    return (static_cast<uint32_t>(key) * 2654435769u) & (table_.size() - 1);
}

int32_t PathNodeIndex::Find(int32_t key) const {
    if (table_.empty()) return -1;
    for (size_t i = Home(key);; i = (i + 1) & (table_.size() - 1)) {
        const Entry& e = table_[i];
        if (e.stamp != stamp_) return -1;
        if (e.key == key) return e.slot;
    }
}

void PathNodeIndex::Insert(int32_t key, int32_t slot) {
    if ((count_ + 1) * 2 > table_.size()) Grow();
    for (size_t i = Home(key);; i = (i + 1) & (table_.size() - 1)) {
        Entry& e = table_[i];
        if (e.stamp != stamp_) {
            e = {key, slot, stamp_};
            ++count_;
            return;
        }
        if (e.key == key) {
            e.slot = slot;
            return;
        }
    }
}

void PathNodeIndex::Clear() {
    count_ = 0;
    if (++stamp_ == 0) {
        // The stamp wrapped: old entries could look current again.
        for (Entry& e : table_) e.stamp = 0;
        stamp_ = 1;
    }
}

void PathNodeIndex::Grow() {
    std::vector<Entry> old;
    old.swap(table_);
    table_.assign(old.empty() ? 1024 : old.size() * 2, Entry{});
    const uint32_t oldStamp = stamp_;
    stamp_ = 1;
    count_ = 0;
    for (const Entry& e : old)
        if (e.stamp == oldStamp) Insert(e.key, e.slot);
}
