// A timed spell's save record (lifetime, expired flag, then the object base)
// or a magic portal's (its links as object indices, the passing flag or the
// old pairs, then the timed spell's), the first byte choosing which and the
// next two the version; with bit 1 of the first byte set the portal is read
// as an old save that still carries the pairs. What loads is written again
// and must load the same; a loaded portal then resolves its links among the
// portals of a small level, runs frames beside them and is dropped, after
// which no portal may still lead to it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzSupport.h"
#include "data/Item.h"
#include "data/PropertyKeywords.h"
#include "framework/core/engFile.h"
#include "objects/MPortal.h"
#include "world/World.h"

namespace {

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameSpell(const MTimeredSpell& a, const MTimeredSpell& b) {
    return SameBits(a.lifetime, b.lifetime) && a.expired == b.expired && a.cell == b.cell && a.id == b.id;
}

bool SamePortal(const MPortal& a, const MPortal& b) { return SameSpell(a, b) && a.passing == b.passing; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = [] {
        fuzzsupport::World();
        auto* made = new World();
        made->InitGrid(24, 8);
        made->blockSize = 40;
        return made;
    }();
    static const Ref<Item> type = [] {
        Ref<Item> made(new Item());
        made->bits.Set(PROPERTY_MAGIC_PORTAL);
        return made;
    }();
    if (size < 3) return 0;
    CurrentWorld = level;
    const bool old = (data[0] & 2) != 0;
    SaveVersion = old ? 60 + data[1] % (MPortal::PASSING_FLAG_VERSION - 60) : fuzzsupport::ChosenVersion(data + 1);
    fuzzsupport::PutInput(L"saves/spell.sav", data + 3, size - 3);

    if (data[0] % 2 == 0) {
        Ref<MTimeredSpell> spell = fuzzsupport::LoadWriteReload<MTimeredSpell>(
            L"saves/spell.sav", [] { return new MTimeredSpell(type.Get()); }, SameSpell);
        if (spell)
            for (int frame = 0; frame < 4; ++frame) spell->Update(0.25f);
        return 0;
    }

    // Three linked portals stand in the level, with an object that is none.
    level->objects.clear();
    Ref<MPortal> ends[3];
    for (int i = 0; i < 3; ++i) {
        ends[i] = new MPortal(type.Get());
        ends[i]->SetCell(3 + 6 * i, 6);
        level->objects.push_back(Ref<ItemEntity>(ends[i].Get()));
        if (i == 1) level->objects.push_back(Ref<ItemEntity>(new ItemEntity(type.Get())));
    }
    MPortal::Link(ends[0].Get(), ends[1].Get());
    MPortal::Link(ends[1].Get(), ends[2].Get());

    Ref<MPortal> portal = fuzzsupport::LoadWriteReload<MPortal>(
        L"saves/spell.sav", [] { return new MPortal(type.Get()); }, SamePortal);
    if (portal) {
        level->objects.push_back(Ref<ItemEntity>(portal.Get()));
        portal->OnWorldLoaded();
        if (!portal->pendingLinks.empty()) std::abort();
        for (const MPortal* link : portal->links)
            if (link != ends[0].Get() && link != ends[1].Get() && link != ends[2].Get() && link != portal.Get())
                std::abort();
        for (int frame = 0; frame < 4; ++frame) {
            if (!portal->links.empty()) portal->OnPass(portal->links.front()->GetCell());
            for (size_t i = 0; i < level->objects.size();) {
                ItemEntity* object = level->objects[i].Get();
                object->Update(0.25f);
                if (object->removed) {
                    level->objects.erase(level->objects.begin() + static_cast<std::ptrdiff_t>(i));
                    continue;
                }
                ++i;
            }
        }
        MPortal* gone = portal.Get();
        portal = nullptr;
        level->objects.clear();
        for (const Ref<MPortal>& end : ends)
            for (const MPortal* link : end->links)
                if (link == gone) std::abort();
    }
    level->objects.clear();
    return 0;
}
