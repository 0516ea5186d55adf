// Professions: the skill an order needs, and the rule that keeps fishing and
// station crafts for the dwarves that have that skill while one of them is
// free for it.
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "world/World.h"

namespace {

bool HasSkill(Worker& w, int property) { return property > 0 && w.skills.FindByProperty(property) != nullptr; }

}  // namespace

int AIManager::SkillForOrder(const CharTask* order) const {
    if (!order) return 0;
    switch (order->kind) {
        case CharTaskKind::Dig: {
            const World* w = world ? world : CurrentWorld;
            const BlockType* type = w ? w->GetBlockType(order->param2) : nullptr;
            return type && type->HasPropertyOrParent(PROPERTY_TREE) ? PROPERTY_LOGGER : PROPERTY_MINER;
        }
        case CharTaskKind::Fishing:
            return PROPERTY_FISHER;
        case CharTaskKind::Craft:
            return StationSkill(order->stationProperty);
        default:
            return 0;
    }
}

bool AIManager::CheckSkillRule(Worker* w, CharTask* order, int skill) const {
    if (!w || !order) return true;
    if (skill < 0) skill = SkillForOrder(order);
    // Everybody digs and fells.
    if (skill == 0 || skill == PROPERTY_LOGGER || skill == PROPERTY_MINER) return true;
    if (order->kind == CharTaskKind::Craft) {
        if (order->worker && order->worker->state == AIAction::Rodad) return false;
        int requests = 0;
        for (const RodadRequest& request : rodadRequests)
            if (request.stationProperty == order->stationProperty) ++requests;
        // A short queue is not worth waiting for the craftsman.
        if (requests < Config::Instance()->skilltaskmincount) return true;
    }
    if (HasSkill(*w, skill)) return true;
    for (const Ref<Worker>& held : workers) {
        Worker* expert = held.Get();
        // A fallen dwarf stays on the roster for a while but works nothing.
        if (!expert || expert->IsInactive() || !HasSkill(*expert, skill)) continue;
        if (expert->pendingOrder && expert->pendingOrder.Get() != order) continue;
        if (expert->state == AIAction::Sleep || expert->job == AIAction::GoSleep) continue;
        if (expert->currentOrder && HasSkill(*expert, SkillForOrder(expert->currentOrder.Get()))) continue;
        expert->pendingOrder = order;
        return false;
    }
    return true;
}
