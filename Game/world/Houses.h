// The houses the colony has closed off: their cells, rooms, doors and the
// furniture registered in them. For now what the World asks and appends to;
// finding houses comes with the world simulation.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class House;
class World;

// A bed, table or light registered in a house.
class HouseItem : public ReferenceCount {
public:
    HouseItem(const vec2<int>& cell_, House* house_) : cell(cell_), house(house_) {}
    vec2<int> cell;
    // The house holding the item; cleared when the item is unbound.
    House* house;
};

class House : public ReferenceCount {
public:
    bool ContainsCell(const vec2<int>& cell) const;
    // The cell's position in the room list; -1 none.
    int RoomIndexOf(const vec2<int>& cell) const;
    bool IsDoor(const vec2<int>& cell) const;
    // Takes the item at the cell out of a list; true when one was there.
    static bool RemoveItemAt(std::vector<Ref<HouseItem>>& list, const vec2<int>& cell);

    std::vector<vec2<int>> cells;
    std::vector<vec2<int>> rooms;
    std::vector<vec2<int>> doors;
    vec2<int> anchor;
    vec2<float> centre;
    float radius = 0.0f;
    bool active = true;
    bool closed = false;
    std::vector<Ref<HouseItem>> beds;
    std::vector<Ref<HouseItem>> tables;
};

class Houses : public ReferenceCount {
public:
    explicit Houses(World* world_) : world(world_) {}
    Houses(const Houses&) = delete;
    Houses& operator=(const Houses&) = delete;

    // The active house whose cells hold the cell; null when none.
    House* FindHouseAt(const vec2<int>& cell) const;
    // The bed or table registered at the cell, with its house; null when none.
    HouseItem* FindItemAt(const vec2<int>& cell) const;
    // The houses' own drawing; it comes with the houses.
    void Draw(const vec2<float>& scroll) { (void)scroll; }

    World* world;
    std::vector<Ref<House>> houses;
};
