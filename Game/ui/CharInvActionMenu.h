// The one-entry menu the character sheet opens at an item that can be used:
// its "use" command drinks the elixir or reads the scroll of the selected
// item for the shown dwarf.
#pragma once

#include "session/ActionMenu.h"

class CharInvDialog;
class Worker;

class CharInvActionMenu : public ActionMenu {
public:
    CharInvActionMenu(const vec2<int>& point, CharInvDialog* owner_) : ActionMenu(point, 0), owner(owner_) {}

    void OnCommand(const ActionMenuEntry& entry) override;
    // The dwarf drinks an elixir or learns from a skill scroll; anything
    // else does nothing.
    static void UseItem(int resource, Worker* dwarf, CharInvDialog* owner);

    // Not owned.
    CharInvDialog* owner = nullptr;
};
