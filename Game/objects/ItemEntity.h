// A world object built from an item definition. For now its definition,
// the cell it stands on and the cell tests the world asks of it.
#pragma once

#include "data/Item.h"
#include "framework/core/BaseIdentifierItem.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class ItemEntity : public ReferenceCount, public BaseIdentifierItem {
public:
    explicit ItemEntity(Item* item_ = nullptr) : item(item_) {}
    ItemEntity(const ItemEntity&) = delete;
    ItemEntity& operator=(const ItemEntity&) = delete;

    virtual vec2<int> GetCell() const { return cell; }
    // Whether the object stands on the cell.
    virtual bool OccupiesCell(const vec2<int>& at) const { return occupiesCell && GetCell() == at; }
    // Used when the grid is cropped or centred.
    virtual void MoveToCell(int x, int y) { cell = vec2<int>(x, y); }
    // Queues the object's images; the looks come with the world objects.
    virtual void DrawImages(const vec2<float>& scroll) { (void)scroll; }
    // A "nodig_under" object forbids digging the row under it, within the
    // property's radius.
    bool BlocksDigBelow(const vec2<int>& at) const;

    Ref<Item> item;
    vec2<int> cell;
    // Objects that do not hold their cell (carried, flying) are passed over
    // by the cell tests.
    bool occupiesCell = true;
};
