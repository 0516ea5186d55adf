// The start menu (layout "menu"). Its skeletal-animation buttons appear,
// rest, disappear and play a press animation; when the goblin button's
// press ends, the program quits. Its choices come with the menus.
#pragma once

#include "framework/core/HashStringBase.h"
#include "framework/ui/Dialog.h"

class StartDialog : public Dialog {
public:
    StartDialog() : Dialog(false, "menu") {}

    static constexpr HashStringBase<32> ANI_OCCURRENCE{"occurrence"};
    static constexpr HashStringBase<32> ANI_OCCUR{"occur"};
    static constexpr HashStringBase<32> ANI_MAIN{"main"};
    static constexpr HashStringBase<32> ANI_DISAPPEAR{"disapier"};
    static constexpr HashStringBase<32> ANI_CENTRE_PUSH{"centre_push"};
    static constexpr HashStringBase<32> ANI_LEFT_PUSH{"left_push"};
    static constexpr HashStringBase<32> ANI_RIGHT_PUSH{"right_push"};
    static constexpr HashStringBase<32> ANI_GOBLIN_PUSH{"gobl_push"};
    static constexpr HashStringBase<32> ANI_F_PUSH{"f_push"};
    static constexpr HashStringBase<32> ANI_T_PUSH{"t_push"};
};
