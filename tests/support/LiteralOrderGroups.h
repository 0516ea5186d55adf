// The task board's order groups and its wake-up on a changed cell, written
// as plainly as they are described: every neighbour search walks the whole
// order list. The oracle the board's indexed forms are compared with, and
// their benchmarks' baseline.
#pragma once

#include <algorithm>
#include <vector>

#include "creatures/PathContainer.h"
#include "data/Config.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "world/World.h"

namespace literalorders {

inline bool IsReadyDig(const World* world, const CharTask* order) {
    return order->kind == CharTaskKind::Dig && world && world->GetCellActionCode(order->cell, 3) != 5;
}

inline bool Touch(const CharTask* a, const CharTask* b) {
    const int dx = a->cell.x - b->cell.x;
    const int dy = a->cell.y - b->cell.y;
    return dx * dx + dy * dy == 1;
}

template <class T>
bool Holds(const std::vector<T*>& list, const T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The group in flood-fill order; the first active member met.
inline CharTask* CollectGroup(const AIManager& board, CharTask* order, std::vector<CharTask*>& group) {
    group.clear();
    if (IsReadyDig(board.world, order)) {
        group.push_back(order);
        return nullptr;
    }
    std::vector<CharTask*> queue{order};
    CharTask* active = nullptr;
    while (!queue.empty()) {
        CharTask* t = queue.front();
        queue.front() = queue.back();
        queue.pop_back();
        if (t->active && !active) active = t;
        for (const Ref<CharTask>& o : board.orders)
            if (o.Get() != t && !Holds(group, o.Get()) && Touch(o.Get(), t) && !IsReadyDig(board.world, o.Get()) &&
                !Holds(queue, o.Get()))
                queue.push_back(o.Get());
        group.push_back(t);
    }
    return active;
}

inline void Recheck(AIManager& board, CharTask* order) {
    std::vector<CharTask*> group;
    const CharTask* active = CollectGroup(board, order, group);
    for (CharTask* member : group) {
        if (active) board.world->ClearCellFlags(member->cell.x, member->cell.y, CELL_SELECTED);
        member->keepWhenSuspended = active ? 1 : 0;
        if (active) member->timer = Config::Instance()->invalidtasklifetime;
    }
}

// The board's wake-up around a changed cell, order by order.
inline void OnCellChanged(AIManager& board, const vec2<int>& cell) {
    for (const Ref<CharTask>& order : board.orders) {
        if (order->kind != CharTaskKind::Build && order->kind != CharTaskKind::Replace) continue;
        bool through = false;
        for (const Ref<PathContainer>& path : order->warehousePaths)
            for (const Ref<PathPoint>& point : path->points) through = through || point->Cell() == cell;
        if (through) order->warehousePaths.clear();
    }
    for (int i = 0; i < board.orders.Size(); ++i) {
        CharTask* order = board.orders[i].Get();
        const float dx = static_cast<float>(order->cell.x - cell.x);
        const float dy = static_cast<float>(order->cell.y - cell.y);
        if (dx * dx + dy * dy > 5.0f || IsReadyDig(board.world, order)) continue;
        if (!order->active) order->warehousePaths.clear();
        order->active = 1;
        Recheck(board, order);
    }
}

}  // namespace literalorders
