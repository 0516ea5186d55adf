// The choices before matchmaking: fights between players, co-operation and
// inviting a friend. Its switches come with the multiplayer game.
#pragma once

#include "framework/ui/Dialog.h"

class MultiplayerSettingsDialog : public Dialog {
public:
    MultiplayerSettingsDialog() : Dialog(true, "ui_multiplayer") {}

    bool pvp = false;
    bool coop = false;
    bool inviteFriend = false;
};
