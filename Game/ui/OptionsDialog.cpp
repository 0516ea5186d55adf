#include "ui/OptionsDialog.h"

#include "data/GameSettings.h"
#include "framework/app/engGameApp.h"
#include "framework/media/FontRegistry.h"

void OptionsDialog::RefreshFullscreen() { fullscreenSwitch = g_App ? !g_App->IsWindowed() : false; }

void OptionsDialog::ApplySettings(bool languageChanged) {
    GameSettings* settings = GameSettings::Instance();
    settings->Save();
    if (!languageChanged) return;
    settings->UpdateLanguageWrap();
    FontRegistry::Instance()->ReloadAll();
}
