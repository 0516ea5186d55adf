// The message of a completed quest: its title, picture and description, the
// experience and up to two resources it awarded, and the buttons the opener
// chose. TaskCompleteSimpleDialog is the plain quest message under it.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/ReferenceCount.h"
#include "framework/ui/Dialog.h"
#include "quests/QuestsManager.h"

class engLayoutHint;

// A quest message on the layout its creator names: the quest's title, and a
// "diary" button that opens the diary.
class TaskCompleteSimpleDialog : public Dialog {
public:
    TaskCompleteSimpleDialog(QuestInstance* quest_, const std::string& layoutName);
    ~TaskCompleteSimpleDialog() override;

    // Nothing without a quest; marks the quest as shown.
    void Open() override;
    int OnButton(const engLayoutRequest& event) override;

    Ref<QuestInstance> quest;
};

class TaskCompleteDialog : public TaskCompleteSimpleDialog {
public:
    enum : int32_t {
        SHOW_CLOSE = 0x1,
        SHOW_RODAD_TREE = 0x2,
    };
    // Award slots "a1", "a2".
    static constexpr int AWARD_SLOTS = 2;
    // Pictures larger than this (their larger side) are shrunk to it.
    static constexpr float PICTURE_SIDE = 50.0f;

    explicit TaskCompleteDialog(QuestInstance* quest_);
    ~TaskCompleteDialog() override;

    void Open() override;
    // "rodad_tree" for its button; the other names go by the base rules, so
    // a "diary" button does nothing here.
    int OnButton(const engLayoutRequest& event) override;
    int Update(float dt) override;
    bool OnInput(int kind, int x, int y) override;

    // Tells the award slots' resource titles.
    SharedRef<engLayoutHint> hint;
    // Which of "close" and "rodad_tree" show; set by the opener before Open.
    int32_t buttonFlags = SHOW_CLOSE;
};
