// The board's clock: the order check once a second, the assignment pass ten
// times a second, the dwarves' frame and the board's path queues.
#include <algorithm>
#include <limits>

#include "creatures/AI.h"
#include "creatures/PathContainer.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/GameSettings.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "session/Game.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

// Records are numbered from 0; from this number on an item unheld is marked.
constexpr int kSkipFromRecord = 1001;
constexpr size_t kSmallList = 500;
constexpr int kRevisitBudget = 50;

bool InSiege() {
    const Game* game = Game::PeekInstance();
    return game && game->siegeMode != 0;
}

int DistanceSq(const vec2<int>& a, const vec2<int>& b) {
    const int dx = a.x - b.x;
    const int dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The cheaper of the straight way and the way through a magic portal.
int RouteCost(int direct, int portalDistance, const std::vector<vec2<int>>& portals, const vec2<int>& to) {
    int cost = direct;
    if (portalDistance < 0) return cost;
    for (const vec2<int>& portal : portals) cost = std::min(cost, portalDistance + 2 * DistanceSq(to, portal));
    return cost;
}

}  // namespace

void AIManager::Update(float dt) {
    if (!world) return;
    assignTimer -= dt;
    checkTimer -= dt;
    if (InSiege()) siegeHintTimer -= dt;
    if (checksEnabled && checkTimer <= 0.0f) CheckOrders();
    if (assignEnabled && assignTimer <= 0.0f) {
        assignTimer = 0.1f;
        DispatchCandidates();
        CheckWorkers();
        UpdateNewWorkerTimer(dt);
    }
    for (int i = 0; i < workers.Size();) {
        Ref<Worker> w = workers[i];
        if (!w) {
            workers.RemoveSwap(w);
            continue;
        }
        if (w->IsDead()) {
            w->BroadcastState(0, 1);
            if (selectedWorker == w.Get()) selectedWorker = nullptr;
            ReleaseWorker(w.Get());
            CancelPathsOfOwner(w.Get());
            workers.RemoveSwap(w);
            continue;
        }
        w->Update(dt);
        if (w->warehouseRefresh && !pathsByWorker.IsPathPending(w.Get())) w->RefreshWarehousePaths();
        ++i;
    }
    for (int i = 0; i < remoteWorkers.Size();) {
        Ref<Worker> w = remoteWorkers[i];
        if (!w || w->IsDead() || w->IsInactive()) {
            remoteWorkers.RemoveSwap(w);
            continue;
        }
        w->UpdateCombat(dt);
        ++i;
    }
    pathsByWorker.ProcessRequests();
    pathsByOrder.ProcessRequests();
}

void AIManager::CheckOrders() {
    checkTimer = 1.0f;
    const float lifetime = Config::Instance()->invalidtasklifetime;
    for (int i = 0; i < orders.Size();) {
        Ref<CharTask> order = orders[i];
        if (Worker* holder = order->worker)
            if (holder->state == AIAction::None || holder->state == AIAction::WaitForPath ||
                holder->state == AIAction::Dead)
                order->worker = nullptr;
        if (order->hold) {
            ++i;
            continue;
        }
        const vec2<int> cell = order->cell;
        const bool inGrid = world->IsInGrid(cell.x, cell.y);
        bool removed = false;
        if (!order->active) {
            if (inGrid) {
                if (!order->keepWhenSuspended)
                    world->SetCellFlags(cell.x, cell.y, CELL_SELECTED);
                else
                    world->ClearCellFlags(cell.x, cell.y, CELL_SELECTED);
            }
            if (order->timer > 0.0f) {
                order->timer -= 1.0f;
            } else {
                order->timer = lifetime;
                RecheckOrder(order.Get());
                if (!order->keepWhenSuspended) {
                    RemoveTask(order.Get());
                    removed = true;
                }
                order->active = 0;
            }
        } else if (order->waitingForResources) {
            order->timer -= 1.0f;
            if (order->timer <= 0.0f) {
                order->waitingForResources = 0;
                if (!IsResourceAvailable(order->param1)) SuspendOrder(order.Get(), 0);
            }
        } else if (order->kind == CharTaskKind::Dig) {
            const int state = world->GetOrderActionCode(order.Get());
            if (state < 5) {
                SuspendOrder(order.Get(), state);
            } else if (TypeHasProperty(order->param2, PROPERTY_WATER)) {
                const Water* water = Water::PeekInstance();
                if (!water || water->PrismLevelAt(cell) <= 0) {
                    RemoveTask(order.Get());
                    removed = true;
                }
            }
        } else if (order->kind == CharTaskKind::Build) {
            if (!CheckOrderBuildable(order.Get())) {
                SuspendOrder(order.Get(), 0);
            } else if (!IsResourceAvailable(order->param1)) {
                order->timer = lifetime;
                order->waitingForResources = 1;
            }
        } else if (order->kind == CharTaskKind::Light) {
            if (!TypeHasProperty(world->GetBlockIndexAt(cell.x, cell.y), PROPERTY_LIGHT)) {
                RemoveTask(order.Get());
                removed = true;
            }
        }
        if (removed) continue;
        if (!order->active) order->warehousePaths.clear();
        ++i;
    }
}

void AIManager::CheckWorkers() {
    const Config* config = Config::Instance();
    for (int i = 0; i < workers.Size(); ++i) {
        Worker* w = workers[i].Get();
        if (!w || w->IsInactive()) continue;
        CheckAmbushPoints(w->cell);
        if (w->directControl) continue;
        if (w->state == AIAction::None) ReleaseWorker(w);
        if (w->state == AIAction::None || w->state == AIAction::WaitForPath) {
            const bool loaded = !w->carried.empty() || !w->CanCarryMore() || w->carriedAnimal != 0;
            if (loaded && w->timeSinceAction > 0.7f && w->job != 15 && w->job != 25 && w->job != 31 &&
                !w->FindUseForLoad())
                w->GoUnload(false);
        }
        if (w->state == AIAction::None) continue;
        float f = w->GetSpeed() * w->AI::speedFactor * 0.0125f;
        if (w->inWater) f *= config->waterslowdown;
        if (w->runTime * f > static_cast<float>(config->workerruntotaltimelimit) ||
            w->pointTime * f > static_cast<float>(config->workerrunperpointtimelimit)) {
            w->SetJob(0);
            w->SwitchState(AIAction::Arrive);
            ReleaseWorker(w);
        }
    }
}

int AIManager::SkillBonus(float factor, float level) {
    // Each product is rounded to single precision on its own: 5 comes out
    // just below 5 and gives k = 4.
    float k = factor * level;
    k = k * 0.01f;
    k = k * 100.0f;
    const int whole = static_cast<int>(k);
    return (2 * whole) * (2 * whole);
}

bool AIManager::ComesBefore(const Pair& a, const Pair& b) {
    if (a.order && b.order && a.order->kind == CharTaskKind::Dig && b.order->kind == CharTaskKind::Dig &&
        a.order->cell.y != b.order->cell.y && DistanceSq(a.order->cell, b.order->cell) <= 4)
        return a.order->cell.y < b.order->cell.y;
    return a.cost < b.cost;
}

namespace {

// What the candidate order reads of a record, so the merge moves small keys
// and the records move once.
struct SortKey {
    int32_t cost;
    int32_t x;
    int32_t y;
    int32_t dig;
    uint32_t index;
};

bool KeyComesBefore(const SortKey& a, const SortKey& b) {
    if (a.dig && b.dig && a.y != b.y) {
        const int dx = a.x - b.x;
        const int dy = a.y - b.y;
        if (dx * dx + dy * dy <= 4) return a.y < b.y;
    }
    return a.cost < b.cost;
}

}  // namespace

void AIManager::SortCandidates(std::vector<Pair>& list, std::vector<Pair>& scratch) {
    const size_t n = list.size();
    if (n < 2) return;
    // Kept between passes so that a pass allocates nothing once warm.
    static thread_local std::vector<SortKey> keys;
    static thread_local std::vector<SortKey> keyScratch;
    keys.resize(n);
    keyScratch.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const Pair& p = list[k];
        const bool dig = p.order && p.order->kind == CharTaskKind::Dig;
        keys[k] = SortKey{p.cost, dig ? p.order->cell.x : 0, dig ? p.order->cell.y : 0, dig ? 1 : 0,
                          static_cast<uint32_t>(k)};
    }
    // Bottom-up merge: a key of the right run goes first only when it comes
    // strictly before, so equal records keep their order.
    std::vector<SortKey>* from = &keys;
    std::vector<SortKey>* to = &keyScratch;
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t left = 0; left < n; left += 2 * width) {
            const size_t mid = std::min(left + width, n);
            const size_t right = std::min(left + 2 * width, n);
            size_t i = left, j = mid, k = left;
            while (i < mid && j < right) {
                if (KeyComesBefore((*from)[j], (*from)[i]))
                    (*to)[k++] = (*from)[j++];
                else
                    (*to)[k++] = (*from)[i++];
            }
            while (i < mid) (*to)[k++] = (*from)[i++];
            while (j < right) (*to)[k++] = (*from)[j++];
        }
        std::swap(from, to);
    }
    if (scratch.size() != n) scratch.resize(n);
    for (size_t k = 0; k < n; ++k) scratch[k] = std::move(list[(*from)[k].index]);
    // The records move once; the old buffer becomes the next scratch.
    list.swap(scratch);
}

void AIManager::BuildCandidates(std::vector<Pair>& list) {
    const bool smallList = list.size() < kSmallList;
    list.clear();
    int revisits = kRevisitBudget;
    const size_t items = world ? world->dynamicObjects.size() : 0;
    list.reserve((static_cast<size_t>(orders.Size()) + items) * static_cast<size_t>(std::max(1, workers.Size())));
    if (!world) return;

    // Craft requests become orders at the free stations.
    {
        static std::vector<int32_t> held;
        std::vector<const RodadRequest*> open;
        for (const RodadRequest& request : rodadRequests) {
            bool ordered = false;
            for (const Ref<CharTask>& order : orders)
                if (order->kind == CharTaskKind::Craft && order->requestId == request.id) ordered = true;
            if (!ordered) open.push_back(&request);
        }
        std::vector<vec2<int>> stations;
        for (size_t q = 0; q < open.size(); ++q) {
            const RodadRequest& request = *open[q];
            const bool last = q + 1 == open.size();
            if (!last && std::find(held.begin(), held.end(), request.product) != held.end()) continue;
            stations.clear();
            CellsOfObjectsWithProperty(request.stationProperty, stations);
            for (const vec2<int>& station : stations) {
                if (FindTaskAt(station, CharTaskKind::Craft)) continue;
                Ref<CharTask> order(new CharTask(station.x, station.y, CharTaskKind::Craft, request.product, -1, nullptr));
                order->requestId = request.id;
                order->stationProperty = request.stationProperty;
                AddTask(order);
            }
            if (last) held.clear();
            if (std::find(held.begin(), held.end(), request.product) == held.end()) held.push_back(request.product);
        }
    }

    const bool siege = InSiege();
    const int stockCap = GameSettings::Instance()->maxResourcesCount;
    std::vector<vec2<int>> portals;
    for (const Ref<ItemEntity>& object : world->objects)
        if (object && !object->removed && object->HasPropertyAt(object->GetCell(), PROPERTY_MAGIC_PORTAL))
            portals.push_back(object->GetCell());
    const int collectLimit = Config::Instance()->itemscollectdistance * Config::Instance()->itemscollectdistance;

    auto stockFull = [&](int resource) {
        if (resource < 0 || resource >= static_cast<int>(world->resources.size())) return false;
        const ResourceType& type = world->resources[static_cast<size_t>(resource)];
        const int amount = type.IsInfinite() ? 999 : world->GetResourceAmount(resource);
        return amount >= stockCap;
    };

    // What does not depend on the dwarf, once per pass.
    std::vector<int> orderSkills(static_cast<size_t>(orders.Size()));
    for (int oi = 0; oi < orders.Size(); ++oi) orderSkills[static_cast<size_t>(oi)] = SkillForOrder(orders[oi].Get());

    for (int wi = 0; wi < workers.Size(); ++wi) {
        Worker* w = workers[wi].Get();
        if (!w || w->IsInactive() || w->directControl) continue;
        if (w->job == 3 || w->job == 21 || w->job == 25) continue;
        if (w->state == AIAction::WaitForPath || w->state == AIAction::Dig || w->state == AIAction::Build) continue;
        int portalDistance = -1;
        for (const vec2<int>& portal : portals) {
            const int d = w->CellDistanceSq(portal);
            if (portalDistance < 0 || d < portalDistance) portalDistance = d;
        }
        for (int oi = 0; oi < orders.Size(); ++oi) {
            CharTask* order = orders[oi].Get();
            if (order->hold || !order->active) continue;
            if (order->kind == CharTaskKind::Build && !world->CanPlaceResourceAt(order->cell.x, order->cell.y, order->param1))
                continue;
            if (order->IsExcluded(w) || w->IsOrderExcluded(order)) continue;
            if (order->worker &&
                std::find(order->holders.begin(), order->holders.end(), w) != order->holders.end())
                continue;
            if (order->kind != CharTaskKind::Fishing && !w->CanTakeOrder(order)) continue;
            if (!CheckSkillRule(w, order)) continue;
            if (order->kind == CharTaskKind::Fishing) {
                if (!w->carried.empty() && (w->jobHistory.empty() || w->jobHistory.back() != AIAction::Fishing))
                    continue;
                if (!order->IsPondFree(w)) continue;
            }
            if (w->enemyNearby || (siege && !IsNearHome(order->cell))) {
                w->ExcludeOrder(order, 5.0f);
                continue;
            }
            if (order->kind == CharTaskKind::Build || order->kind == CharTaskKind::Replace) {
                // The warehouse legs come with the build work; a site is
                // reached straight on until then.
                if (std::find(w->carried.begin(), w->carried.end(), order->param1) != w->carried.end()) continue;
                if (world->GetResourceAmount(order->param1) <= 0) continue;
                Pair pair;
                pair.worker = w;
                pair.order = order;
                pair.target = order->cell;
                pair.pickup = vec2<int>(-1, -1);
                pair.cost = w->CellDistanceSq(order->cell) - 30;
                pair.bonus = -30;
                list.push_back(std::move(pair));
                continue;
            }
            int bonus = 0;
            const int skill = orderSkills[static_cast<size_t>(oi)];
            if (skill >= 0) {
                bonus = SkillBonus(w->skills.GetPropertyValue(skill), w->GetEffectiveSkill(skill));
            }
            Pair pair;
            pair.worker = w;
            pair.order = order;
            pair.target = order->cell;
            pair.pickup = vec2<int>(-1, -1);
            pair.cost = RouteCost(w->CellDistanceSq(order->cell), portalDistance, portals, order->cell) - bonus;
            pair.bonus = -bonus;
            list.push_back(std::move(pair));
        }
        if (w->job == AIAction::Dig || w->carriedAnimal != 0) continue;
        if (static_cast<int>(w->carried.size()) >= w->GetCarryCapacity()) continue;
        for (const Ref<DynamicEntity>& item : world->dynamicObjects) {
            if (!item) continue;
            if (item->skipped) {
                if (!smallList || revisits <= 0) continue;
                --revisits;
                item->skipped = false;
            }
            const vec2<int> itemCell = item->cell;
            const int direct = w->CellDistanceSq(itemCell);
            if (!item->resting || !item->active || !item->collectable || item->fading) continue;
            if (item->cooldown > 0.0f && direct > 2) continue;
            if (item->IsExcluded(w)) continue;
            if (stockFull(item->resourceIndex)) {
                item->FadeOutAndRemove(0.0f, 1.0f);
                continue;
            }
            CharTask probe(itemCell.x, itemCell.y, CharTaskKind::Collect);
            if (w->IsOrderExcluded(&probe)) continue;
            if ((siege && !IsNearHome(itemCell)) || w->enemyNearby) {
                w->ExcludeOrder(&probe, 5.0f);
                continue;
            }
            const int cost = RouteCost(direct, portalDistance, portals, itemCell);
            const bool creatureResource =
                item->resourceIndex >= 0 && item->resourceIndex < static_cast<int>(world->resources.size()) &&
                world->resources[static_cast<size_t>(item->resourceIndex)].application == APPLICATION_CREATURE;
            if (creatureResource && cost > collectLimit) continue;
            if (!IsResourceWanted(item->resourceIndex)) continue;
            Pair pair;
            pair.worker = w;
            pair.item = item;
            pair.target = itemCell;
            pair.pickup = vec2<int>(-1, -1);
            pair.cost = cost + 5;
            pair.bonus = 5;
            list.push_back(std::move(pair));
        }
    }

    for (Pair& pair : list) {
        if (!pair.item) continue;
        const int resource = pair.item->resourceIndex;
        if (resource < 0 || resource >= static_cast<int>(world->resources.size())) continue;
        const int shop = world->resources[static_cast<size_t>(resource)].shopCost;
        const int value = std::min(10, std::max(0, 3 * shop));
        pair.cost -= value;
        pair.bonus -= value;
    }
    SortCandidates(list, sortScratch);
}

void AIManager::DispatchCandidates() {
    BuildCandidates(candidates);
    handedOut.clear();
    std::vector<const Worker*> takenWorkers;
    std::vector<const CharTask*> takenBuilds;
    const int maxDigs = Config::Instance()->maxinseqdigcount;
    for (size_t r = 0; r < candidates.size(); ++r) {
        Pair& pair = candidates[r];
        if (r >= static_cast<size_t>(kSkipFromRecord) && pair.item && !pair.item->worker) pair.item->skipped = true;
        Worker* w = pair.worker;
        if (!w) continue;
        if (w->state != AIAction::None) continue;
        if (std::find(takenWorkers.begin(), takenWorkers.end(), w) != takenWorkers.end()) continue;
        if (pair.order) {
            if (Worker* holder = pair.order->worker) {
                if (pair.order->kind & CharTaskKind::NoTakeOverMask) continue;
                if (holder == w || holder->state == AIAction::Dig || holder->state == AIAction::Build) continue;
                if (holder->CellDistanceSq(pair.target) <= 2 * pair.cost) continue;
            }
            if (pair.order->kind == CharTaskKind::Dig && w->CountRecentDigs(maxDigs) >= maxDigs) continue;
        } else if (pair.item) {
            if (Worker* holder = pair.item->worker) {
                if (holder == w || holder->state == AIAction::Dig || holder->state == AIAction::Build) continue;
                if (holder->CellDistanceSq(pair.target) <= 2 * pair.cost) continue;
            }
        }
        if (w->CanCarryMore() || w->timers[2] > 0.0f) {
            const bool build = pair.order && (pair.order->kind == CharTaskKind::Build ||
                                              pair.order->kind == CharTaskKind::Replace);
            if (build && std::find(takenBuilds.begin(), takenBuilds.end(), pair.order.Get()) != takenBuilds.end())
                continue;
            handedOut.push_back(static_cast<int32_t>(r));
            w->TakeCandidate(pair);
            takenWorkers.push_back(w);
            if (build) takenBuilds.push_back(pair.order.Get());
        } else if (!w->FindUseForLoad()) {
            w->GoUnload(false);
        }
    }
}
