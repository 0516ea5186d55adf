#include "ui/RodadTablePanel.h"

#include "framework/ui/engLayoutHint.h"
#include "ui/InventoryDialog.h"

RodadTablePanel::RodadTablePanel(engLayout* layout_, InventoryDialog* dialog_) : layout(layout_), dialog(dialog_) {}

RodadTablePanel::~RodadTablePanel() = default;

void RodadTablePanel::Refresh() {}
void RodadTablePanel::UpdateResult() {}
void RodadTablePanel::UpdateCountTexts(int) {}
void RodadTablePanel::MatchGrid() {}
bool RodadTablePanel::CanRodad(int) { return false; }
int RodadTablePanel::CraftableCount(int) { return 0; }
bool RodadTablePanel::Rodad(InventoryDialog*) { return false; }
void RodadTablePanel::TakeResult() {}
void RodadTablePanel::ShowRecipe(int, bool) {}
bool RodadTablePanel::SetCell(int, int) { return false; }
int RodadTablePanel::GetCell(int cell) const { return cell >= 0 && cell < CELL_COUNT ? grid[cell] : -1; }
void RodadTablePanel::ClearCell(int) {}
void RodadTablePanel::ReturnGrid() {}
void RodadTablePanel::ClearPattern() {}
void RodadTablePanel::Reset() {}
bool RodadTablePanel::IsGridEmpty() const { return true; }
bool RodadTablePanel::IsPatternInStock() const { return false; }
void RodadTablePanel::SpreadToNeighbour(int) {}
void RodadTablePanel::FillNeighbours(int) {}
bool RodadTablePanel::CanDismantle(int) { return false; }
bool RodadTablePanel::Dismantle() { return false; }
engLayoutObject* RodadTablePanel::FindCellAt(const vec2<int>&) const { return nullptr; }
bool RodadTablePanel::HitRodadGroup(const vec2<int>&) const { return false; }
bool RodadTablePanel::HitResult(const vec2<int>&) const { return false; }
engLayoutObject* RodadTablePanel::GetResultObject() const { return nullptr; }
void RodadTablePanel::DrawCellIcon(engLayoutObject*) {}
void RodadTablePanel::StopRodadEffect() {}
int RodadTablePanel::EnsureEditedRecipe() { return -1; }
void RodadTablePanel::SetRodadNeed(int) {}
void RodadTablePanel::SetGroup(int) {}
void RodadTablePanel::ChangeProduceCount(int) {}
void RodadTablePanel::SaveRecipe() {}
