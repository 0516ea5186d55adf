#include "ui/OptionsDialog.h"

#include "framework/app/engGameApp.h"

void OptionsDialog::RefreshFullscreen() { fullscreenSwitch = g_App ? !g_App->IsWindowed() : false; }
