// A level portal's save record (its parts by resource name with their flags,
// complete and discovered, then the object base) under the version the
// input's first two bytes choose, for a type of three parts (two needing the
// same resource, one a resource the level lacks); what loads is written again
// and must load to the same flags, then the portal runs a few frames with its
// once-a-second step and takes the resources the next bytes name.
#include <cstdint>
#include <cstdlib>

#include "FuzzLevel.h"
#include "data/Item.h"
#include "data/ResourceType.h"
#include "framework/core/engFile.h"
#include "objects/LevelPortal.h"
#include "world/World.h"

namespace {

bool SameParts(const LevelPortal& a, const LevelPortal& b) {
    if (a.parts.size() != b.parts.size() || a.complete != b.complete || a.discovered != b.discovered || a.id != b.id ||
        a.cell != b.cell)
        return false;
    for (size_t i = 0; i < a.parts.size(); ++i)
        if (a.parts[i].inserted != b.parts[i].inserted) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = [] {
        World* made = fuzzsupport::NewSmallLevel();
        for (const char* name : {"crystal", "gold"}) {
            ResourceType resource;
            resource.name = HashStringBase<32>(name);
            made->resources.push_back(resource);
        }
        return made;
    }();
    static const Ref<Item> type = [] {
        Ref<Item> made(new Item());
        made->partsComplete = "gate";
        made->parts.push_back({"left", 0, false});
        made->parts.push_back({"right", 0, false});
        made->parts.push_back({"top", 1, false});
        made->parts.push_back({"lost", -1, false});
        return made;
    }();
    if (size < 2) return 0;
    CurrentWorld = level;
    SaveVersion = fuzzsupport::ChosenVersion(data);
    fuzzsupport::PutInput(L"saves/levelportal.sav", data + 2, size - 2);
    const Ref<LevelPortal> portal = fuzzsupport::LoadWriteReload<LevelPortal>(
        L"saves/levelportal.sav", [] { return new LevelPortal(type.Get()); }, SameParts);
    if (!portal) return 0;
    if (portal->parts.size() != type->parts.size()) std::abort();

    // The last bytes name resources to put in, one a frame.
    for (size_t frame = 0; frame < 4; ++frame) {
        const size_t at = size - 1 - frame;
        if (at >= 2) portal->InsertResource(static_cast<int8_t>(data[at]) % 4, vec2<float>(10.0f, 20.0f));
        portal->Update(0.5f);
        portal->TickSecond(1.0f);
    }
    if (portal->InsertedCount() > static_cast<int>(portal->parts.size())) std::abort();
    return 0;
}
