#include "ui/InventoryDialog.h"

#include "framework/ui/engLayoutHint.h"
#include "framework/ui/engLayoutObject.h"
#include "session/Game.h"
#include "ui/RodadTablePanel.h"

InventoryDialog::InventoryDialog() : Dialog(true, "ui_inventory") { rodadPanel = new RodadTablePanel(layout, this); }

InventoryDialog::~InventoryDialog() { destroying = true; }

void InventoryDialog::Open() {
    if (Game* game = Game::PeekInstance()) ++game->storageOpenings;
    Dialog::Open();
}
int InventoryDialog::OnButton(const engLayoutRequest& event) { return Dialog::OnButton(event); }
int InventoryDialog::Update(float dt) { return Dialog::Update(dt); }
void InventoryDialog::Draw() { Dialog::Draw(); }
bool InventoryDialog::OnInput(int kind, int x, int y) { return Dialog::OnInput(kind, x, y); }
void InventoryDialog::OnKey(int key, bool down) { Dialog::OnKey(key, down); }
int InventoryDialog::Hide() { return Dialog::Hide(); }
void InventoryDialog::RequestClose() { Dialog::RequestClose(); }
DragItem InventoryDialog::BeginDrag(const vec2<int>&) { return DragItem(); }
bool InventoryDialog::HitTest(const vec2<int>&) { return false; }
bool InventoryDialog::Drop(const DragItem&, const vec2<int>&) { return false; }
void InventoryDialog::OnDropped(const DragItem&, DialogDrag*, const vec2<int>&) {}
void InventoryDialog::RebuildTabs() {}
void InventoryDialog::RefreshTabs(bool) {}
void InventoryDialog::SelectTab(int) {}
void InventoryDialog::RebuildPages() {}
void InventoryDialog::NextPage() {}
void InventoryDialog::PrevPage() {}
void InventoryDialog::RefreshGrid() {}
void InventoryDialog::SelectSlot(engLayoutObject*) {}
void InventoryDialog::ClearSelection() {}
void InventoryDialog::LocateResource(int, int& tab, int& page, int& slot) const {
    tab = currentTab;
    page = 0;
    slot = -1;
}
int InventoryDialog::SelectResource(int) { return -1; }
void InventoryDialog::CheckSlot(int) {}
void InventoryDialog::RefreshTechInfo() {}
void InventoryDialog::OnStorageChanged(const iqArray<int>&) {}
void InventoryDialog::ShowSelectedRecipe() {}
int InventoryDialog::ItemAt(int) const { return -1; }
engLayoutObject* InventoryDialog::SlotObject(int) const { return nullptr; }
bool InventoryDialog::HitSlotGroup(const vec2<int>&) const { return false; }
void InventoryDialog::ClearCraftSelection() {}
void InventoryDialog::RefreshLists() {}
void InventoryDialog::OnRodadButtonEvent(HashStringBase<32>*) {}
void InventoryDialog::OnTableButtonEvent(HashStringBase<32>*) {}
void InventoryDialog::FlyResultToStorage() {}
void InventoryDialog::AddResultToQuickPanel() {}
void InventoryDialog::AnimateDismantle() {}

bool InventoryDialog::ItemDrawListener::DrawObject(engLayoutObject* object, bool before) {
    return engLayout::Listener::DrawObject(object, before);
}
void InventoryDialog::ItemDrawListener::OnHoverEnter(engLayoutObject*) {}
void InventoryDialog::ItemDrawListener::OnHoverLeave(engLayoutObject*) {}
