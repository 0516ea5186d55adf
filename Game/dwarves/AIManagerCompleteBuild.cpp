// The task board's side of finished build and replace work: the world gets
// its block, the old block's drops go to the dwarf or the ground, and the
// order goes. Also how a dwarf with material finds an order that needs it,
// and whether more of a resource that travels in containers is wanted.
#include <algorithm>

#include "creatures/PathContainer.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "framework/core/Random.h"
#include "framework/core/TaggedValue.h"
#include "quests/QuestsManager.h"
#include "world/World.h"
#include "world/nature/BlocksManager.h"

namespace {

// Takes one unit of the resource out of the dwarf's load; false when it
// carries none.
bool TakeFromLoad(Worker& w, int resource) {
    auto it = std::find(w.carried.begin(), w.carried.end(), resource);
    if (it == w.carried.end()) return false;
    // Erases a single entry, so further units of the same resource stay in the load.
    w.carried.erase(it);
    return true;
}

// Looks without taking, so that a caller can finish its other tests before the load is touched.
bool Carries(const Worker& w, int resource) {
    return std::find(w.carried.begin(), w.carried.end(), resource) != w.carried.end();
}

}  // namespace

// The order is removed whether or not the block could be built. If the placement test fails at the
// last moment, the dwarf keeps its material and the cell stays as it was.
void AIManager::CompleteBuildOrder(Worker* w, const vec2<int>& cell) {
    if (!w || !w->currentOrder) return;
    // This reference keeps the order alive through RemoveTask, even if the dwarf's own reference
    // is dropped there.
    Ref<CharTask> order = w->currentOrder;
    if (world && Carries(*w, order->param1) && world->CanPlaceResourceAt(cell.x, cell.y, order->param1)) {
        TakeFromLoad(*w, order->param1);
        world->BuildResourceBlock(cell.x, cell.y, order->param1, false);
        world->UpdateCellShapes(cell.x, cell.y);
    }
    RemoveTask(order.Get());
    OnCellChanged(cell);
}

// First half of a replacement: the old block goes, while the order and the new material stay with
// the dwarf for CompleteReplaceBuild. An early return leaves the cell untouched.
void AIManager::CompleteReplaceDig(Worker* w, const vec2<int>& cell) {
    if (!w || !w->currentOrder || !world) return;
    const CharTask& order = *w->currentOrder;
    // Without the new material in hand the old block is not dug out, so no hole is left that this
    // dwarf cannot fill.
    if (!Carries(*w, order.param1)) return;
    const BlockType* fresh = world->BlockTypeOfResource(order.param1);
    const int freshIndex = fresh ? fresh->index : -1;
    const bool front = order.layer == 1;
    if (!world->CanReplaceBlock(cell.x, cell.y, freshIndex, front)) return;
    // The old type has to be read before the cell is cleared at the end, as its drop list is
    // needed here.
    const BlockType* old = front ? world->GetBlockTypeAt(cell.x, cell.y) : world->GetBackBlockTypeAt(cell.x, cell.y);
    if (old) {
        for (const BlockDrop& drop : old->drops) {
            const int r = RandomRange(0, 99);
            // One roll decides the whole entry. With chance 50 and count 2, a roll of 50 yields
            // both pieces and a roll of 51 yields none.
            if (static_cast<float>(r) > drop.chance) continue;
            for (int i = 0; i < drop.count; ++i) {
                // Beyond what a dwarf can hold the drop stays on the ground.
                if (w->carried.size() < 3) {
                    w->carried.push_back(drop.resourceIndex);
                } else {
                    std::vector<DynamicEntity*> made;
                    world->SpawnResourceAtCell(made, cell.x, cell.y, drop.resourceIndex);
                }
            }
        }
    }
    if (front) {
        if (BlocksManager* blocks = BlocksManager::PeekInstance()) blocks->RemoveAt(cell);
        world->SetBlock(cell.x, cell.y, -1, true);
    } else {
        world->SetBackBlock(cell.x, cell.y, -1);
    }
}

// Second half of a replacement: spends the material and sets the new block in the layer that was
// dug. If the material is gone nothing is built, but the order is still removed.
void AIManager::CompleteReplaceBuild(Worker* w, const vec2<int>& cell) {
    if (!w || !w->currentOrder) return;
    Ref<CharTask> order = w->currentOrder;
    if (world && TakeFromLoad(*w, order->param1)) {
        const BlockType* fresh = world->BlockTypeOfResource(order->param1);
        if (order->layer == 1) {
            // The world's colony build pays the experience and tells the
            // quests itself.
            world->BuildResourceBlock(cell.x, cell.y, order->param1, true);
        } else {
            // A back wall is placed directly and not through BuildResourceBlock, so the experience
            // and the quest event have to be raised here.
            CharLevels::Instance()->AddExperience("build_block", 1.0f, -1);
            if (fresh) world->PlaceBackBlock(cell.x, cell.y, fresh->index);
            if (fresh)
                if (QuestsManager* quests = QuestsManager::PeekInstance())
                    quests->OnGameEvent(QUEST_EVENT_BUILD,
                                        {TaggedValue(fresh->index), TaggedValue::FromIntPair({cell.x, cell.y})});
        }
    }
    // Done even when nothing was built, because CompleteReplaceDig may have emptied the cell
    // before.
    if (world) world->UpdateCellShapes(cell.x, cell.y);
    RemoveTask(order.Get());
}

// Returns the first suitable order in board order, not the nearest one. It assigns nothing, and
// the pointer still belongs to the board.
CharTask* AIManager::FindBuildOrderForLoad(Worker* w, const std::vector<int32_t>& resources) const {
    if (!w || resources.empty()) return nullptr;
    const int radius = Config::Instance()->givemetaskdistance;
    // CellDistanceSq is squared, so the radius is squared once here: a setting of 5 gives a reach
    // of 25.
    const int reach = radius * radius;
    for (const Ref<CharTask>& order : orders) {
        if (!order->active || (order->kind != CharTaskKind::Build && order->kind != CharTaskKind::Replace)) continue;
        const int own = w->CellDistanceSq(order->cell);
        if (own > reach) continue;
        // A holder at least as near keeps it.
        if (order->worker && order->worker->CellDistanceSq(order->cell) <= own) continue;
        if (std::find(resources.begin(), resources.end(), order->param1) != resources.end()) return order.Get();
    }
    return nullptr;
}

void AIManager::SendCarriersToBuildOrders() {
    for (int i = 0; i < workers.Size(); ++i) {
        Worker* w = workers[i].Get();
        // Only dwarves on their way home are asked, so a new order does not pull others from their
        // work.
        if (!w || w->job != AIAction::ReturnHome) continue;
        w->loadSearchCooldown = 1.0f;
        w->FindUseForLoad();
    }
}

// A resource without a container is always wanted. Otherwise each dwarf already fetching something
// for the same container type claims one: with 3 in stock and 2 dwarves out one more may go, with
// 3 out the answer is no.
bool AIManager::IsResourceWanted(int resource) const {
    const ResourceType* container = GetResourceContainer(resource);
    if (!container) return true;
    const World* w = world ? world : CurrentWorld;
    int collecting = 0;
    for (const Ref<Worker>& one : workers) {
        if (!one || !one->currentOrder) continue;
        const CharTask& order = *one->currentOrder;
        // A dwarf still waiting for its path does not claim a container yet.
        if (order.kind != CharTaskKind::Collect || one->job != AIAction::Steal || one->state == AIAction::WaitForPath)
            continue;
        // A null result cannot match, because container is known to be set at this point.
        const ResourceType* other = w && order.param1 >= 0 ? GetResourceContainer(order.param1) : nullptr;
        if (other == container) ++collecting;
    }
    return container->GetStockCount() > collecting;
}
