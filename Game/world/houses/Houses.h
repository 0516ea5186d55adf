// The houses of the colony: closed rooms found from totems by a room search
// spread over frames, kept up by a periodic re-check, with a comfort value,
// notices when one is built or broken, and stars along their walls.
#pragma once

#include <cstdint>
#include <deque>
#include <unordered_set>
#include <utility>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "session/AnimationEffect.h"
#include "session/EventsManager.h"

class House;
class Houses;
class World;

// A bed or table cell of a room.
class HouseItem : public ReferenceCount {
public:
    HouseItem(const vec2<int>& cell_, House* house_) : cell(cell_), house(house_) {}
    vec2<int> cell;
    // Null until the house exists, and again once the item left it.
    Ref<House> house;
};

class House : public ReferenceCount {
public:
    House() = default;
    House(const House&) = delete;
    House& operator=(const House&) = delete;
    // Kind 1: valid; kind 2: not valid; others false.
    virtual bool QueryFlag(int kind) const { return kind == 1 ? valid != 0 : kind == 2 ? valid == 0 : false; }
    virtual vec2<int> GetCell() const { return vec2<int>(0, 0); }

    // Beyond radius + 3 of a set centre the cell list is not looked at.
    bool ContainsCell(const vec2<int>& cell) const;
    // The cell's position in the interior; -1 none.
    int RoomIndexOf(const vec2<int>& cell) const;
    bool IsOutline(const vec2<int>& cell) const;
    // Takes the item at the cell out of a list and unbinds it; true when
    // one was there.
    static bool RemoveItemAt(std::vector<Ref<HouseItem>>& list, const vec2<int>& cell);
    // The items let go of this house: it leaves the list or replaces them.
    void UnbindItems();

    vec2<int> start;
    int32_t area = 0;
    uint8_t valid = 0;
    int32_t beds = 0;
    float comfort = 0.0f;
    float comfortMax = 0.0f;
    float checkTimer = 0.0f;
    float comfortRate = 0.0f;
    // The zero point until the house is finished.
    vec2<int> centre;
    int32_t radius = 0;
    std::vector<vec2<int>> cells;
    std::vector<vec2<int>> interior;
    std::vector<vec2<int>> outline;
    std::vector<vec2<int>> problems;
    std::vector<Ref<HouseItem>> bedItems;
    std::vector<Ref<HouseItem>> tableItems;
    std::vector<std::pair<Ref<AnimationEffect>, int32_t>> outlineStars;
    Ref<AnimationEffect> problemStar;
    int32_t problemStarIndex = -1;
    float comfortSeen = 0.0f;
    uint8_t dead = 0;
};

// One room search, advanced a few cells a frame.
class HouseIterSearch : public ReferenceCount {
public:
    using Callback = void (Houses::*)(House*, bool);
    struct Totem {
        int32_t x = 0;
        int32_t y = 0;
        int32_t radius = 0;
    };
    HouseIterSearch(Houses* houses_, Callback callback_) : callback(callback_), houses(houses_) {}
    HouseIterSearch(const HouseIterSearch&) = delete;
    HouseIterSearch& operator=(const HouseIterSearch&) = delete;

    void Start(int x, int y);
    // The first totem whose reach holds the cell; null when none.
    const Totem* TotemReaching(const vec2<int>& cell) const;

    Callback callback;
    std::vector<Totem> totems;
    std::vector<Ref<HouseItem>> bedItems;
    std::vector<Ref<HouseItem>> tableItems;
    std::vector<vec2<int>> allCells;
    std::vector<vec2<int>> interior;
    std::vector<vec2<int>> border;
    std::unordered_set<int> visited;
    std::deque<int> queue;
    vec2<int> start;
    Ref<House> oldHouse;
    uint8_t running = 0;
    Houses* houses;
    int32_t trimIndex = 0;
};

// A house was built or became valid; shown while it stays valid.
class BuildHouseEvent : public InfoEvent {
public:
    explicit BuildHouseEvent(House* house_);
    bool IsActive() const override { return house && house->valid; }
    bool SameAs(const InfoEvent& other) const override;
    Ref<House> house;
};

// A valid house failed its re-check; shown while it stays broken.
class CrashHouseEvent : public InfoEvent {
public:
    CrashHouseEvent(House* house_, const vec2<int>& at);
    bool IsActive() const override { return house && !house->valid; }
    bool SameAs(const InfoEvent& other) const override;
    Ref<House> house;
};

class Houses : public ReferenceCount {
public:
    explicit Houses(World* world_) : world(world_) {}
    Houses(const Houses&) = delete;
    Houses& operator=(const Houses&) = delete;
    ~Houses() override;

    // Queues a search from the cell unless one with that start is listed;
    // always true.
    bool StartSearch(bool recheck, int x, int y);
    void Update(float dt);
    // Runs the listed searches to their end at once (after a load).
    void RunSearches();
    // The first house holding the cell; null when none.
    House* FindHouseAt(const vec2<int>& cell) const;
    // The bed item at the cell over all houses; null when none.
    HouseItem* FindItemAt(const vec2<int>& cell) const;
    HouseItem* FindTableAt(const vec2<int>& cell) const;
    void DrawStars();

    // Finishing a house: centre, radius, outline, comfort, experience and
    // quest events; claimed cells take over the houses whose inside they hold.
    void CheckBuildHouse(const std::vector<vec2<int>>& roomCells, const std::vector<vec2<int>>& claimed, House* house);
    // The border cells as one walk around the room.
    static std::vector<vec2<int>> TraceOutline(const vec2<int>& centre, const std::vector<vec2<int>>& roomCells,
                                               const std::vector<vec2<int>>& border);
    void ComputeComfort(House* house);
    void SetProblemStar(House* house);
    void SetOutlineStars(House* house);
    void MoveItemStar(House* house, int index);
    void MoveHouseStar(House* house, bool jump);

    void OnRoomFound(House* house, bool ok);
    void OnRoomRechecked(House* house, bool ok);
    void PopSearch();
    // One frame of the front search.
    void Rebuild();

    // The cell tests of the search.
    bool IsPlainDoor(int x, int y) const;
    bool ClosesRoom(const vec2<int>& cell) const;
    bool IsEnclosable(const vec2<int>& cell) const;
    // The neighbours inside the grid, in reading order, not yet visited.
    std::vector<vec2<int>> UnvisitedNeighbours(const vec2<int>& cell, const std::unordered_set<int>& visited) const;
    // The cell's 3 x 3 block is not wholly among the visited cells.
    bool IsBorderCell(const std::unordered_set<int>& visited, const vec2<int>& cell) const;
    bool DoorJoinsRoom(const std::vector<vec2<int>>& seeds, const HouseIterSearch& search) const;
    int CellKey(const vec2<int>& cell) const;

    std::vector<Ref<House>> houses;
    std::vector<Ref<HouseIterSearch>> searches;
    World* world;

private:
    // A house from the search's findings, appended to the list.
    House* NewHouse(HouseIterSearch& search, bool valid);
    void TakeItems(HouseIterSearch& search, House* house);
    void EndWithLeak(HouseIterSearch& search, const vec2<int>& at);
    void EndClosed(HouseIterSearch& search);
    // Totems linked to the house lose the link.
    void UnlinkTotems(House* house);
    // Takes the house at the index out, keeping the order when asked.
    void EraseHouse(size_t index, bool keepOrder);
    void UpdateStars(House* house, float dt);
    void CheckPeriodically(size_t& index, float dt);
};
