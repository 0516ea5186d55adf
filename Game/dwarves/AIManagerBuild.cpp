// Build orders: placing and taking them back, the placement checks with the
// player's refusal hints, the material still free for new orders, and the
// throne rule of the knights' biome.
#include <algorithm>

#include "data/BlockType.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "objects/ItemEntity.h"
#include "session/Game.h"
#include "session/Messager.h"
#include "world/World.h"
#include "world/houses/Houses.h"

namespace {

// A null world gives false too, so callers need no separate world test before they use the index
// on world->resources.
bool IsResourceIndex(const World* world, int resource) { return world && world->GetResource(resource); }

// The block type a build order of the resource puts up; -1 none.
int BlockOfResource(const World* world, int resource) {
    const ResourceType* type = world ? world->GetResource(resource) : nullptr;
    return type ? type->buildBlockIndex : -1;
}

// Without a running Game the hint is simply dropped, so the placement checks work the same with or
// without one. The optional arg is passed by pointer and must live until the call returns.
void ShowHint(const World* world, const vec2<int>& cell, const char* key, const std::string* arg = nullptr) {
    if (Game* game = Game::PeekInstance()) game->ShowRefusalHint(key, world->CellCenter(cell), arg);
}

bool IsBuildOrReplace(const CharTask* order) {
    return order && (order->kind == CharTaskKind::Build || order->kind == CharTaskKind::Replace);
}

// The planet whose knights guard their throne.
constexpr int KNIGHTS_PLANET = 6;

}  // namespace

// Sorts a request into three cases: a background-crashing block over an existing back wall becomes
// a replace order, an index that names no resource clears the cell's build orders, and the rest
// goes through MakeBuildOrder.
void AIManager::PlaceBuildOrder(int resource, const vec2<int>& cell) {
    if (!world) return;
    const int block = BlockOfResource(world, resource);
    // The grid test has to stand first, because CellIndex and the back block lookup are meant for
    // cells inside the grid.
    if (world->IsInGrid(cell.x, cell.y) && world->GetBackBlockIndexAt(world->CellIndex(cell.x, cell.y)) >= 0 &&
        TypeHasProperty(block, PROPERTY_CRASH_BACK)) {
        AddReplaceBackOrder(cell, resource);
        return;
    }
    if (!IsResourceIndex(world, resource)) {
        RemoveTasksAt(cell, CharTaskKind::Build);
        return;
    }
    if (Ref<CharTask> order = Ref<CharTask>(MakeBuildOrder(resource, cell))) {
        // A bed outside a house is still ordered; the player is only told
        // nobody will sleep in it.
        if (TypeHasProperty(block, PROPERTY_BED) && (!world->houses || !world->houses->FindHouseAt(cell)))
            ShowHint(world, cell, "MsgBuildBedOutHouse");
        // The recheck comes before the order joins the board, and the carriers are sent last,
        // since FindBuildOrderForLoad searches the orders already on the board.
        RecheckOrder(order.Get());
        AddTask(order);
        SendCarriersToBuildOrders();
    }
    // Reached even when no order was made: MakeBuildOrder may have removed orders on the way, and
    // that changes the free count of the resource.
    if (Game* game = Game::PeekInstance()) game->NotifyStorageChanged(resource);
}

// Returns a new order that the caller must take into a Ref, or null. Null does not mean that
// nothing happened: orders in the cell may already have been removed, either as a cancel or before
// a later test refused.
CharTask* AIManager::MakeBuildOrder(int resource, const vec2<int>& cell) {
    if (!IsResourceIndex(world, resource)) return nullptr;
    const int type = BlockOfResource(world, resource);

    // A block of the same wall class replaces the orders there; the same
    // block again cancels its order. Orders stacked on a removed base go
    // with it.
    std::vector<CharTask*> here;
    // The matches are gathered in a list of their own, so RemoveTask can change the board while
    // the loop runs.
    CollectBuildOrdersAt(here, cell);
    bool cancelled = false;
    bool baseRemoved = false;
    for (CharTask* order : here) {
        const int other = BlockOfResource(world, order->param1);
        // Once a base is removed, this test lets nothing later in the list stay. An order on top
        // therefore goes with its base when the base is listed first.
        if (other != type && !SameLayerClass(other, type) && !baseRemoved) continue;
        cancelled = cancelled || other == type;
        // The layer is read before RemoveTask, because the pointer may be dead afterwards.
        baseRemoved = baseRemoved || order->layer == 0;
        RemoveTask(order);
    }
    if (cancelled) return nullptr;

    here.clear();
    // Collected afresh, as the first list still holds pointers to removed orders.
    CollectBuildOrdersAt(here, cell);
    // A cell takes two orders at most, a base and one on top of it. The block of the one that is
    // left is given to the placement test as what will lie underneath.
    if (here.size() >= 2) return nullptr;
    const int under = here.empty() ? -1 : BlockOfResource(world, here.front()->param1);

    // Some refusals of the placement test leave the reason untouched: a
    // reason left from an earlier test must not pick this one's hint.
    world->buildError = 0;
    if (!world->CanPlaceBlockAt(cell.x, cell.y, type, under)) {
        // The placement test records the cell that stood in the way, which need not be the one
        // asked for, and that cell blinks.
        world->AddBlink(world->buildBlockedCell, 0);
        if (world->buildError == 1) {
            ShowHint(world, cell, "MsgBuildBackWallOnly");
        } else if (world->buildError == 2) {
            const std::string title = world->resources[static_cast<size_t>(resource)].title;
            ShowHint(world, cell, "MsgBuildUnableHere", &title);
        }
        return nullptr;
    }

    const int ordered = CountOrderedResource(resource);
    const int carried = CountCarriedResource(resource);
    const int stock = world->GetResourceAmount(resource);
    // The new order is not yet counted in ordered. With 2 in stock and 1 carried, a third order
    // passes (2 < 3) and a fourth is refused (3 >= 3).
    if (ordered >= stock + carried) {
        // With no orders and no material (0 >= 0) the request ends without any message; the texts
        // below speak of material that other orders have claimed.
        if (ordered < 1) return nullptr;
        // The second text is for an empty stock while some dwarf on a build or replace job still
        // holds a unit.
        if (carried == 0 || stock != 0)
            Messager::Instance()->AddMessage(-1, "All resources are already used for other build tasks", 8);
        else
            Messager::Instance()->AddMessage(-1, "Insufficient resources in stock, but gnome is have this resource.",
                                             8);
        ShowHint(world, cell, "MsgBuildNoResources");
        return nullptr;
    }

    CharTask* order = new CharTask(cell.x, cell.y, CharTaskKind::Build, resource, -1, nullptr);
    order->active = 1;
    order->worker = nullptr;
    order->keepWhenSuspended = 0;
    order->reserved = 0;
    // An order left in the cell makes this one the upper layer, 1; otherwise it is the base, 0.
    // The removal loop above relies on 0 meaning base.
    order->layer = here.size() == 1 ? 1 : 0;
    return order;
}

// Each build or replace order claims one unit, and suspended orders count as well.
int AIManager::CountOrderedResource(int resource) const {
    int count = 0;
    for (const Ref<CharTask>& order : orders)
        if (IsBuildOrReplace(order.Get()) && order->param1 == resource) ++count;
    return count;
}

// Counts dwarves, not units: one with two pieces of the resource adds 1, since it has a single
// current order to spend them on. Loads of dwarves on other jobs are left out.
int AIManager::CountCarriedResource(int resource) const {
    int count = 0;
    for (const Ref<Worker>& w : workers) {
        if (!w || !IsBuildOrReplace(w->currentOrder.Get())) continue;
        if (std::find(w->carried.begin(), w->carried.end(), resource) != w->carried.end()) ++count;
    }
    return count;
}

// Units in the hands of builders have left the stock but their orders still stand, so they are
// added back. Stock 1, carried 1 and ordered 3 would give -1, which is cut to 0.
int AIManager::GetFreeResourceCount(int resource) const {
    const World* w = world ? world : CurrentWorld;
    if (!IsResourceIndex(w, resource)) return 0;
    return std::max(0,
                    w->GetResourceAmount(resource) + CountCarriedResource(resource) - CountOrderedResource(resource));
}

// True means the rule does not object, which is also the answer for an unknown resource, a missing
// config or a level without a throne.
bool AIManager::CheckKnightThroneRule(int resource, const vec2<int>& cell) const {
    if (!IsResourceIndex(world, resource)) return true;
    const LevelConfig* config = LevelConfig::PeekInstance();
    if (!config || !config->isBiome || config->pvp || config->planetId != KNIGHTS_PLANET) return true;
    const ItemEntity* throne = world->FindEntityByItem(HashStringBase<32>("knight_throne"));
    if (!throne) return true;
    const vec2<int> at = throne->GetCell();
    const int dx = cell.x - at.x;
    const int dy = cell.y - at.y;
    // Compares squared distances, so the limit is 10 cells: an offset of 6 and 8 gives 100 and is
    // allowed, 6 and 7 gives 85 and is refused if the cell carries CELL_GEN_MARK.
    if (dx * dx + dy * dy >= 100 || !world->TestCellFlag(cell.x, cell.y, CELL_GEN_MARK)) return true;
    const std::string title = world->resources[static_cast<size_t>(resource)].title;
    ShowHint(world, cell, "MsgBuildUnableHere", &title);
    return false;
}

// Tests an existing order again without changing the board. Another order in the cell with the
// same block or wall class makes it fail; an order of a different class is taken as the block
// underneath.
bool AIManager::CheckOrderBuildable(CharTask* order) {
    if (!order || !IsResourceIndex(world, order->param1)) return false;
    if (IsResourceUnused(order->param1)) return false;
    const int block = BlockOfResource(world, order->param1);
    std::vector<CharTask*> here;
    CollectBuildOrdersAt(here, order->cell);
    int under = -1;
    for (CharTask* other : here) {
        // The order may be on the board already and must not be found in conflict with itself.
        if (other == order) continue;
        const int otherBlock = BlockOfResource(world, other->param1);
        if (otherBlock == block || SameLayerClass(otherBlock, block)) return false;
        under = otherBlock;
    }
    return world->CanPlaceBlockAt(order->cell.x, order->cell.y, block, under);
}
