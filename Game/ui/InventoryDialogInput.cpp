// The storage's input: its buttons, pointer events, drag and drop between the
// grid, the craft cells, the result slot and the quick slots, the two
// skeleton buttons of the crafting table, the flights of item icons and the
// listener that paints the icons.
#include <algorithm>
#include <cmath>
#include <string>

#include "IEngine.h"
#include "data/GameSettings.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/Reciper.h"
#include "data/ResourceType.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/ValueAnimations.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutHint.h"
#include "framework/ui/engLayoutObject.h"
#include "quests/TutorialSteps.h"
#include "session/FlyingSprite.h"
#include "session/Game.h"
#include "session/Helper.h"
#include "session/Sounds.h"
#include "session/Sprite.h"
#include "ui/FastPanelDialog.h"
#include "ui/InventoryDialog.h"
#include "ui/RodadTablePanel.h"
#include "ui/SpineButton.h"
#include "ui/SpineLayoutManager.h"
#include "world/World.h"

namespace {

// The two keys repeat the names CreateSpineButtons registers its buttons under. Animations are
// read and played by these keys, so both places have to change together.
const HashStringBase<32> kInvCraftKey("rodad");
const HashStringBase<32> kInvAmountKey("table");

// Compares the stored hashes only, not the text.
bool InvSame(const HashStringBase<32>& a, const HashStringBase<32>& b) { return a.hash == b.hash; }

// Without settings the device counts as a desktop, so a press outside the dialog can close it.
bool InvDesktop() {
    const GameSettings* settings = GameSettings::PeekInstance();
    return !settings || settings->IsDesktopDevice();
}

bool InvDragging() {
    const DialogManager* manager = DialogManager::PeekInstance();
    return manager && manager->IsDragging();
}

HashStringBase<32> InvAnimation(const HashStringBase<32>& key) {
    const SpineLayoutManager* spines = SpineLayoutManager::PeekInstance();
    return spines ? spines->GetAnimation(key) : HashStringBase<32>();
}

void InvPlay(const HashStringBase<32>& key, const HashStringBase<32>& animation, bool loop) {
    if (SpineLayoutManager* spines = SpineLayoutManager::PeekInstance()) spines->Play(key, animation, loop, 0.0f);
}

// The panel's refusals and ours look alike: a bubble at the pointer.
void InvRefuse(engLayout* layout, const char* key) {
    Helper* helper = Helper::PeekInstance();
    if (!helper || !layout) return;
    HintRequest request;
    request.layout = layout;
    const engInput* input = engInput::PeekInstance();
    if (input)
        request.position = vec2<float>(static_cast<float>(input->pointer.x), static_cast<float>(input->pointer.y));
    request.reuse = true;
    request.name = "Help";
    request.text = LocalizeUtf8(key);
    helper->ShowHint(request, 3.0f);
}

// Floors both coordinates so that a flight starts and ends on whole pixels: (10.7, -0.5) becomes
// (10, -1).
vec2<float> InvWhole(const vec2<float>& p) { return vec2<float>(std::floor(p.x), std::floor(p.y)); }

bool InvValid(int resource) { return GetResourceById(resource) != nullptr; }

// An unknown resource counts as zero stock, so callers need no check of their own.
int InvStock(int resource) {
    const ResourceType* record = GetResourceById(resource);
    return record ? record->GetStockCount() : 0;
}

}  // namespace

// ---- Skeleton buttons ---------------------------------------------------------------

void InventoryDialog::CreateSpineButtons() {
    if (!layout) return;
    engLayoutObject* craftHolder = layout->FindObject("spine_rodad");
    engLayoutObject* amountHolder = layout->FindObject("spine_table");
    // The holders serve only as anchors and are hidden. The skeletons bound to them are painted
    // from the draw listener through DrawButtonFor.
    if (craftHolder) craftHolder->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    if (amountHolder) amountHolder->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    SpineLayoutManager* spines = SpineLayoutManager::Instance();
    SpineButton* craft = spines->Add("rodad", new SpineButton(craftHolder, "rodad_button"));
    // The end callback is what leads a one-shot animation on to a looping one; without it the
    // button would stay on its last played state.
    craft->SetEndCallback(this, &InventoryDialog::OnRodadButtonEvent);
    craft->Play(0.0f, CRAFT_MAIN, true);
    SpineButton* amount = spines->Add("table", new SpineButton(amountHolder, "rodad_table"));
    amount->SetEndCallback(this, &InventoryDialog::OnTableButtonEvent);
    // The amount button has to start on a state that OnCounterPressed knows, because that method
    // works out the next multiplier from the animation being shown.
    amount->Play(0.0f, AMOUNT_1_IDLE, true);
}

// Once the press has played out, the button goes back to its glow, the state a press started from.
void InventoryDialog::OnRodadButtonEvent(HashStringBase<32>* animation) {
    if (animation && InvSame(*animation, CRAFT_PRESSED)) InvPlay(kInvCraftKey, CRAFT_GLOW, true);
}

// Each one-shot change between amounts settles into the loop of the amount it leads to. The idle
// animations match none of the tests, so their own end starts nothing.
void InventoryDialog::OnTableButtonEvent(HashStringBase<32>* animation) {
    if (!animation) return;
    if (InvSame(*animation, AMOUNT_1_TO_10)) InvPlay(kInvAmountKey, AMOUNT_10_IDLE, true);
    if (InvSame(*animation, AMOUNT_10_TO_50)) InvPlay(kInvAmountKey, AMOUNT_50_IDLE, true);
    if (InvSame(*animation, AMOUNT_50_TO_1)) InvPlay(kInvAmountKey, AMOUNT_1_IDLE, true);
}

// ---- Buttons ------------------------------------------------------------------------

int InventoryDialog::OnButton(const engLayoutRequest& event) {
    engLayoutObject* sender = event.sender;
    engLayoutObject* cells = layout ? layout->FindObject("rodad_group") : nullptr;
    // Two kinds of request arrive here. Button clicks are handled in this block and return from
    // it; boolean changes of tabs, page marks and slots go on below it.
    if (event.kind == engLayoutRequest::KIND_EVENT) {
        // A button acts on release and only while still hovered, so sliding off before letting go
        // cancels the click.
        if (!event.IsUnclick() || !sender || !sender->IsHovered()) return 0;
        if (event.IsFrom("counter")) {
            OnCounterPressed();
        } else if (event.IsFrom("next_page")) {
            NextPage();
            RefreshGrid();
        } else if (event.IsFrom("prev_page")) {
            PrevPage();
            RefreshGrid();
        } else if (event.IsFrom("clear")) {
            if (rodadPanel) {
                rodadPanel->ReturnGrid();
                // An empty grid matches nothing: the product cell empties too.
                rodadPanel->MatchGrid();
                rodadPanel->Refresh();
                rodadPanel->UpdateResult();
            }
        } else if (event.IsFrom("rodad_but")) {
            OpenSelectedDescription();
        } else if (event.IsFrom("apply_rodad")) {
            OnCraftPressed();
        } else if (cells && sender->GetParent() == cells && rodadPanel) {
            const int cell = sender->GetIndexInParent();
            // A click on an empty cell whose pattern names a resource selects that ingredient in
            // the storage. A filled cell (anything but -1), an unlearned recipe or an invalid
            // pattern entry does nothing. The index is checked first because it is used on both
            // the grid and the pattern.
            if (cell >= 0 && cell < RodadTablePanel::CELL_COUNT && rodadPanel->GetCell(cell) == -1 &&
                !rodadPanel->unlearnedRecipe && InvValid(rodadPanel->pattern[cell])) {
                RebuildTabs();
                SelectResource(rodadPanel->pattern[cell]);
            }
        }
        return 0;
    }
    if (event.kind != engLayoutRequest::KIND_VALUE || event.value.kind != TaggedValue::KIND_BOOL || !sender) return 0;
    bool on = false;
    event.value.ToBool(on);
    engLayoutObject* parent = sender->GetParent();
    engLayoutObject* tabsGroup = layout ? layout->FindObject("tab_group") : nullptr;
    engLayoutObject* pages = layout ? layout->FindObject("pages") : nullptr;
    // Tabs and page marks react to either value of the flag. Slots below react only to on,
    // otherwise the slot losing its mark would select itself again.
    if ((tabsGroup && parent == tabsGroup) || event.IsFrom("tab_group")) {
        RefreshTabs(false);
    } else if (pages && parent == pages) {
        InventoryTab* tab = CurrentTabRecord();
        // The children of pages are offset by one: child 1 is page 0, and child 0 gives -1, which
        // the range test rejects. The upper bound keeps tab->page below pageCount.
        const int page = sender->GetIndexInParent() - 1;
        if (tab && page >= 0 && page < tab->pageCount) tab->page = page;
        RefreshGrid();
    } else if (on) {
        SelectSlot(sender);
    }
    return 0;
}

// Steps the multiplier 1, 10, 50 and back to 1. The current step is read from the animation, and
// each test also accepts the change leading to that step, so a quick second press counts: pressed
// again during AMOUNT_1_TO_10, it goes on to 50. With another animation showing, countMultiplier
// stays as it is.
void InventoryDialog::OnCounterPressed() {
    const HashStringBase<32> shown = InvAnimation(kInvAmountKey);
    if (InvSame(shown, AMOUNT_1_IDLE) || InvSame(shown, AMOUNT_50_TO_1)) {
        InvPlay(kInvAmountKey, AMOUNT_1_TO_10, false);
        countMultiplier = 10;
    } else if (InvSame(shown, AMOUNT_10_IDLE) || InvSame(shown, AMOUNT_1_TO_10)) {
        InvPlay(kInvAmountKey, AMOUNT_10_TO_50, false);
        countMultiplier = 50;
    } else if (InvSame(shown, AMOUNT_50_IDLE) || InvSame(shown, AMOUNT_10_TO_50)) {
        InvPlay(kInvAmountKey, AMOUNT_50_TO_1, false);
        countMultiplier = 1;
    }
    // The counts are worked out for the product in the result slot, or for the selected resource
    // when that slot holds -1.
    if (rodadPanel)
        rodadPanel->UpdateCountTexts(rodadPanel->resultResource != -1 ? rodadPanel->resultResource : selectedResource);
}

void InventoryDialog::OpenSelectedDescription() {
    const ResourceType* resource = GetResourceById(selectedResource);
    Game* game = Game::PeekInstance();
    if (!resource || !game) return;
    // Magic resources have their own description dialog; the others open the recipe dialog.
    if (resource->properties.bits.Has(PROPERTY_MAGIC))
        game->OpenMagicDescDialog(selectedResource);
    else
        game->OpenNewRecipeDialog(selectedResource);
}

// One button has three outcomes, tried in this order: dismantle the item in the result slot, lay
// the selected recipe out on an empty grid, or craft what lies on the grid.
void InventoryDialog::OnCraftPressed() {
    // The press animation starts only from the glow, so a disabled button does not look pressed.
    if (InvSame(InvAnimation(kInvCraftKey), CRAFT_GLOW)) InvPlay(kInvCraftKey, CRAFT_PRESSED, false);
    RodadTablePanel* panel = rodadPanel.Get();
    if (!panel) return;
    if (panel->dismantleMode) {
        // A refused dismantling leaves the panel as it was and only explains itself at the
        // pointer.
        if (!panel->Dismantle()) {
            InvRefuse(layout, "UnableDisassemble");
            return;
        }
        // Has to run before ClearPattern or Reset, because it takes its icons from the panel's
        // pattern.
        AnimateDismantle();
        World* world = CurrentWorld;
        // Copied before the panel changes, since the stock test and the withdrawal below both need
        // the item that was just dismantled.
        const int result = panel->resultResource;
        // While more of the item is in stock, the next unit moves into the result slot and the
        // panel stays in dismantle mode: a stock of 3 becomes 2 with resultCount 1, ready for
        // another press. The count is set only if the stock change succeeded. With none left, the
        // panel is reset.
        if (InvStock(result) > 0) {
            if (world && world->ChangeResourceAmount(result, -1, false)) panel->resultCount = 1;
            panel->ClearPattern();
            panel->ReturnGrid();
        } else {
            panel->Reset();
        }
        panel->Refresh();
        panel->UpdateResult();
        return;
    }
    const ResourceType* selected = GetResourceById(selectedResource);
    const Game* game = Game::PeekInstance();
    const bool biome = game && game->IsBiomeLevel();
    // Resources marked neverGained skip this step except on a biome level, and go straight to the
    // crafting attempt below.
    if (selected && panel->IsGridEmpty() && (!selected->neverGained || biome)) {
        // The first press only lays the recipe out from the stock.
        ShowSelectedRecipe();
        return;
    }
    // Kept from before crafting, because the last line lays this same recipe out again and must
    // not depend on what Rodad leaves in matchedRecipe.
    const int recipe = panel->matchedRecipe;
    // A failed craft stops here, before the sound, the tutorial step and the new layout.
    if (!panel->Rodad(this)) return;
    techInfoDirty = true;
    const ResourceType* product = GetResourceById(panel->resultResource);
    if (product && product->name == HashStringBase<32>("club")) StartTutorialStepByName("go_equip");
    if (Sounds* sounds = Sounds::PeekInstance()) sounds->PlayByName("rodad_default", vec2<float>());
    // The next craft finds its units laid out again.
    panel->ShowRecipe(recipe, false);
}

// ---- Pointer ------------------------------------------------------------------------

bool InventoryDialog::OnInput(int kind, int x, int y) {
    if (!handlesInput || !layout) return false;
    const vec2<int> point(x, y);
    // On a desktop, a left press outside both the dialog's hit area and the game panel's asks the
    // dialog to close. If either area cannot be found, the press is treated as an ordinary one.
    if (kind == IEngine::MOUSE_LEFT_DOWN && InvDesktop()) {
        engLayoutObject* area = layout->FindObject("hittest");
        if (area && !area->HitTestDeep(point)) {
            const Game* game = Game::PeekInstance();
            engLayout* hud = game && game->hud ? game->hud->GetLayout() : nullptr;
            engLayoutObject* panelArea = hud ? hud->FindObject("hit_p1") : nullptr;
            if (panelArea && !panelArea->HitTestDeep(point)) {
                RequestClose();
                // The closing press is reported as used unless it lies on the game panel, which
                // leaves it free to be handled there.
                return !PointOnGamePanel(point);
            }
        }
    }
    const bool dragging = InvDragging();
    // Hints stop following the pointer during a drag.
    if (!dragging) {
        if (hint.IsValid()) hint->OnPointer(kind, x, y);
        if (rodadPanel && rodadPanel->hint.IsValid()) rodadPanel->hint->OnPointer(kind, x, y);
    }
    engLayoutObject* group = SlotGroup();
    // Resting on a slot counts as having seen its resource: the mark is cleared, the tabs are
    // refreshed and the badge is hidden directly on this slot. The loop ends at the first slot
    // hit, so one move clears one mark at most.
    if (kind == IEngine::MOUSE_MOVE && group && group->HitTestDeep(point)) {
        for (int s = 0; s < group->GetChildCount(); ++s) {
            engLayoutObject* slot = group->GetChild(s);
            if (!slot->HitTestDeep(point)) continue;
            ResourceType* resource = GetResourceById(SlotResource(s));
            if (resource && resource->unseen) {
                resource->unseen = false;
                RefreshTabs(true);
                if (engLayoutObject* badge = slot->FindByVar("first_time"))
                    badge->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
            }
            break;
        }
    }
    // A double click on a craft cell fills its neighbours, then the recipe is matched again before
    // the panel and the result are redrawn from it. Elsewhere in the dialog it opens the
    // description, provided some recipe produces the selected resource. The event is not used up
    // and goes on to the code below.
    if (kind == IEngine::MOUSE_LEFT_DOUBLE) {
        engLayoutObject* cell = rodadPanel ? rodadPanel->FindCellAt(point) : nullptr;
        if (cell) {
            rodadPanel->FillNeighbours(cell->GetIndexInParent());
            rodadPanel->MatchGrid();
            rodadPanel->Refresh();
            rodadPanel->UpdateResult();
        } else if (HitTest(point) && FindRecipeProducing(selectedResource) >= 0) {
            OpenSelectedDescription();
        }
    }
    // Over the slot grid the layout does not get the raw events. A release outside a drag is
    // passed on as a left press, which makes the slot change its state and brings OnButton to
    // SelectSlot. Other events only report whether the layout was hit.
    if (group && group->HitTestDeep(point) && inputActive) {
        // Slots are chosen on release, so that a press can start a drag.
        if (kind == IEngine::MOUSE_LEFT_UP && !dragging) return layout->OnPointer(IEngine::MOUSE_LEFT_DOWN, point);
        return layout->HitTestDeep(point);
    }
    // Releasing over the result slot starts the product's flight, and the layout still receives
    // the release.
    if (kind == IEngine::MOUSE_LEFT_UP && !dragging && rodadPanel && rodadPanel->HitResult(point)) FlyResultToStorage();
    return layout->OnPointer(kind, point);
}

// ---- Drag and drop ------------------------------------------------------------------

DragItem InventoryDialog::BeginDrag(const vec2<int>& point) {
    // The item's name tells Drop and OnDropped where it came from: the storage, a craft cell or
    // the result slot. firstIndex carries the resource and secondIndex the slot or cell. A default
    // DragItem stands for no drag, and Drop turns down kind 0.
    DragItem item;
    item.values[0] = point.x;
    item.values[1] = point.y;
    engLayoutObject* group = SlotGroup();
    if (group && group->HitTestDeep(point)) {
        for (int s = 0; s < group->GetChildCount(); ++s) {
            engLayoutObject* slot = group->GetChild(s);
            if (!slot->HitTestDeep(point)) continue;
            const int r = SlotResource(s);
            ResourceType* resource = GetResourceById(r);
            // A resource out of stock can still be dragged unless it is marked neverGained. Drop
            // checks the stock again, so such an item cannot land in a cell or in the result slot.
            if (!resource || (resource->GetStockCount() < 1 && resource->neverGained) ||
                resource->properties.bits.Has(PROPERTY_DISABLE_DRAG))
                return DragItem();
            item.kind = 1;
            item.source = this;
            item.name = "inv";
            item.firstIndex = r;
            item.secondIndex = s;
            // The dragged picture is a clone, so moving it does not disturb the resource's own
            // sprite.
            if (resource->mainImage) item.icon = SharedRef<engSprite>(resource->mainImage->Clone());
            // A press can come without a hover before it, as on a touch screen, so the mark is
            // cleared here as well as in OnInput.
            if (resource->unseen) {
                resource->unseen = false;
                RefreshTabs(true);
                if (engLayoutObject* badge = slot->FindByVar("first_time"))
                    badge->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
            }
            return item;
        }
        // A point in the grid but on none of its slots ends the search; the craft cells are not
        // tried.
        return DragItem();
    }
    if (!rodadPanel) return DragItem();
    if (engLayoutObject* cell = rodadPanel->FindCellAt(point)) {
        item.kind = 1;
        item.source = this;
        item.name = "table";
        item.secondIndex = cell->GetIndexInParent();
        // An empty cell still yields an item of kind 1, but with no resource or icon set.
        const int r = rodadPanel->GetCell(item.secondIndex);
        if (const ResourceType* resource = GetResourceById(r)) {
            item.firstIndex = r;
            if (resource->mainImage) item.icon = SharedRef<engSprite>(resource->mainImage->Clone());
        }
        return item;
    }
    if (rodadPanel->HitResult(point)) {
        item.kind = 1;
        item.source = this;
        item.name = "rodad_product";
        if (const ResourceType* resource = GetResourceById(rodadPanel->resultResource)) {
            item.firstIndex = rodadPanel->resultResource;
            if (resource->mainImage) item.icon = SharedRef<engSprite>(resource->mainImage->Clone());
        }
        return item;
    }
    return DragItem();
}

bool InventoryDialog::HitTest(const vec2<int>& point) {
    // The dialog counts as hit only over its slots, the craft cells, the result slot or the
    // buttons, not over its background.
    if (HitSlotGroup(point)) return true;
    if (rodadPanel && (rodadPanel->HitRodadGroup(point) || rodadPanel->HitResult(point))) return true;
    engLayoutObject* buttons = layout ? layout->FindObject("buttons") : nullptr;
    return buttons && buttons->HitTestDeep(point);
}

// Returns whether the item was accepted, and changes the panel at once when it was. What happens
// depends on the pair of source name and target under the point; pairs not listed are refused.
bool InventoryDialog::Drop(const DragItem& item, const vec2<int>& point) {
    if (item.kind == 0) return false;
    RodadTablePanel* panel = rodadPanel.Get();
    const int r = item.firstIndex;
    const ResourceType* resource = GetResourceById(r);
    if (item.name == "inv") {
        if (!panel || !resource) return false;
        if (engLayoutObject* cell = panel->FindCellAt(point)) {
            // The stock is tested at the moment of the drop, since it may have changed during the
            // drag. Magic resources cannot be used as ingredients.
            if (resource->GetStockCount() < 1 || resource->properties.bits.Has(PROPERTY_MAGIC)) return false;
            panel->SetCell(cell->GetIndexInParent(), r);
            panel->MatchGrid();
            panel->Refresh();
            panel->UpdateResult();
            techInfoDirty = true;
            return true;
        }
        // Dropping a stored item on the result slot prepares it for dismantling instead of
        // crafting.
        if (panel->HitResult(point)) {
            if (resource->GetStockCount() <= 0) return false;
            // The product already in the slot is taken first, because the lines below overwrite
            // resultResource and resultCount.
            panel->TakeResult();
            if (World* world = CurrentWorld) world->ChangeResourceAmount(r, -1, true);
            // Reset comes before the assignments, which would otherwise be at its mercy: the
            // result, its count of 1 and the dismantle mode have to outlast it.
            panel->Reset();
            panel->resultResource = r;
            panel->resultCount = 1;
            panel->dismantleMode = true;
            // The recipe is looked up from the product, as there are no ingredients on the grid
            // for MatchGrid to go by.
            panel->matchedRecipe = FindRecipeProducing(r);
            panel->UpdateResult();
            panel->Refresh();
            return true;
        }
        return false;
    }
    if (item.name == "table") {
        if (!panel || !resource) return false;
        const int from = item.secondIndex;
        // secondIndex is about to be used as a cell number, so values outside 0 to CELL_COUNT - 1
        // are refused.
        if (from < 0 || from >= RodadTablePanel::CELL_COUNT) return false;
        if (engLayoutObject* target = panel->FindCellAt(point)) {
            const int to = target->GetIndexInParent();
            // Swaps two cells. The target's content is read before both are cleared, and both are
            // cleared before either is set. With resource 5 in cell 0 dragged onto cell 4 holding
            // 7, cell 4 ends with 5 and cell 0 with 7.
            const int old = panel->GetCell(to);
            panel->ClearCell(to);
            panel->ClearCell(from);
            panel->SetCell(to, r);
            panel->SetCell(from, old);
            panel->MatchGrid();
            panel->Refresh();
            panel->UpdateResult();
            techInfoDirty = true;
            return true;
        }
        // Dragging an ingredient back over the storage empties its cell, and the remaining ones
        // are matched again.
        if (HitSlotGroup(point)) {
            panel->ClearCell(from);
            panel->MatchGrid();
            panel->Refresh();
            panel->UpdateResult();
            return true;
        }
        return false;
    }
    // An item from the quick slots is accepted without changing the crafting table; it only needs
    // a source.
    if (item.name == "fastpanel") return item.source != nullptr;
    return false;
}

void InventoryDialog::OnDropped(const DragItem& item, DialogDrag* target, const vec2<int>&) {
    // Only a product that landed on the quick panel is taken out of the result slot here. Drops of
    // other items, or on other targets, leave the slot untouched.
    if (item.name != "rodad_product" || !target || target->GetDragName() != "FastPanelDialog" || !rodadPanel) return;
    rodadPanel->TakeResult();
    rodadPanel->UpdateResult();
}

// ---- Flights ------------------------------------------------------------------------

Sprite* InventoryDialog::IconCopy(int resource, float size) {
    // Gives a separate copy fitted to the size, or null when the resource is unknown or has no
    // picture, so callers have to check.
    const ResourceType* record = GetResourceById(resource);
    if (!record || !record->mainImage) return nullptr;
    Sprite* copy = record->mainImage->Clone();
    if (copy) copy->FitToSize(size, true);
    return copy;
}

void InventoryDialog::FlyResultToStorage() {
    RodadTablePanel* panel = rodadPanel.Get();
    if (!panel || panel->resultCount <= 0) return;
    const int r = panel->resultResource;
    int slot = SelectResource(r);
    // -1 means the product has no slot to select. It is then marked, the tabs are rebuilt and
    // refreshed, and the selection is tried once more; a slot missing even then ends the method at
    // the null test below.
    if (slot == -1) {
        if (ResourceType* resource = GetResourceById(r)) resource->marked = true;
        RebuildTabs();
        RefreshTabs(false);
        slot = SelectResource(r);
    }
    CheckSlot(slot);
    engLayoutObject* from = panel->GetResultObject();
    engLayoutObject* to = SlotObject(slot);
    if (!from || !to) return;
    // The flight is decoration: a missing picture ends the method only after the slot has been
    // selected.
    flyingResult = IconCopy(r, 60.0f);
    if (!flyingResult) return;
    const vec2<float> start = from->GetWorldPosition();
    flyingResult->SetPosition(start);
    flyingResult->AddAnimation(new AniMove(0.5f, start, to->GetWorldPosition()), 0.0f, false);
}

// Puts the product into the first free quick slot and sends an icon flying there from the result
// slot. Nothing is changed if the product already has a slot, no slot is free, or the panel is
// hidden.
void InventoryDialog::AddResultToQuickPanel() {
    RodadTablePanel* panel = rodadPanel.Get();
    Game* game = Game::PeekInstance();
    if (!panel || !game || !game->hud || !InvValid(panel->resultResource)) return;
    FastPanelDialog& hud = *game->hud;
    const int r = panel->resultResource;
    int free = -1;
    for (int j = 0; j < FastPanelDialog::SLOT_COUNT; ++j) {
        // The scan goes on after a free slot is found, because the product may sit in a later one.
        // With slots 4, -1, 9 and product 9, free becomes 1, but the method returns at index 2 and
        // adds no duplicate.
        if (hud.slots[j] == r) return;
        if (free == -1 && hud.slots[j] == -1) free = j;
    }
    if (free == -1) return;
    engLayoutObject* button = hud.IsShown() ? hud.GetSlotChild(free) : nullptr;
    engLayoutObject* from = panel->GetResultObject();
    if (!button || !from) return;
    FlyingItem flying;
    flying.item = new FlyingSprite(IconCopy(r, 60.0f));
    flying.target = 2;
    flying.scale = 60.0f;
    flying.slot = free;
    flying.layer = 1;
    const vec2<float> start = InvWhole(from->GetWorldPosition());
    flying.item->SetPosition(start);
    flying.item->AddAnimation(new AniSineOutMove(1.5f, start, InvWhole(button->GetWorldPosition())), 0.0f, false);
    game->flyingItems.push_back(std::move(flying));
    // The slot is reserved as soon as the flight starts, so a second call finds the product there
    // and returns. slotShown is cleared because the icon is still on its way.
    hud.slots[free] = r;
    hud.slotShown[free] = false;
}

void InventoryDialog::AnimateDismantle() {
    // Icons left from an earlier dismantling are dropped first, even if no new ones follow.
    flyingIngredients.clear();
    RodadTablePanel* panel = rodadPanel.Get();
    engLayoutObject* cells = layout ? layout->FindObject("rodad_group") : nullptr;
    if (!panel) return;
    for (int c = 0; c < RodadTablePanel::CELL_COUNT; ++c) {
        const int r = panel->pattern[c];
        const ResourceType* resource = GetResourceById(r);
        engLayoutObject* group = SlotGroup();
        // Pattern cells without a valid resource or picture add no icon, so flyingIngredients may
        // hold fewer entries than there are cells, and its indices are not cell numbers.
        if (!resource || !resource->mainImage || !group) continue;
        Ref<Sprite> icon(resource->mainImage->Clone());
        const vec2<int> size = icon->GetSize();
        // Only large icons are resized: 80 by 60 has a smaller side of 60 and is fitted to 50,
        // while 40 by 90 keeps its size.
        if (std::min(size.x, size.y) > 50) icon->FitToSize(50.0f, false);
        engLayoutObject* cell = cells ? cells->GetChild(c) : nullptr;
        const vec2<float> start = InvWhole(cell ? cell->GetWorldPosition() : vec2<float>());
        icon->SetPosition(start);
        // The move and the fade share the values 0.3 and 0.5, which keeps them in step; change one
        // and the other has to follow.
        icon->AddAnimation(new AniMove(0.3f, start, group->GetWorldPosition()), 0.5f, false);
        icon->AddAnimation(new AniFadeOut(0.3f), 0.5f, false);
        flyingIngredients.push_back(icon);
    }
}

// ---- Drawing the icons --------------------------------------------------------------

namespace {

void InvDrawIcon(Sprite& sprite, float x, float y, const TBaseColor<int>& color) {
    // Resets the engine's colour so that a tint left by an earlier draw does not affect the
    // picture, whose own colour is passed separately.
    if (g_Engine) g_Engine->SetColor(255, 255, 255, 255);
    DrawSlotPicture(sprite, vec2<float>(x, y), color);
}

}  // namespace

bool InventoryDialog::ItemDrawListener::DrawObject(engLayoutObject* object, bool before) {
    // The pass made before the object only reports its visibility. All the painting is done in the
    // later pass, which puts the icons above the object.
    if (before || !object) return object ? object->GetFlag(engLayoutObject::FLAG_VISIBLE) : true;
    InventoryDialog& dialog = *owner;
    const std::string& var = object->GetVar();
    // The craft button's skeleton follows the enabled flag of its layout object at draw time. Both
    // tests also look at the animation being shown, so it is switched once per change and not
    // restarted on each frame.
    if (var == "apply_rodad") {
        const bool enabled = object->GetFlag(engLayoutObject::FLAG_ENABLED);
        const bool disabledShown = InvSame(InvAnimation(kInvCraftKey), CRAFT_DISABLED);
        if (enabled && disabledShown) InvPlay(kInvCraftKey, CRAFT_MAIN, true);
        if (!enabled && !disabledShown) InvPlay(kInvCraftKey, CRAFT_DISABLED, true);
    }
    if (g_Engine) g_Engine->SetColor(255, 255, 255, 255);
    if (SpineLayoutManager* spines = SpineLayoutManager::PeekInstance()) spines->DrawButtonFor(object);
    if (var == "inv_icon") {
        engLayoutObject* slot = object->GetParent();
        // The icon is a child of its slot, so the parent's index picks the record in slotIcons.
        // The range test covers slots that have no record.
        const int index = slot ? slot->GetIndexInParent() : -1;
        if (index >= 0 && index < static_cast<int>(dialog.slotIcons.size())) {
            ItemIcon& icon = dialog.slotIcons[static_cast<size_t>(index)];
            if (icon.sprite) {
                TBaseColor<int> color;
                object->GetDrawColor(color);
                InvDrawIcon(*icon.sprite, icon.x, icon.y, color);
                if (icon.glow) {
                    // The glow is moved to the icon before each draw, so it follows when the
                    // record's position changes.
                    icon.glow->position = vec2<float>(icon.x, icon.y);
                    icon.glow->Draw();
                }
            }
        }
    } else if (var == "inv_selected_icon") {
        if (dialog.selectedSprite) {
            const vec2<float> at = object->GetWorldPosition();
            InvDrawIcon(*dialog.selectedSprite, at.x, at.y, TBaseColor<int>(255, 255, 255, 255));
        }
    } else if (var == "table_icon") {
        if (dialog.rodadPanel) dialog.rodadPanel->DrawCellIcon(object);
    }
    return object->GetFlag(engLayoutObject::FLAG_VISIBLE);
}

void InventoryDialog::ItemDrawListener::OnHoverEnter(engLayoutObject* object) {
    // Only the main state turns into the glow, so hovering does not cut short a press or wake a
    // disabled button.
    if (object && object->GetVar() == "apply_rodad" && InvSame(InvAnimation(kInvCraftKey), CRAFT_MAIN))
        InvPlay(kInvCraftKey, CRAFT_GLOW, true);
}

void InventoryDialog::ItemDrawListener::OnHoverLeave(engLayoutObject* object) {
    // The reverse of OnHoverEnter; a press still playing is left alone.
    if (object && object->GetVar() == "apply_rodad" && InvSame(InvAnimation(kInvCraftKey), CRAFT_GLOW))
        InvPlay(kInvCraftKey, CRAFT_MAIN, true);
}
