// What a dwarf does with what it carries: a build order nearby that needs
// it, or the stock when it stands on a warehouse.
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "objects/ItemEntity.h"
#include "session/Sounds.h"
#include "world/World.h"

namespace {

// How often a dwarf setting out for a warehouse asks the board.
constexpr float LOAD_SEARCH_SECONDS = 1.0f;

}  // namespace

bool Worker::FindUseForLoad() {
    AIManager* board = AIManager::PeekInstance();
    CharTask* order = board ? board->FindBuildOrderForLoad(this, carried) : nullptr;
    if (!order) return false;
    currentOrder = order;
    order->worker = this;
    Pair candidate;
    candidate.worker = this;
    candidate.order = order;
    candidate.target = order->cell;
    candidate.flags[0] = 1;
    // The material is in hand: the taken work leads straight to the build.
    candidate.viaStore = 1;
    TakeCandidate(candidate);
    return true;
}

bool Worker::SeekUseForLoad(bool force) {
    if (loadSearchCooldown > 0.0f && !force) return false;
    loadSearchCooldown = LOAD_SEARCH_SECONDS;
    return FindUseForLoad();
}

bool Worker::UnloadAtWarehouse() {
    if ((carried.empty() && borrowedContainers.empty()) || !world) return false;
    bool onWarehouse = false;
    const size_t count = world->warehouses.size();
    for (size_t i = 0; i < count && !onWarehouse; ++i)
        onWarehouse = world->warehouses[i] && world->warehouses[i]->GetCell() == cell;
    if (!onWarehouse) return false;
    const bool building = job == AIAction::Dig || job == AIAction::Build || job == AIAction::TimedAction;
    const int material = building && currentOrder ? currentOrder->param1 : -1;
    int unloaded = 0;
    for (size_t i = 0; i < carried.size();) {
        // The material of the build under way stays in hand.
        if (material >= 0 && carried[i] == material) {
            ++i;
            continue;
        }
        world->ChangeResourceAmount(carried[i], 1, true);
        carried[i] = carried.back();
        carried.pop_back();
        ++unloaded;
    }
    for (int32_t container : borrowedContainers) world->ChangeResourceAmount(container, 1, true);
    borrowedContainers.clear();
    if (unloaded > 0)
        if (Sounds* sounds = Sounds::PeekInstance()) sounds->PlayByName("gnome_collect", position);
    return true;
}
