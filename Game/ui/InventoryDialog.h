// The inventory and crafting dialog. Its skeletal-animation buttons play these
// animations; a finished animation is matched against them by hash, then text.
#pragma once

#include "framework/core/HashStringBase.h"

class InventoryDialog {
public:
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
