// The Game's own confirmation questions. Each takes its look and buttons
// from its layout; the biome question also answers its "retry" button.
#pragma once

#include "framework/ui/Dialog.h"

class QuitDialog : public YesNoDialog {
public:
    QuitDialog() : YesNoDialog("mess_quit") {}
};

class RestartDialog : public YesNoDialog {
public:
    RestartDialog() : YesNoDialog("mess_restart") {}
};

class PortalLeaveDialog : public YesNoDialog {
public:
    PortalLeaveDialog() : YesNoDialog("mess_portal_exit") {}
};

class LeaveWorldDialog : public YesNoDialog {
public:
    LeaveWorldDialog() : YesNoDialog("mess_restart_world") {}
};

class BiomeEnterDialog : public YesNoDialog {
public:
    BiomeEnterDialog() : YesNoDialog("mess_biome_enter") {}
    // "retry" released over its button answers the name hash of "retry".
    int OnButton(const engLayoutRequest& event) override { return OnRetryButton(event); }
};
