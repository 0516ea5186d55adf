// What every dwarf shares of its looks, filled by the first dwarf whose
// parameters are read: the skin and hair colours to pick from and the tables
// that say how a worn item is drawn on the skeleton.
#pragma once

#include <string>
#include <vector>

#include "creatures/AISlots.h"

// The attachment tables, by what they dress.
enum WorkerLookTable { LOOK_TOOLS, LOOK_CLOTHS, LOOK_HELMET, LOOK_BOOTS, LOOK_ITEMS, LOOK_TABLE_COUNT };

struct WorkerLooks {
    std::vector<TBaseColor3<int>> skinColors;
    std::vector<TBaseColor3<int>> hairColors;
    SlotAliasTable tables[LOOK_TABLE_COUNT];
    // Each table's slot names, in the order the table gives them.
    std::vector<HashStringBase<32>> tableSlots[LOOK_TABLE_COUNT];
    // Slots that boots with a skin hide.
    std::vector<std::string> bootsHiddenSlots;
};

WorkerLooks& SharedWorkerLooks();
// The table an equipment slot (0..6) is dressed from; -1 for other classes.
int LookTableOfSlot(int slotClass);
