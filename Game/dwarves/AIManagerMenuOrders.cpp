// The orders the context menu gives: fishing at a pond, replacing a block or
// a back wall with a chosen material, and the player's marks on creatures
// (kill, shear, catch, free a captive).
#include "creatures/Creature.h"
#include "creatures/IEnemyBase.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "session/Game.h"
#include "session/Messager.h"
#include "world/World.h"

namespace {

// The registered target of the identifier; null for one that is gone or an
// identifier that leads elsewhere.
IEnemyBase* FindMarkTarget(uint32_t identifier) {
    EnemyManager* enemies = EnemyManager::PeekInstance();
    IEnemyBase* target = enemies ? enemies->FindTarget(identifier) : nullptr;
    return target && target->id == identifier ? target : nullptr;
}

// kind < 0 keeps the request kind when the mark is set.
void ToggleRequest(IEnemyBase& target, int kind) {
    target.requestTimer = target.requestTimerStart;
    const bool on = !target.marked;
    target.previouslyMarked = target.marked;
    target.marked = on;
    if (on) {
        target.markCounter = 0;
        if (kind >= 0) target.markKind = kind;
    } else {
        target.markKind = MARK_ATTACK;
    }
}

void AppendMarkOrder(AIManager& board, int kind, const vec2<int>& cell, uint32_t identifier) {
    Ref<CharTask> order(new CharTask(cell.x, cell.y, kind));
    order->requestId = static_cast<int32_t>(identifier);
    board.AddTask(order);
}

}  // namespace

void AIManager::AddFishingOrder(const vec2<int>& cell) {
    Ref<CharTask> order(new CharTask(cell.x, cell.y, CharTaskKind::Fishing));
    order->keepWhenSuspended = 0;
    AddTask(order);
}

namespace {

void AddReplaceOrder(AIManager& board, const vec2<int>& cell, int resource, bool front) {
    World* w = board.world ? board.world : CurrentWorld;
    if (!w) return;
    const BlockType* type = front ? w->GetBlockTypeAt(cell.x, cell.y) : w->GetBackBlockTypeAt(cell.x, cell.y);
    bool replaceable = type && type->properties.bits.Has(PROPERTY_CAN_REPLACE);
    if (type && !front && !replaceable) {
        const BlockType* material = w->BlockTypeOfResource(resource);
        replaceable = material && material->properties.bits.Has(PROPERTY_CRASH_BACK);
    }
    Game* game = Game::PeekInstance();
    if (replaceable) {
        if (board.GetFreeResourceCount(resource) <= 0) {
            Messager::Instance()->AddMessage(-1, "Insufficient resources in stock, but gnome is have this resource.",
                                             8);
            if (game) game->ShowRefusalHint("MsgBuildNoResources", w->CellCenter(cell));
            return;
        }
        Ref<CharTask> order(new CharTask(cell.x, cell.y, CharTaskKind::Replace, resource, type->index, nullptr));
        order->layer = front ? 1 : 0;
        board.RecheckOrder(order.Get());
        board.AddTask(order);
    }
    if (game) game->NotifyStorageChanged(resource);
}

}  // namespace

void AIManager::AddReplaceFrontOrder(const vec2<int>& cell, int resource) {
    AddReplaceOrder(*this, cell, resource, true);
}

void AIManager::AddReplaceBackOrder(const vec2<int>& cell, int resource) {
    AddReplaceOrder(*this, cell, resource, false);
}

void AIManager::ToggleKillMark(uint32_t identifier) {
    IEnemyBase* target = FindMarkTarget(identifier);
    // Fish and the captive dwarf are never attacked.
    if (!target || (target->GetKind() & 0x2000) || target->GetKind() == 0x426 || !target->IsAlive()) return;
    if (target->marked)
        for (const Ref<Worker>& w : workers)
            // The combat layer's own drop: the dwarf's would keep a flagged prey.
            if (w && w->target.Get() == target) w->Battle::DropTarget();
    ToggleRequest(*target, -1);
}

void AIManager::ToggleShearMark(uint32_t identifier) {
    IEnemyBase* target = FindMarkTarget(identifier);
    if (!target) return;
    if (target->marked) {
        RemoveTasksAt(target->GetCell(), CharTaskKind::Shear);
        ToggleRequest(*target, -1);
        return;
    }
    ToggleRequest(*target, MARK_SHEAR);
    auto* creature = dynamic_cast<Creature*>(target);
    if (!creature || !creature->IsReadyToShear()) return;
    const vec2<int> cell = creature->rawCell;
    // The animal waits in place for the shears.
    creature->StartTimedActionAligned(AIAction::None, AIAction::None, 5.0f);
    AppendMarkOrder(*this, CharTaskKind::Shear, cell, identifier);
}

void AIManager::ToggleCatchMark(uint32_t identifier) {
    IEnemyBase* target = FindMarkTarget(identifier);
    if (!target) return;
    if (target->marked) {
        RemoveTasksAt(target->GetCell(), CharTaskKind::Catch);
        ToggleRequest(*target, -1);
        return;
    }
    ToggleRequest(*target, MARK_CATCH);
    AppendMarkOrder(*this, CharTaskKind::Catch, target->GetCell(), identifier);
}

void AIManager::ToggleFreeMark(uint32_t identifier) {
    IEnemyBase* target = FindMarkTarget(identifier);
    if (!target) return;
    if (target->marked) {
        // Only the list lets the order go: a dwarf already on its way keeps it.
        for (int i = 0; i < orders.Size(); ++i)
            if (orders[i]->kind == CharTaskKind::Free && orders[i]->requestId == static_cast<int32_t>(identifier)) {
                orders.erase(orders.begin() + i);
                break;
            }
        ToggleRequest(*target, -1);
        return;
    }
    ToggleRequest(*target, MARK_RELEASE);
    AppendMarkOrder(*this, CharTaskKind::Free, target->GetCell(), identifier);
}
