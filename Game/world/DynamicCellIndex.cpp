/*
 * Keeps the objects of a cell in a doubly linked chain that runs through the objects themselves,
 * with a hash map leading from the packed cell to the chain's head. File takes an object out of
 * the index that held it and puts it at the head of its new cell's chain; Remove closes the gap
 * through Unlink. An object's cellIndex_ tells which index holds it.
 */
#include "world/DynamicCellIndex.h"

#include "objects/DynamicEntity.h"

DynamicCellIndex::~DynamicCellIndex() { Clear(); }

void DynamicCellIndex::File(DynamicEntity* object, const vec2<int>& cell) {
    if (!object) return;
    if (object->cellIndex_ == this && object->filedCell_ == cell) return;
    // This comes before the new links are set, since it reads the old cell and clears the links.
    if (object->cellIndex_) object->cellIndex_->Remove(object);
    DynamicEntity*& head = heads_[Key(cell)];
    object->cellIndex_ = this;
    object->filedCell_ = cell;
    object->prevFiled_ = nullptr;
    object->nextFiled_ = head;
    if (head) head->prevFiled_ = object;
    head = object;
    ++count_;
}

void DynamicCellIndex::Remove(DynamicEntity* object) {
    if (!object || object->cellIndex_ != this) return;
    Unlink(object);
    --count_;
}

void DynamicCellIndex::Unlink(DynamicEntity* object) {
    if (object->prevFiled_) {
        object->prevFiled_->nextFiled_ = object->nextFiled_;
    } else {
        // Without a predecessor the object is its cell's head, found through filedCell_, which
        // must therefore stay unchanged while it is filed. The entry goes with the last object, so
        // a stored head is not null.
        const auto at = heads_.find(Key(object->filedCell_));
        if (at != heads_.end()) {
            if (object->nextFiled_)
                at->second = object->nextFiled_;
            else
                heads_.erase(at);
        }
    }
    if (object->nextFiled_) object->nextFiled_->prevFiled_ = object->prevFiled_;
    object->cellIndex_ = nullptr;
    object->prevFiled_ = nullptr;
    object->nextFiled_ = nullptr;
}

void DynamicCellIndex::Clear() {
    for (const auto& cell : heads_)
        for (DynamicEntity* object = cell.second; object;) {
            DynamicEntity* next = object->nextFiled_;
            object->cellIndex_ = nullptr;
            object->prevFiled_ = nullptr;
            object->nextFiled_ = nullptr;
            object = next;
        }
    heads_.clear();
    count_ = 0;
}

void DynamicCellIndex::Collect(const vec2<int>& cell, std::vector<DynamicEntity*>& out) const {
    const auto at = heads_.find(Key(cell));
    if (at == heads_.end()) return;
    for (DynamicEntity* object = at->second; object; object = object->nextFiled_) out.push_back(object);
}

bool DynamicCellIndex::Holds(const DynamicEntity* object) const { return object && object->cellIndex_ == this; }
