// The follow-up of a candidate the board handed over: wait for the paths,
// decide whether this dwarf or the one already on it does the work, and
// turn the kind of work into the job its handler carries out.
#include "creatures/PathMan.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "framework/core/engLog.h"
#include "objects/DynamicEntity.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

// Points the dwarf still has to walk; beyond this many a closer dwarf may
// take the work over.
constexpr int TAKE_OVER_POINTS = 7;

// False for a null request, for one without a container and for a container whose path was not
// found, so the callers need no checks of their own before asking.
bool Found(const PathStruct* request) { return request && request->container && request->container->found; }

// A missing request or container counts as length 0, which would win any contest for the shortest
// path. A caller comparing lengths has to ask Found first, as the choice of the fishing spot does.
int Length(const PathStruct* request) { return request && request->container ? request->container->PointCount() : 0; }

// WaitForPath as the answer means that no job could be made of the order. UpdateTaskSearch then
// treats the candidate like one without a path, even if the first request was found.
int JobOfOrder(const CharTask& order, const ExPair& taken) {
    switch (order.kind) {
    case CharTaskKind::Dig:
        return AIAction::Dig;
    case CharTaskKind::Build:
    case CharTaskKind::Replace:
        if (taken.viaStore) return AIAction::Build;
        // Without the store the material has to be fetched, so the order counts as workable only
        // if there are exactly two requests and the second one was found too.
        if (taken.paths->requests.size() == 2 && Found(taken.paths->requests[1])) return AIAction::GoToResource;
        return AIAction::WaitForPath;
    case CharTaskKind::Light:
        return AIAction::LightLamp;
    case CharTaskKind::Craft:
        return AIAction::Rodad;
    case CharTaskKind::Shear:
        return AIAction::Haircut;
    case CharTaskKind::Catch:
        return AIAction::Catch;
    case CharTaskKind::Free:
        return AIAction::ReleaseCaptive;
    default:
        return AIAction::WaitForPath;
    }
}

// Whether the other dwarf, still far away, should leave the work to one
// whose search found it nearer.
bool OtherIsMuchFarther(Worker& self, Worker& other) {
    // A dwarf without a path, or with an index outside its points, has no distance to compare and
    // keeps the work.
    if (!other.path) return false;
    const int n = other.path->PointCount();
    const int i = other.path->index;
    if (i < 0 || i >= n) return false;
    // Points left after the current one: with 20 points and index 4, r is 15. The first 7 of these
    // are forgiven, which leaves 8 * 8 = 64 plus the bonus. A rival with no bonuses on either side
    // wins with a path of 7 points (49) but not with 8 (64), since a tie leaves the work where it
    // is.
    const int r = n - i - 1;
    if (r <= TAKE_OVER_POINTS) return false;
    const int otherBonus = other.taken ? other.taken->bonus : 0;
    const int length = self.taken && !self.taken->paths->requests.empty() ? Length(self.taken->paths->requests.front()) : 0;
    const int selfBonus = self.taken ? self.taken->bonus : 0;
    // Widened before multiplying, so that the squares of long paths cannot overflow an int.
    const long long a = static_cast<long long>(r - TAKE_OVER_POINTS) * (r - TAKE_OVER_POINTS) + otherBonus;
    const long long b = static_cast<long long>(length) * length + selfBonus;
    return a > b;
}

// Squared, so no root is needed. The callers' limit of 2 takes in the same cell and its eight
// neighbours: a diagonal step gives 1 + 1 = 2, two cells straight give 4.
int CellGapSq(const vec2<int>& a, const vec2<int>& b) {
    const int dx = a.x - b.x;
    const int dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

// A yes has a side effect when the other dwarf is collecting: it has been stopped and cancelled by
// then. With a holder busy at something else the answer is yes at once and that dwarf is left
// running, so stopping it is up to the caller.
bool Worker::MayTakeOverFrom(Worker* other) {
    if (!other) return true;
    // A collector pausing in a timed action still counts, because Steal waits in its resumeJob.
    const bool collecting =
        other->job == AIAction::Steal || (other->job == AIAction::TimedAction && other->resumeJob == AIAction::Steal);
    if (!collecting) return true;
    if (!OtherIsMuchFarther(*this, *other)) return false;
    other->StopAndCancel();
    return true;
}

// Called from Update on each frame the dwarf is not steered, and returns early until the searches
// are done. After that a candidate ends in one of three ways: the job starts, the dwarf lines up
// behind the present holder and goes idle, or the failure is noted on the order or item.
void Worker::UpdateTaskSearch() {
    if (HasPendingRequests()) return;
    if (job == AIAction::Roam) {
        if (state == AIAction::WaitForPath) {
            SetJob(AIAction::None);
            SetState(AIAction::None);
        } else if (state == AIAction::Stopped) {
            if (pathResultCallback.IsValid()) FireCallback(*pathResultCallback);
            AIManager* board = AIManager::PeekInstance();
            if (board && board->FindWorkerAt(cell, this, true)) AI::ReplanPath(nullptr);
        }
    }
    // The waiting job is valid only together with the waiting state and a candidate. If either is
    // gone, the job is dropped so that the dwarf does not wait for nothing.
    if (job == AIAction::WaitForPath && (state != AIAction::WaitForPath || !taken)) {
        SetJob(AIAction::None);
        return;
    }
    if (job != AIAction::WaitForPath || !taken || taken->paths->requests.empty()) {
        if (carriedAnimal == 0 && wishKinds[6]) RemoveWish(wishKinds[6].Get());
        return;
    }
    // This second reference keeps the pair alive, and with it the order, item and paths read
    // below, even when taken is reset on the way.
    Ref<ExPair> candidate = taken;
    CharTask* order = candidate->order.Get();
    DynamicEntity* itemObject = candidate->item.Get();
    TaskAttributes* item = itemObject;
    // An order decides alone whether the candidate is still wanted; the item's own flag counts
    // only when there is no order.
    if ((order && !order->active) || (!order && item && !item->active)) CancelCurrentTask();
    if (wishKinds[6]) AddWish(wishKinds[6].Get(), false, -1);
    if (!candidate->paths->RunAll()) return;
    bool allDone = true;
    // Nothing is decided on partial results, as a request still running might turn out to be the
    // shorter or the needed one.
    for (PathStruct* request : candidate->paths->requests) allDone = allDone && request->finished;
    if (!allDone) return;
    // Emptied here so that the tests for a missing currentOrder further down can put the new order
    // in its place.
    currentOrder.Reset();
    PathStruct* first = candidate->paths->requests.front();
    int chosen = AIAction::WaitForPath;
    AIManager* board = AIManager::Instance();
    if (order) {
        if (!order->active) {
            taken.Reset();
            CancelCurrentTask();
            return;
        }
        if (order->kind == CharTaskKind::Fishing) {
            PathStruct* best = nullptr;
            // For fishing each request is a possible spot, and the shortest found path wins. The
            // strict comparison keeps the earlier spot on a tie.
            for (PathStruct* request : candidate->paths->requests)
                if (Found(request) && (!best || Length(request) < Length(best))) best = request;
            if (best) {
                path = best->container;
                chosen = AIAction::Fishing;
            }
        } else if (Found(first)) {
            Worker* holder = order->worker;
            // A holder already digging or building is left to finish; only one that is still far
            // off gives way.
            if (holder && holder != this && holder->state != AIAction::Dig && holder->state != AIAction::Build &&
                OtherIsMuchFarther(*this, *holder)) {
                holder->StopAndCancel();
                order->worker = nullptr;
            }
            if (order->worker && order->worker != this) {
                bool listed = false;
                // The holders list must name a dwarf just once, hence the search before adding.
                for (Worker* one : order->holders) listed |= one == this;
                if (!listed) order->holders.push_back(this);
                SetJob(AIAction::None);
                SetState(AIAction::None);
                return;
            }
            chosen = JobOfOrder(*order, *candidate);
            path = first->container;
            if (order->kind == CharTaskKind::Craft) {
                // An id of 0 is shared by all orders without a group, so matching by it would
                // remove unrelated crafting orders. The error is logged and the job goes on.
                if (order->requestId == 0) {
                    engLog::Instance()->Write(engLog::Message(2, "ERROR: Crafting task has empty group guid."));
                } else {
                    // The index moves on only past orders that stay, since a removal brings the
                    // next order into the same slot.
                    for (int i = 0; i < board->orders.Size();) {
                        CharTask* other = board->orders[i].Get();
                        if (other != order && other->kind == CharTaskKind::Craft && other->requestId == order->requestId) {
                            board->RemoveTask(other);
                        } else {
                            ++i;
                        }
                    }
                }
            }
            if (chosen == AIAction::GoToResource) fetchList.push_back(order->param1);
        }
    } else if (item) {
        // An item is taken only with a found path and room in the load; otherwise the dwarf is
        // noted as failed on it below.
        if (Found(first) && CanCarryMore()) {
            SetJob(AIAction::Steal);
            path = first->container;
            if (!currentOrder) currentOrder = new CharTask(itemObject->cell.x, itemObject->cell.y, CharTaskKind::Collect, -1, -1, nullptr);
            Worker* holder = item->worker;
            if (holder && holder != this && MayTakeOverFrom(holder)) item->worker = nullptr;
            if (item->worker && item->worker != this) {
                bool listed = false;
                for (Worker* one : item->holders) listed |= one == this;
                if (!listed) item->holders.push_back(this);
                SetJob(AIAction::None);
                SetState(AIAction::None);
                return;
            }
            // The item is claimed before its neighbours are reserved and before the job starts, so
            // other dwarfs meet a holder from here on.
            item->worker = this;
            ReserveItemsNear(*itemObject);
            StartJob();
            return;
        }
    }
    if (chosen != AIAction::WaitForPath) {
        SetJob(chosen);
        board->CancelOthersHeadingTo(order, this);
        if (!currentOrder && order) {
            currentOrder = order;
            order->worker = this;
        }
        StartJob();
        return;
    }
    // Nobody found a way: the order or item waits for the board's next check.
    SetJob(AIAction::None);
    TaskAttributes* failed = order ? static_cast<TaskAttributes*>(order) : item;
    if (!failed) return;
    failed->Exclude(this);
    if (!failed->reserved) {
        failed->reserved = 1;
        if (!order || (order->kind != CharTaskKind::Build && order->kind != CharTaskKind::Light)) SetState(AIAction::Walk);
    }
    // With five living dwarfs, four failures leave the candidate open to the fifth. When that one
    // fails too, the list is emptied for a later round and the order is suspended or the items set
    // aside.
    if (static_cast<int>(failed->excluded.size()) >= board->CountLivingWorkers()) {
        failed->excluded.clear();
        if (order) {
            board->SuspendOrder(order, 0);
        } else {
            SetAsideItemsNear(*itemObject);
        }
    }
}

// Claims further items lying next to the one being fetched, up to the free room in the load, so
// that one walk brings several.
void Worker::ReserveItemsNear(const DynamicEntity& item) {
    if (!world) return;
    int free = GetCarryCapacity() - static_cast<int>(carried.size());
    for (const Ref<DynamicEntity>& one : world->dynamicObjects) {
        if (free <= 0) break;
        DynamicEntity* other = one.Get();
        if (!other || other == &item || !other->active || !other->collectable || other->fading) continue;
        if (other->worker == this || CellGapSq(item.cell, other->cell) > 2) continue;
        Worker* holder = other->worker;
        // Read before MayTakeOverFrom, which may stop the holder and so change the very job this
        // looks at.
        const bool collecting = holder && (holder->job == AIAction::Steal ||
                                           (holder->job == AIAction::TimedAction && holder->resumeJob == AIAction::Steal));
        if (!MayTakeOverFrom(holder)) continue;
        // A collector that gave way stopped already; any other holder stops now.
        if (holder && !collecting) holder->StopAndCancel();
        other->worker = this;
        --free;
    }
}

void Worker::SetAsideItemsNear(DynamicEntity& item) {
    // Items lying together are as far out of reach as the one nobody got to.
    std::vector<Ref<DynamicEntity>> near;
    // The list is complete before any task is cancelled, so nothing a cancellation does to the
    // world's objects can disturb the loop over them. Its references keep the items alive
    // meanwhile.
    near.push_back(&item);
    if (world)
        for (const Ref<DynamicEntity>& one : world->dynamicObjects)
            if (one && one.Get() != &item && !one->fading && CellGapSq(item.cell, one->cell) <= 2) near.push_back(one);
    for (const Ref<DynamicEntity>& one : near) {
        // Only the change to inactive sets the stamp; an item set aside earlier keeps its older
        // time.
        if (one->active) {
            one->active = 0;
            one->stampTime = GameClock;
        }
        Worker* holder = one->worker;
        if (holder && holder != this) holder->CancelCurrentTask();
    }
}
