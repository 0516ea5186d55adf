/*
 * Keeps the board of orders for the workers and finds orders and workers by cell, object or point.
 * The methods that add an order build a CharTask, put it on the list and, for digs, report it
 * through OnOrderAdded once its fields are set. RemoveTask takes an order off again, cancels its
 * path searches and releases its worker. Kinds are tested as bits, so a mask can cover several at
 * once. Removal swaps entries, so a position in orders does not outlast it.
 */
#include "dwarves/AIManager.h"

#include <algorithm>

#include "Platform.h"
#include "creatures/AI.h"
#include "creatures/IEnemyBase.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMan.h"
#include "data/BlockType.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "data/XmlLoader.h"
#include "dwarves/Worker.h"
#include "framework/core/BaseIdentifierItem.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "world/DynamicLighting.h"
#include "world/World.h"
#include "world/water/Water.h"

CharTask::CharTask(int x, int y, int32_t kind_) : cell(x, y), kind(kind_) {}
CharTask::CharTask(int x, int y, int32_t kind_, int32_t param1_, int32_t param2_, ItemEntity* object_)
    : cell(x, y), kind(kind_), param1(param1_), param2(param2_), object(object_) {}
// Also runs while the board itself is being destroyed, because the board's destructor clears its
// orders.
CharTask::~CharTask() {
    // Its warehouse searches report to it: they end with it.
    AIManager* board = AIManager::CurrentOrReleasing();
    if (board) board->CancelPathsOfOwner(this);
}

// The check for a valid water block matters: an order to remove an object carries param2 -1 and
// would otherwise equal an unset block of -1.
bool CharTask::IsWater() const {
    const Water* water = Water::PeekInstance();
    return water && water->waterBlock >= 0 && param2 == water->waterBlock;
}

// Copies the pair but gives it a path manager of its own for the owner.
ExPair::ExPair(const Pair& from, AI* owner) : Pair(from), paths(new PathMan(owner)) {}
ExPair::~ExPair() = default;

// The board stays with the World that is current at this moment.
AIManager::AIManager() : world(CurrentWorld) {
    LoadNamesAndWishes();
    MakeTemplateWorker();
}

void AIManager::MakeTemplateWorker() {
    // Never seen, so it takes no draw from the game's generators: a level
    // made from a seed is the same whether the board came before it or
    // during it.
    const MT19937 generator = GlobalRandom;
    const unsigned int engineGenerator = Platform::rand_state();
    templateWorker = new Worker(world, true, "worker");
    // It only lends its movement rules to the warehouse searches: no enemy
    // may pick it as a target and it lights nothing.
    if (EnemyManager* enemies = EnemyManager::PeekInstance()) enemies->RemoveTarget(templateWorker.Get());
    if (DynamicLighting* lighting = DynamicLighting::PeekInstance()) {
        std::vector<DLight*>& lights = lighting->lights;
        // The list holds DLight pointers, so the worker is cast to that base before comparing.
        lights.erase(std::remove(lights.begin(), lights.end(), static_cast<DLight*>(templateWorker.Get())),
                     lights.end());
    }
    // Read only from a loader already made: the board may come before the
    // creature table.
    if (XmlLoader* loader = XmlLoader::PeekInstance()) {
        const engXmlNode description = loader->GetCreatureNode(HashStringBase<32>("worker"));
        if (description.IsValid()) {
            engXmlNode params = description;
            templateWorker->LoadParams(params);
        }
    }
    // Put back only after the parameters are read, so draws made in that step are undone too.
    GlobalRandom = generator;
    Platform::rand_seed(engineGenerator);
}

AIManager::~AIManager() {
    // What this board holds goes while its search queues still stand: the
    // queues are members that would go first.
    orders.clear();
    loadedRoster.clear();
    loadedOrders.clear();
    // Let go before the workers, so it never points at one already released.
    selectedWorker = nullptr;
    workers.clear();
    remoteWorkers.clear();
}

// Returns the block type that an order on the cell would build, read through the resource in
// param1. With negate false the type must have the property, with negate true it must lack it; -1
// means no order fits.
int AIManager::FindOrderBlockAt(const vec2<int>& cell, int property, bool negate) const {
    if (!world) return -1;
    for (const Ref<CharTask>& order : orders) {
        if (order->cell != cell || order->kind == 0) continue;
        if (order->param1 < 0 || order->param1 >= static_cast<int>(world->resources.size())) continue;
        const int type = world->resources[static_cast<size_t>(order->param1)].buildBlockIndex;
        if (type < 0) continue;
        if (TypeHasProperty(type, property) != negate) return type;
    }
    return -1;
}

AI* AIManager::AsActiveDwarf(Worker* worker) { return worker && !worker->IsInactive() ? worker : nullptr; }

// Inactive workers are passed over. With idleOnly set, only the states None and Stopped count as
// idle.
Worker* AIManager::FindWorkerAt(const vec2<int>& cell, const Worker* excluded, bool idleOnly) const {
    for (const Ref<Worker>& w : workers) {
        if (!w || w.Get() == excluded || w->IsInactive() || w->cell != cell) continue;
        if (idleOnly && w->state != AIAction::None && w->state != AIAction::Stopped) continue;
        return w.Get();
    }
    return nullptr;
}

Worker* AIManager::FindWorkerOnCell(const vec2<int>& cell, const AI* excluded) const {
    for (const Ref<Worker>& w : workers) {
        if (!w || w.Get() == excluded || w->IsInactive()) continue;
        if (w->cell == cell) return w.Get();
        // A worker escaping to another cell also counts as being on the last cell of his path, so
        // that cell is already taken while he is on his way.
        if (w->job == AIAction::EscapeFromCell && w->path && w->path->points.size() >= 2 &&
            w->path->points.back()->Cell() == cell)
            return w.Get();
    }
    return nullptr;
}

int32_t AIManager::AddTask(const Ref<CharTask>& order) { return orders.AddUnique(order); }

// The one place where an order is fully undone. A dig clears its marks on the cell; a build or
// replace order remembers its resource, so that the storage change can be reported at the end.
void AIManager::RemoveTask(CharTask* order) {
    if (!order) return;
    int resource = -1;
    if (order->kind == CharTaskKind::Dig) {
        if (world && world->IsInGrid(order->cell.x, order->cell.y)) {
            world->ClearCellFlags(order->cell.x, order->cell.y, CELL_ORDER | CELL_TASKED | CELL_SELECTED);
            world->FinishCellOrder(order->cell, 0);
        }
    } else if (order->kind == CharTaskKind::Build || order->kind == CharTaskKind::Replace) {
        resource = order->param1;
    }
    // Stamped only on the change from active to inactive, so removing the order again keeps the
    // first time.
    if (order->active) {
        order->active = 0;
        order->stampTime = GameClock;
    }
    // The list may hold the last reference; without this one the order could be freed by
    // RemoveSwap and its worker read from released memory.
    Ref<CharTask> hold(order);
    CancelPathsOfOwner(order);
    orders.RemoveSwap(hold);
    // Told after the order has left the list, so the worker no longer finds it there when he
    // reacts.
    if (Worker* holder = order->worker) holder->CancelCurrentTask();
    if (resource >= 0)
        if (Game* game = Game::PeekInstance()) game->NotifyStorageChanged(resource);
}

// Removes every order on the cell whose kind shares a bit with the mask, and tells whether there
// was one.
bool AIManager::RemoveTasksAt(const vec2<int>& cell, int mask) {
    bool any = false;
    // The index moves on only when nothing was removed: taking A from A, B, C puts C in its place,
    // and C must be looked at too. If the order is still in its place after the removal, the index
    // advances all the same, or the loop would not end.
    for (int i = 0; i < orders.Size();) {
        CharTask* order = orders[i].Get();
        if (order->cell == cell && (order->kind & mask) != 0) {
            // Keeps the order alive to the end of this block, where its pointer is compared with
            // the list once more.
            Ref<CharTask> hold(order);
            if (Worker* holder = order->worker) holder->CancelCurrentTask();
            RemoveTask(order);
            any = true;
            // The order swapped into this place is examined next.
            if (i < orders.Size() && orders[i].Get() == order) ++i;
        } else {
            ++i;
        }
    }
    return any;
}
// Several orders may share a cell; the first in the list's present order is returned.
CharTask* AIManager::FindTaskAt(const vec2<int>& cell, int mask) const {
    for (const Ref<CharTask>& order : orders)
        if (order->cell == cell && (order->kind & mask) != 0) return order.Get();
    return nullptr;
}

// The object must not be null: orders without an object hold null there and would match.
CharTask* AIManager::FindTaskOfObject(const ItemEntity* object) const {
    for (const Ref<CharTask>& order : orders)
        if (order->object == object) return order.Get();
    return nullptr;
}

namespace {

// The local reference ends on return, so the pointer handed back lives by the board's reference
// alone.
CharTask* Append(AIManager& board, int kind, const vec2<int>& cell) {
    Ref<CharTask> order(new CharTask(cell.x, cell.y, kind));
    board.AddTask(order);
    return order.Get();
}

int IndexOf(const AIManager& board, const CharTask* order) {
    for (int i = 0; i < board.orders.Size(); ++i)
        if (board.orders[i].Get() == order) return i;
    return -1;
}

// A dig order of the type on the layer, checked and hinted at once.
CharTask* AppendDig(AIManager& board, const vec2<int>& cell, int type, int layer, ItemEntity* object, bool sound) {
    // A negative type is accepted only together with an object, which is how the removal of an
    // object is ordered.
    if (type < 0 && !object) return nullptr;
    CharTask* order = Append(board, CharTask::KIND_DIG, cell);
    // These fields must be set before OnOrderAdded is called, since it is given only the order's
    // position and reads the rest from the board.
    order->param2 = type;
    order->layer = layer;
    order->object = object;
    board.OnOrderAdded(IndexOf(board, order));
    if (sound && Sounds::PeekInstance()) Sounds::Instance()->PlayByName("select_dig", vec2<float>());
    return order;
}

int FrontTypeAt(const vec2<int>& cell) { return CurrentWorld ? CurrentWorld->GetBlockIndexAt(cell.x, cell.y) : -1; }

int BackTypeAt(const vec2<int>& cell) {
    // The grid is checked first, because CellIndex is meant for cells inside it.
    if (!CurrentWorld || !CurrentWorld->IsInGrid(cell.x, cell.y)) return -1;
    return CurrentWorld->GetBackBlockIndexAt(CurrentWorld->CellIndex(cell.x, cell.y));
}

// A block without a resource, or one yielding a mined resource.
bool IsMinable(const BlockType* type) {
    if (!type) return false;
    // A block that yields furniture, for example, is not minable, while one that yields nothing
    // is.
    return !type->primaryResource || type->primaryResource->application == APPLICATION_MINING;
}

}  // namespace

CharTask* AIManager::AddDigFrontOrder(const vec2<int>& cell) {
    return AppendDig(*this, cell, FrontTypeAt(cell), 1, nullptr, true);
}

CharTask* AIManager::AddDigBackOrder(const vec2<int>& cell) {
    return AppendDig(*this, cell, BackTypeAt(cell), 0, nullptr, true);
}

// Picks one layer in this order: minable front, minable back, any front, any back. With furniture
// in front of minable rock the rock is dug, on layer 0; with furniture in front of nothing the
// furniture is taken, on layer 1. An empty cell leaves the type at -1, and AppendDig answers null.
CharTask* AIManager::AddDigOrder(const vec2<int>& cell) {
    if (!CurrentWorld) return nullptr;
    const int front = FrontTypeAt(cell);
    const int back = BackTypeAt(cell);
    const BlockType* f = CurrentWorld->GetBlockType(front);
    const BlockType* b = CurrentWorld->GetBlockType(back);
    int type = -1;
    int layer = 1;
    if (f && IsMinable(f)) {
        type = front;
    } else if (b && IsMinable(b)) {
        type = back;
        layer = 0;
    } else if (f) {
        type = front;
    } else if (b) {
        type = back;
        layer = 0;
    }
    return AppendDig(*this, cell, type, layer, nullptr, true);
}

// Looks at the front layer only; the tree property may also come from the block's parent.
void AIManager::AddCutTreeOrder(const vec2<int>& cell) {
    const int front = FrontTypeAt(cell);
    const BlockType* type = CurrentWorld ? CurrentWorld->GetBlockType(front) : nullptr;
    if (!type || !type->HasPropertyOrParent(PROPERTY_TREE)) return;
    AppendDig(*this, cell, front, 1, nullptr, true);
}

void AIManager::AddGatherWaterOrder(const vec2<int>& cell) {
    const Water* water = Water::PeekInstance();
    if (!water || water->waterBlock < 0) return;
    // The water block goes into param2, which is how IsWater later tells this order from other
    // digs.
    AppendDig(*this, cell, water->waterBlock, 0, nullptr, false);
}

void AIManager::AddRemoveObjectOrder(const vec2<int>& cell, ItemEntity* object) {
    if (!object) return;
    AppendDig(*this, cell, -1, 1, object, false);
}

// Build orders already on the cell go first, even when the resource is then refused, so a call
// with -1 only clears them. Only a resource with the water property gets a new order.
void AIManager::AddPlaceOrder(int resource, int x, int y) {
    RemoveTasksAt(vec2<int>(x, y), CharTask::KIND_BUILD);
    if (!CurrentWorld || resource < 0 || resource >= static_cast<int>(CurrentWorld->resources.size())) return;
    if (!CurrentWorld->resources[static_cast<size_t>(resource)].properties.bits.Has(PROPERTY_WATER)) return;
    CharTask* order = Append(*this, CharTask::KIND_BUILD, vec2<int>(x, y));
    order->param1 = resource;
    order->keepWhenSuspended = 0;
}

// The filter passed on accepts everything, as inactive workers are already left out here. The cast
// leads back from the common base to the worker, and a null result stays null.
Worker* AIManager::FindWorkerAtPoint(const vec2<float>& point) const {
    std::vector<IEnemyBase*> active;
    for (const Ref<Worker>& w : workers)
        if (w && !w->IsInactive()) active.push_back(w.Get());
    return dynamic_cast<Worker*>(NearestTargetAt(active, point, [](IEnemyBase&) { return true; }));
}

// An order counts as taken once it has a worker, whether or not he has reached it.
int AIManager::CountTakenTasks(int mask) const {
    int count = 0;
    for (const Ref<CharTask>& order : orders)
        if ((order->kind & mask) != 0 && order->worker) ++count;
    return count;
}

