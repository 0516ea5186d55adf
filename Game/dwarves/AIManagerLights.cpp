#include "data/BlockType.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "quests/TaskManager.h"
#include "world/World.h"

void AIManager::SwitchLight(int x, int y, bool on) {
    World* world = CurrentWorld;
    // A peer's message may name any cell; only a lamp in the grid switches.
    if (!world || !world->IsInGrid(x, y)) return;
    // A lamp type counts what it inherits, so one whose own "light" is gone
    // still switches: on then clears the flag and shines no light.
    if (!world->CellHasAnyProperty(x, y, true, {PROPERTY_LIGHT}) ||
        !world->CellHasAnyProperty(x, y, true, {PROPERTY_SWITCH}))
        return;
    const vec2<int> cell(x, y);
    if (on) {
        world->ClearCellFlags(x, y, CELL_OPEN);
        const BlockType* type = world->GetAnyBlockTypeAt(x, y);
        if (!type || !type->properties.bits.Has(PROPERTY_LIGHT)) return;
        // A lamp already shining keeps its one record.
        if (world->FindStaticLight(cell) >= 0) return;
        const int radius = static_cast<int>(type->properties.GetFloat(PROPERTY_LIGHT, 4.0f, 4.0f));
        const int kind = NetSendEnabled ? STATIC_LIGHT_BLOCK : STATIC_LIGHT_PEER;
        world->staticLightRecords.push_back(
            world->MakeStaticLight(x, y, kind, radius, type->properties.GetColor(), 1.0f));
        // Water may relight many lamps in one frame: the tree is rebuilt
        // once, before the next light query.
        world->staticLights.stale = true;
        return;
    }
    TaskManager::Instance()->AddTask(new BurnLightTask(x, y));
    world->SetCellFlags(x, y, CELL_OPEN);
    const int light = world->FindStaticLight(cell);
    if (light >= 0) world->RemoveStaticLight(light);
}

CharTask* AIManager::AddLightOrder(const vec2<int>& cell) {
    Ref<CharTask> order(new CharTask(cell.x, cell.y, CharTaskKind::Light));
    order->keepWhenSuspended = 0;
    AddTask(order);
    return order.Get();
}
