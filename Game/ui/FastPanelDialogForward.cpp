// Least forms of the panel's operations that are not built yet: each
// changes nothing a caller could rely on.
#include "creatures/AI.h"
#include "framework/ui/engLayoutHint.h"
#include "framework/ui/engLayoutObject.h"
#include "ui/FastPanelDialog.h"
#include "ui/LayoutHintInGameObj.h"

bool FastPanelDialog::ItemDrawListener::DrawObject(engLayoutObject* object, bool before) {
    return engLayout::Listener::DrawObject(object, before);
}

void FastPanelDialog::Open() { Dialog::Open(); }
int FastPanelDialog::Update(float dt) { return Dialog::Update(dt); }
void FastPanelDialog::Draw() { Dialog::Draw(); }
bool FastPanelDialog::OnInput(int kind, int x, int y) { return Dialog::OnInput(kind, x, y); }
int FastPanelDialog::Hide() { return Dialog::Hide(); }
void FastPanelDialog::RefreshTexts() { Dialog::RefreshTexts(); }
void FastPanelDialog::ShowDownPanel(bool) {}
void FastPanelDialog::ShowUi(bool) {}
void FastPanelDialog::ShowFastPanel(bool) {}
void FastPanelDialog::SetDialogButtons(bool inventory, bool characters) {
    dialogButtons[0] = inventory;
    dialogButtons[1] = characters;
}
void FastPanelDialog::UpdateSpeedButtons() {}
void FastPanelDialog::BlinkSpeedButton() {}
void FastPanelDialog::ShowSlowWarning() {}
void FastPanelDialog::UpdateSiegeButton() {}
void FastPanelDialog::PulseInventoryButton() { ++inventoryPulses; }
void FastPanelDialog::PulseCharactersButton() { ++charactersPulses; }
void FastPanelDialog::OnSpineButtonEvent(const HashStringBase<32>&, const HashStringBase<32>&) {}
void FastPanelDialog::OnSiegeButtonEvent(const HashStringBase<32>&) {}
void FastPanelDialog::ToggleSiege() {}
void FastPanelDialog::CloseMinimap() {}
void FastPanelDialog::ChangeSpeed() {}
void FastPanelDialog::SetHintText(const std::string& var, int, const std::wstring& text) { hintTexts[var] = text; }


LayoutHintInGameObj::LayoutHintInGameObj(engLayout* layout_, const std::string& prefix)
    : engLayoutHint(layout_, prefix, 0.3f, 0) {}
void LayoutHintInGameObj::SetObjectHint(const vec2<int>&, const std::wstring&) {}
void LayoutHintInGameObj::SetObjectHintRect(const vec2<int>&, const int[4], const std::wstring&) {}
void LayoutHintInGameObj::RemoveObjectHint(const vec2<int>&) {}
void LayoutHintInGameObj::ShowEntry(int) {}
void LayoutHintInGameObj::OnPointer(int, int, int) {}
