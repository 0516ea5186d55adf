#include "framework/ui/DialogManager.h"

#include "framework/ui/Dialog.h"

void DialogManager::RelayoutAll() {
    // By index: a relayout may open another dialog.
    for (size_t i = 0; i < dialogs.size(); ++i)
        if (dialogs[i]) dialogs[i]->Relayout();
}
