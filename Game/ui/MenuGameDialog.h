// The in-game menu: resume, restart, options and quitting, beside a panel
// of the running world (play time, size, humidity, difficulty and planet,
// with the campaign level's temperature and relief or the custom game's
// technology and rules). The Game acts on its answer.
#pragma once

#include "framework/ui/Dialog.h"

class MenuGameDialog : public Dialog {
public:
    // Smaller on phones.
    MenuGameDialog();

    // Fills the world panel and opens with its sound; without a running
    // game's header it stays closed.
    void Open() override;
    // "options" and "quit"; the base maps the others.
    int OnButton(const engLayoutRequest& event) override;
    // Centred, with the first object sliding in from the left.
    void Relayout() override;
    // The panel is filled again in the new language.
    void RefreshTexts() override;
};
