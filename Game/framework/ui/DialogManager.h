// The stack of open dialogs, bottom first.
#pragma once

#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class Dialog;

class DialogManager : public ReferenceCount, public IInstance<DialogManager> {
public:
    DialogManager() = default;
    DialogManager(const DialogManager&) = delete;
    DialogManager& operator=(const DialogManager&) = delete;

    // Every open dialog, in order, is laid out again for the current screen.
    void RelayoutAll();

    // Not owned: a dialog removes itself when it closes.
    std::vector<Dialog*> dialogs;
};
