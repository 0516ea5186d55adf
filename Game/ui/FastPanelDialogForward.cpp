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

void FastPanelDialog::ClearPanelSlots() {
    for (int i = 0; i < SLOT_COUNT; ++i) {
        slots[i] = -1;
        slotShown[i] = true;
    }
    selected.Reset();
    armed = -1;
}
int FastPanelDialog::GetSlot(int index) const { return index >= 0 && index < SLOT_COUNT ? slots[index] : -1; }
engLayoutButton* FastPanelDialog::GetSlotButton(int) const { return nullptr; }
engLayoutObject* FastPanelDialog::GetSlotChild(int) const { return nullptr; }
engLayoutObject* FastPanelDialog::SlotButtonAt(const vec2<int>&) const { return nullptr; }
void FastPanelDialog::UpdateSlot(int) {}
void FastPanelDialog::ToggleSlot(int) {}
void FastPanelDialog::RefreshSlotButtons() {}
std::string FastPanelDialog::CountText(int count) { return std::to_string(count); }
DragItem FastPanelDialog::BeginDrag(const vec2<int>&) { return DragItem(); }
bool FastPanelDialog::HitTest(const vec2<int>&) { return false; }
bool FastPanelDialog::CanDrag(const DragItem&, const vec2<int>&) { return true; }
bool FastPanelDialog::Drop(const DragItem&, const vec2<int>&) { return false; }
void FastPanelDialog::OnDropped(const DragItem&, DialogDrag*, const vec2<int>&) {}

void FastPanelDialog::Refresh() {
    ++refreshes;
    refreshedPage = page;
}
void FastPanelDialog::UpdateManaCount() {}
void FastPanelDialog::ShowManaUp() {}
void FastPanelDialog::StopManaUp() {}
void FastPanelDialog::UpdateManaTimer(int, int) {}
void FastPanelDialog::RefreshMoney() {}
void FastPanelDialog::OnResourcesChanged() {}
void FastPanelDialog::RefreshPopulation() {}
void FastPanelDialog::RefreshQuestCount() {}
void FastPanelDialog::OnStorageChanged(const iqArray<int>&) {}
void FastPanelDialog::RefreshItemBadges() {}
void FastPanelDialog::UpdateExpBar(int, int, int) {}
void FastPanelDialog::SetLevel(int, bool) {}
void FastPanelDialog::StopLevelUp() {}
void FastPanelDialog::GetExpBarPosition(vec2<int>& out) const { out = vec2<int>(); }
void FastPanelDialog::ShowExpGain(int, int) {}
void FastPanelDialog::StopExpUp() {}
void FastPanelDialog::UpdateWaveBar(float, float, bool) {}
void FastPanelDialog::ShowBiomeTimer() {}
void FastPanelDialog::HideBiomeTimer() {}
void FastPanelDialog::UpdateBiomeTimer(float, int, int) {}
void FastPanelDialog::UpdateCharTimer(int, int) {}
void FastPanelDialog::OnCharacterListChanged() {}

void FastPanelDialog::ChooseSlot(engLayoutObject*, bool) {}

LayoutHintInGameObj::LayoutHintInGameObj(engLayout* layout_, const std::string& prefix)
    : engLayoutHint(layout_, prefix, 0.3f, 0) {}
void LayoutHintInGameObj::SetObjectHint(const vec2<int>&, const std::wstring&) {}
void LayoutHintInGameObj::SetObjectHintRect(const vec2<int>&, const int[4], const std::wstring&) {}
void LayoutHintInGameObj::RemoveObjectHint(const vec2<int>&) {}
void LayoutHintInGameObj::ShowEntry(int) {}
void LayoutHintInGameObj::OnPointer(int, int, int) {}
