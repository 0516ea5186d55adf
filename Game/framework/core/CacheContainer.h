// A registry of every live object of a class T (elevators, portals, totems,
// traps...): T derives from CacheContainer<T> and is listed from the end of
// its construction to the start of its destruction. The list holds plain
// pointers, no counts.
#pragma once

#include <vector>

#include "framework/core/iqArray.h"
#include "framework/core/vec2.h"

template <class T>
class CacheContainer {
public:
    // Listed as the CacheContainer part: while this part is built or torn
    // down the object is no T, so it is never converted to one then.
    CacheContainer() { List().push_back(this); }
    CacheContainer(const CacheContainer&) : CacheContainer() {}
    CacheContainer& operator=(const CacheContainer&) { return *this; }
    virtual ~CacheContainer() { RemovePtrSwap(List(), this); }

    virtual bool IsCacheEnabled() { return true; }
    // Whether the object occupies the cell; the classes answer from their cells.
    virtual bool IsAtCell(const vec2<int>& cell) {
        (void)cell;
        return false;
    }

    // Order is not kept: removal swaps the last object into the gap.
    static const std::vector<CacheContainer*>& GetCacheList() { return List(); }

    // The first listed object that occupies the cell, or null.
    static T* FindAtCell(const vec2<int>& cell) {
        for (CacheContainer* object : List())
            if (object->IsAtCell(cell)) return static_cast<T*>(object);
        return nullptr;
    }

private:
    // Never destroyed: objects with static lifetime may unlist themselves
    // during exit.
    static std::vector<CacheContainer*>& List() {
        static auto* list = new std::vector<CacheContainer*>();
        return *list;
    }
};
