// A trolley's save record (busy, target, state, columns, start delay, then
// the object base) or a rail switch's (direction, then the object base), the
// first byte choosing which and the next two the version; what loads is
// written again and must load to the same fields, then runs a few frames on
// a rail of a small level. The rest of the input is then received as a
// peer's parameters (kind 57, 64 bytes each) for copies of that peer's
// trolley and switch, which must keep a state and direction of 0 to 2 and a
// target inside the level.
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "data/Item.h"
#include "data/PropertyKeywords.h"
#include "framework/core/engFile.h"
#include "net/NetMessage.h"
#include "net/NetworkParamsManager.h"
#include "objects/RailManager.h"
#include "world/World.h"

namespace {

bool SameTrolley(const TrolleyEntity& a, const TrolleyEntity& b) {
    return a.busy == b.busy && a.target == b.target && a.state == b.state && a.column == b.column &&
           a.lastColumn == b.lastColumn && a.startDelay == b.startDelay && a.cell == b.cell && a.id == b.id;
}

bool SameSwitch(const TrolleySwitchEntity& a, const TrolleySwitchEntity& b) {
    return a.direction == b.direction && a.cell == b.cell && a.id == b.id;
}

Ref<Item> RailType(int property) {
    Ref<Item> type(new Item());
    type->bits.Set(property);
    type->size = vec2<float>(40.0f, 40.0f);
    return type;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = [] {
        fuzzsupport::World();
        auto* made = new World();
        made->InitGrid(24, 8);
        made->blockSize = 40;
        return made;
    }();
    static const Ref<Item> trolleyType = RailType(PROPERTY_TROLLEY);
    static const Ref<Item> switchType = RailType(PROPERTY_TROLLEY_SWITCH);
    if (size < 3) return 0;
    CurrentWorld = level;
    RailManager::ClearInstance();
    RailManager* network = RailManager::Instance();
    for (int x = 2; x < 20; ++x) network->AddRail({x, 4});
    SaveVersion = fuzzsupport::ChosenVersion(data + 1);
    fuzzsupport::PutInput(L"saves/trolley.sav", data + 3, size - 3);

    if (data[0] % 2 == 0) {
        Ref<TrolleyEntity> trolley = fuzzsupport::LoadWriteReload<TrolleyEntity>(
            L"saves/trolley.sav", [] { return new TrolleyEntity(trolleyType.Get()); }, SameTrolley);
        if (trolley) {
            if (trolley->state < 0 || trolley->state > 2) std::abort();
            level->objects.push_back(Ref<ItemEntity>(trolley.Get()));
            trolley->OnWorldLoaded();
            for (int frame = 0; frame < 8; ++frame) trolley->Update(0.25f);
            if (trolley->state < 0 || trolley->state > 2) std::abort();
        }
    } else {
        Ref<TrolleySwitchEntity> lever = fuzzsupport::LoadWriteReload<TrolleySwitchEntity>(
            L"saves/trolley.sav", [] { return new TrolleySwitchEntity(switchType.Get()); }, SameSwitch);
        if (lever) {
            if (lever->direction < 0 || lever->direction > 2) std::abort();
            level->objects.push_back(Ref<ItemEntity>(lever.Get()));
            lever->Update(0.25f);
            lever->OnBreak();
        }
    }

    // The copies answer to the identifier the first message names.
    Ref<TrolleyEntity> copy(new TrolleyEntity(trolleyType.Get()));
    Ref<TrolleySwitchEntity> leverCopy(new TrolleySwitchEntity(switchType.Get()));
    copy->remote = leverCopy->remote = true;
    copy->ownerKey = leverCopy->ownerKey = 1;
    level->objects.push_back(Ref<ItemEntity>(copy.Get()));
    level->objects.push_back(Ref<ItemEntity>(leverCopy.Get()));
    copy->SetCell(5, 4);
    leverCopy->SetCell(9, 4);
    const uint8_t* messages = data + 3;
    const size_t bytes = size - 3;
    if (bytes >= 8) {
        const uint32_t named = static_cast<uint32_t>(GetNetInt32(messages, 4));
        if (named != 0) (data[0] & 2 ? leverCopy->id : copy->id) = named;
    }
    for (size_t at = 0; at < bytes; at += NetMsgParam::SIZE) {
        NetMessage message;
        message.data = messages + at;
        message.size = bytes - at < NetMsgParam::SIZE ? bytes - at : NetMsgParam::SIZE;
        message.sender = 1;
        ApplyRailObjectParamMessage(message);
        if (copy->state < 0 || copy->state > 2 || leverCopy->direction < 0 || leverCopy->direction > 2) std::abort();
        if (copy->target.x < 0 || copy->target.y < 0 || copy->target.x >= level->width ||
            copy->target.y >= level->height)
            if (copy->target != vec2<int>()) std::abort();
    }
    for (int frame = 0; frame < 4; ++frame) {
        copy->Update(0.25f);
        leverCopy->Update(0.25f);
    }
    level->objects.clear();
    RailManager::ClearInstance();
    return 0;
}
