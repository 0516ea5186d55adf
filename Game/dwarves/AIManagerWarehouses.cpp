// Warehouse legs of build and replace orders: the searches from each site
// to the warehouses, and the choice of the warehouse a dwarf fetches the
// material from on its way there.
#include <algorithm>

#include "creatures/PathCalcContainer.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMakers.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "objects/ItemEntity.h"
#include "world/World.h"
#include "world/WorldCell.h"

namespace {

// Seconds a warehouse search may run.
constexpr float kWarehouseSearchSeconds = 5.0f;
// Every build record is this much cheaper than its distance.
constexpr int kBuildDiscount = 30;

// Left squared, which is enough for comparing: (1, 2) to (4, 6) gives 9 + 16 = 25.
int DistanceSq(const vec2<int>& a, const vec2<int>& b) {
    const int dx = a.x - b.x;
    const int dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

// A failed search is stored too. The number of stored results shows when every warehouse has been
// tried, so readers must test each path's own found mark.
void CharTask::OnWarehousePath(bool found, PathMaker* maker) {
    (void)found;
    if (maker && maker->container) warehousePaths.push_back(maker->container);
}

void AIManager::CollectRevealedWarehouses(std::vector<vec2<int>>& out) const {
    out.clear();
    if (!world) return;
    for (const ItemEntity* warehouse : world->warehouses) {
        if (!warehouse) continue;
        const vec2<int> at = warehouse->GetCell();
        // The grid test comes first because the cell index is only asked for inside the grid; a
        // warehouse outside it is listed without the check.
        if (world->IsInGrid(at.x, at.y) && (world->GetCellFlags(world->CellIndex(at.x, at.y)) & CELL_UNREVEALED))
            continue;
        out.push_back(at);
    }
}

// Gives 3 only with the material in stock and a block that is either through, or neither ontop nor
// meant for a back-only cell. A block that is not through on a back-only cell gives 2.
int AIManager::BuildPathMode(const CharTask* order) const {
    if (!world || order->param1 < 0 || order->param1 >= static_cast<int>(world->resources.size())) return 2;
    const ResourceType& resource = world->resources[static_cast<size_t>(order->param1)];
    const BlockType* build = world->GetBlockType(resource.buildBlockIndex);
    if (!build || world->GetResourceAmount(order->param1) <= 0) return 2;
    const bool backOnly = world->IsInGrid(order->cell.x, order->cell.y) &&
                          world->IsBackOnlyAtIndex(world->CellIndex(order->cell.x, order->cell.y));
    return build->through || !(backOnly || build->ontop) ? 3 : 2;
}

void AIManager::StartWarehouseSearches(CharTask* order, const std::vector<vec2<int>>& revealed) {
    if (!order || !world || !templateWorker || workers.Size() == 0) return;
    // One result per revealed warehouse means the order is done. When a third warehouse is
    // revealed beside two results, all three are searched afresh, but not while earlier searches
    // are still running.
    if (order->warehousePaths.size() >= revealed.size() || pathsByOrder.IsPathPending(order)) return;
    order->warehousePaths.clear();
    // The board may have been made before its level.
    templateWorker->world = world;
    std::vector<vec2<int>> nearest(revealed);
    const vec2<int> site = order->cell;
    // Requests go out nearest first; warehouses equally far away keep their listed order.
    std::stable_sort(nearest.begin(), nearest.end(), [&](const vec2<int>& a, const vec2<int>& b) {
        return DistanceSq(a, site) < DistanceSq(b, site);
    });
    pathsByOrder.limit = Config::Instance()->pathcalcwarehousesmax;
    const uint8_t mode = static_cast<uint8_t>(BuildPathMode(order));
    for (const vec2<int>& warehouse : nearest) {
        PathMaker* maker = new PathWorker(templateWorker.Get(), new PathContainer, kWarehouseSearchSeconds);
        // The search runs from the site to the warehouse, so the path's goal is the warehouse.
        // PlanBuildCandidate relies on that to match the two legs.
        if (PathInstance* request = pathsByOrder.AddRequest(maker, site, warehouse, mode))
            request->SetResultCallback(order, &CharTask::OnWarehousePath);
    }
}

// Fills the pair only when it returns true. False can also mean that searches are still missing
// and the order should be tried again later.
bool AIManager::PlanBuildCandidate(Worker* w, CharTask* order, const std::vector<vec2<int>>& revealed, Pair& pair) {
    if (std::find(w->carried.begin(), w->carried.end(), order->param1) != w->carried.end()) return false;
    if (world->GetResourceAmount(order->param1) <= 0) return false;
    if (order->warehousePaths.size() < revealed.size() || pathsByOrder.IsPathPending(order)) return false;
    bool anyFound = false;
    for (const Ref<PathContainer>& path : order->warehousePaths) anyFound = anyFound || (path && path->found);
    // All searches have ended and none got through, so the order is suspended. With no warehouse
    // revealed the list is empty, and the order just goes on without being suspended.
    if (!order->warehousePaths.empty() && !anyFound) {
        order->excluded.clear();
        SuspendOrder(order, 0);
        return false;
    }
    const int direct = w->CellDistanceSq(order->cell);
    // The dwarf's way to a warehouse and the warehouse's to the site.
    bool have = false;
    int best = 0;
    vec2<int> pickup(-1, -1);
    for (const Ref<PathContainer>& own : w->warehousePaths) {
        if (!own || !own->found) continue;
        for (const Ref<PathContainer>& leg : order->warehousePaths) {
            // Both legs must meet at the same warehouse. Ways of 12 and 5 to two warehouses with
            // legs of 4 and 20 give 16 and 25, so the first is chosen although the second is
            // closer to the dwarf.
            if (!leg || !leg->found || leg->goal != own->goal) continue;
            const int sum = own->length + leg->length;
            if (!have || sum < best) {
                have = true;
                best = sum;
                pickup = own->goal;
            }
        }
    }
    if (!have) {
        // Without any searches of his own the dwarf is marked for a refresh and gets no pair this
        // time.
        if (w->warehousePaths.empty()) {
            w->warehouseRefresh = 1;
            return false;
        }
        // His searches exist but none joins up with a leg, so squared straight distances stand in
        // for the path lengths.
        for (const vec2<int>& warehouse : revealed) {
            const int value = DistanceSq(order->cell, warehouse) + w->CellDistanceSq(warehouse);
            if (!have || value < best) {
                have = true;
                best = value;
                pickup = warehouse;
            }
        }
        if (!have) return false;
    } else {
        // A joined way of 40 with a direct value of 25 counts as 25, and the discount then makes
        // the cost -5. The pickup stays the warehouse found above.
        best = std::min(best, direct);
    }
    pair.worker = w;
    pair.order = order;
    pair.target = order->cell;
    pair.pickup = pickup;
    pair.cost = best - kBuildDiscount;
    pair.bonus = 0;
    return true;
}
