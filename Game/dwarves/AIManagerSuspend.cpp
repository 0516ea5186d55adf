// Suspended orders: why an order waits, which orders on touching cells wait
// with it, and the world changes that wake them.
#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "creatures/PathContainer.h"
#include "data/Config.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/TaggedValue.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "net/NetMessage.h"
#include "net/NetworkHelper.h"
#include "quests/QuestsManager.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

// A dig order whose block is gone, held or unripe stands alone; one on
// diggable, flooded or unrevealed ground holds together with what it touches.
bool IsReadyDig(const World* world, const CharTask& order) {
    return order.kind == CharTaskKind::Dig && world && world->GetCellActionCode(order.cell, 3) != 5;
}

// The board's orders by cell, made for one call when a group has more than
// one order: the board's list may be changed directly by its owners, so a
// kept index could go stale.
class OrderGroups {
public:
    explicit OrderGroups(const AIManager& board)
        : board_(board), ready_(static_cast<size_t>(board.orders.Size()), -1) {}

    // The order's group in flood-fill order; the first active member met.
    CharTask* Collect(CharTask* start, std::vector<CharTask*>& group) {
        group.clear();
        members_.clear();
        const int n = board_.orders.Size();
        // Where the start lies on the board; past the end when it is not
        // listed (a new order checked before it is added).
        int first = n;
        bool touched = false;
        for (int i = 0; i < n; ++i) {
            const CharTask* order = board_.orders[i].Get();
            if (order == start) first = i;
            const int dx = order->cell.x - start->cell.x;
            const int dy = order->cell.y - start->cell.y;
            touched = touched || dx * dx + dy * dy == 1;
        }
        if (IsReady(first, *start)) {
            group.push_back(start);
            return nullptr;
        }
        // Most orders touch none: no index for them.
        if (!touched) {
            group.push_back(start);
            members_.push_back(first);
            return start->active ? start : nullptr;
        }
        BuildIndex();
        marks_.assign(static_cast<size_t>(n) + 1, 0);
        std::vector<int> queue{first};
        marks_[static_cast<size_t>(first)] = QUEUED;
        CharTask* active = nullptr;
        std::vector<int> near;
        while (!queue.empty()) {
            const int t = queue.front();
            queue.front() = queue.back();
            queue.pop_back();
            CharTask* order = t == n ? start : board_.orders[t].Get();
            if (order->active && !active) active = order;
            near.clear();
            static const vec2<int> sides[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const vec2<int>& side : sides) {
                const auto found = byCell_.find(Key(vec2<int>(order->cell.x + side.x, order->cell.y + side.y)));
                if (found != byCell_.end()) near.insert(near.end(), found->second.begin(), found->second.end());
            }
            // The literal scan walks the whole list: keep its order.
            std::sort(near.begin(), near.end());
            for (int o : near) {
                if (marks_[static_cast<size_t>(o)] != 0 || IsReady(o, *board_.orders[o])) continue;
                marks_[static_cast<size_t>(o)] = QUEUED;
                queue.push_back(o);
            }
            marks_[static_cast<size_t>(t)] = GROUPED;
            group.push_back(order);
            members_.push_back(t);
        }
        return active;
    }

    // Board positions of the last group collected (the list's size for an
    // order not listed); none for a dig order standing alone.
    const std::vector<int>& Members() const { return members_; }
    bool IsReadyAt(int index) { return IsReady(index, *board_.orders[index]); }

private:
    enum : uint8_t { QUEUED = 1, GROUPED = 2 };

    void BuildIndex() {
        if (indexed_) return;
        indexed_ = true;
        byCell_.reserve(static_cast<size_t>(board_.orders.Size()));
        for (int i = 0; i < board_.orders.Size(); ++i) byCell_[Key(board_.orders[i]->cell)].push_back(i);
    }
    static uint64_t Key(const vec2<int>& cell) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(cell.x)) << 32) | static_cast<uint32_t>(cell.y);
    }
    bool IsReady(int index, const CharTask& order) {
        if (index >= static_cast<int>(ready_.size())) return IsReadyDig(board_.world, order);
        int8_t& known = ready_[static_cast<size_t>(index)];
        if (known < 0) known = IsReadyDig(board_.world, order) ? 1 : 0;
        return known == 1;
    }

    const AIManager& board_;
    bool indexed_ = false;
    std::unordered_map<uint64_t, std::vector<int>> byCell_;
    std::vector<int8_t> ready_;
    std::vector<uint8_t> marks_;
    std::vector<int> members_;
};

// Keeps a group while one of its orders may be worked, or lets it go.
void ApplyGroup(World* world, const std::vector<CharTask*>& group, const CharTask* active) {
    const float lifetime = Config::Instance()->invalidtasklifetime;
    for (CharTask* member : group) {
        if (active && world) world->ClearCellFlags(member->cell.x, member->cell.y, CELL_SELECTED);
        member->keepWhenSuspended = active ? 1 : 0;
        if (active) member->timer = lifetime;
    }
}

// The holder lets go of the order.
void DropHolder(CharTask* order) {
    Worker* holder = order->worker;
    if (!holder) return;
    if (holder->currentOrder.Get() == order) holder->CancelCurrentTask();
    order->worker = nullptr;
}

bool PathPassesThrough(const PathContainer* path, const vec2<int>& cell) {
    if (!path) return false;
    for (const Ref<PathPoint>& point : path->points)
        if (point && point->Cell() == cell) return true;
    return false;
}

// The extra bits that show why a dig order waits.
uint8_t SuspensionMarks(int reason) {
    static const uint8_t marks[5] = {0, 4, 8, 16, 20};
    return reason >= 1 && reason <= 4 ? marks[reason] : 0;
}

}  // namespace

CharTask* AIManager::CollectOrderGroup(CharTask* order, std::vector<CharTask*>& group) const {
    group.clear();
    if (!order) return nullptr;
    OrderGroups groups(*this);
    return groups.Collect(order, group);
}

void AIManager::RecheckOrder(CharTask* order) {
    if (!order) return;
    std::vector<CharTask*> group;
    const CharTask* active = CollectOrderGroup(order, group);
    ApplyGroup(world, group, active);
}

void AIManager::SuspendOrder(CharTask* order, int reason) {
    if (!order || !order->active) return;
    Ref<CharTask> hold(order);
    const float lifetime = Config::Instance()->invalidtasklifetime;
    std::vector<Ref<CharTask>> here{hold};
    for (const Ref<CharTask>& other : orders)
        if (other.Get() != order && other->cell == order->cell) here.push_back(other);
    for (const Ref<CharTask>& o : here) {
        if (o->active) {
            o->active = 0;
            o->stampTime = GameClock;
        }
        o->timer = lifetime;
        DropHolder(o.Get());
    }
    RecheckOrder(order);
    if (order->keepWhenSuspended || order->kind != CharTaskKind::Dig || !world) return;
    const vec2<int> cell = order->cell;
    if (!world->IsInGrid(cell.x, cell.y)) return;
    world->SetCellFlags(cell.x, cell.y, CELL_SELECTED);
    world->SetCellExtraBits(SuspensionMarks(reason), world->CellIndex(cell.x, cell.y));
    world->AddBlink(cell, 1);
}

void AIManager::OnCellChanged(const vec2<int>& cell) {
    for (const Ref<CharTask>& order : orders) {
        if (order->kind != CharTaskKind::Build && order->kind != CharTaskKind::Replace) continue;
        for (const Ref<PathContainer>& path : order->warehousePaths)
            if (PathPassesThrough(path.Get(), cell)) {
                order->warehousePaths.clear();
                break;
            }
    }
    // One index for the whole call. Every order woken here is active, so a
    // group once regrouped would come out the same for each other member:
    // it is regrouped once.
    OrderGroups groups(*this);
    std::vector<uint8_t> settled(static_cast<size_t>(orders.Size()), 0);
    std::vector<CharTask*> group;
    for (int i = 0; i < orders.Size(); ++i) {
        CharTask* order = orders[i].Get();
        const float dx = static_cast<float>(order->cell.x - cell.x);
        const float dy = static_cast<float>(order->cell.y - cell.y);
        if (dx * dx + dy * dy > 5.0f || groups.IsReadyAt(i)) continue;
        if (!order->active) order->warehousePaths.clear();
        order->active = 1;
        if (settled[static_cast<size_t>(i)]) continue;
        const CharTask* active = groups.Collect(order, group);
        ApplyGroup(world, group, active);
        for (int member : groups.Members())
            if (member < orders.Size()) settled[static_cast<size_t>(member)] = 1;
    }
}

void AIManager::OnCellRevealed(const vec2<int>& cell) {
    Game* game = Game::PeekInstance();
    if (game && game->IsNetworkGame() && !IsCoopChoice()) {
        std::vector<uint8_t> data(NET_MSG_MARK_CELL_SIZE, 0);
        data[0] = NET_MSG_MARK_CELL;
        PutNetInt32(data, 4, cell.x);
        PutNetInt32(data, 8, cell.y);
        NetworkHelper::Instance()->Queue(true, std::move(data));
    }
    World* w = world ? world : CurrentWorld;
    if (!w) return;
    const auto found = std::find(w->eventCells.begin(), w->eventCells.end(), cell);
    if (found == w->eventCells.end()) return;
    w->eventCells.erase(found);
    if (QuestsManager* quests = QuestsManager::PeekInstance())
        quests->OnGameEvent(QUEST_EVENT_FIND_HIDDEN, {TaggedValue(1), TaggedValue::FromIntPair({cell.x, cell.y})});
}

void AIManager::DetachWorkerAt(const vec2<int>& cell) {
    for (const Ref<CharTask>& order : orders)
        if (order->cell == cell) order->worker = nullptr;
}

bool AIManager::HasFreeDigOrderNear(const vec2<int>& cell) const {
    for (const Ref<CharTask>& order : orders) {
        if (!order->active || order->kind != CharTaskKind::Dig || order->worker) continue;
        const int dx = order->cell.x - cell.x;
        const int dy = order->cell.y - cell.y;
        if (dx * dx + dy * dy < 2) return true;
    }
    return false;
}
