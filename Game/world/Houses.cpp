/*
 * Answers which house, room, door or piece of furniture is at a cell by scanning plain lists,
 * where the first match wins. The pointers handed out are borrowed from the Refs in those lists.
 */
#include "world/Houses.h"

#include <algorithm>

bool House::ContainsCell(const vec2<int>& cell) const {
    return std::find(cells.begin(), cells.end(), cell) != cells.end();
}

int House::RoomIndexOf(const vec2<int>& cell) const {
    const auto found = std::find(rooms.begin(), rooms.end(), cell);
    return found == rooms.end() ? -1 : static_cast<int>(found - rooms.begin());
}

bool House::IsDoor(const vec2<int>& cell) const { return std::find(doors.begin(), doors.end(), cell) != doors.end(); }

bool House::RemoveItemAt(std::vector<Ref<HouseItem>>& list, const vec2<int>& cell) {
    // Erasing shifts the later items down, so the scan returns at once; the item's house pointer
    // is left unchanged.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] && list[i]->cell == cell) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    return false;
}

House* Houses::FindHouseAt(const vec2<int>& cell) const {
    for (const Ref<House>& house : houses)
        if (house && house->active && house->ContainsCell(cell)) return house.Get();
    return nullptr;
}

HouseItem* Houses::FindItemAt(const vec2<int>& cell) const {
    // Unlike FindHouseAt, this also searches inactive houses.
    for (const Ref<House>& house : houses) {
        if (!house) continue;
        for (const auto* list : {&house->beds, &house->tables})
            for (const Ref<HouseItem>& item : *list)
                if (item && item->cell == cell) return item.Get();
    }
    return nullptr;
}
