// The inventory and crafting dialog. Its skeletal-animation buttons play these
// animations; a finished animation is matched against them by hash, then text.
#pragma once

#include <vector>

#include "framework/core/HashStringBase.h"
#include "framework/core/iqArray.h"
#include "framework/core/vec2.h"
#include "framework/ui/Dialog.h"

class InventoryDialog : public Dialog {
public:
    InventoryDialog() : Dialog(true, "ui_inventory") {}

    // The craft panel forgets its choice and the lists are built again.
    void ClearCraftSelection() {}
    // The lists are built again (after the tech tree changed them).
    void RefreshLists() {}
    // Shows the resource in the lists and selects it.
    void SelectResource(int resource) { (void)resource; }
    // Counters of the resources refresh.
    void RefreshResources(const iqArray<int>& resources) { (void)resources; }
    // Closing has begun: no more refreshes.
    bool IsClosing() const { return IsCloseRequested() || !IsShown(); }

    // The craft panel: items crafted and not yet taken, and the product it
    // shows (-1 none).
    std::vector<int32_t> finishedItems;
    int32_t product = -1;
    // Where the panel shows the dragged picture of its product, in screen
    // pixels; the origin when it shows none.
    vec2<float> dragPoint;
    // The list entry to select when the inventory opens again; -1 none.
    static inline int32_t rememberedSelection = -1;

    // The craft button: at rest, highlighted, pressed, disabled.
    static constexpr HashStringBase<32> CRAFT_MAIN{"main"};
    static constexpr HashStringBase<32> CRAFT_GLOW{"main_glow"};
    static constexpr HashStringBase<32> CRAFT_PRESSED{"rodad"};
    static constexpr HashStringBase<32> CRAFT_DISABLED{"disabled"};
    // The craft amount selector shows 1, 10 or 50 and cycles 1, 10, 50, 1.
    static constexpr HashStringBase<32> AMOUNT_1_IDLE{"1_idle"};
    static constexpr HashStringBase<32> AMOUNT_10_IDLE{"10_idle"};
    static constexpr HashStringBase<32> AMOUNT_50_IDLE{"50_idle"};
    static constexpr HashStringBase<32> AMOUNT_1_TO_10{"1_to_10"};
    static constexpr HashStringBase<32> AMOUNT_10_TO_50{"10_to_50"};
    static constexpr HashStringBase<32> AMOUNT_50_TO_1{"50_to_1"};
};
