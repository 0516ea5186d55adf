// The task board lets go of its dwarves and orders between cases: the
// holders are cleared first, so no order names a dwarf that is gone.
#pragma once

#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"

namespace boardtest {

inline void DropBoard() {
    if (AIManager* board = AIManager::PeekInstance()) {
        for (const Ref<CharTask>& order : board->orders) order->worker = nullptr;
        board->workers.clear();
        board->orders.clear();
        board->loadedRoster.clear();
        board->selectedWorker = nullptr;
    }
    AIManager::ClearInstance();
}

}  // namespace boardtest
