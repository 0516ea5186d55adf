// The home warehouse's save record (shown, state, upgraded, then the object
// base) under the version its first two bytes choose; what loads is written
// again and must load to the same fields, then the warehouse runs a few
// frames and once-a-second steps.
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "data/Item.h"
#include "framework/core/engFile.h"
#include "objects/MainWarehouseEntity.h"
#include "session/Game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::World();
    if (size < 2) return 0;
    // Held here: each warehouse takes a count of its type and drops it.
    static const Ref<Item> home(new Item());
    SaveVersion = fuzzsupport::ChosenVersion(data);
    fuzzsupport::PutInput(L"saves/warehouse.sav", data + 2, size - 2);
    const Ref<MainWarehouseEntity> portal = fuzzsupport::LoadWriteReload<MainWarehouseEntity>(
        L"saves/warehouse.sav", [] { return new MainWarehouseEntity(home.Get()); },
        [](const MainWarehouseEntity& a, const MainWarehouseEntity& b) {
            return a.shown == b.shown && a.upgraded == b.upgraded;
        });
    if (!portal) return 0;
    if (portal->state < 0 || portal->state > 6) std::abort();
    for (int frame = 0; frame < 5; ++frame) {
        portal->Update(0.25f);
        portal->TickSecond(1.0f);
    }
    return 0;
}
