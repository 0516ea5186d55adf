// The board's clock: the order check once a second, the assignment pass ten
// times a second, the dwarves' frame and the board's path queues.
#include <algorithm>
#include <limits>

#include "creatures/AI.h"
#include "creatures/Creature.h"
#include "creatures/PathContainer.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/GameSettings.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "monsters/MonstersManager.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "session/Game.h"
#include "world/World.h"
#include "world/water/Water.h"
#include "world/water/WaterPond.h"

namespace {

// Records are numbered from 0; from this number on an item unheld is marked.
constexpr int kSkipFromRecord = 1001;
// Compared with the length of the previous pass's list: only when that was shorter than this may
// marked items be tried again.
constexpr size_t kSmallList = 500;
// Shared by all the dwarves of one pass, not granted to each of them.
constexpr int kRevisitBudget = 50;
constexpr int kImpKind = 0x414;
// Skills whose bonus a dwarf keeps through one pass.
constexpr size_t kSkillSlots = 8;
constexpr int kYetiKind = 0x426;
constexpr int kYetiPlanet = 5;
// An item given up by every searcher waits this long before an imp may try.
constexpr float kImpWaitSeconds = 20.0f;
// A dwarf this fresh in its state with orders in view leaves items to imps.
constexpr float kLeaveItemsToImps = 3.0f;

// Squared cells, without a root, so limits compared with it must be squared too: cells 3 and 4
// apart on the two axes give 25, which stands for five cells.
int DistanceSq(const vec2<int>& a, const vec2<int>& b) {
    const int dx = a.x - b.x;
    const int dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The cheaper of the straight way and the way through a magic portal.
int RouteCost(int direct, int portalDistance, const std::vector<vec2<int>>& portals, const vec2<int>& to) {
    // Costs are squared distances. A portalDistance of -1 means there is no portal and leaves the
    // direct cost. Otherwise the way from the portal to the goal counts double: with direct 100,
    // portalDistance 4 and a portal three cells from the goal, the result is 4 + 2 * 9 = 22.
    int cost = direct;
    if (portalDistance < 0) return cost;
    for (const vec2<int>& portal : portals) cost = std::min(cost, portalDistance + 2 * DistanceSq(to, portal));
    return cost;
}

// What a pass handed out, asked once per record: open addressing over a
// table kept between passes.
class PointerSet {
public:
    // Room for at least n entries.
    void Clear(size_t n) {
        // The size is a power of two and leaves at least half the slots free: n = 7 needs 16 and
        // stays at 16, n = 8 needs 18 and gets 32.
        size_t size = 16;
        while (size < 2 * n + 2) size *= 2;
        if (slots.size() != size) slots.assign(size, nullptr);
        else std::fill(slots.begin(), slots.end(), nullptr);
        // Masking stands in for a modulo only because the size is a power of two.
        mask = size - 1;
        count = 0;
    }
    // Walks from the hashed slot until it meets the pointer or an empty slot. It ends because
    // Insert keeps free slots in the table. Clear must have run first, since an empty table has no
    // slot to read, and p must not be null, because a null would match the first empty slot.
    bool Contains(const void* p) const {
        for (size_t i = Hash(p);; i = (i + 1) & mask) {
            if (slots[i] == p) return true;
            if (!slots[i]) return false;
        }
    }
    void Insert(const void* p) {
        // Growing before the table is more than half full keeps the empty slots that end the probe
        // in Contains and in the loop below.
        if (2 * (count + 1) > slots.size()) Grow();
        size_t i = Hash(p);
        while (slots[i] && slots[i] != p) i = (i + 1) & mask;
        // A pointer already present finds its own slot, so a duplicate leaves the count as it was.
        if (!slots[i]) ++count;
        slots[i] = p;
    }

private:
    size_t Hash(const void* p) const {
        const uintptr_t v = reinterpret_cast<uintptr_t>(p);
        // The low four bits go first because aligned objects tend to share them. The
        // multiplication spreads the rest, and the second shift brings better mixed bits down to
        // where the mask reads them.
        return static_cast<size_t>((v >> 4) * 0x9E3779B97F4A7C15ull >> 17) & mask;
    }
    // Slots depend on the mask, so each entry has to be hashed again into the doubled table. The
    // nested Insert cannot grow it once more: the old entries filled at most half of the old size,
    // which is a quarter of the new one.
    void Grow() {
        std::vector<const void*> old;
        old.swap(slots);
        slots.assign(old.size() * 2, nullptr);
        mask = slots.size() - 1;
        count = 0;
        for (const void* p : old)
            if (p) Insert(p);
    }
    std::vector<const void*> slots;
    size_t mask = 0;
    size_t count = 0;
};

// A live monster stands within the squared distance of the cell.
bool IsMonsterNear(const vec2<int>& cell, int distanceSq) {
    const MonstersManager* monsters = MonstersManager::PeekInstance();
    // Without a manager there are no monsters to find, so the cell counts as clear.
    if (!monsters) return false;
    static thread_local std::vector<Ref<Creature>> found;
    found.clear();
    monsters->CollectByKind(KIND_MONSTER, found);
    for (const Ref<Creature>& creature : found)
        if (DistanceSq(creature->GetCell(), cell) <= distanceSq) return true;
    return false;
}

// The water around the cell is a pond with no fish left in it.
bool IsPondWithoutFish(const vec2<int>& cell) {
    Water* water = Water::PeekInstance();
    if (!water) return false;
    Ref<BlockWaterPond> pond(new BlockWaterPond(water));
    pond->Fill(cell, 2);
    // No cells filled means the place is not a pond at all, and a fishing order there is not
    // dropped on these grounds.
    if (pond->cells.empty()) return false;
    const MonstersManager* monsters = MonstersManager::PeekInstance();
    // With no monsters manager there can be no fish either, so the pond counts as empty.
    return !monsters || !monsters->FindFishInPond(pond.Get());
}

}  // namespace

// The order of the steps matters. The check suspends or drops orders before the assignment pass
// reads them, the dwarves then move with what they were just given, and the path queues run last
// so that they see the requests made during this frame.
void AIManager::Update(float dt) {
    if (!world) return;
    // The timers also run down while their pass is switched off, so a pass that is switched on
    // again can be due at once.
    assignTimer -= dt;
    checkTimer -= dt;
    if (AIManager::InSiege()) siegeHintTimer -= dt;
    if (checksEnabled && checkTimer <= 0.0f) CheckOrders();
    if (assignEnabled && assignTimer <= 0.0f) {
        // Set to the full interval rather than added to, so a slow frame is not made up for: after
        // a frame of 0.35 s one pass runs, not three.
        assignTimer = 0.1f;
        DispatchCandidates();
        CheckWorkers();
        UpdateNewWorkerTimer(dt);
    }
    // The index moves on only past a dwarf that stays. After a removal the same index has to be
    // read again, because another entry may now stand there.
    for (int i = 0; i < workers.Size();) {
        Ref<Worker> w = workers[i];
        if (!w) {
            workers.RemoveSwap(w);
            continue;
        }
        if (w->IsDead()) {
            w->BroadcastState(0, 1);
            if (selectedWorker == w.Get()) selectedWorker = nullptr;
            // Orders, items and path requests refer to their dwarf by plain pointer. All of them
            // have to be cleared before the roster lets go of it, or they would point at a dwarf
            // that is gone.
            ReleaseWorker(w.Get());
            CancelPathsOfOwner(w.Get());
            workers.RemoveSwap(w);
            continue;
        }
        w->Update(dt);
        // A refresh asked for while the dwarf still has a path pending waits for a later frame.
        if (w->warehouseRefresh && !pathsByWorker.IsPathPending(w.Get())) w->RefreshWarehousePaths();
        ++i;
    }
    for (int i = 0; i < remoteWorkers.Size();) {
        Ref<Worker> w = remoteWorkers[i];
        // A dying copy stays until its fade has run and it is dead.
        if (!w || w->IsDead() || w->removed || !w->active) {
            remoteWorkers.RemoveSwap(w);
            continue;
        }
        // Remote dwarves get only their combat step here. They are not in the workers list, so the
        // assignment pass and CheckWorkers do not touch them.
        w->UpdateCombat(dt);
        ++i;
    }
    pathsByWorker.ProcessRequests();
    pathsByOrder.ProcessRequests();
}

// Walks the board once and treats each order by the first case that fits: held, suspended, waiting
// for resources, or active by its kind. Build and Replace orders that are still active at the end
// get their warehouse searches, for which the revealed warehouses are gathered once up front.
void AIManager::CheckOrders() {
    static thread_local std::vector<vec2<int>> revealed;
    CollectRevealedWarehouses(revealed);
    checkTimer = 1.0f;
    const float lifetime = Config::Instance()->invalidtasklifetime;
    for (int i = 0; i < orders.Size();) {
        Ref<CharTask> order = orders[i];
        // An order whose holder is idle, waiting for a path or dead is freed for others. This
        // stands before the hold test, so held orders lose such a holder as well.
        if (Worker* holder = order->worker)
            if (holder->state == AIAction::None || holder->state == AIAction::WaitForPath ||
                holder->state == AIAction::Dead)
                order->worker = nullptr;
        // While an order is held its timer stands still and none of the checks below apply.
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
            // One is taken off per check, and checks are a second apart, so the timer is in
            // seconds. A timer of 3 reaches zero on the third check and the order is dealt with on
            // the fourth.
            if (order->timer > 0.0f) {
                order->timer -= 1.0f;
            } else {
                order->timer = lifetime;
                RecheckOrder(order.Get());
                // Only an order marked to be kept outlives the end of its timer, and it then
                // starts another lifetime as a suspended order.
                if (!order->keepWhenSuspended) {
                    RemoveTask(order.Get());
                    removed = true;
                }
                order->active = 0;
            }
        } else if (order->waitingForResources) {
            order->timer -= 1.0f;
            // The stock is looked at only when the wait is over. If the resource has turned up by
            // then, the order simply goes on.
            if (order->timer <= 0.0f) {
                order->waitingForResources = 0;
                if (!IsResourceAvailable(order->param1)) SuspendOrder(order.Get(), 0);
            }
        } else if (order->kind == CharTaskKind::Dig) {
            const int state = world->GetOrderActionCode(order.Get());
            // Codes below 5 mean the cell cannot be dug now, and the code is handed on to
            // SuspendOrder. OnOrderAdded and ReleaseHeldOrders use the same border.
            if (state < 5) {
                SuspendOrder(order.Get(), state);
            } else if (TypeHasProperty(order->param2, PROPERTY_WATER)) {
                // An order on a water block has nothing left to do once the water at its cell is
                // gone, so it is dropped rather than suspended.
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
                // A missing resource does not suspend the order at once; it gets one lifetime for
                // the resource to arrive.
                order->timer = lifetime;
                order->waitingForResources = 1;
            }
        } else if (order->kind == CharTaskKind::Light) {
            // The order is dropped once the block at its cell no longer has the light property.
            if (!TypeHasProperty(world->GetBlockIndexAt(cell.x, cell.y), PROPERTY_LIGHT)) {
                RemoveTask(order.Get());
                removed = true;
            }
        } else if (order->kind == CharTaskKind::Fishing) {
            if (IsPondWithoutFish(cell)) {
                RemoveTask(order.Get());
                removed = true;
            }
        }
        // The index stays where it is, because after a removal it may name an order not yet
        // checked. The local reference keeps the removed order valid up to here.
        if (removed) continue;
        if (order->active && (order->kind == CharTaskKind::Build || order->kind == CharTaskKind::Replace))
            StartWarehouseSearches(order.Get(), revealed);
        // An order suspended during this very check loses its warehouse paths too, so stale ones
        // are not there when it becomes active again.
        if (!order->active) order->warehousePaths.clear();
        ++i;
    }
}

// Runs right after the assignment pass, so a dwarf still idle here got nothing from it. It cleans
// up after idle dwarves, sends loaded ones off and stops those that have been under way for too
// long.
void AIManager::CheckWorkers() {
    const Config* config = Config::Instance();
    for (int i = 0; i < workers.Size(); ++i) {
        Worker* w = workers[i].Get();
        if (!w || w->IsInactive()) continue;
        CheckAmbushPoints(w->cell);
        if (w->directControl) continue;
        // An idle dwarf must not keep an order or item from the others. The release also sets its
        // two running clocks back to zero.
        if (w->state == AIAction::None) ReleaseWorker(w);
        if (w->state == AIAction::None || w->state == AIAction::WaitForPath) {
            // An animal counts as a load like carried goods do. The wait of 0.7 below gives a
            // dwarf that has just changed its action time to find something else, and unloading
            // comes only after FindUseForLoad has failed.
            const bool loaded = !w->carried.empty() || !w->CanCarryMore() || w->carriedAnimal != 0;
            if (loaded && w->timeSinceAction > 0.7f && w->job != 15 && w->job != 25 && w->job != 31 &&
                !w->FindUseForLoad())
                w->GoUnload(false);
        }
        // Tested again because the unloading step above may have set the dwarf going.
        if (w->state == AIAction::None) continue;
        // Scaling by speed makes the limits measure way covered rather than time. Speed 80 with
        // factor 1 gives f = 1; at speed 160 f is 2 and the same limit is reached in half the
        // time.
        float f = w->GetSpeed() * w->AI::speedFactor * 0.0125f;
        if (w->inWater) f *= config->waterslowdown;
        if (w->runTime * f > static_cast<float>(config->workerruntotaltimelimit) ||
            w->pointTime * f > static_cast<float>(config->workerrunperpointtimelimit)) {
            // Either clock over its limit ends the trip, and the release lets another dwarf take
            // over the order or item.
            w->SetJob(0);
            w->SwitchState(AIAction::Arrive);
            ReleaseWorker(w);
        }
    }
}

// Turns a skill into a gain in squared cells, to be taken off a route cost. A product of 7.5 is
// cut to 7 and gives 14 * 14 = 196; a product of 5 becomes 4, as told below, and gives 64 instead
// of 100.
int AIManager::SkillBonus(float factor, float level) {
    // Each product is rounded to single precision on its own: 5 comes out
    // just below 5 and gives k = 4.
    float k = factor * level;
    k = k * 0.01f;
    k = k * 100.0f;
    const int whole = static_cast<int>(k);
    return (2 * whole) * (2 * whole);
}

// Of two dig orders at most two cells apart and in different rows, the one with the smaller y goes
// first whatever they cost. All other pairs go by cost. This is not a consistent ordering: a near
// pair can go by row while a third record stands between them by cost. KeyComesBefore holds the
// same rule and must be changed along with it.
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
    // The cell is filled in for dig orders only; other records carry zeros, which the comparison
    // does not read.
    int32_t x;
    int32_t y;
    int32_t dig;
    // Place of the record in the unsorted list, by which it is fetched at the end.
    uint32_t index;
};

// ComesBefore on flat keys. Both must be dig keys for the row rule to apply, so an item or a build
// order is compared by cost alone.
bool KeyComesBefore(const SortKey& a, const SortKey& b) {
    if (a.dig && b.dig && a.y != b.y) {
        const int dx = a.x - b.x;
        const int dy = a.y - b.y;
        if (dx * dx + dy * dy <= 4) return a.y < b.y;
    }
    return a.cost < b.cost;
}

// An imp's or a yeti's record: the item to fetch, no pick-up cell.
void AppendCreatureCandidate(std::vector<Pair>& list, Creature* creature, const Ref<DynamicEntity>& item, int cost) {
    Pair pair;
    // DispatchCandidates tests this field first and hands such a record to the creature, before it
    // looks at any worker or order.
    pair.creature = creature;
    pair.item = item;
    pair.target = item->cell;
    pair.pickup = vec2<int>(-1, -1);
    pair.cost = cost;
    list.push_back(std::move(pair));
}

}  // namespace

// Sorts small keys by merging and then moves each record to its place. The merge reads within its
// bounds whatever the comparison says. std::sort may not replace it, because it requires a
// consistent ordering and the row rule for dig orders breaks that.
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
    // The sorted runs double in each round: five records take three rounds, with widths 1, 2 and
    // 4.
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t left = 0; left < n; left += 2 * width) {
            // Both bounds are cut at n. At the tail the right run may be short or empty, and the
            // copy loops below then carry the left one over unchanged.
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
        // What was just written is the source of the next round, so after the last one the result
        // is in from, whichever buffer that is.
        std::swap(from, to);
    }
    // Only the size matters, since each element is overwritten by a move. A scratch of the right
    // size is used as it is.
    if (scratch.size() != n) scratch.resize(n);
    for (size_t k = 0; k < n; ++k) scratch[k] = std::move(list[(*from)[k].index]);
    // The records move once; the old buffer becomes the next scratch.
    list.swap(scratch);
}

// Fills the list with one record for each fitting match of a creature or dwarf with an order or
// item, then sorts it cheapest first. It also acts on the world along the way: it adds craft
// orders, fades out items whose stock is full and puts dwarves off dangerous orders.
void AIManager::BuildCandidates(std::vector<Pair>& list) {
    // Has to be read before the list is cleared, as it refers to the pass before.
    const bool smallList = list.size() < kSmallList;
    list.clear();
    int revisits = kRevisitBudget;
    const size_t items = world ? world->dynamicObjects.size() : 0;
    // An estimate, not a limit: 20 orders, 80 items and 10 dwarves reserve 1000 records. Records
    // of imps and yetis and orders added below come on top, and the list may grow for them.
    const size_t most = (static_cast<size_t>(orders.Size()) + items) * static_cast<size_t>(std::max(1, workers.Size()));
    list.reserve(most);
    // The sort swaps the two buffers: both keep the room, so that a warm
    // pass allocates nothing.
    if (&list == &candidates) sortScratch.reserve(most);
    if (!world) return;

    // Craft requests become orders at the free stations.
    {
        // Products already taken up, remembered from pass to pass, so that several open requests
        // for one product do not claim stations one after another.
        static std::vector<int32_t> held;
        std::vector<const RodadRequest*> open;
        for (const RodadRequest& request : rodadRequests) {
            bool ordered = false;
            for (const Ref<CharTask>& order : orders)
                if (order->kind == CharTaskKind::Craft && order->requestId == request.id) ordered = true;
            // These are pointers into rodadRequests, so that list must not change until the loop
            // over them has ended.
            if (!ordered) open.push_back(&request);
        }
        std::vector<vec2<int>> stations;
        for (size_t q = 0; q < open.size(); ++q) {
            const RodadRequest& request = *open[q];
            const bool last = q + 1 == open.size();
            // The last open request is tried even if its product is held, and it starts the memory
            // afresh. With products 7, 7, 9 and nothing held, the first 7 is tried, the second
            // skipped, and 9 leaves only itself held.
            if (!last && std::find(held.begin(), held.end(), request.product) != held.end()) continue;
            stations.clear();
            CellsOfObjectsWithProperty(request.stationProperty, stations);
            for (const vec2<int>& station : stations) {
                // One request puts an order at each matching station that has no craft order yet,
                // not just at the first.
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

    const bool siege = AIManager::InSiege();
    static thread_local std::vector<vec2<int>> revealed;
    CollectRevealedWarehouses(revealed);
    const int stockCap = GameSettings::Instance()->maxResourcesCount;
    std::vector<vec2<int>> portals;
    for (const Ref<ItemEntity>& object : world->objects)
        if (object && !object->removed && object->HasPropertyAtCell(object->GetCell(), PROPERTY_MAGIC_PORTAL))
            portals.push_back(object->GetCell());
    // Squared, to be compared with route costs: a configured distance of 10 gives a limit of 100.
    const int collectLimit = Config::Instance()->itemscollectdistance * Config::Instance()->itemscollectdistance;

    auto stockFull = [&](int resource) {
        if (resource < 0 || resource >= static_cast<int>(world->resources.size())) return false;
        const ResourceType& type = world->resources[static_cast<size_t>(resource)];
        // An infinite resource counts as 999 pieces, so its stock is full for a cap up to that
        // number. An index outside the table is never full.
        const int amount = type.IsInfinite() ? 999 : world->GetResourceAmount(resource);
        return amount >= stockCap;
    };

    const float now = GameClock;
    auto creatureResourceTooFar = [&](int resource, int cost) {
        return resource >= 0 && resource < static_cast<int>(world->resources.size()) &&
               world->resources[static_cast<size_t>(resource)].application == APPLICATION_CREATURE &&
               cost > collectLimit;
    };
    auto stockReached = [&](int resource, int cap) {
        if (resource < 0 || resource >= static_cast<int>(world->resources.size())) return false;
        const ResourceType& type = world->resources[static_cast<size_t>(resource)];
        return (type.IsInfinite() ? 999 : world->GetResourceAmount(resource)) >= cap;
    };

    // Imps take any dropped item no other creature holds; one that nobody
    // could reach is free again 20 s after it was given up.
    static thread_local std::vector<Ref<Creature>> imps;
    imps.clear();
    // Collected outside the block below because the dwarves' loop also asks whether there are any
    // imps.
    if (MonstersManager* monsters = MonstersManager::PeekInstance()) monsters->CollectByKind(kImpKind, imps);
    {
        const int impCap = GameSettings::Instance()->GetMaxResourcesCount();
        const Game* game = Game::PeekInstance();
        // In a network game with a second spawn cell, imps leave alone what lies less than ten
        // cells from that spawn, which is the 100 tested below.
        const bool guardSecondHome = game && game->IsNetworkGame() && world->spawnCells.size() >= 2;
        for (const Ref<Creature>& imp : imps) {
            if (imp->state != AIAction::None || !imp->IsReadyToCollect()) continue;
            for (const Ref<DynamicEntity>& item : world->dynamicObjects) {
                if (!item || item->creature) continue;
                if (!item->active) {
                    if (now - item->stampTime < kImpWaitSeconds) continue;
                    // The flag sits on the item itself, so once an imp's turn has set it the
                    // dwarves may try the item again in the same pass.
                    item->active = 1;
                }
                if (!item->collectable || item->fading) continue;
                if (stockReached(item->resourceIndex, impCap)) {
                    item->FadeOutAndRemove(0.0f, 1.0f);
                    continue;
                }
                if (guardSecondHome && DistanceSq(item->cell, world->spawnCells[1]) < 100) continue;
                // Imps are measured by the straight way only; portals do not lower their cost.
                const int cost = imp->CellDistanceSq(item->cell);
                if (creatureResourceTooFar(item->resourceIndex, cost)) continue;
                AppendCreatureCandidate(list, imp.Get(), item, cost);
            }
        }
    }

    // Yetis carry items to the portals on their own planet only.
    const LevelConfig* level = LevelConfig::PeekInstance();
    if (level && level->planetId == kYetiPlanet) {
        static thread_local std::vector<Ref<Creature>> yetis;
        yetis.clear();
        if (MonstersManager* monsters = MonstersManager::PeekInstance()) monsters->CollectByKind(kYetiKind, yetis);
        for (const Ref<Creature>& yeti : yetis) {
            if (yeti->state != AIAction::None || !yeti->IsReadyToCollect()) continue;
            // Stays -1 without a portal, which makes RouteCost return the direct way.
            int portalDistance = -1;
            for (const vec2<int>& portal : portals) {
                const int d = yeti->CellDistanceSq(portal);
                if (portalDistance < 0 || d < portalDistance) portalDistance = d;
            }
            for (const Ref<DynamicEntity>& item : world->dynamicObjects) {
                // Stricter than for imps: the item must have come to rest, and one that was given
                // up is passed over however long ago that was.
                if (!item || !item->resting || item->creature || !item->active) continue;
                if (!item->collectable || item->fading) continue;
                if (stockFull(item->resourceIndex)) {
                    item->FadeOutAndRemove(0.0f, 1.0f);
                    continue;
                }
                const int cost = RouteCost(yeti->CellDistanceSq(item->cell), portalDistance, portals, item->cell);
                if (creatureResourceTooFar(item->resourceIndex, cost)) continue;
                AppendCreatureCandidate(list, yeti.Get(), item, cost);
            }
        }
        yetis.clear();
    }

    // What does not depend on the dwarf, once per pass.
    static thread_local std::vector<int> orderSkills;
    // Filled after the craft orders were added, so that its places match those in orders. Between
    // here and the end of the dwarves' loop no order may be added or removed.
    orderSkills.resize(static_cast<size_t>(orders.Size()));
    for (int oi = 0; oi < orders.Size(); ++oi) orderSkills[static_cast<size_t>(oi)] = SkillForOrder(orders[oi].Get());
    // Per resource: whether its stock reached the cap, and whether the board
    // wants it collected (-1 not yet asked).
    static thread_local std::vector<int8_t> stockFullOf;
    static thread_local std::vector<int8_t> wantedOf;
    stockFullOf.assign(world->resources.size(), -1);
    wantedOf.assign(world->resources.size(), -1);
    auto stockFullCached = [&](int resource) {
        if (resource < 0 || resource >= static_cast<int>(stockFullOf.size())) return stockFull(resource);
        int8_t& known = stockFullOf[static_cast<size_t>(resource)];
        // Asked once per resource and pass, though each dwarf meets the same items again.
        if (known < 0) known = stockFull(resource) ? 1 : 0;
        return known != 0;
    };
    auto wanted = [&](int resource) {
        if (resource < 0 || resource >= static_cast<int>(wantedOf.size())) return IsResourceWanted(resource);
        int8_t& known = wantedOf[static_cast<size_t>(resource)];
        if (known < 0) known = IsResourceWanted(resource) ? 1 : 0;
        return known != 0;
    };

    // The temporary collect order an item is tried as, one for the pass.
    CharTask probe(0, 0, CharTaskKind::Collect);
    for (int wi = 0; wi < workers.Size(); ++wi) {
        Worker* w = workers[wi].Get();
        if (!w || w->IsInactive() || w->directControl) continue;
        if (w->job == 3 || w->job == 21 || w->job == 25) continue;
        // Dwarves in other states, such as walking, still get records. DispatchCandidates passes
        // them over unless they are idle, but they count towards the record number from which
        // items are marked.
        if (w->state == AIAction::WaitForPath || w->state == AIAction::Dig || w->state == AIAction::Build) continue;
        int portalDistance = -1;
        for (const vec2<int>& portal : portals) {
            const int d = w->CellDistanceSq(portal);
            if (portalDistance < 0 || d < portalDistance) portalDistance = d;
        }
        // Becomes true once an order has passed the filters below, even if no record comes of it
        // because a build could not be planned.
        bool hadOrders = false;
        std::pair<int, int> skillBonus[kSkillSlots];
        size_t skillsSeen = 0;
        for (int oi = 0; oi < orders.Size(); ++oi) {
            CharTask* order = orders[oi].Get();
            if (order->hold || !order->active) continue;
            if (order->kind == CharTaskKind::Build && !world->CanPlaceResourceAt(order->cell.x, order->cell.y, order->param1))
                continue;
            if (order->IsExcluded(w) || w->IsOrderExcluded(order)) continue;
            if (order->worker &&
                std::find(order->holders.begin(), order->holders.end(), w) != order->holders.end())
                continue;
            // Fishing orders skip this test and have their own further down.
            if (order->kind != CharTaskKind::Fishing && !w->CanTakeOrder(order)) continue;
            if (!CheckSkillRule(w, order, orderSkills[static_cast<size_t>(oi)])) continue;
            if (order->kind == CharTaskKind::Light && IsMonsterNear(order->cell, 25)) {
                w->ExcludeOrder(order, 4.0f);
                continue;
            }
            if (order->kind == CharTaskKind::Fishing) {
                // A dwarf that carries something may fish only if fishing was the last job in its
                // history.
                if (!w->carried.empty() && (w->jobHistory.empty() || w->jobHistory.back() != AIAction::Fishing))
                    continue;
                if (!order->IsPondFree()) continue;
            }
            if (w->enemyNearby || (siege && !IsNearHome(order->cell))) {
                // Putting the dwarf off the order also spares the tests in the passes that follow.
                // The order does not count as one in view, because hadOrders is set only below.
                w->ExcludeOrder(order, 5.0f);
                continue;
            }
            hadOrders = true;
            if (order->kind == CharTaskKind::Build || order->kind == CharTaskKind::Replace) {
                Pair pair;
                // These orders may need a pick-up first, so target, pick-up cell and cost come
                // from the planning. When it fails there is no record.
                if (PlanBuildCandidate(w, order, revealed, pair)) list.push_back(std::move(pair));
                continue;
            }
            int bonus = 0;
            const int skill = orderSkills[static_cast<size_t>(oi)];
            if (skill > 0) {
                // The dwarf's bonus in a skill is the same for every order.
                size_t known = 0;
                while (known < skillsSeen && skillBonus[known].first != skill) ++known;
                if (known == skillsSeen) {
                    const int value = SkillBonus(w->skills.GetPropertyValue(skill), w->GetEffectiveSkill(skill));
                    // Once the small table is full, a further skill is still worked out correctly,
                    // but again for each order.
                    if (skillsSeen < kSkillSlots) skillBonus[skillsSeen++] = std::make_pair(skill, value);
                    bonus = value;
                } else {
                    bonus = skillBonus[known].second;
                }
            }
            Pair pair;
            pair.worker = w;
            pair.order = order;
            pair.target = order->cell;
            pair.pickup = vec2<int>(-1, -1);
            // The cost can fall below zero: an order six cells away costs 36, and a bonus of 64
            // makes it -28, ahead of an order underfoot that brings no bonus.
            pair.cost = RouteCost(w->CellDistanceSq(order->cell), portalDistance, portals, order->cell) - bonus;
            // Stored with the sign it has in the cost. CancelOthersHeadingTo turns it round again
            // to get the gain.
            pair.bonus = -bonus;
            list.push_back(std::move(pair));
        }
        // A dwarf just set on its way with orders in view leaves the items
        // to the imps.
        if (hadOrders && w->timeSinceAction < kLeaveItemsToImps && !imps.empty()) continue;
        if (w->job == AIAction::Dig || w->carriedAnimal != 0) continue;
        if (static_cast<int>(w->carried.size()) >= w->GetCarryCapacity()) continue;
        for (const Ref<DynamicEntity>& item : world->dynamicObjects) {
            if (!item) continue;
            if (item->skipped) {
                // A marked item stays out while the lists are long. Once unmarked, it is open to
                // the dwarves that follow in this pass too, without a further charge on the
                // budget.
                if (!smallList || revisits <= 0) continue;
                --revisits;
                item->skipped = false;
            }
            const vec2<int> itemCell = item->cell;
            const int direct = w->CellDistanceSq(itemCell);
            if (!item->resting || !item->active || !item->collectable || item->fading) continue;
            // During its cooldown an item is open only to a dwarf in the same or a touching cell:
            // a diagonal neighbour has 2, two cells straight have 4.
            if (item->cooldown > 0.0f && direct > 2) continue;
            if (item->IsExcluded(w)) continue;
            if (stockFullCached(item->resourceIndex)) {
                item->FadeOutAndRemove(0.0f, 1.0f);
                continue;
            }
            // Exclusions are kept for orders, so the item is tried as a collect order at its own
            // cell.
            probe.cell = itemCell;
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
            if (!wanted(item->resourceIndex)) continue;
            Pair pair;
            pair.worker = w;
            pair.item = item;
            pair.target = itemCell;
            pair.pickup = vec2<int>(-1, -1);
            // The 5 puts an item behind an order at the same distance when neither has any other
            // gain. It goes into the bonus as well, so that the field keeps matching the cost.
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
        // Dearer goods come closer by up to 10: a shopCost of 2 takes off 6, one of 4 would take
        // off 12 and is held at 10. This covers imps' and yetis' records too and must be done
        // before the sort.
        const int value = std::min(10, std::max(0, 3 * shop));
        pair.cost -= value;
        pair.bonus -= value;
    }
    SortCandidates(list, sortScratch);
    // The lists keep their room, not the creatures.
    imps.clear();
}

// Goes through the records from the cheapest on and gives each idle dwarf or creature the first
// one it may have. Later records see what earlier ones changed, so holders are asked afresh each
// time instead of being trusted from the build.
void AIManager::DispatchCandidates() {
    BuildCandidates(candidates);
    handedOut.clear();
    static thread_local PointerSet takenCreatures;
    static thread_local PointerSet takenWorkers;
    static thread_local PointerSet takenBuilds;
    // Starts at the smallest size and grows when needed; the two sets below are sized for the most
    // they can hold.
    takenCreatures.Clear(0);
    takenWorkers.Clear(static_cast<size_t>(workers.Size()));
    takenBuilds.Clear(static_cast<size_t>(orders.Size()));
    const int maxDigs = Config::Instance()->maxinseqdigcount;
    for (size_t r = 0; r < candidates.size(); ++r) {
        Pair& pair = candidates[r];
        // The number is the place after sorting, so only items far down the list are marked.
        // BuildCandidates then leaves them out for dwarves until the list is short again.
        if (r >= static_cast<size_t>(kSkipFromRecord) && pair.item && !pair.item->worker) pair.item->skipped = true;
        if (Creature* creature = pair.creature) {
            // An earlier record may have given the item to another creature in this same pass.
            if (!pair.item || pair.item->creature) continue;
            if (takenCreatures.Contains(creature)) continue;
            handedOut.push_back(static_cast<int32_t>(r));
            creature->TakeCandidate(pair);
            takenCreatures.Insert(creature);
            continue;
        }
        Worker* w = pair.worker;
        if (!w) continue;
        if (w->state != AIAction::None) continue;
        if (takenWorkers.Contains(w)) continue;
        if (pair.order) {
            if (Worker* holder = pair.order->worker) {
                if (pair.order->kind & CharTaskKind::NoTakeOverMask) continue;
                // A holder that is already digging or building is not disturbed.
                if (holder == w || holder->state == AIAction::Dig || holder->state == AIAction::Build) continue;
                // The order changes hands only if its holder is more than twice as costly: at a
                // cost of 10 a holder at 25 loses it, one at 16 keeps it. A cost below zero wins
                // against a holder at any distance.
                if (holder->CellDistanceSq(pair.target) <= 2 * pair.cost) continue;
            }
            // A dwarf that has reached the limit of digs in a row passes over dig orders and may
            // still get another kind further down.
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
            // Keeps a build order from going to two dwarves in one pass.
            if (build && takenBuilds.Contains(pair.order.Get()))
                continue;
            handedOut.push_back(static_cast<int32_t>(r));
            w->TakeCandidate(pair);
            // Entered by hand-out rather than read from the state, so a dwarf gets one record per
            // pass even if taking it leaves the dwarf idle.
            takenWorkers.Insert(w);
            if (build) takenBuilds.Insert(pair.order.Get());
        } else if (!w->FindUseForLoad()) {
            // A dwarf with no room left does not take the record. It looks for a use for its load
            // first and is sent to unload only if there is none.
            w->GoUnload(false);
        }
    }
}

// Without a running game there is no siege.
bool AIManager::InSiege() {
    const Game* game = Game::PeekInstance();
    return game && game->siegeMode != 0;
}
