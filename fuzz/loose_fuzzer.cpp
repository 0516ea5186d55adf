// A loose object's or a parcel's save record under the version the next two
// bytes choose, or one of the peer's two records of a loose object (the first
// byte chooses which):
// what loads is written again and must load to the same fields; what the
// peer's record leaves must name resources inside the table and hold finite
// numbers; then the object runs a few frames on a small level.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "framework/core/engFile.h"
#include "data/Item.h"
#include "objects/DynamicEntity.h"
#include "objects/ParcelEntity.h"
#include "world/World.h"

namespace {

void Run(DynamicEntity& object) {
    for (int frame = 0; frame < 5; ++frame) object.Update(0.25f);
}

void CheckRecord(World& world) {
    Ref<DynamicEntity> object(new DynamicEntity(-1, -1));
    engFile in(L"saves/loose.sav", engFile::MODE_MEMORY);
    if (!object->Load(in, world)) return;
    if (object->removeTimer < -1.0f) std::abort();
    {
        engFile out(L"saves/again.sav", engFile::MODE_WRITE);
        object->Save(out, world);
    }
    const bool same = fuzzsupport::ReloadsSame([&] {
        Ref<DynamicEntity> again(new DynamicEntity(-1, -1));
        engFile back(L"saves/again.sav", engFile::MODE_MEMORY);
        return again->Load(back, world) && again->velocity == object->velocity && again->claimed == object->claimed &&
               again->removeTimer == object->removeTimer && again->position == object->position &&
               again->resourceIndex == object->resourceIndex;
    });
    if (!same) std::abort();
    Run(*object);
}

void CheckParcel() {
    // Held here: the parcel takes a count of its type and drops it.
    static const Ref<Item> type(new Item());
    Ref<ParcelEntity> parcel(new ParcelEntity(type.Get()));
    engFile in(L"saves/loose.sav", engFile::MODE_MEMORY);
    if (!parcel->Load(in)) return;
    {
        engFile out(L"saves/again.sav", engFile::MODE_WRITE);
        if (!parcel->Save(out)) std::abort();
    }
    const bool same = fuzzsupport::ReloadsSame([&] {
        Ref<ParcelEntity> again(new ParcelEntity(type.Get()));
        engFile back(L"saves/again.sav", engFile::MODE_MEMORY);
        return again->Load(back) && again->opened == parcel->opened && again->landed == parcel->landed &&
               again->velocity == parcel->velocity && again->position == parcel->position;
    });
    if (!same) std::abort();
    for (int frame = 0; frame < 5; ++frame) parcel->Update(0.25f);
}

void CheckPeer(World& world, bool motion, const uint8_t* data, size_t size) {
    Ref<DynamicEntity> object(new DynamicEntity(-1, -1));
    object->announcedBy = 1;
    object->SetPosition(100.0f, 100.0f);
    const bool taken = motion ? object->ReceiveNetMotion(1, data, size) : object->ReceiveNetState(1, data, size);
    if (!taken) return;
    if (object->resourceIndex != -1 && static_cast<size_t>(object->resourceIndex) >= world.resources.size())
        std::abort();
    if (object->removeTimer < -1.0f || object->fadeTime < -1.0f) std::abort();
    for (float value : {object->position.x, object->position.y, object->velocity.x, object->velocity.y,
                        object->extent.x, object->extent.y, object->gravity.y})
        if (!std::isfinite(value)) std::abort();
    Run(*object);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* world = [] {
        fuzzsupport::World();
        auto* level = new World();
        level->InitGrid(24, 16);
        return level;
    }();
    if (size < 3) return 0;
    CurrentWorld = world;
    switch (data[0] % 4) {
        case 0:
            SaveVersion = fuzzsupport::ChosenVersion(data + 1);
            fuzzsupport::PutInput(L"saves/loose.sav", data + 3, size - 3);
            CheckRecord(*world);
            break;
        case 1:
            CheckPeer(*world, false, data + 3, size - 3);
            break;
        case 2:
            CheckPeer(*world, true, data + 3, size - 3);
            break;
        default:
            SaveVersion = fuzzsupport::ChosenVersion(data + 1);
            fuzzsupport::PutInput(L"saves/loose.sav", data + 3, size - 3);
            CheckParcel();
            break;
    }
    world->dynamicObjects.clear();
    return 0;
}
