// A lift's save record under the version its first two bytes choose; what
// loads is written again and must load to the same fields, then the lift runs
// a few frames over whatever calls and stops it was given. The same bytes are
// also a peer's platform position (kind 34) for a copy of that peer's lift.
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "data/Item.h"
#include "framework/core/engFile.h"
#include "objects/ElevatorEntity.h"
#include "net/NetMessage.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

bool SameLift(const ElevatorEntity& a, const ElevatorEntity& b) {
    if (a.floor != b.floor || a.lastFloor != b.lastFloor || a.motion != b.motion || a.lastMotion != b.lastMotion)
        return false;
    if (a.offset != b.offset || a.waitTimer != b.waitTimer) return false;
    if (a.calls.size() != b.calls.size() || a.stops.size() != b.stops.size()) return false;
    for (size_t i = 0; i < a.calls.size(); ++i)
        if (a.calls[i].floor != b.calls[i].floor || a.calls[i].direction != b.calls[i].direction) return false;
    for (size_t i = 0; i < a.stops.size(); ++i)
        if (a.stops[i].floor != b.stops[i].floor || a.stops[i].second != b.stops[i].second) return false;
    return a.cell == b.cell;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::World();
    if (size < 2) return 0;
    static const Ref<Item> type(new Item());
    SaveVersion = fuzzsupport::ChosenVersion(data);
    fuzzsupport::PutInput(L"saves/lift.sav", data + 2, size - 2);
    Ref<ElevatorEntity> lift = fuzzsupport::LoadWriteReload<ElevatorEntity>(
        L"saves/lift.sav", [] { return new ElevatorEntity(type.Get()); }, SameLift);
    if (lift)
        for (int frame = 0; frame < 8; ++frame) lift->Update(0.25f);
    lift.Reset();

    Ref<ElevatorEntity> copy(new ElevatorEntity(type.Get()));
    copy->remote = true;
    copy->ownerKey = 1;
    copy->shaftLength = 5;
    if (size - 2 >= 8) copy->id = static_cast<uint32_t>(GetNetInt32(data + 2, 4));
    NetMessage message;
    message.data = data + 2;
    message.size = size - 2;
    message.sender = 1;
    if (ApplyPlatformPositionMessage(message)) {
        const float bottom = 4.0f * static_cast<float>(CurrentWorld ? CurrentWorld->blockSize : 40);
        for (int frame = 0; frame < 4; ++frame) copy->positionSync->Interpolate(0.05f);
        if (!(copy->offset >= -0.01f && copy->offset <= bottom + 0.01f)) std::abort();
    }
    return 0;
}
