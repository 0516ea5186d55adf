// Least forms of the panel's operations that are not built yet: each
// changes nothing a caller could rely on.
#include "creatures/AI.h"
#include "framework/ui/engLayoutHint.h"
#include "framework/ui/engLayoutObject.h"
#include "ui/FastPanelDialog.h"
#include "ui/LayoutHintInGameObj.h"

int FastPanelDialog::OnButton(const engLayoutRequest& event) { return Dialog::OnButton(event); }
// The argument number is ignored here: the text is stored under var alone, so a second text for
// the same var replaces the first.
void FastPanelDialog::SetHintText(const std::string& var, int, const std::wstring& text) { hintTexts[var] = text; }

// Drops the selection directly instead of through SetSelectedCreature, so no Refresh runs and the
// refresh counter stays as it was. The stashed dwarf is left alone, so RestoreSelectedCreature can
// still bring it back afterwards.
void FastPanelDialog::ClearPanelSlots() {
    for (int i = 0; i < SLOT_COUNT; ++i) {
        slots[i] = -1;
        slotShown[i] = true;
    }
    selected.Reset();
    armed = -1;
}
// Valid indices run from 0 to 17. An index of 18 or -1 gives -1, the same value as an empty slot,
// so a caller cannot tell the two apart.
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
// Still writes out, so the caller never reads an uninitialised point.
void FastPanelDialog::GetExpBarPosition(vec2<int>& out) const { out = vec2<int>(); }
void FastPanelDialog::ShowExpGain(int, int) {}
void FastPanelDialog::StopExpUp() {}
void FastPanelDialog::UpdateWaveBar(float, float, bool) {}
void FastPanelDialog::ShowBiomeTimer() {}
void FastPanelDialog::HideBiomeTimer() {}
void FastPanelDialog::UpdateBiomeTimer(float, int, int) {}
void FastPanelDialog::UpdateCharTimer(int, int) {}
void FastPanelDialog::OnCharacterListChanged() {}

// A null creature releases the selection. Choosing the dwarf that is already selected returns
// early, so the refresh counter rises only on a real change.
void FastPanelDialog::SetSelectedCreature(AI* creature) {
    if (selected.Get() == creature) return;
    // Assigned before Refresh, because a refresh that looks at selected has to see the new dwarf.
    selected = Ref<AI>(creature);
    Refresh();
}
// Copies the selection and keeps it in place. A second call overwrites the first stash, and a call
// with no dwarf selected empties it, after which RestoreSelectedCreature returns false.
void FastPanelDialog::StashSelectedCreature() { stashed = selected; }
// Works once per stash, since the stash is emptied on success. No Refresh is called, so the caller
// has to redraw the panel itself; on false the current selection stays.
bool FastPanelDialog::RestoreSelectedCreature() {
    if (!stashed) return false;
    selected = stashed;
    stashed.Reset();
    return true;
}
void FastPanelDialog::SelectNextDwarf() {}
void FastPanelDialog::SelectPreviousDwarf() {}
void FastPanelDialog::RefreshFreeDwarves() {}
void FastPanelDialog::RefreshWorkName() {}
void FastPanelDialog::RefreshHearts() {}
void FastPanelDialog::RefreshFood() {}
void FastPanelDialog::RefreshCharacterPanel() {}
void FastPanelDialog::SyncCharacterPanel() {}
void FastPanelDialog::CenterView(const vec2<int>&) {}

// Empties only the list of raw pointers; the signs themselves are not deleted.
void FastPanelDialog::CollectMarks() { marks.clear(); }
void FastPanelDialog::ShowMarkList() {}
void FastPanelDialog::SortMarks() {}
// False for each pair makes all marks equivalent, which still satisfies the strict weak ordering a
// standard sort demands.
bool FastPanelDialog::CompareMarks(const SignEntity*, const SignEntity*) { return false; }
void FastPanelDialog::JumpToMark(int) {}
void FastPanelDialog::UpdateCraftIcons() {}
void FastPanelDialog::UpdateSignCursor() {}
void FastPanelDialog::CancelCraftOrder(engLayoutObject*) {}

