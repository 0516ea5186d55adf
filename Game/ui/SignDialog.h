// The text entry of a sign placed in the world.
#pragma once

#include <string>

#include "framework/core/ReferenceCount.h"
#include "framework/ui/Dialog.h"
#include "objects/SignEntity.h"

class SignDialog : public Dialog {
public:
    explicit SignDialog(SignEntity* sign_) : Dialog(true, "mess_sign"), sign(sign_) {}

    // The sign written on; null when it went meanwhile.
    Ref<SignEntity> sign;
    // What the player typed; the entry field comes with the menus.
    std::wstring text;
};
