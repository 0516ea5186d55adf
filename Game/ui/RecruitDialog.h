// Hiring mercenaries for money. The offers and the order list come with the
// menus; the game pays for and schedules what was ordered.
#pragma once

#include <string>
#include <vector>

#include "framework/ui/Dialog.h"

class RecruitDialog : public Dialog {
public:
    // One line of the order list.
    struct HireEntry {
        int32_t cost = 0;
        std::string kind;
        int32_t count = 0;
    };

    RecruitDialog() : Dialog(true, "ui_recruit") {}
    // "action" once something was hired.
    void SetState(const std::string& name) { state = name; }

    std::vector<HireEntry> entries;
    std::string state;
};
