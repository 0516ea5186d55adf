// A trap's or an animal trap's save record (the first byte chooses which),
// under the version its next two bytes choose; what loads is written again
// and must load to the same fields, then the trap runs a few frames.
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "data/Item.h"
#include "framework/core/engFile.h"
#include "objects/AnimalTrapEntity.h"
#include "objects/TrapEntity.h"
#include "session/Game.h"

namespace {

template <class T, class Same>
void Check(const Item* type, Same same) {
    const Ref<T> trap = fuzzsupport::LoadWriteReload<T>(L"saves/trap.sav", [type] { return new T(type); }, same);
    if (!trap) return;
    for (int frame = 0; frame < 5; ++frame) trap->Update(0.25f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::World();
    if (size < 3) return 0;
    // Held here: each trap takes a count of its type and drops it.
    static const Ref<Item> type(new Item());
    SaveVersion = fuzzsupport::ChosenVersion(data + 1);
    fuzzsupport::PutInput(L"saves/trap.sav", data + 3, size - 3);
    if (data[0] & 1) {
        Check<AnimalTrapEntity>(type.Get(), [](const AnimalTrapEntity& a, const AnimalTrapEntity& b) {
            return a.state == b.state && a.flag == b.flag && a.catches == b.catches &&
                   a.ownerIdentifier == b.ownerIdentifier && a.catches >= 0;
        });
    } else {
        Check<TrapEntity>(type.Get(), [](const TrapEntity& a, const TrapEntity& b) { return a.uses == b.uses; });
    }
    return 0;
}
