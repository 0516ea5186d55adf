// The biome portal's save record (lifetime, expired flag, then the object
// base) under the version its first two bytes choose. Whatever is read, the
// portal is gone; what loads is written again and must load to the same
// lifetime under the game's version, then the portal runs a few frames.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzSupport.h"
#include "data/Item.h"
#include "framework/core/engFile.h"
#include "objects/MPortalBiome.h"
#include "session/Game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::World();
    if (size < 2) return 0;
    // Held here: each portal takes a count of its type and drops it.
    static const Ref<Item> type(new Item());
    SaveVersion = fuzzsupport::ChosenVersion(data);
    fuzzsupport::PutInput(L"saves/portal.sav", data + 2, size - 2);
    Ref<MPortalBiome> portal(new MPortalBiome(type.Get()));
    engFile in(L"saves/portal.sav", engFile::MODE_MEMORY);
    const bool read = portal->Load(in);
    if (!portal->removed) std::abort();
    if (!read) return 0;
    {
        engFile out(L"saves/again.sav", engFile::MODE_WRITE);
        if (!portal->Save(out)) std::abort();
    }
    const bool same = fuzzsupport::ReloadsSame([&] {
        Ref<MPortalBiome> again(new MPortalBiome(type.Get()));
        engFile back(L"saves/again.sav", engFile::MODE_MEMORY);
        return again->Load(back) && again->removed &&
               std::memcmp(&again->lifetime, &portal->lifetime, sizeof portal->lifetime) == 0 &&
               again->expired == portal->expired;
    });
    if (!same) std::abort();
    for (int frame = 0; frame < 5; ++frame) portal->Update(0.25f);
    return 0;
}
