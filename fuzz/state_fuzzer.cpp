// A state object's record (its state hash, then the object base of a switched
// object) or a chest's record (the object base with its unopened flag), the
// first byte choosing which, under the version its next two bytes choose;
// what loads is written again and must load to the same state, then the
// object runs a few frames. The rest of the input is also received as a
// peer's state messages (kind 50) against the object.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "FuzzLevel.h"
#include "data/Item.h"
#include "framework/core/engFile.h"
#include "net/NetMessage.h"
#include "objects/ChestEntity.h"
#include "objects/MsgControlledEntity.h"
#include "session/GameSaveHeader.h"

namespace {

Item* StateFuzzType(const char* name, const char* states) {
    Item* type = new Item();
    type->name = HashStringBase<32>(name);
    type->params.Get(HashStringBase<32>("states")) = states;
    return type;
}

void ReceiveAll(const uint8_t* data, size_t size) {
    for (size_t at = 0; at < size; at += NET_MSG_STATE_OBJECT_SIZE) {
        NetMessage message;
        message.data = data + at;
        message.size = std::min(size - at, NET_MSG_STATE_OBJECT_SIZE);
        message.sender = 1;
        ApplyStateObjectMessage(message);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = fuzzsupport::NewSmallLevel();
    if (size < 3) return 0;
    // Held here: each object takes a count of its type and drops it.
    static const Ref<Item> switched(StateFuzzType("lever", "idle,open-opened,opened,close-idle,a-b-c"));
    static const Ref<Item> chestType(StateFuzzType("chest", ""));
    const bool chest = data[0] & 1;
    SaveVersion = fuzzsupport::ChosenVersion(data + 1);
    fuzzsupport::PutInput(L"saves/state.sav", data + 3, size - 3);

    Ref<ItemEntity> object;
    {
        engFile in(L"saves/state.sav", engFile::MODE_MEMORY);
        if (chest) {
            Ref<ChestEntity> read(new ChestEntity(chestType.Get()));
            if (!read->Load(in)) return 0;
            engFile out(L"saves/again.sav", engFile::MODE_WRITE);
            if (!read->Save(out)) std::abort();
            object = Ref<ItemEntity>(read.Get());
        } else {
            Ref<MsgControlledEntity> read(new MsgControlledEntity(switched.Get()));
            if (!read->LoadState(in) || !read->Load(in)) return 0;
            engFile out(L"saves/again.sav", engFile::MODE_WRITE);
            if (!read->SaveState(out) || !read->Save(out)) std::abort();
            object = Ref<ItemEntity>(read.Get());
        }
    }
    if (!fuzzsupport::ReloadsSame([&] {
            engFile back(L"saves/again.sav", engFile::MODE_MEMORY);
            if (chest) {
                Ref<ChestEntity> again(new ChestEntity(chestType.Get()));
                auto* first = static_cast<ChestEntity*>(object.Get());
                return again->Load(back) && again->IsUnopened() == first->IsUnopened();
            }
            Ref<MsgControlledEntity> again(new MsgControlledEntity(switched.Get()));
            auto* first = static_cast<MsgControlledEntity*>(object.Get());
            return again->LoadState(back) && again->Load(back) && again->current.hash == first->current.hash;
        }))
        std::abort();

    // The object stands in the level while the peer's messages arrive.
    object->SetCell(2, 2);
    level->objects.push_back(object);
    for (int frame = 0; frame < 5; ++frame) {
        object->Update(0.25f);
        if (frame == 1) object->OnBreak();
        if (frame == 2) object->OnSignal("dig");
    }
    ReceiveAll(data + 3, size - 3);
    level->objects.clear();
    return 0;
}
