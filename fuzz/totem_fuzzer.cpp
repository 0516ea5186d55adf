// A totem's save record (health and maximum from version 266, then the
// object base) under the version the input's second and third bytes choose;
// what loads is written again and must load to the same health, then the
// totem runs a few frames in a house whose comfort the first byte gives, its
// hint written into a hint layer.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzLevel.h"
#include "data/Item.h"
#include "framework/core/engFile.h"
#include "framework/ui/engLayout.h"
#include "objects/TotemEntity.h"
#include "ui/LayoutHintInGameObj.h"
#include "world/World.h"

namespace {

bool SameHealth(const TotemEntity& a, const TotemEntity& b) {
    return std::memcmp(&a.health, &b.health, sizeof a.health) == 0 &&
           std::memcmp(&a.maxHealth, &b.maxHealth, sizeof a.maxHealth) == 0 && a.id == b.id && a.cell == b.cell;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = [] {
        World* made = fuzzsupport::NewSmallLevel();
        made->houses = new Houses(made);
        return made;
    }();
    static engLayout* layout = new engLayout();
    static const Ref<Item> type(new Item());
    if (size < 3) return 0;
    CurrentWorld = level;
    SaveVersion = fuzzsupport::ChosenVersion(data + 1);
    fuzzsupport::PutInput(L"saves/totem.sav", data + 3, size - 3);
    const Ref<TotemEntity> totem = fuzzsupport::LoadWriteReload<TotemEntity>(
        L"saves/totem.sav", [] { return new TotemEntity(type.Get()); }, SameHealth);
    if (!totem) return 0;
    if (!std::isfinite(totem->health) || !std::isfinite(totem->maxHealth)) std::abort();

    Ref<House> house(new House());
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) house->cells.emplace_back(totem->cell.x + dx, totem->cell.y + dy);
    house->comfort = static_cast<float>(data[0]) / 100.0f;
    level->houses->houses.push_back(house);
    Ref<LayoutHintInGameObj> hints(new LayoutHintInGameObj(layout, ""));
    totem->hint = hints;
    for (int frame = 0; frame < 5; ++frame) totem->Update(0.5f);
    if (totem->mood < -1 || totem->mood > 4) std::abort();
    level->houses->houses.clear();
    level->houses->searches.clear();
    return 0;
}
