// The main in-game panel. Its skeletal-animation buttons play these
// animations; a finished animation is matched against them by hash, then text.
#pragma once

#include "framework/core/HashStringBase.h"

class FastPanelDialog {
public:
    static constexpr HashStringBase<32> ANI_1{"1"};
    static constexpr HashStringBase<32> ANI_2{"2"};
    static constexpr HashStringBase<32> ANI_1_IDLE{"1_idle"};
    static constexpr HashStringBase<32> ANI_2_IDLE{"2_idle"};
    static constexpr HashStringBase<32> ANI_PUSH{"push"};
    static constexpr HashStringBase<32> ANI_IDLE{"idle"};
    static constexpr HashStringBase<32> ANI_ON{"on"};
    static constexpr HashStringBase<32> ANI_OFF{"off"};
};
