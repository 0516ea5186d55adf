// The board's look-ups and bookkeeping: new dig orders and their hints,
// craft orders, the roster queries and releasing a dwarf.
#include <cmath>

#include "creatures/AI.h"
#include "creatures/PathCalcContainer.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "objects/DynamicEntity.h"
#include "session/Game.h"
#include "world/World.h"
#include "world/houses/Houses.h"

namespace {

// Without a world a cell counts as 40 wide. The half moves the point from the corner to the
// middle: cell (2, 0) gives (100, 20).
vec2<float> CellCentre(const World* world, const vec2<int>& cell) {
    const float size = world ? static_cast<float>(world->blockSize) : 40.0f;
    return vec2<float>((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size);
}

// Zero is a result of its own, so a dwarf standing still on an axis does not match one moving
// along it.
int Sign(float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); }

}  // namespace

// Decides what becomes of a new order by the action code of its cell; without a world it is taken
// as workable. Codes 5 and 6 are rechecked, others suspend the order unless a drag is going on, in
// which case ReleaseHeldOrders can do it later.
void AIManager::OnOrderAdded(int index) {
    if (index < 0 || index >= orders.Size()) return;
    CharTask* order = orders[index].Get();
    const int state = world ? world->GetOrderActionCode(order) : 5;
    Game* game = Game::PeekInstance();
    if (state == 5 || state == 6)
        RecheckOrder(order);
    else if (!game || !game->dragging)
        SuspendOrder(order, state);
    if (game && game->siegeMode && siegeHintTimer <= 0.0f && !IsNearHome(order->cell)) {
        game->ShowRefusalHint("SiegeModeEnabled", CellCentre(world, order->cell));
        // Keeps the hint from showing again for each order of a series. Update runs this timer
        // down only during a siege.
        siegeHintTimer = 5.0f;
    }
    if (state == 6) {
        if (game) game->ShowRefusalHint("NotReadyCollect", CellCentre(world, order->cell));
        // Code 6 leaves the order on the board but tells the player that it is not ready.
        order->timer = 1.0f;
    }
}

// Kinds are bits, so one look-up asks for both. CollectBuildOrdersAt matches Build alone.
bool AIManager::HasBuildOrderAt(const vec2<int>& cell) const {
    return FindTaskAt(cell, CharTaskKind::Build | CharTaskKind::Replace) != nullptr;
}

// Adds to what is already in out; the caller clears it if needed.
std::vector<CharTask*>& AIManager::CollectBuildOrdersAt(std::vector<CharTask*>& out, const vec2<int>& cell) const {
    for (const Ref<CharTask>& order : orders)
        if (order->cell == cell && order->kind == CharTaskKind::Build) out.push_back(order.Get());
    return out;
}

void AIManager::ReleaseHeldOrders() {
    // All holds are lifted before any order is checked, so SuspendOrder does not meet a board that
    // is still half held.
    for (const Ref<CharTask>& order : orders) order->hold = 0;
    for (int i = 0; i < orders.Size(); ++i) {
        CharTask* order = orders[i].Get();
        if (order->kind != CharTaskKind::Dig || !world) continue;
        const int state = world->GetOrderActionCode(order);
        if (state < 5) SuspendOrder(order, state);
    }
}

bool AIManager::IsResourceAvailable(int resource) const {
    // Any amount other than zero will do. Below, pieces carried by active dwarves count too, so
    // the last piece on its way does not make its order wait.
    if (world && world->GetResourceAmount(resource) != 0) return true;
    for (const Ref<Worker>& w : workers) {
        if (!w || w->IsInactive()) continue;
        for (int32_t carried : w->carried)
            if (carried == resource) return true;
    }
    return false;
}

bool AIManager::IsResourceUnused(int resource) const {
    // An index outside the table counts as unused, and so does any resource without a world.
    if (!world || resource < 0 || resource >= static_cast<int>(world->resources.size())) return true;
    if (world->GetResourceAmount(resource) >= 1) return false;
    for (const Ref<Worker>& w : workers) {
        if (!w || !w->currentOrder) continue;
        // A carried piece counts as in use only if its dwarf is on a build or replace order.
        if ((w->currentOrder->kind & (CharTaskKind::Build | CharTaskKind::Replace)) == 0) continue;
        for (int32_t carried : w->carried)
            if (carried == resource) return false;
    }
    for (const Ref<DynamicEntity>& item : world->dynamicObjects)
        if (item && item->resourceIndex == resource && (item->active || item->resting)) return false;
    return true;
}

bool AIManager::IsNearHome(const vec2<int>& cell) const {
    if (!world) return false;
    // As soon as there are houses, only cells inside one are near home; the distance below no
    // longer plays a part.
    if (world->houses && !world->houses->houses.empty()) return world->houses->FindHouseAt(cell) != nullptr;
    const int dx = cell.x - world->trackedCell.x;
    const int dy = cell.y - world->trackedCell.y;
    // Four cells straight give 16 and are near, four and one give 17 and are not.
    return dx * dx + dy * dy < 17;
}

// Cancels the product of the order, not just the one order: each request for it goes, with its
// orders, unless a dwarf is working on it. With three requests and one being worked on, two are
// removed and two refunded.
void AIManager::CancelRodadOrder(CharTask* order) {
    if (!order || order->kind != CharTaskKind::Craft) return;
    // Keeps the order alive through RemoveTask. The resource is read before that, while its
    // request is still listed.
    Ref<CharTask> hold(order);
    const int resource = GetRodadRequestResource(order->requestId);
    RemoveTask(order);
    int count = 0;
    for (size_t r = 0; r < rodadRequests.size();) {
        // A copy, because its id is still needed while orders are being removed.
        const RodadRequest request = rodadRequests[r];
        if (request.product != resource) {
            ++r;
            continue;
        }
        bool worked = false;
        for (const Ref<CharTask>& other : orders)
            if (other->kind == CharTaskKind::Craft && other->requestId == request.id && other->worker &&
                other->worker->state == AIAction::Rodad)
                worked = true;
        if (worked) {
            ++r;
            continue;
        }
        for (int i = 0; i < orders.Size();) {
            CharTask* other = orders[i].Get();
            if (other->kind == CharTaskKind::Craft && other->requestId == request.id)
                RemoveTask(other);
            else
                ++i;
        }
        RemoveRodadRequestAt(static_cast<int>(r));
        ++count;
    }
    // At least one is refunded, even when no request could be removed.
    RefundRodad(resource, std::max(count, 1));
}

int32_t AIManager::GetRodadRequestResource(int32_t id) const {
    for (const RodadRequest& request : rodadRequests)
        if (request.id == id) return request.product;
    return -1;
}

// Compares addresses only, so it can be asked about a dwarf that may no longer exist.
bool AIManager::HasWorker(const Worker* w) const {
    for (const Ref<Worker>& held : workers)
        if (held.Get() == w) return true;
    return false;
}

Worker* AIManager::FindStandingWorkerAt(const vec2<int>& cell, const Worker* excluded) const {
    for (const Ref<Worker>& w : workers) {
        if (!w || w.Get() == excluded || w->cell != cell) continue;
        // Dwarves passing through or about to leave the cell do not count as standing in it.
        if (w->job == AIAction::EscapeFromCell || AI::IsMovingState(w->state)) continue;
        return w.Get();
    }
    return nullptr;
}

void AIManager::CollectWorkersAt(const vec2<int>& cell, std::vector<Worker*>& out) const {
    out.clear();
    for (const Ref<Worker>& w : workers)
        if (w && !w->IsInactive() && w->cell == cell) out.push_back(w.Get());
}

// Looks for a dwarf moving the same way, at a speed within 5 of this one's, in the same row or
// column and less than one body size ahead.
bool AIManager::IsBlockedByWorkerAhead(Worker* w) const {
    if (!w || (w->state != AIAction::Walk && w->state != AIAction::Climb && w->state != AIAction::TimedAction))
        return false;
    const int sx = Sign(w->velocity.x);
    const int sy = Sign(w->velocity.y);
    const float speed = w->GetSpeed() * w->AI::speedFactor;
    for (const Ref<Worker>& o : workers) {
        if (!o || o.Get() == w) continue;
        if (o->state != AIAction::Walk && o->state != AIAction::Climb) continue;
        if (std::fabs(o->GetSpeed() * o->AI::speedFactor - speed) > 5.0f) continue;
        if (Sign(o->velocity.x) != sx || Sign(o->velocity.y) != sy) continue;
        // The sign turns the axis into the direction of travel: moving left, a dwarf at 90 is
        // ahead of one at 100, since -90 + 100 is 10.
        if (o->cell.y == w->cell.y && o->position.x * sx - w->position.x * sx >= 0.0f &&
            std::fabs(o->position.x - w->position.x) < w->box.size.x)
            return true;
        if (o->cell.x == w->cell.x && o->position.y * sy - w->position.y * sy >= 0.0f &&
            std::fabs(o->position.y - w->position.y) < w->box.size.y)
            return true;
    }
    return false;
}

bool AIManager::PushWorkersFromCell(const vec2<int>& cell, Worker* excluded) {
    const float size = world ? static_cast<float>(world->blockSize) : 40.0f;
    BBox square;
    square.SetMinMax(vec2<float>(cell.x * size, cell.y * size), vec2<float>((cell.x + 1) * size, (cell.y + 1) * size));
    bool any = false;
    for (const Ref<Worker>& w : workers) {
        if (!w || w.Get() == excluded || w->IsInactive()) continue;
        bool here = w->cell == cell;
        if (!here) {
            vec2<float> depth;
            // A dwarf from a neighbouring cell counts if it reaches in by more than its width
            // times 4. At a width of 20 an overlap of 20 by 5 is enough, 20 by 3 is not.
            here = w->box.valid && w->box.Intersect(square, depth) && depth.x * depth.y > 4.0f * w->box.size.x;
        }
        if (!here) continue;
        // The result tells that someone is in the cell, not that anyone was sent away: only idle
        // dwarves, and builders working on the cell of excluded, replan.
        any = true;
        const bool idle = w->state == AIAction::None || w->state == AIAction::Stopped;
        const bool building = excluded && w->state == AIAction::Build && w->currentOrder &&
                              w->currentOrder->cell == excluded->cell;
        if (idle || building) w->ReplanPath(nullptr);
    }
    return any;
}

void AIManager::CancelOthersHeadingTo(const void* object, Worker* w) {
    // Turns the stored bonus back into a gain for the others to weigh; without a dwarf or a taken
    // record it is 0.
    const int value = w && w->taken ? -w->taken->bonus : 0;
    for (const Ref<Worker>& other : workers)
        if (other && other.Get() != w) other->YieldCandidate(object, value);
}

// Takes back what ties a dwarf to the board: its clocks, its order and its item. The state and any
// path requests stay, so Update cancels the paths of a dead dwarf separately.
void AIManager::ReleaseWorker(Worker* w) {
    if (!w) return;
    w->runTime = 0.0f;
    w->pointTime = 0.0f;
    w->currentOrder = nullptr;
    for (const Ref<CharTask>& order : orders)
        if (order->worker == w) {
            order->worker = nullptr;
            // The search ends at the first match, here and for items, so it counts on a dwarf
            // holding at most one of each.
            break;
        }
    if (world)
        for (const Ref<DynamicEntity>& item : world->dynamicObjects)
            if (item && item->worker == w) {
                item->worker = nullptr;
                break;
            }
}

Wish* AIManager::FindWishByName(const std::string& name) const {
    for (const Ref<Wish>& wish : wishes)
        if (wish->name == name) return wish.Get();
    return nullptr;
}

bool AIManager::SameLayerClass(int a, int b) {
    const World* w = CurrentWorld;
    const BlockType* ta = w ? w->GetBlockType(a) : nullptr;
    const BlockType* tb = w ? w->GetBlockType(b) : nullptr;
    // An unknown type matches nothing, not even itself.
    if (!ta || !tb) return false;
    auto layerClass = [](const BlockType* t) {
        // Types with neither flag form class 1; the others are class 2 or 3, depending on whether
        // they can be built upon.
        if (!t->backneed && !t->ontop) return 1;
        return 2 + (t->properties.bits.Has(PROPERTY_BUILDONP) ? 1 : 0);
    };
    return layerClass(ta) == layerClass(tb);
}

// --- Path requests --------------------------------------------------------

void AIManager::CancelPathsOfOwner(const void* owner) {
    for (PathCalcContainer* queue : {&pathsByWorker, &pathsByOrder})
        for (size_t i = queue->requests.size(); i-- > 0;) {
            // Cancelling may shorten the list by more than one, so the index is tested again
            // before it is used.
            if (i >= queue->requests.size()) continue;
            PathInstance* request = queue->requests[i].Get();
            if (request && request->resultObject == owner) queue->CancelRequest(request);
        }
}

