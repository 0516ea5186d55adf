/*
 * Finds rooms by flooding outwards from a start cell and keeps the resulting houses. StartSearch
 * queues a search, and Rebuild advances the front one by a limited number of steps per call, so a
 * search can stretch over many calls. A search ends in EndWithLeak or EndClosed, which create or
 * update the house and then hand it to the search's callback. The callback sets the valid flag,
 * raises notices and ties totems and beds to the house. A finished search stays at the front until
 * PopSearch removes it. Cells are stored as keys built from the world's width, so that width must
 * not change during a search.
 */
#include "world/houses/Houses.h"

#include <algorithm>

#include "IEngine.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "dwarves/AIManager.h"
#include "framework/core/GlobalObjects.h"
#include "objects/TotemEntity.h"
#include "quests/TutorialSteps.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

bool Has(const BlockType* type, int id) { return type && type->properties.bits.Has(id); }

int DoorFlags(const BlockType* type) { return type ? type->properties.GetDirectionFlags(PROPERTY_DOOR) : 0; }

// Squared, so callers compare with a squared reach and need no root; 64 bits keep the products of
// large offsets from overflowing.
int64_t Distance2(const vec2<int>& a, const vec2<int>& b) {
    const int64_t dx = a.x - b.x;
    const int64_t dy = a.y - b.y;
    return dx * dx + dy * dy;
}

bool Contains(const std::vector<vec2<int>>& list, const vec2<int>& cell) {
    return std::find(list.begin(), list.end(), cell) != list.end();
}

}  // namespace

// ---- notices ----

BuildHouseEvent::BuildHouseEvent(House* house_)
    : InfoEvent(INFO_EVENT_BUILD_HOUSE, house_ ? house_->centre : vec2<int>()), house(house_) {}

// Notices match by kind and house; the position plays no part.
bool BuildHouseEvent::SameAs(const InfoEvent& other) const {
    const auto* event = dynamic_cast<const BuildHouseEvent*>(&other);
    return event && event->house.Get() == house.Get();
}

CrashHouseEvent::CrashHouseEvent(House* house_, const vec2<int>& at)
    : InfoEvent(INFO_EVENT_CRASH_HOUSE, at), house(house_) {}

// Two crashes of one house count as the same notice even when they were reported at different
// cells.
bool CrashHouseEvent::SameAs(const InfoEvent& other) const {
    const auto* event = dynamic_cast<const CrashHouseEvent*>(&other);
    return event && event->house.Get() == house.Get();
}

// ---- House ----

bool House::ContainsCell(const vec2<int>& cell) const {
    // A cheap rejection before the list is searched: with radius 10, cells farther than 13 from
    // the centre are out. While centre or radius is still zero the test is skipped and the list
    // alone decides.
    if (centre != vec2<int>(0, 0) && radius != 0) {
        const int64_t reach = int64_t{radius} + 3;
        if (Distance2(cell, centre) > reach * reach) return false;
    }
    return Contains(cells, cell);
}

// The position in the interior list, or -1; it changes whenever that list is replaced.
int House::RoomIndexOf(const vec2<int>& cell) const {
    const auto found = std::find(interior.begin(), interior.end(), cell);
    return found == interior.end() ? -1 : static_cast<int>(found - interior.begin());
}

bool House::IsOutline(const vec2<int>& cell) const { return Contains(outline, cell); }

bool House::RemoveItemAt(std::vector<Ref<HouseItem>>& list, const vec2<int>& cell) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] && list[i]->cell == cell) {
            // The link is cut before the erase, since the item may live on through another
            // reference and must not keep the house alive.
            list[i]->house.Reset();
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    return false;
}

// Items that already point to another house keep their link.
void House::UnbindItems() {
    // An item holds its house counted: the link is cut so neither keeps
    // the other alive.
    for (auto* list : {&bedItems, &tableItems})
        for (Ref<HouseItem>& item : *list)
            if (item && item->house.Get() == this) item->house.Reset();
}

// ---- the search ----

void HouseIterSearch::Start(int x, int y) {
    // A search that is under way is not restarted, as its queue and lists are in use.
    if (!houses || running) return;
    start = vec2<int>(x, y);
    running = 1;
    trimIndex = 0;
    // Decides how the search ends: a house found here is updated, otherwise a new one is made.
    oldHouse = houses->FindHouseAt(start);
    World* world = houses->world;
    const int base = Config::Instance()->housetotemradius;
    const Game* game = Game::PeekInstance();
    const bool biome = game && game->IsBiomeLevel();
    std::vector<ItemEntity*> found;
    if (world) world->CollectEntitiesWithProperty(found, PROPERTY_TOTEM);
    for (ItemEntity* totem : found) {
        const vec2<int> c = totem->GetCell();
        const House* house = houses->FindHouseAt(c);
        const float k = house ? house->comfortSeen : 0.0f;
        // Comfort widens the reach: a base of 20 and a comfort of 0.5 give 30, and 15 on a biome
        // level. A totem outside any house has just the base.
        int radius = static_cast<int>(static_cast<float>(base) * k + static_cast<float>(base));
        if (biome) radius /= 2;
        totems.push_back(Totem{c.x, c.y, radius});
    }
    // The start is marked as visited before it is queued, so its neighbours do not queue it again.
    const int key = houses->CellKey(start);
    visited.insert(key);
    queue.push_back(key);
    allCells.push_back(start);
    interior.push_back(start);
}

// The reach is exclusive: a totem of radius 10 does not cover a cell exactly 10 away. A search
// without totems reaches nothing.
const HouseIterSearch::Totem* HouseIterSearch::TotemReaching(const vec2<int>& cell) const {
    for (const Totem& totem : totems)
        if (Distance2(cell, vec2<int>(totem.x, totem.y)) < int64_t{totem.radius} * totem.radius) return &totem;
    return nullptr;
}

// ---- Houses: cell tests ----

int Houses::CellKey(const vec2<int>& cell) const { return cell.x + cell.y * (world ? world->width : 0); }

bool Houses::IsPlainDoor(int x, int y) const {
    const BlockType* type = world->GetBlockTypeAt(x, y);
    return Has(type, PROPERTY_DOOR) && !Has(type, PROPERTY_DOOR_ROOM);
}

// Tells whether a cell acts as a wall. The order matters: the two plant kinds are let through
// before the blocking tests can count them as walls, and a DOOR_ROOM block is exempt from the test
// for blocked cells.
bool Houses::ClosesRoom(const vec2<int>& cell) const {
    const BlockType* type = world->GetBlockTypeAt(cell.x, cell.y);
    if (Has(type, PROPERTY_CREEP_PLANT) || Has(type, PROPERTY_PREDATOR_PLANT)) return false;
    if (Has(type, PROPERTY_DIAGONAL)) return true;
    if (world->IsBlocked(cell.x, cell.y, false, false, vec2<int>(0, 0)) && !Has(type, PROPERTY_DOOR_ROOM)) return true;
    if (IsPlainDoor(cell.x, cell.y) && (DoorFlags(type) & (DIRECTION_LEFT | DIRECTION_RIGHT)) != 0) return true;
    // A door above that opens down and in no other direction closes the cell under it.
    const BlockType* above = world->GetAnyBlockTypeAt(cell.x, cell.y - 1);
    if (above && !Has(above, PROPERTY_DOOR_ROOM) && DoorFlags(above) == DIRECTION_DOWN) return true;
    return Has(type, PROPERTY_COLLIDE);
}

// Tells whether a cell may belong to the inside of a room. A neighbour that fails both this and
// ClosesRoom is a leak for Rebuild.
bool Houses::IsEnclosable(const vec2<int>& cell) const {
    const BlockType* type = world->GetBlockTypeAt(cell.x, cell.y);
    if (Has(type, PROPERTY_CREEP_PLANT) || Has(type, PROPERTY_PREDATOR_PLANT)) return true;
    if (world->IsBackgroundVisible(cell.x, cell.y, false)) return true;
    // Rows grow downwards, so this is the ground below the horizon, where an unblocked cell needs
    // no visible background.
    if (cell.y > world->horizonRow && !world->IsBlocked(cell.x, cell.y, false, false, vec2<int>(0, 0))) return true;
    if (world->GetBackBlockTypeAt(cell.x, cell.y) && Has(type, PROPERTY_DOOR_ROOM)) return true;
    const BlockType* any = world->GetAnyBlockTypeAt(cell.x, cell.y);
    return any && !Has(any, PROPERTY_DOOR_ROOM) && DoorFlags(any) == DIRECTION_DOWN;
}

// Includes the diagonals, so a room must be closed at its corners too. The visited set is left as
// it is; marking is up to the caller.
std::vector<vec2<int>> Houses::UnvisitedNeighbours(const vec2<int>& cell, const std::unordered_set<int>& visited) const {
    static constexpr int OFFSETS[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    std::vector<vec2<int>> out;
    for (const auto& d : OFFSETS) {
        const vec2<int> n(cell.x + d[0], cell.y + d[1]);
        // Keys of cells outside the grid would alias cells inside it.
        if (!world->IsInGrid(n.x, n.y)) continue;
        if (!visited.count(CellKey(n))) out.push_back(n);
    }
    return out;
}

// True when the cell touches the grid's edge or a cell the search has not visited. Rebuild uses it
// to drop walls that lie wholly inside the flooded area.
bool Houses::IsBorderCell(const std::unordered_set<int>& visited, const vec2<int>& cell) const {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const vec2<int> n(cell.x + dx, cell.y + dy);
            if (!world->IsInGrid(n.x, n.y) || !visited.count(CellKey(n))) return true;
        }
    return false;
}

// Floods the space behind a door with a visited set of its own, so the outer search is not
// disturbed. It runs to its end within one call and is not counted in Rebuild's step budget. With
// no seeds the answer is true.
bool Houses::DoorJoinsRoom(const std::vector<vec2<int>>& seeds, const HouseIterSearch& search) const {
    std::unordered_set<int> seen;
    std::deque<vec2<int>> queue;
    for (const vec2<int>& seed : seeds)
        if (seen.insert(CellKey(seed)).second) queue.push_back(seed);
    while (!queue.empty()) {
        const vec2<int> c = queue.front();
        queue.pop_front();
        // Stricter than Rebuild: there a cell out of reach just becomes border, here it means that
        // the space does not join.
        if (!search.TotemReaching(c)) return false;
        for (const vec2<int>& n : UnvisitedNeighbours(c, seen)) {
            if (ClosesRoom(n)) continue;
            const bool openAir = c.y <= world->horizonRow || world->IsBlocked(n.x, n.y, false, false, vec2<int>(0, 0));
            if (!world->IsBackgroundVisible(n.x, n.y, false) && openAir) return false;
            seen.insert(CellKey(n));
            queue.push_back(n);
        }
    }
    return true;
}

// ---- Houses: searches ----

Houses::~Houses() {
    // Houses and their items hold each other counted, so the links must go before the list does.
    for (Ref<House>& house : houses)
        if (house) house->UnbindItems();
}

// A start cell that is already queued is not queued again, and the earlier search keeps its
// callback even if recheck differs. The totems and the old house are looked up now, not when the
// search gets its turn.
bool Houses::StartSearch(bool recheck, int x, int y) {
    for (const Ref<HouseIterSearch>& search : searches)
        if (search && search->start == vec2<int>(x, y)) return true;
    Ref<HouseIterSearch> search(new HouseIterSearch(this, recheck ? &Houses::OnRoomRechecked : &Houses::OnRoomFound));
    search->Start(x, y);
    searches.push_back(search);
    return true;
}

// The last search takes the place of the first, so A, B, C becomes C, B: searches do not run
// strictly in the order they were started.
void Houses::PopSearch() {
    if (searches.empty()) return;
    searches.front() = searches.back();
    searches.pop_back();
}

void Houses::RunSearches() {
    // Rebuild returns at once without a world, so the loop below would never end if searches were
    // left.
    if (!world) searches.clear();
    while (!searches.empty()) {
        while (searches.front()->running) Rebuild();
        PopSearch();
    }
}

void Houses::Rebuild() {
    if (searches.empty() || !world) return;
    HouseIterSearch& search = *searches.front();
    if (!search.running) return;
    // The house died while its search was waiting or running; the search stops without calling
    // back.
    if (search.oldHouse && search.oldHouse->dead) {
        search.running = 0;
        return;
    }
    // A frame rate of 25 gives 20 steps and 29 gives 28; below 20, and from 30 on, it stays at 10.
    int budget = 10;
    const int rate = g_Engine ? g_Engine->GetIntValue(IEngine::VALUE_FPS) : 0;
    if (rate >= 20 && rate < 30) budget = 10 + 2 * (rate - 20);
    int steps = 0;
    const int width = world->width;
    while (!search.queue.empty() && steps < budget) {
        ++steps;
        const int key = search.queue.front();
        search.queue.pop_front();
        const vec2<int> c(width ? key % width : 0, width ? key / width : 0);
        const BlockType* type = world->GetBlockTypeAt(c.x, c.y);
        // Beds and tables are collected without a house for now; TakeItems links them once the
        // search has ended.
        if (Has(type, PROPERTY_BED))
            search.bedItems.push_back(Ref<HouseItem>(new HouseItem(c, nullptr)));
        else if (Has(type, PROPERTY_TABLE))
            search.tableItems.push_back(Ref<HouseItem>(new HouseItem(c, nullptr)));
        bool inBorder = false;
        // A wall normally ends the spread. A door may let it pass: for a door opening down the
        // cells above and below are tried, for a sideways one the cells left and right.
        if (ClosesRoom(c)) {
            search.border.push_back(c);
            inBorder = true;
            std::vector<vec2<int>> seeds;
            if (IsPlainDoor(c.x, c.y - 1) && (DoorFlags(world->GetBlockTypeAt(c.x, c.y - 1)) & DIRECTION_DOWN)) {
                for (const vec2<int>& n : UnvisitedNeighbours(c, search.visited))
                    if (n.x == c.x) seeds.push_back(n);
            } else if (IsPlainDoor(c.x, c.y) && !(DoorFlags(type) & DIRECTION_DOWN)) {
                for (const vec2<int>& n : UnvisitedNeighbours(c, search.visited))
                    if (n.y == c.y) seeds.push_back(n);
            } else {
                continue;
            }
            // If the space behind leaks or lies out of reach, the door stays plain border and the
            // search goes on elsewhere.
            if (!DoorJoinsRoom(seeds, search)) continue;
        }
        if (!search.TotemReaching(c)) {
            // The totems' reach bounds the room.
            search.border.push_back(c);
            continue;
        }
        // A door that was passed is listed as border, not as interior.
        if (!inBorder) search.interior.push_back(c);
        for (const vec2<int>& n : UnvisitedNeighbours(c, search.visited)) {
            if (!IsEnclosable(n) && !ClosesRoom(n)) {
                // One leak ends the whole search. The reported cell is the one inside next to the
                // gap, not the gap itself.
                EndWithLeak(search, c);
                return;
            }
            const int nk = CellKey(n);
            // Marked when queued, not when processed, so a cell with several neighbours enters the
            // lists once.
            search.visited.insert(nk);
            search.queue.push_back(nk);
            search.allCells.push_back(n);
        }
    }
    // The budget is used up; the next call goes on with the remaining queue.
    if (!search.queue.empty()) return;
    // Trimming has to wait until the flood is complete, because it asks which cells were visited.
    // It shares the step budget and resumes at trimIndex. A dropped cell is replaced by the last
    // one, so the index stays put to test that one next.
    while (search.trimIndex < static_cast<int32_t>(search.border.size()) && steps < budget) {
        ++steps;
        vec2<int>& cell = search.border[static_cast<size_t>(search.trimIndex)];
        if (!IsBorderCell(search.visited, cell)) {
            cell = search.border.back();
            search.border.pop_back();
        } else {
            ++search.trimIndex;
        }
    }
    if (search.trimIndex >= static_cast<int32_t>(search.border.size())) EndClosed(search);
}

// The new house is also stored as the search's oldHouse, which is how it reaches the callback. Its
// area counts all visited cells, walls included.
House* Houses::NewHouse(HouseIterSearch& search, bool valid) {
    Ref<House> house(new House());
    house->valid = valid ? 1 : 0;
    house->area = static_cast<int32_t>(search.allCells.size());
    house->start = search.start;
    house->cells = search.allCells;
    house->interior = search.interior;
    house->checkTimer = Config::Instance()->housechecktime;
    TakeItems(search, house.Get());
    houses.push_back(house);
    search.oldHouse = house;
    return house.Get();
}

void Houses::TakeItems(HouseIterSearch& search, House* house) {
    // The old items are released first; once the lists are overwritten, this house could no longer
    // reach them to cut their links.
    house->UnbindItems();
    house->beds = static_cast<int32_t>(search.bedItems.size());
    house->bedItems = search.bedItems;
    house->tableItems = search.tableItems;
    for (auto* list : {&house->bedItems, &house->tableItems})
        for (Ref<HouseItem>& item : *list) item->house = house;
}

void Houses::EndWithLeak(HouseIterSearch& search, const vec2<int>& at) {
    search.running = 0;
    // Even a leaking room gets a house, an invalid one, so that the problem cell can be kept and
    // shown.
    if (!search.oldHouse) {
        House* house = NewHouse(search, false);
        house->problems.push_back(at);
        SetProblemStar(house);
    } else {
        House* house = search.oldHouse.Get();
        house->problems.clear();
        if (house->ContainsCell(at)) house->problems.push_back(at);
        // Outline cells that no longer close the room move to the problems. After an erase the
        // next cell slides into position i, so i advances only when nothing was removed.
        for (size_t i = 0; i < house->outline.size();) {
            if (!ClosesRoom(house->outline[i])) {
                house->problems.push_back(house->outline[i]);
                house->outline.erase(house->outline.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    // A counted reference keeps the house alive while the callback runs.
    Ref<House> house = search.oldHouse;
    (this->*search.callback)(house.Get(), false);
}

void Houses::EndClosed(HouseIterSearch& search) {
    search.running = 0;
    const int n = static_cast<int>(search.allCells.size());
    bool ok = false;
    // Too small a room fails. With no earlier house an invalid one is made; an existing house
    // keeps its cells, and the callback receives false. A room of exactly houseminarea cells
    // passes.
    if (n < Config::Instance()->houseminarea) {
        if (!search.oldHouse) {
            House* house = NewHouse(search, false);
            house->outline = search.border;
            SetProblemStar(house);
        }
    } else if (!search.oldHouse) {
        House* house = NewHouse(search, true);
        house->outline = search.border;
        CheckBuildHouse(search.allCells, search.interior, house);
        house->checkTimer = Config::Instance()->housechecktime;
        SetProblemStar(house);
        EventsManager::Instance()->AddEvent(new BuildHouseEvent(house));
        ok = true;
    } else {
        House* house = search.oldHouse.Get();
        house->problems.clear();
        // With the same area and bed count, and comfort already worked out, only the comfort is
        // computed again. Anything else replaces the cells, outline and items.
        if (house->area == n && house->beds == static_cast<int32_t>(search.bedItems.size()) && house->comfort != 0.0f &&
            house->comfortMax != 0.0f) {
            ComputeComfort(house);
        } else {
            house->area = n;
            house->cells = search.allCells;
            house->interior = search.interior;
            house->outline = search.border;
            TakeItems(search, house);
            CheckBuildHouse(search.allCells, std::vector<vec2<int>>(), house);
            SetOutlineStars(house);
            // TakeItems has just put new bed items in place, so links to the former ones are out
            // of date.
            if (AIManager* board = AIManager::PeekInstance()) board->RelinkBedsOfHouse(house);
        }
        ok = true;
    }
    Ref<House> house = search.oldHouse;
    (this->*search.callback)(house.Get(), ok);
}

// Runs at the end of both kinds of search, since OnRoomRechecked calls it too. Totems standing in
// the house are tied to it whether or not the room is valid.
void Houses::OnRoomFound(House* house, bool ok) {
    if (!house) return;
    house->valid = ok ? 1 : 0;
    std::vector<ItemEntity*> totems;
    if (world) world->CollectEntitiesWithProperty(totems, PROPERTY_TOTEM);
    for (ItemEntity* object : totems) {
        auto* totem = dynamic_cast<TotemEntity*>(object);
        if (totem && totem->house.Get() != house && house->ContainsCell(totem->GetCell())) totem->house = house;
    }
    if (AIManager* board = AIManager::PeekInstance()) board->AssignRememberedBeds(house);
    if (!ok) {
        LoadTutorialSteps();
        StartTutorialStepByName("first_house");
    }
}

void Houses::OnRoomRechecked(House* house, bool ok) {
    if (!house) return;
    // The old flag is compared before it is overwritten, so a notice goes out only when the state
    // changes. A house that EndClosed has just announced is already valid and is not announced
    // again.
    if (!ok && house->valid)
        EventsManager::Instance()->AddEvent(
            new CrashHouseEvent(house, house->problems.empty() ? house->start : house->problems.front()));
    else if (ok && !house->valid)
        EventsManager::Instance()->AddEvent(new BuildHouseEvent(house));
    house->valid = ok ? 1 : 0;
    OnRoomFound(house, ok);
}

// ---- Houses: lookups ----

House* Houses::FindHouseAt(const vec2<int>& cell) const {
    // Invalid houses are found as well. Where houses overlap, the earlier one in the list wins.
    for (const Ref<House>& house : houses)
        if (house && house->ContainsCell(cell)) return house.Get();
    return nullptr;
}

namespace {

// The member pointer selects the bed or the table list, so both lookups share one walk. The result
// is a plain pointer and does not keep the item alive.
HouseItem* FindIn(const std::vector<Ref<House>>& houses, std::vector<Ref<HouseItem>> House::*list, const vec2<int>& cell) {
    for (const Ref<House>& house : houses) {
        if (!house) continue;
        for (const Ref<HouseItem>& item : (*house).*list)
            if (item && item->cell == cell) return item.Get();
    }
    return nullptr;
}

}  // namespace

HouseItem* Houses::FindItemAt(const vec2<int>& cell) const { return FindIn(houses, &House::bedItems, cell); }

HouseItem* Houses::FindTableAt(const vec2<int>& cell) const { return FindIn(houses, &House::tableItems, cell); }
