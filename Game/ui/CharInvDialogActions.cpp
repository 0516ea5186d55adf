// What the player does on the character sheet: stepping through dwarves and
// pages, selecting, equipping by drag and drop or double click, the use menu
// of elixirs and scrolls, releasing a kept soul and jumping to the dwarf.
#include <algorithm>
#include <string>
#include <vector>

#include "creatures/AI.h"
#include "data/GameSettings.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/Skills.h"
#include "dwarves/Worker.h"
#include "framework/core/Delegates.h"
#include "framework/core/SharedNames.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TaggedValue.h"
#include "framework/media/SpineAniWrapper.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutHint.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutRequest.h"
#include "framework/core/ValueAnimations.h"
#include "net/OnlineAchievements.h"
#include "objects/ItemEntity.h"
#include "quests/QuestsManager.h"
#include "quests/TutorialSteps.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "session/Sprite.h"
#include "ui/CharInvActionMenu.h"
#include "ui/CharInvDialog.h"

#include "IEngine.h"
#include "ui/FastPanelDialog.h"
#include "ui/FastPanelParts.h"
#include "ui/WarningDialog.h"
#include "world/World.h"

namespace {

using panelparts::Send;
using panelparts::Show;

// Passed to OnlineAchievements::Unlock together with the name ACH_BIBLIOPHILE, so the two must
// stay a matching pair.
constexpr int kBibliophileIndex = 38;
// Compared with CharInvDialog::scrollsRead, which counts successful readings by all dwarves
// together and not by the shown one alone.
constexpr int kScrollsForBibliophile = 100;
constexpr float kFlightSeconds = 0.3f;
constexpr float kFlightFit = 60.0f;

bool Has(const ResourceType& resource, int property) { return resource.properties.bits.Has(property); }

// Either sign is enough: the AI state or the separate dead flag. The hover handlers ask this
// before they touch the portrait.
bool IsDeadDwarf(const Worker& dwarf) { return dwarf.state == AIAction::Dead || dwarf.dead != 0; }

bool NameIs(const engLayoutRequest& event, const char* word) { return event.IsFrom(word); }

// Slots count from 0 but the layout names count from 1: slot 0 is "cell_1" and slot 6 is "cell_7".
// FindCell and the unequip branch of Drop both go through here, so the layout's names must keep
// this pattern.
std::string CellName(int slot) {
    std::string name = "cell_%1";
    FormatArgInt(name, slot + 1);
    return name;
}

void SetText(engLayoutObject* object, const std::string& utf8) {
    Send(object, engLayoutRequest::KIND_VALUE, TaggedValue::FromString(utf8));
}

// Hands out the resource's own sprite, not a copy. Clone it before moving or resizing it, as
// StartFlyingIcon does. An unknown resource or one without an image gives an empty reference.
Ref<Sprite> IconOf(const ResourceType* resource) {
    return resource && resource->mainImage ? Ref<Sprite>(resource->mainImage.Get()) : Ref<Sprite>();
}

// The first child of the group whose tree holds the point.
engLayoutObject* ChildAtPoint(engLayoutObject* group, const vec2<int>& point) {
    if (!group) return nullptr;
    // Children are tried in index order, so where two overlap the lower index wins. Callers turn
    // the result into a position on the page with GetIndexInParent.
    for (int i = 0; i < group->GetChildCount(); ++i)
        if (group->GetChild(i)->HitTestDeep(point)) return group->GetChild(i);
    return nullptr;
}

// A dwarf whose spirit is out may use a revival item only, and in states 3
// and 4 not even that.
bool MayUse(const Worker& dwarf, const ResourceType& item) {
    // With a revival item, phases 1 and 2 pass while 3 and 4 fail. A plain elixir or scroll passes
    // in phase 0 only.
    if (dwarf.soulPhase == 0) return true;
    return Has(item, PROPERTY_REVIVAL) && dwarf.soulPhase != 3 && dwarf.soulPhase != 4;
}

// Plays one of the dwarf's own animations on the portrait, looked up by id. With notify set, the
// end of the animation calls OnPortraitAnimationEnd, which is how releasing and reviving get their
// follow-up. Looped hover animations pass false.
void PlayOnPortrait(CharInvDialog& dialog, Worker& dwarf, int id, bool loop, bool notify) {
    if (!dialog.portrait) return;
    // Only a Spine animation has a name the portrait can play. For any other kind the cast gives
    // null and the portrait keeps the animation it has.
    auto* wrapper = dynamic_cast<SpineAniWrapper*>(dwarf.AnimationAt(id));
    if (wrapper) dialog.portrait->SetAnimationByName(wrapper->animationName.c_str(), loop);
    dialog.portrait->Update(true, 0.0f);
    if (notify)
        dialog.portrait->finishedCallback.Reset(
            new Container<CharInvDialog, void (CharInvDialog::*)()>(&dialog, &CharInvDialog::OnPortraitAnimationEnd));
}

}  // namespace

// ---- Buttons ------------------------------------------------------------------------

int CharInvDialog::OnButton(const engLayoutRequest& event) {
    // May be null when the list is empty, so the branches that need a dwarf test for it, while
    // paging and the diary work without one.
    Worker* dwarf = ShownDwarf();
    if (event.kind == engLayoutRequest::KIND_EVENT && event.IsClick()) {
        if (NameIs(event, "release_soul")) {
            // Only phase 2 can be released, the same phase the hover handlers require. The phase
            // is cleared before Die runs, so Die already sees a dwarf without a spirit out.
            if (dwarf && dwarf->soulPhase == 2) {
                dwarf->soulPhase = 0;
                // The qualified name calls the AI version directly and bypasses any override in
                // Worker.
                dwarf->AI::Die();
                PlayOnPortrait(*this, *dwarf, 101, false, true);
            }
        } else if (NameIs(event, "next_char")) {
            // Stepping stops at both ends and does not wrap. With three dwarves current stays
            // within 0 to 2, and a click at 2 changes nothing. Refresh and UpdatePortrait are both
            // called because the sheet and the portrait are updated separately.
            if (current < static_cast<int>(dwarves.size()) - 1) {
                ++current;
                Refresh();
                UpdatePortrait();
            }
        } else if (NameIs(event, "prev_char")) {
            if (current > 0) {
                --current;
                Refresh();
                UpdatePortrait();
            }
        } else if (NameIs(event, "next_page")) {
            // NextPage and PrevPage return false at the last and first page, so the sheet is
            // refreshed only when the page really changed.
            if (tabs->NextPage()) Refresh();
        } else if (NameIs(event, "prev_page")) {
            if (tabs->PrevPage()) Refresh();
        } else if (NameIs(event, "eye")) {
            if (dwarf) {
                Game* game = Game::PeekInstance();
                // A dwarf whose spirit is out is not centred or selected, yet the click still
                // returns HASH_OK. Every other button leaves through the 0 below.
                if (dwarf->soulPhase == 0 && game && game->hud) {
                    game->hud->CenterView(dwarf->cell);
                    game->hud->SetSelectedCreature(dwarf);
                }
                return static_cast<int>(HASH_OK);
            }
        } else if (NameIs(event, "diary")) {
            if (Game* game = Game::PeekInstance()) {
                std::vector<int> pages;
                game->OpenDiaryDialog(pages);
            }
        } else if (NameIs(event, "rodad_but")) {
            // Uses the selection stored by SelectCell, which also decides whether this button is
            // visible. Scrolls open the skill description, everything else the recipe dialog.
            const ResourceType* resource = GetResourceById(selectedResource);
            if (Game* game = Game::PeekInstance(); resource && game) {
                if (Has(*resource, PROPERTY_SKILL_SCROLL))
                    game->OpenSkillDescDialog(selectedResource);
                else
                    game->OpenNewRecipeDialog(selectedResource);
            }
        }
        return 0;
    }
    if (event.kind == engLayoutRequest::KIND_VALUE) {
        bool on = false;
        // Switching one cell on makes others in its group go off. Those "off" values are dropped
        // here, otherwise each would be handled as a new selection.
        if (!event.value.ToBool(on) || !on) return 0;
        if (NameIs(event, "category")) {
            // The tabs are a radio group: the other two let go.
            CheckOnly(dynamic_cast<engLayoutButton*>(event.sender));
            UpdateCategories(false);
        } else if (event.sender && event.sender->GetParent() && event.sender->GetParent()->GetVar() == "pages") {
            // The page buttons start at child 1 of "pages", so child 1 gives page 0 and child 3
            // gives page 2. Child 0 would give -1, which SetPage ignores.
            tabs->SetPage(event.sender->GetIndexInParent() - 1);
            Refresh();
        } else {
            // Any other element that switches on is treated as a cell. SelectCell sorts out by the
            // parent's name whether it belongs to the inventory or to the equipment, and clears
            // the selection for anything else.
            SelectCell(event.sender);
        }
    }
    return 0;
}

// ---- Selection ----------------------------------------------------------------------

int CharInvDialog::SelectCell(engLayoutObject* cell) {
    Worker* dwarf = ShownDwarf();
    // Without a cell, a dwarf or a layout the old selection stays as it was; clearing starts only
    // after this test.
    if (!cell || !dwarf || !layout) return -1;
    selectedIcon.Reset();
    std::string selectionText;
    int result = -1;
    bool scroll = false;
    engLayoutObject* parent = cell->GetParent();
    const std::string parentVar = parent ? parent->GetVar() : std::string();
    if (parentVar == "inv_group") {
        // Must be read before SetSelectedIndex below overwrites it. Comparing the old and new item
        // is how a second click on the same item is recognised.
        const int previous = tabs->GetSelectedItem();
        CheckOnly(dynamic_cast<engLayoutButton*>(cell));
        // Inventory and equipment share one selection, so choosing in one group unchecks the
        // other. The equipment branch does the reverse.
        UncheckAllByVar("cells");
        selectedCell = -1;
        tabs->SetSelectedIndex(cell->GetIndexInParent());
        const int o = tabs->GetSelectedItem();
        if (const ResourceType* item = GetResourceById(o)) {
            // Only a click on the item that was already selected toggles ammo. The first click on
            // a different item just selects it.
            if (o == previous && dwarf->ToggleAmmo(o)) Refresh();
            selectedIcon = IconOf(item);
            selectionText = item->title;
            result = o;
            scroll = Has(*item, PROPERTY_SKILL_SCROLL);
            // The use menu needs an item in stock, of a kind that can be used, and a dwarf allowed
            // to use it. In phase 1, for example, a scroll without the revival property is still
            // selected and described but gets no menu.
            if (item->GetStockCount() > 0 && (Has(*item, PROPERTY_ELIXIR) || scroll) && MayUse(*dwarf, *item)) {
                vec2<float> at = cell->GetWorldPosition();
                if (parent) parent->LocalToWorld(at, cell->GetPosition());
                actionMenu = new CharInvActionMenu(vec2<int>(static_cast<int>(at.x), static_cast<int>(at.y)), this);
                ActionMenuEntry entry;
                entry.kind = ActionMenuEntry::USE;
                actionMenu->AddEntry(entry);
            }
            // Selecting an item counts as seeing it. The flag sits on the resource type, not on
            // the dwarf, so the marker is gone for all dwarves. Hovering in OnInput clears it the
            // same way.
            if (GetResourceById(o)->unseen) {
                GetResourceById(o)->unseen = false;
                UpdateCategories(true);
                Show(cell->FindByVar("first_time"), false);
            }
        }
    } else if (parentVar == "cells") {
        CheckOnly(dynamic_cast<engLayoutButton*>(cell));
        UncheckAllByVar("inv_group");
        selectedCell = cell->GetIndexInParent();
        // The cell's index among its siblings is used as the slot number, so the order of the
        // cells in the layout must match the order of the equipment array.
        const ResourceType* item = GetResourceById(EquippedResource(selectedCell));
        if (item) {
            selectedIcon = IconOf(item);
            selectionText = item->title;
            result = item->index;
        } else if (selectedCell >= 3 && selectedCell <= 5) {
            static const char* const kHints[3] = {"HintTool1", "HintTool2", "HintWeapon"};
            selectionText = LocalizeUtf8(kHints[selectedCell - 3]);
        }
    }
    const ResourceType* chosen = GetResourceById(result);
    // The details button appears for anything with a recipe, a description or a skill to learn.
    // For an empty cell chosen is null and the button is hidden.
    Show(layout->FindObject("rodad_but"),
         (chosen && chosen->producingRecipe) || scroll || (chosen && !chosen->desc.empty()));
    if (selectedIcon || !selectionText.empty()) {
        Show(layout->FindObject("sel_base"), true);
        SetText(layout->FindObject("inv_selected_icon"), std::string());
        SetText(layout->FindObject("inv_selected_text"), selectionText);
    } else {
        Show(layout->FindObject("sel_base"), false);
    }
    layout->ClearEvents();
    layout->Update(0.0f);
    layout->Update(0.0f);
    // Stored last, so the Refresh and UpdateCategories calls above still see the previous
    // selection. The use menu and the details button read it later.
    selectedResource = result;
    return result;
}

// ---- Pointer ------------------------------------------------------------------------

bool CharInvDialog::OnInput(int kind, int x, int y) {
    // The order of the steps decides who gets the pointer: first closing by an outside click, then
    // the hint, the use menu, hover and double click, and the layout last. Moving a step changes
    // which one can swallow the event.
    const vec2<int> point(x, y);
    const GameSettings* settings = GameSettings::PeekInstance();
    // Only desktop devices close on a press outside the "hittest" area; missing settings count as
    // desktop.
    if (kind == IEngine::MOUSE_LEFT_DOWN && layout && (!settings || settings->IsDesktopDevice())) {
        engLayoutObject* area = layout->FindObject("hittest");
        if (area && !area->HitTestDeep(point)) {
            RequestClose();
            // A press on the game panel is reported as not handled, so it can still act there.
            // Elsewhere the closing press is swallowed.
            return !PointOnGamePanel(point);
        }
    }
    DialogManager* manager = DialogManager::PeekInstance();
    // The hint is left out while something is being dragged.
    if (hint.IsValid() && !(manager && manager->IsDragging())) hint->OnPointer(kind, x, y);
    if (actionMenu && actionMenu->OnPointer(kind, x, y)) return true;
    // Reached only when the menu did not take the press, so clicking anywhere else dismisses it.
    // The press then goes on and can select another cell at once.
    if (kind == IEngine::MOUSE_LEFT_DOWN) actionMenu.Reset();
    if (kind == IEngine::MOUSE_MOVE && layout) {
        if (!inventoryGroup) inventoryGroup = layout->FindObject("inv_group");
        if (engLayoutObject* cell = ChildAtPoint(inventoryGroup, point)) {
            ResourceType* item = GetResourceById(tabs->GetItemAt(cell->GetIndexInParent()));
            if (item && item->unseen) {
                item->unseen = false;
                UpdateCategories(true);
                Show(cell->FindByVar("first_time"), false);
            }
        }
    }
    if (kind == IEngine::MOUSE_LEFT_DOUBLE) {
        // Asks BeginDrag what lies under the pointer, so a double click obeys the same rules as a
        // drag: in stock and not marked as undraggable. BeginDrag also fills inventoryGroup, used
        // just below. Equipped items come back as "equip" and are not handled here.
        const DragItem drag = BeginDrag(point);
        if (!drag.IsEmpty() && drag.name == "char_inv") {
            engLayoutObject* from = inventoryGroup ? inventoryGroup->GetChild(drag.secondIndex) : nullptr;
            if (from) {
                Worker* dwarf = ShownDwarf();
                // With the spirit out nothing can be equipped, but the double click is still
                // swallowed and does not reach the layout.
                if (dwarf && dwarf->soulPhase != 0) return true;
                const int b = tabs->GetItemAt(drag.secondIndex);
                const ResourceType* item = GetResourceById(b);
                if (item && item->GetStockCount() > 0) {
                    if (engLayoutObject* target = FindCell(item->equipSlot)) {
                        Equip(b, target->GetIndexInParent());
                        RebuildItems();
                        StartFlyingIcon(b, from->GetWorldPosition(), target->GetWorldPosition());
                    }
                    ReportEquip(b);
                    return true;
                }
            }
        }
    }
    if (inputActive && handlesInput && layout) return layout->OnPointer(kind, point);
    return false;
}

// ---- Drag and drop ------------------------------------------------------------------

DragItem CharInvDialog::BeginDrag(const vec2<int>& point) {
    // Stays empty unless a draggable item is found. The name tells Drop where the item came from:
    // "char_inv" for the inventory, "equip" for the dwarf's own cells.
    DragItem drag;
    if (!layout) return drag;
    if (!inventoryGroup) inventoryGroup = layout->FindObject("inv_group");
    const ResourceType* item = nullptr;
    engLayoutObject* source = nullptr;
    bool decided = false;
    if (inventoryGroup && inventoryGroup->HitTestDeep(point)) {
        if (engLayoutObject* cell = ChildAtPoint(inventoryGroup, point)) {
            // Set even when the cell's item cannot be dragged, so a point on an inventory cell
            // never falls through to the equipment test.
            decided = true;
            const ResourceType* resource = GetResourceById(tabs->GetItemAt(cell->GetIndexInParent()));
            if (resource && resource->GetStockCount() > 0 && !Has(*resource, PROPERTY_DISABLE_DRAG)) {
                item = resource;
                source = cell;
                drag.name = "char_inv";
            }
        }
    }
    if (!decided && HitCells(point)) {
        for (int slot = 0; slot < SLOT_COUNT; ++slot) {
            engLayoutObject* cell = FindCell(slot);
            if (!cell || !cell->HitTestDeep(point)) continue;
            const ResourceType* resource = GetResourceById(EquippedResource(slot));
            // The base clothes and base weapon cannot be dragged off, so this path does not strip
            // a dwarf of them.
            if (resource && !Has(*resource, PROPERTY_BASE_CLOTH) && !Has(*resource, PROPERTY_BASE_WEAPON)) {
                item = resource;
                source = cell;
                drag.name = "equip";
            }
            // The first cell under the point settles it, even if it is empty or holds a base item.
            break;
        }
    }
    if (!item || !source) {
        drag.name.clear();
        return drag;
    }
    drag.kind = 1;
    drag.source = this;
    drag.values[0] = point.x;
    drag.values[1] = point.y;
    drag.firstIndex = item->index;
    // The source cell: its index in its group.
    drag.secondIndex = source->GetIndexInParent();
    // The drag gets its own copy, so moving or scaling it leaves the image shared by the item
    // cells unchanged.
    if (item->mainImage) drag.icon = SharedRef<engSprite>(item->mainImage->Clone());
    return drag;
}

// The gaps outside both groups are not a drop target, even though they lie within the dialog.
bool CharInvDialog::HitTest(const vec2<int>& point) { return HitInventory(point) || HitCells(point); }

bool CharInvDialog::HitInventory(const vec2<int>& point) const {
    engLayoutObject* group = layout ? layout->FindObject("inv_group") : nullptr;
    return group && group->HitTestDeep(point);
}

bool CharInvDialog::HitCells(const vec2<int>& point) const {
    engLayoutObject* group = layout ? layout->FindObject("cells") : nullptr;
    return group && group->HitTestDeep(point);
}

// Handles both directions: an inventory item dropped on the cells is equipped, and an equipped
// item dropped on the inventory is taken off. False means the drop was not accepted.
bool CharInvDialog::Drop(const DragItem& item, const vec2<int>& point) {
    if (item.IsEmpty()) return false;
    if (item.name == "char_inv") {
        if (!HitCells(point)) return false;
        const int e = tabs->GetItemAt(item.secondIndex);
        const ResourceType* resource = GetResourceById(e);
        // Stock is tested again, since it may have changed after the drag began.
        if (!resource || resource->GetStockCount() < 1) return false;
        const int slot = resource->equipSlot;
        engLayoutObject* own = FindCell(slot);
        // Dropped exactly on the cell it belongs to, the item is equipped with no flight, as it is
        // already there.
        if (own && CellAt(point) == own) {
            Equip(e, slot);
            RebuildItems();
            Refresh();
            ReportEquip(e);
            return true;
        }
        Worker* dwarf = ShownDwarf();
        // Dropped on a wrong cell or between cells, the item still goes to its own slot. A weapon
        // released over another cell, for example, flies from the release point to the weapon
        // cell.
        if (!dwarf || dwarf->soulPhase == 0) {
            if (own) {
                Equip(e, slot);
                RebuildItems();
                StartFlyingIcon(e, vec2<float>(static_cast<float>(point.x), static_cast<float>(point.y)),
                                own->GetWorldPosition());
            }
            // Reported whether or not anything was equipped.
            ReportEquip(e);
        }
        return true;
    }
    if (item.name == "equip" && HitInventory(point)) {
        engLayoutObject* cells = layout ? layout->FindObject("cells") : nullptr;
        // The index is checked against the current number of cells before it is used; an index out
        // of range refuses the drop.
        engLayoutObject* source = cells && item.secondIndex >= 0 && item.secondIndex < cells->GetChildCount()
                                      ? cells->GetChild(item.secondIndex)
                                      : nullptr;
        if (!source) return false;
        for (int slot = 0; slot < SLOT_COUNT; ++slot) {
            // Translates the source cell back into a slot by name: "cell_3" matches slot 2.
            if (source->GetVar() != CellName(slot)) continue;
            // A resource of -1 takes off what the slot holds. The lists and tabs are rebuilt
            // afterwards because the item may now belong in the inventory again.
            Equip(-1, slot);
            RebuildItems();
            UpdateCategories(false);
            Refresh();
            return true;
        }
    }
    return false;
}

// ---- Equipment ----------------------------------------------------------------------

void CharInvDialog::Equip(int resource, int slot) {
    // Shared by drop, double click and unequip. The dwarf changes first, then the portrait is
    // updated from the new equipment, and the new state is broadcast last. Callers rebuild the
    // item lists themselves.
    Worker* dwarf = ShownDwarf();
    if (!dwarf) return;
    dwarf->Equip(resource, slot);
    UpdatePortrait();
    dwarf->BroadcastState(0, 0);
}

// Null for a negative slot, which callers treat as an item that has no cell to go to.
engLayoutObject* CharInvDialog::FindCell(int slot) const {
    if (!layout || slot < 0) return nullptr;
    return layout->FindObject(CellName(slot));
}

engLayoutObject* CharInvDialog::CellAt(const vec2<int>& point) const {
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
        if (engLayoutObject* cell = FindCell(slot); cell && cell->HitTestDeep(point)) return cell;
    return nullptr;
}

int CharInvDialog::EquippedResource(int slot) const {
    const Worker* dwarf = ShownDwarf();
    // Guards the array access; -1 also stands for an empty list of dwarves.
    if (!dwarf || slot < 0 || slot >= SLOT_COUNT) return -1;
    return dwarf->equipment[slot];
}

void CharInvDialog::ReportEquip(int resource) {
    if (QuestsManager* quests = QuestsManager::PeekInstance())
        quests->OnGameEvent(QUEST_EVENT_PUT_TO_CHAR_INV, std::vector<TaggedValue>{TaggedValue(resource)});
    const ResourceType* item = GetResourceById(resource);
    // Names are compared by hash, and both the slot and the name must match.
    if (item && item->equipSlot == SLOT_WEAPON && item->name == HashStringBase<32>("club"))
        StartTutorialStepByName("the_end");
}

void CharInvDialog::StartFlyingIcon(int resource, const vec2<float>& from, const vec2<float>& to) {
    const ResourceType* item = GetResourceById(resource);
    if (!item || !item->mainImage) return;
    // Works on a copy, because resizing, clearing animations and moving would otherwise alter the
    // sprite shared by every cell showing this resource.
    Ref<Sprite> icon(item->mainImage->Clone());
    icon->FitToSize(kFlightFit, false);
    icon->animations.clear();
    icon->SetPosition(from);
    icon->AddAnimation(new AniMove(kFlightSeconds, from, to), 0.0f, false);
    // There is one flight at a time: a new one replaces an icon still under way.
    flyingIcon = icon;
}

// ---- Use, warnings and the portrait -------------------------------------------------

void CharInvActionMenu::OnCommand(const ActionMenuEntry& entry) {
    if (entry.kind != ActionMenuEntry::USE || !owner) return;
    Worker* dwarf = owner->ShownDwarf();
    if (!dwarf) return;
    // Copied before the item is used, so the revival test below looks at the same item even if the
    // selection changes meanwhile.
    const int resource = owner->selectedResource;
    UseItem(resource, dwarf, owner);
    const ResourceType* item = GetResourceById(resource);
    // A revival item plays its animation first and leaves the update to OnPortraitAnimationEnd;
    // other items refresh the sheet at once.
    if (item && Has(*item, PROPERTY_REVIVAL))
        owner->PlayReviveAnimation();
    else
        owner->Refresh();
}

void CharInvActionMenu::UseItem(int resource, Worker* dwarf, CharInvDialog* owner) {
    const ResourceType* item = GetResourceById(resource);
    if (!dwarf || !item) return;
    // Tested first, so an item with both properties acts as an elixir and teaches nothing.
    if (Has(*item, PROPERTY_ELIXIR)) {
        dwarf->ApplyFoodAffects(resource, true, true);
        return;
    }
    if (!Has(*item, PROPERTY_SKILL_SCROLL)) return;
    const std::vector<int32_t>& ids = item->properties.FindValue(PROPERTY_PROP).propertyIds;
    // Only the first property id of a scroll counts; a scroll without any falls back to 0.
    const int id = ids.empty() ? 0 : ids.front();
    const SkillType* skill = FindSkillTypeByProperty(id);
    // The counter, sound and stock change only after Add succeeds. An unknown skill or a refused
    // Add keeps the scroll and ends in the warning below.
    if (skill && dwarf->skills.Add(skill->name.hash, dwarf->skills.FindByProperty(id), 10.0f)) {
        // Counted before the comparison, so the 100th scroll unlocks the achievement. Later
        // scrolls pass the test too and call Unlock again.
        if (++CharInvDialog::scrollsRead >= kScrollsForBibliophile)
            OnlineAchievements::Unlock(kBibliophileIndex, "ACH_BIBLIOPHILE", false);
        if (Sounds* sounds = Sounds::PeekInstance()) sounds->PlayByName("use_skill", vec2<float>());
        if (World* world = panelparts::CurrentLevel()) world->ChangeResourceAmount(resource, -1, false);
        dwarf->CheckAllSkills();
        return;
    }
    if (owner) owner->ShowWarning();
}

void CharInvDialog::ShowWarning() {
    warning = new WarningDialog();
    warning->Open();
    // The text is sent after Open and only if the dialog has a layout to receive it.
    if (engLayout* message = warning->GetLayout())
        message->ThrowRequest(engLayoutRequest::KIND_VALUE, "text",
                              TaggedValue::FromString(LocalizeUtf8("WarningScrollText")));
}

void CharInvDialog::PlayReviveAnimation() {
    Worker* dwarf = ShownDwarf();
    if (dwarf && portrait) PlayOnPortrait(*this, *dwarf, 99, false, true);
}

// Runs when a release or revival animation has ended. Rebuilding the list here, and not at the
// click, keeps the dwarf on the sheet while the animation plays.
void CharInvDialog::OnPortraitAnimationEnd() {
    refreshRequested = true;
    BuildDwarfList();
}

void CharInvDialog::ItemDrawListener::OnHoverEnter(engLayoutObject* object) {
    Worker* dwarf = owner ? owner->ShownDwarf() : nullptr;
    // Same phase as the click on "release_soul" requires, so the preview appears only when
    // releasing would work.
    if (!dwarf || !object || !IsDeadDwarf(*dwarf) || dwarf->soulPhase != 2 || object->GetVar() != "release_soul")
        return;
    PlayOnPortrait(*owner, *dwarf, 100, true, false);
}

void CharInvDialog::ItemDrawListener::OnHoverLeave(engLayoutObject* object) {
    Worker* dwarf = owner ? owner->ShownDwarf() : nullptr;
    // After a release the phase is no longer 2, so moving the pointer off the button does not
    // replace the release animation with this loop.
    if (!dwarf || !object || !IsDeadDwarf(*dwarf) || dwarf->soulPhase != 2 || object->GetVar() != "release_soul")
        return;
    PlayOnPortrait(*owner, *dwarf, 98, true, false);
}
