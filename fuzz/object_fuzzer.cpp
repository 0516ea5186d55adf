// A plain world object's save record (the object base: fall state, block
// index, work-order mark, then identifier, position, extent and flags) under
// the version the first two bytes choose; what loads is written again and
// must load to the same fields, then the object runs a few frames.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzSupport.h"
#include "data/Item.h"
#include "framework/core/engFile.h"
#include "objects/ItemEntity.h"

namespace {

template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool Same(const ItemEntity& a, const ItemEntity& b) {
    return a.falling == b.falling && SameBits(a.fallDelay, b.fallDelay) && a.blockIndex == b.blockIndex &&
           a.storedFlag2 == b.storedFlag2 && a.id == b.id && a.id != 0 && a.frozen == b.frozen &&
           SameBits(a.position, b.position) && a.visible == b.visible && SameBits(a.extent, b.extent) &&
           a.storedFlag == b.storedFlag && a.GetCell() == b.GetCell();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::World();
    if (size < 2) return 0;
    static const Ref<Item> type(new Item());
    SaveVersion = fuzzsupport::ChosenVersion(data);
    fuzzsupport::PutInput(L"saves/object.sav", data + 2, size - 2);
    const Ref<ItemEntity> object = fuzzsupport::LoadWriteReload<ItemEntity>(
        L"saves/object.sav", [] { return new ItemEntity(type.Get()); }, Same);
    if (!object) return 0;
    for (int frame = 0; frame < 5; ++frame) object->Update(0.25f);
    return 0;
}
