#include "framework/core/SharedNames.h"

#include "framework/core/GlobalObjects.h"

const std::string& GetEquipmentSlotImage(int slot) {
    // Built on first use and never destroyed, like the empty texts.
    static const std::string* images = [] {
        auto* list = new std::string[EQUIPMENT_SLOT_COUNT];
        for (int i = 0; i < EQUIPMENT_SLOT_COUNT; ++i) list[i] = EQUIPMENT_SLOT_IMAGES[i];
        return list;
    }();
    if (slot < 0 || slot >= EQUIPMENT_SLOT_COUNT) return EmptyString();
    return images[slot];
}
