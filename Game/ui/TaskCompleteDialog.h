// A completed quest and its rewards. Its contents come with the menus.
#pragma once

#include "framework/ui/Dialog.h"
#include "quests/QuestsManager.h"

class TaskCompleteDialog : public Dialog {
public:
    // The option bits decide which buttons and texts show.
    TaskCompleteDialog(QuestInstance* quest_, int options_)
        : Dialog(true, "mess_task"), quest(quest_), options(options_) {
        // Shown: the registry lets the quest go at its next clean-up.
        if (quest) quest->completionShown = 1;
    }

    Ref<QuestInstance> quest;
    int32_t options = 0;
};
