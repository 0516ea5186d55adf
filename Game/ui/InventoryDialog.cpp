// The storage window: its tabs, pages and item grid, the selected item with
// its recipe and technology progress, opening, closing and the frame. Input,
// drag and drop, the flights and the icon drawing are in
// InventoryDialogInput.cpp.
#include "ui/InventoryDialog.h"

#include <cmath>
#include <string>

#include "IEngine.h"
#include "data/Config.h"
#include "data/GameSettings.h"
#include "data/Item.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/Reciper.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/Random.h"
#include "framework/core/TextConverter.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/engParticleManager.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutHint.h"
#include "framework/ui/engLayoutObject.h"
#include "quests/TutorialDialog.h"
#include "quests/TutorialSteps.h"
#include "session/Game.h"
#include "session/Helper.h"
#include "session/Sprite.h"
#include "ui/FastPanelDialog.h"
#include "ui/PageMarkers.h"
#include "ui/RodadTablePanel.h"
#include "ui/SpineLayoutManager.h"
#include "world/World.h"

namespace {

// RefreshGrid puts these on a slot button in pairs, normal and pressed: the desk pair by default,
// the scroll pair for an item that can be shown but was never gained.
const char* const kSlotImage = "gfx/ui/new_interface/desk_slot";
const char* const kSlotCheckedImage = "gfx/ui/new_interface/desk_slot_selekted";
const char* const kScrollImage = "gfx/ui/new_interface/crafting/scroll";
const char* const kScrollGlowImage = "gfx/ui/new_interface/crafting/scrol_glow";

// A null object is skipped here, so callers can pass the result of a lookup straight on and a
// layout without that object simply shows nothing for it.
void InvSend(engLayoutObject* object, int kind, const TaggedValue& value) {
    if (object) object->ApplyValue(kind, value);
}
void InvShow(engLayoutObject* object, bool visible) {
    InvSend(object, engLayoutRequest::KIND_VISIBLE, TaggedValue::FromBool(visible));
}
void InvText(engLayoutObject* object, const std::string& text) {
    InvSend(object, engLayoutRequest::KIND_VALUE, TaggedValue::FromString(text));
}
// Passes a null parent on as null, which lets lookups be chained, as with "build" and then its
// "num".
engLayoutObject* InvChild(engLayoutObject* parent, const char* var) {
    return parent ? parent->FindByVar(var) : nullptr;
}

bool InvHas(const ResourceType& resource, int property) { return resource.properties.bits.Has(property); }

// The tab of an application kind; -1 for kinds the storage does not show.
int InvTabOfKind(int application) {
    switch (application) {
        case APPLICATION_MINING:
        case APPLICATION_MONEY:
            return 0;
        case APPLICATION_HALFSTUFF:
            return 1;
        case APPLICATION_BLOCK:
            return 2;
        case APPLICATION_CREATURE:
            return 3;
        case APPLICATION_FURNITURE:
            return 4;
        case APPLICATION_FOOD:
            return 5;
        default:
            return -1;
    }
}

// The three exclusions come before the kind: a base weapon gets -1 even when its application has a
// tab. LocateResource goes by InvTabOfKind alone, so for such a resource it can name a tab that
// does not list it.
int InvTabOf(const ResourceType& resource) {
    if (InvHas(resource, PROPERTY_BASE_CLOTH) || InvHas(resource, PROPERTY_BASE_WEAPON) ||
        InvHas(resource, PROPERTY_NO_INV))
        return -1;
    return InvTabOfKind(resource.application);
}

const Recipe* InvRecipeOf(int resource) {
    const int index = FindRecipeProducing(resource);
    return index >= 0 ? FindRecipeByIndex(index) : nullptr;
}

// Both flags must be set. With them an item is listed and counted as new even at zero stock.
bool InvEnabledRecipe(const ResourceType& resource) {
    const Recipe* recipe = resource.producingRecipe;
    return recipe && recipe->allowed && recipe->enabled;
}

}  // namespace

InventoryDialog::InventoryDialog() : Dialog(true, "ui_inventory") {
    const GameSettings* settings = GameSettings::PeekInstance();
    // itemsPerPage is static, so the 12 stays in force for later dialogs too. It has to be set
    // before RebuildTabs, which divides by it to get the page counts.
    if (settings && settings->UsesPhoneLayouts()) itemsPerPage = 12;
    hint =
        SharedRef<engLayoutHint>(new engLayoutHint(layout, std::string(), 0.0f, engLayoutHint::TRIGGER_REST_OR_PRESS));
    if (layout) layout->SetListener(new ItemDrawListener(this));
    rodadPanel = new RodadTablePanel(layout, this);
    if (layout && settings && (settings->deviceClass == 2 || settings->height <= 800)) layout->SetScale(0.97f);
}

InventoryDialog::~InventoryDialog() {
    // Set before anything is released, so that IsClosing() already answers true to whatever asks
    // during the teardown.
    destroying = true;
    if (Helper* helper = Helper::PeekInstance()) helper->RemoveLayoutHints(layout);
    if (SpineLayoutManager* spines = SpineLayoutManager::PeekInstance()) {
        spines->Remove(HashStringBase<32>("rodad"));
        spines->Remove(HashStringBase<32>("table"));
    }
    // The panel and the hint were both built on the layout. They are released here, in the derived
    // destructor, before the base class part of the dialog is destroyed.
    flyingResult.Reset();
    flyingIngredients.clear();
    rodadPanel.Reset();
    hint = SharedRef<engLayoutHint>();
    selectedSprite.Reset();
    slotIcons.clear();
    tabs.clear();
}

// ---- Opening and closing ------------------------------------------------------------

void InventoryDialog::Open() {
    if (Game* game = Game::PeekInstance()) ++game->storageOpenings;
    Dialog::Open();
    // The lists must exist before the search below, which looks for the first tab with items. When
    // all six are empty, tab 0 stays chosen.
    RebuildTabs();
    if (currentTab == -1) {
        currentTab = 0;
        for (int i = 0; i < static_cast<int>(tabs.size()); ++i)
            if (!tabs[static_cast<size_t>(i)].items.empty()) {
                currentTab = i;
                break;
            }
    }
    // Checks the tab's button first, because RefreshTabs takes currentTab from the checked button
    // and would otherwise fall back to 0.
    SelectTab(currentTab);
    if (selectedResource == -1) ClearSelection();
    RefreshTabs(false);
    RefreshGrid();
    if (rodadPanel) {
        rodadPanel->Refresh();
        rodadPanel->UpdateResult();
    }
    if (layout) layout->ClearEvents();
    CreateSpineButtons();
    if (layout) layout->Update(0.0f);
    StartTutorialStepByName("rodad_open");
}

// The request is dropped, not postponed: while the shown tutorial step names this layout in
// blockDialog, nothing is remembered and the player has to ask again later.
void InventoryDialog::RequestClose() {
    const Game* game = Game::PeekInstance();
    const TutorialDialog* tutorial = game ? game->tutorialDialog.Get() : nullptr;
    // Byte for byte: the step names the one dialog it keeps open.
    if (tutorial && tutorial->IsShown() && tutorial->currentStep.blockDialog == GetLayoutName()) return;
    Dialog::RequestClose();
}

// The crafting table is settled before the base class hides the window: first the result, then
// what lies in the grid.
int InventoryDialog::Hide() {
    if (rodadPanel) {
        rodadPanel->TakeResult();
        rodadPanel->ReturnGrid();
    }
    return Dialog::Hide();
}

void InventoryDialog::ClearCraftSelection() {
    if (rodadPanel) {
        rodadPanel->ReturnGrid();
        rodadPanel->ClearPattern();
        rodadPanel->Refresh();
        rodadPanel->UpdateResult();
    }
    // ClearSelection only changes what the layout displays, so the selection and the craft amount
    // are reset by hand here.
    selectedResource = -1;
    countMultiplier = 1;
    ClearSelection();
}

void InventoryDialog::RefreshLists() {
    RebuildTabs();
    // The index is brought into 0..5 before SelectTab uses it to fetch a child of the tab group.
    if (currentTab < 0 || currentTab >= TAB_COUNT) currentTab = 0;
    SelectTab(currentTab);
    RefreshTabs(false);
}

// ---- Tabs and pages -----------------------------------------------------------------

void InventoryDialog::RebuildTabs() {
    // Replaces every record, so each tab goes back to page 0, and pointers got earlier from
    // CurrentTabRecord are no longer valid.
    tabs.assign(TAB_COUNT, InventoryTab());
    for (int i = 0; i < TAB_COUNT; ++i) tabs[static_cast<size_t>(i)].kind = i + 1;
    if (World* world = CurrentWorld) {
        for (ResourceType& resource : world->resources) {
            if (!resource.available) continue;
            const int tab = InvTabOf(resource);
            if (tab < 0) continue;
            // Stock is not the only way in: an item with none left is still listed when it is
            // marked or has an enabled recipe.
            if (resource.GetStockCount() == 0 && !resource.marked && !InvEnabledRecipe(resource)) continue;
            // The mark works once. At the next rebuild the item needs stock or an enabled recipe
            // to stay listed.
            resource.marked = false;
            tabs[static_cast<size_t>(tab)].items.push_back(resource.index);
        }
    }
    for (InventoryTab& tab : tabs) {
        const int n = static_cast<int>(tab.items.size());
        // Rounds up, and gives an empty tab one page. With 20 per page, 20 items give 19 / 20 + 1
        // = 1 and 21 give 20 / 20 + 1 = 2; for 0 items, -1 / 20 truncates to 0, so the result is
        // 1.
        tab.pageCount = (n - 1) / itemsPerPage + 1;
    }
}

void InventoryDialog::RefreshTabs(bool keepGrid) {
    // currentTab is read back from the buttons rather than kept: the loop sets it to the checked
    // child, and it stays 0 when none is checked or the group is not found.
    currentTab = 0;
    engLayoutObject* group = layout ? layout->FindObject("tab_group") : nullptr;
    const int count = group ? group->GetChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        engLayoutObject* child = group->GetChild(i);
        // The group may have more children than there are tabs; a surplus one counts as empty and
        // gets disabled.
        const bool exists = i < static_cast<int>(tabs.size());
        const bool empty = !exists || tabs[static_cast<size_t>(i)].items.empty();
        engLayoutObject* first = child->GetChild(0);
        engLayoutObject* picture = first && first->GetClassName() == "image" ? first : nullptr;
        const bool enabled = child->GetFlag(engLayoutObject::FLAG_ENABLED);
        // Flag and colour are sent only when the state flips, so a tab that stays empty or stays
        // filled is left alone.
        if (empty && enabled) {
            child->SetFlag(engLayoutObject::FLAG_ENABLED, false);
            // In the colour: the layout's own alpha is the dialog's fade.
            InvSend(picture, engLayoutRequest::KIND_COLOR, TaggedValue(TBaseColor<int>(150, 150, 150, 130)));
        } else if (!empty && !enabled) {
            child->SetFlag(engLayoutObject::FLAG_ENABLED, true);
            InvSend(picture, engLayoutRequest::KIND_COLOR, TaggedValue(TBaseColor<int>(255, 255, 255, 255)));
        }
        auto* button = dynamic_cast<engLayoutButton*>(child);
        if (button && button->IsChecked()) {
            currentTab = i;
            if (child->GetVar() == "weapon_but") StartTutorialStepByName("club_rodad");
            if (child->GetVar() == "resources_but") StartTutorialStepByName("drag_res");
        }
        if (!exists) continue;
        // Counts unseen items that are in stock or can be made. An item listed only because it was
        // marked is left out.
        int fresh = 0;
        for (const int r : tabs[static_cast<size_t>(i)].items) {
            const ResourceType* resource = GetResourceById(r);
            if (resource && resource->unseen && (resource->GetStockCount() != 0 || InvEnabledRecipe(*resource)))
                ++fresh;
        }
        engLayoutObject* badge = InvChild(child, "first_time");
        InvSend(badge, engLayoutRequest::KIND_VALUE, TaggedValue(fresh));
        // The badge object carries the number, while its parent is what gets shown or hidden, so
        // the surroundings of the number vanish with it.
        if (badge) InvShow(badge->GetParent(), fresh > 0);
    }
    // Callers pass true when they update the grid themselves: Update does so through gridDirty,
    // and SelectSlot adjusts the one slot it touched.
    if (!keepGrid) RefreshGrid();
    if (layout) layout->ClearEvents();
}

// Moves the check mark but does not write currentTab. Callers follow it with RefreshTabs, which
// picks the new tab up from the button.
void InventoryDialog::SelectTab(int tab) {
    engLayoutObject* group = layout ? layout->FindObject("tab_group") : nullptr;
    engLayoutObject* child = group ? group->GetChild(tab) : nullptr;
    auto* button = dynamic_cast<engLayoutButton*>(child);
    if (button) {
        // Chosen by the game, not by a click: no click sound.
        const std::string sound = button->GetSoundName(engLayoutButton::SOUND_PRESS);
        button->SetPressSound("");
        // The others are unchecked first. RefreshTabs keeps the last checked child it meets, so a
        // second checked button could win over the wanted one.
        for (int i = 0; i < group->GetChildCount(); ++i)
            if (auto* other = dynamic_cast<engLayoutButton*>(group->GetChild(i)))
                if (other != button) other->SetChecked(false);
        button->SetChecked(true);
        button->SetPressSound(sound.c_str());
        if (engLayoutObject* arrow = layout->FindObject("tab_arrow"))
            arrow->SetPosition(child->GetPosition().x, arrow->GetPosition().y);
    }
    if (layout) layout->ClearEvents();
}

void InventoryDialog::RebuildPages() {
    engLayoutObject* pages = layout ? layout->FindObject("pages") : nullptr;
    const InventoryTab* tab = CurrentTabRecord();
    engLayoutObject* templ = FitPageMarkers(layout, pages, tab ? tab->pageCount : 0);
    if (!templ) return;
    const int page = tab ? tab->page : 0;
    for (int k = 0; k < pages->GetChildCount(); ++k) {
        engLayoutObject* marker = pages->GetChild(k);
        if (marker == templ) continue;
        // Child 0 is the template, so markers are shifted by one: page 0 checks child 1, page 2
        // checks child 3.
        if (auto* button = dynamic_cast<engLayoutButton*>(marker)) button->SetChecked(k == page + 1);
    }
}

// Changes the number only; the grid has to be refreshed afterwards to show the page. With 3 pages,
// a call on page 2 does nothing, which keeps page below pageCount.
void InventoryDialog::NextPage() {
    if (InventoryTab* tab = CurrentTabRecord())
        if (tab->page < tab->pageCount - 1) ++tab->page;
}

void InventoryDialog::PrevPage() {
    if (InventoryTab* tab = CurrentTabRecord())
        if (tab->page > 0) --tab->page;
}

// The pointer leads into the tabs vector and must not be kept across RebuildTabs. It is null
// before the first rebuild, when tabs is still empty.
InventoryTab* InventoryDialog::CurrentTabRecord() {
    return currentTab >= 0 && currentTab < static_cast<int>(tabs.size()) ? &tabs[static_cast<size_t>(currentTab)]
                                                                         : nullptr;
}

const InventoryTab* InventoryDialog::CurrentTabRecord() const {
    return currentTab >= 0 && currentTab < static_cast<int>(tabs.size()) ? &tabs[static_cast<size_t>(currentTab)]
                                                                         : nullptr;
}

// ---- The grid -----------------------------------------------------------------------

void InventoryDialog::RefreshGrid() {
    gridDirty = false;
    ++gridRebuilds;
    // Running glows are stopped before clear() drops the icons that hold them.
    for (ItemIcon& icon : slotIcons)
        if (icon.glow) icon.glow->Stop(0);
    slotIcons.clear();
    const InventoryTab* tab = CurrentTabRecord();
    // Index of the page's first item: page 2 with 20 per page starts at 40. A tab with a single
    // page starts at 0 whatever its page says.
    const int first = tab && tab->pageCount > 1 ? tab->page * itemsPerPage : 0;
    engLayoutObject* group = SlotGroup();
    const int slots = group ? group->GetChildCount() : 0;
    const AIManager* board = AIManager::PeekInstance();
    // One icon per slot, with the same index as the slot. Empty slots keep a default icon without
    // sprite or glow.
    if (slots > 0) slotIcons.resize(static_cast<size_t>(slots));
    for (int s = 0; s < slots; ++s) {
        engLayoutObject* slot = group->GetChild(s);
        auto* button = dynamic_cast<engLayoutButton*>(slot);
        const int index = first + s;
        // Slots past the end of the list get -1. The code below relies on the lookup giving null
        // for it and then empties the slot.
        const int r = tab && index < static_cast<int>(tab->items.size()) ? tab->items[static_cast<size_t>(index)] : -1;
        const ResourceType* resource = GetResourceById(r);
        int orders = 0;
        bool hasInfo = false;
        bool unlimited = false;
        bool spell = false;
        bool badge = false;
        int amount = 0;
        int manaCost = 0;
        std::string countText;
        // Only where the item's own picture goes: the layout's stand-in
        // picture would show in every empty slot.
        engLayoutObject* anchor = InvChild(slot, "inv_icon");
        InvShow(anchor, false);
        if (!resource) {
            // The same buttons serve every page, so a check left from another page has to be
            // removed from a slot that is now empty.
            if (button && button->IsChecked()) button->SetChecked(false);
        } else {
            orders = board ? board->CountRodadRequests(r) : 0;
            ItemIcon& icon = slotIcons[static_cast<size_t>(s)];
            if (resource->mainImage) icon.sprite = resource->mainImage->Clone();
            if (anchor) {
                // The position is taken before StartGlow, which starts the emitter at icon.x and
                // icon.y.
                const vec2<float> at = anchor->GetWorldPosition();
                icon.x = at.x;
                icon.y = at.y;
            }
            if (InvHas(*resource, PROPERTY_SHINE)) StartGlow(icon);
            if (button) button->SetChecked(r == selectedResource);
            // A spell shows its mana cost in place of a count, so it is not treated as unlimited
            // even if it has that property as well.
            spell = InvHas(*resource, PROPERTY_MAGIC);
            unlimited = !spell && InvHas(*resource, PROPERTY_INFINITY_COUNT);
            const Recipe* recipe = resource->producingRecipe;
            hasInfo = FindRecipeProducing(r) >= 0 || !resource->desc.empty();
            // Unseen stock sets the mark, and so does an enabled recipe, whether or not the item
            // has been seen.
            badge = (resource->unseen && resource->GetStockCount() != 0) || (recipe && recipe->enabled);
            // The selected item's picture and title are renewed only when it lies on the page
            // shown; on other pages they stay as they were.
            if (r == selectedResource) {
                selectedSprite = resource->mainImage ? resource->mainImage->Clone() : nullptr;
                if (layout) {
                    InvShow(layout->FindObject("inv_selected_icon"), true);
                    InvText(layout->FindObject("inv_selected_text"), resource->title);
                    InvShow(layout->FindObject("rodad_but"), hasInfo || spell);
                }
            }
            if (spell) manaCost = SpellManaCost(*resource);
            amount = unlimited || !board ? 0 : board->GetFreeResourceCount(r);
            // An item with nothing free shows "0" if it was gained before or has orders, and no
            // number if it was never gained. With no orders, -3 free is blank; with 2 orders, the
            // -3 is printed.
            const bool blank =
                unlimited || spell || (orders == 0 && amount < 1 && (amount != 0 || resource->neverGained));
            if (!blank) countText = FormatThousands(amount);
        }
        engLayoutObject* build = InvChild(slot, "build");
        InvShow(build, orders >= 1);
        if (orders >= 1) InvSend(InvChild(build, "num"), engLayoutRequest::KIND_VALUE, TaggedValue(orders));
        if (button) {
            // The scroll stands for an item known by its recipe or description, of which none is
            // free and none was ever gained.
            const bool scroll = resource && hasInfo && resource->neverGained && amount == 0;
            button->SetImage(scroll ? kScrollImage : kSlotImage, engLayoutButton::IMAGE_NORMAL);
            button->SetImage(scroll ? kScrollGlowImage : kSlotCheckedImage, engLayoutButton::IMAGE_PRESSED);
        }
        InvShow(InvChild(slot, "inv_infinity"), unlimited);
        engLayoutObject* mana = InvChild(slot, "mana");
        InvShow(mana, spell);
        if (spell) InvSend(InvChild(mana, "c"), engLayoutRequest::KIND_VALUE, TaggedValue(manaCost));
        // Empty slots get an empty text too, otherwise the hint would go on naming the item of the
        // previous page.
        if (hint.IsValid())
            hint->SetText(slot,
                          resource ? TextConverter::Instance()->Utf8ToWide(resource->title.c_str()) : std::wstring());
        InvText(InvChild(slot, "inv_count"), countText);
        InvShow(InvChild(slot, "first_time"), resource && badge);
    }
    // Depends on the selection alone, so the panel stays visible while the player leafs to pages
    // without the selected item.
    if (layout) InvShow(layout->FindObject("sel_info"), selectedResource != -1);
    RebuildPages();
    if (layout) {
        layout->ClearEvents();
        layout->Update(0.0f);
        engLayoutObject* prev = layout->FindObject("prev_page");
        engLayoutObject* next = layout->FindObject("next_page");
        InvShow(prev, false);
        InvShow(next, false);
        // Both arrows were hidden above. With 3 pages, page 0 shows only next, page 1 both and
        // page 2 only prev.
        if (tab && tab->pageCount > 1) {
            InvShow(prev, tab->page > 0);
            InvShow(next, tab->page < tab->pageCount - 1);
        }
    }
    RefreshTechInfo();
}

void InventoryDialog::StartGlow(ItemIcon& icon) {
    engParticleManager* particles = engParticleManager::Instance();
    // A negative result means the effect could not be loaded; the icon is then shown without a
    // glow.
    if (!particles || particles->LoadEmitter("res_glow_invent") < 0) return;
    icon.glow.reset(particles->CreateEmitter("res_glow_invent"));
    if (!icon.glow) return;
    icon.glow->Start(vec2<float>(icon.x, icon.y));
    // A random wait keeps the glows of one page from running in step. Update counts it down before
    // it advances the emitter.
    icon.glowDelay = RandomUnit() * 3.0f;
    icon.glowClock = 0.0f;
}

// The resource does not hold the cost itself. The first id under PROPERTY_MAGIC_ITEM leads to the
// world's item with that property, and its PROPERTY_USE_MANA is cut to a whole number: 12.7 gives
// 12. Without a world or such an item the cost is 0.
int InventoryDialog::SpellManaCost(const ResourceType& resource) {
    const World* world = CurrentWorld;
    if (!world) return 0;
    const std::vector<int32_t>& kinds = resource.properties.FindValue(PROPERTY_MAGIC_ITEM).propertyIds;
    const Item* item = world->FindItemWithProperty(kinds.empty() ? 0 : kinds.front());
    return item ? static_cast<int>(item->GetFloat(PROPERTY_USE_MANA, 0.0f, 0.0f)) : 0;
}

engLayoutObject* InventoryDialog::SlotGroup() const {
    // A successful lookup is kept, hence the mutable member; a failed one is tried again at the
    // next call. The layout owns the object, so the pointer is good only as long as the layout
    // keeps it.
    if (!slotGroup && layout) slotGroup = layout->FindObject("inv_group");
    return slotGroup;
}

int InventoryDialog::ItemAt(int index) const {
    const InventoryTab* tab = CurrentTabRecord();
    if (!tab || index < 0 || index >= static_cast<int>(tab->items.size())) return -1;
    return tab->items[static_cast<size_t>(index)];
}

engLayoutObject* InventoryDialog::SlotObject(int slot) const {
    engLayoutObject* group = SlotGroup();
    return group ? group->GetChild(slot) : nullptr;
}

bool InventoryDialog::HitSlotGroup(const vec2<int>& point) const {
    engLayoutObject* group = SlotGroup();
    return group && group->HitTestDeep(point);
}

int InventoryDialog::SlotResource(int slot) const {
    const InventoryTab* tab = CurrentTabRecord();
    // Slot 3 on page 1 with 20 per page is item 23. If the tab has only 21 items, ItemAt finds 23
    // out of range and returns -1.
    return tab ? ItemAt(tab->page * itemsPerPage + slot) : -1;
}

// Sets the check mark only: other slots are not unchecked and selectedResource is not changed.
void InventoryDialog::CheckSlot(int slot) {
    if (auto* button = dynamic_cast<engLayoutButton*>(SlotObject(slot))) button->SetChecked(true);
}

void InventoryDialog::ClearSelection() {
    if (!layout) return;
    InvSend(layout->FindObject("inv_selected_icon"), engLayoutRequest::KIND_VALUE, TaggedValue::FromString(""));
    InvText(layout->FindObject("inv_selected_text"), "");
    InvShow(layout->FindObject("rodad_but"), false);
}

// Three cases decide the selection: a grid slot selects its item, a cell of the crafting table
// keeps the current item, and anything else, null included, deselects. selectedResource keeps its
// old value until near the end, so that a real change can be told from a repeated click.
void InventoryDialog::SelectSlot(engLayoutObject* object) {
    selectedSprite.Reset();
    engLayoutObject* group = SlotGroup();
    engLayoutObject* cells = layout ? layout->FindObject("rodad_group") : nullptr;
    int chosen = -1;
    if (object && group && object->GetParent() == group) {
        auto* button = dynamic_cast<engLayoutButton*>(object);
        if (button) CheckOnly(button);
        const int r = SlotResource(object->GetIndexInParent());
        const ResourceType* resource = GetResourceById(r);
        if (resource && resource->name == HashStringBase<32>("club")) StartTutorialStepByName("weapon_res");
        // The button must still be checked after CheckOnly. A slot whose button ends up unchecked
        // leaves chosen at -1, which deselects.
        if (button && button->IsChecked() && resource) {
            selectedSprite = resource->mainImage ? resource->mainImage->Clone() : nullptr;
            chosen = r;
        }
        if (resource && resource->unseen) {
            // Looked up again because the pointer above is const. The grid is not rebuilt here:
            // RefreshGrid checks the slot of selectedResource, which is still the old one. The
            // mark of this slot is therefore hidden by hand.
            GetResourceById(r)->unseen = false;
            RefreshTabs(true);
            InvShow(InvChild(object, "first_time"), false);
        }
        const int recipe = FindRecipeProducing(chosen);
        bool hasInfo = recipe >= 0;
        if (!hasInfo && resource) hasInfo = InvHas(*resource, PROPERTY_MAGIC) || !resource->desc.empty();
        if (rodadPanel) {
            rodadPanel->unlearnedRecipe = false;
            // While a result is in flight the table is left alone; Update takes the result when
            // the flight ends.
            if (!flyingResult) {
                if (recipe < 0) {
                    rodadPanel->ReturnGrid();
                    rodadPanel->ClearPattern();
                    rodadPanel->Refresh();
                } else {
                    // The finished result is taken off the table before another recipe is laid out
                    // on it.
                    rodadPanel->TakeResult();
                    rodadPanel->ShowRecipe(recipe, true);
                }
            }
        }
        const ResourceType* picked = GetResourceById(chosen);
        if (layout) {
            InvShow(layout->FindObject("sel_info"), picked != nullptr);
            if (picked) {
                InvText(layout->FindObject("inv_selected_text"), picked->title);
                InvShow(layout->FindObject("rodad_but"), hasInfo);
            }
        }
    } else if (object && cells && object->GetParent() == cells) {
        chosen = selectedResource;
    }
    if (layout) {
        layout->Update(0.0f);
        layout->Update(0.0f);
        layout->ClearEvents();
    }
    // A new item starts again at amount 1, and the selector's animation is set back with it so
    // that it shows the same number. Choosing the same item again keeps the amount.
    if (chosen != selectedResource) {
        selectedResource = chosen;
        countMultiplier = 1;
        if (SpineLayoutManager* spines = SpineLayoutManager::PeekInstance())
            spines->Play(HashStringBase<32>("table"), AMOUNT_1_IDLE, true, 0.0f);
        if (rodadPanel) rodadPanel->UpdateCountTexts(selectedResource);
    }
    RefreshTechInfo();
}

void InventoryDialog::LocateResource(int resource, int& tab, int& page, int& slot) const {
    // The outputs start as the current view with slot -1, so an unknown resource leaves the caller
    // where it is.
    tab = currentTab;
    const InventoryTab* current = CurrentTabRecord();
    page = current ? current->page : 0;
    slot = -1;
    const ResourceType* record = GetResourceById(resource);
    if (!record) return;
    const int home = InvTabOfKind(record->application);
    // A kind without a tab of its own is looked for in the current tab.
    if (home >= 0 && (!current || currentTab != home)) tab = home;
    if (tab < 0 || tab >= static_cast<int>(tabs.size())) return;
    const std::vector<int32_t>& items = tabs[static_cast<size_t>(tab)].items;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == resource) {
            // With 20 per page, item 47 lies on page 2, slot 7.
            page = static_cast<int>(i) / itemsPerPage;
            slot = static_cast<int>(i) % itemsPerPage;
            return;
        }
}

// Brings the resource into view without selecting it: selectedResource is untouched, and the
// returned slot lets the caller do the rest.
int InventoryDialog::SelectResource(int resource) {
    int tab = 0;
    int page = 0;
    int slot = -1;
    LocateResource(resource, tab, page, slot);
    const InventoryTab* current = CurrentTabRecord();
    if (tab != currentTab || !current || page != current->page) {
        SelectTab(tab);
        RefreshTabs(false);
        // The page is written after RefreshTabs, because only then does CurrentTabRecord return
        // the new tab. The RefreshGrid below then draws the right page.
        if (InventoryTab* shown = CurrentTabRecord()) shown->page = page;
    }
    RefreshGrid();
    return slot;
}

void InventoryDialog::RefreshTechInfo() {
    techInfoDirty = false;
    if (!layout) return;
    // The item lying as the table's result goes before the selected one.
    int r = rodadPanel ? rodadPanel->resultResource : -1;
    if (r == -1) r = selectedResource;
    const Recipe* recipe = GetResourceById(r) ? InvRecipeOf(r) : nullptr;
    Reciper* book = Reciper::PeekInstance();
    const TechNode* node = recipe && book ? book->GetTechNode(recipe->techIndex, recipe->techTier) : nullptr;
    const bool active = node && node->state == TECH_RESEARCHING;
    engLayoutObject* info = layout->FindObject("tech_info");
    // An active node implies a recipe, since the node is looked up only with one; recipe can be
    // used below without a check.
    if (active) {
        InvText(InvChild(info, "title"), node->title);
        engLayoutObject* bar = InvChild(info, "bar");
        InvSend(bar, engLayoutRequest::KIND_VALUE, TaggedValue(node->progress));
        // Where the bar would stand after one more craft, hence rodadCount + 1. It is sent as the
        // bar's second value, beside the present progress.
        const float next =
            node->progress + ResearchStep(static_cast<int>(node->recipes.size()), recipe->rodadCount + 1);
        InvSend(bar, engLayoutRequest::KIND_VALUE + 1, TaggedValue(next));
    }
    // The two objects take turns: the title is shown whenever no research is.
    InvShow(info, active);
    InvShow(layout->FindObject("ct_title"), !active);
}

// Only raises flags; Update does the work once, however many resources changed. An item whose
// stock falls to zero is still listed, so it keeps its place until the tabs are next rebuilt.
void InventoryDialog::OnStorageChanged(const iqArray<int>& resources) {
    const InventoryTab* current = CurrentTabRecord();
    if (!current) return;
    for (const int r : resources) {
        int tab = 0;
        int page = 0;
        int slot = -1;
        LocateResource(r, tab, page, slot);
        const ResourceType* resource = GetResourceById(r);
        // Newly in stock: it needs a place in its tab first.
        if (slot == -1 && resource && resource->GetStockCount() != 0 && InvTabOf(*resource) >= 0) tabsDirty = true;
        if (slot != -1 && tab == currentTab && page == current->page) gridDirty = true;
    }
}

void InventoryDialog::ShowSelectedRecipe() {
    if (!rodadPanel) return;
    // Without a recipe the index is negative, and the panel gets it as it is.
    rodadPanel->ShowRecipe(FindRecipeProducing(selectedResource), false);
    rodadPanel->MatchGrid();
    rodadPanel->UpdateResult();
    rodadPanel->Refresh();
}

// ---- Frame --------------------------------------------------------------------------

int InventoryDialog::Update(float dt) {
    if (flyingResult) {
        if (flyingResult->IsAnimating()) flyingResult->UpdateAnimations(dt);
        // Asked again after the step, so the landing is handled in the same frame in which the
        // flight ends. The reset at the end lets SelectSlot change the table again.
        if (!flyingResult->IsAnimating()) {
            if (rodadPanel) {
                rodadPanel->TakeResult();
                rodadPanel->UpdateResult();
            }
            if (Game* game = Game::PeekInstance())
                if (game->hud) game->hud->Refresh();
            flyingResult.Reset();
        }
    }
    for (Ref<Sprite>& icon : flyingIngredients)
        if (icon) icon->UpdateAnimations(dt);
    for (ItemIcon& icon : slotIcons) {
        if (!icon.glow) continue;
        // The glow's clock stands still during the wait, including the frame in which the wait
        // runs out.
        if (icon.glowDelay > 0.0f) {
            icon.glowDelay -= dt;
            continue;
        }
        if (icon.glow->GetState() == engParticleEmitterRef::IDLE ||
            icon.glow->GetState() == engParticleEmitterRef::PAUSED)
            continue;
        icon.glowClock += dt;
        // Short frames are gathered and passed on as one step, so no time is lost. If the step
        // were 0.03 s, frames of 0.016 s would update the emitter every second frame with 0.032.
        if (icon.glowClock > engParticleEmitterRef::STEP_SECONDS) {
            icon.glow->Update(icon.glowClock);
            icon.glowClock = 0.0f;
        }
    }
    if (hint.IsValid()) hint->Update(dt);
    if (tabsDirty || gridDirty || techInfoDirty) {
        // The refresh drops the events its own changes queue; a press the
        // player made in this frame is kept.
        std::vector<engLayoutRequest> queued;
        if (layout)
            for (int i = 0; i < layout->GetEventCount(); ++i) queued.push_back(*layout->GetEvent(i));
        if (tabsDirty) {
            tabsDirty = false;
            RebuildTabs();
            // The grid is held back here and rebuilt once below through gridDirty.
            RefreshTabs(true);
            gridDirty = true;
        }
        if (gridDirty) RefreshGrid();
        // RefreshGrid ends with RefreshTechInfo, which clears this flag, so this call runs only
        // when the grid was not rebuilt.
        if (techInfoDirty) RefreshTechInfo();
        if (layout) {
            layout->ClearEvents();
            for (const engLayoutRequest& event : queued) layout->PostEventRecord(event);
        }
    }
    return Dialog::Update(dt);
}

void InventoryDialog::Draw() {
    if (!IsShown() || !layout || !layout->IsLoaded()) return;
    Dialog::Draw();
    // Drawn after the window, so the flying icons pass over its slots and panels.
    for (Ref<Sprite>& icon : flyingIngredients)
        if (icon) DrawFlyingIcon(*icon);
    if (flyingResult) DrawFlyingIcon(*flyingResult);
}

void InventoryDialog::DrawFlyingIcon(Sprite& icon) {
    // Full white, so that a colour set by earlier drawing does not tint the icon.
    if (g_Engine) g_Engine->SetColor(255, 255, 255, 255);
    icon.Draw(false);
}

void InventoryDialog::OnKey(int key, bool down) {
    Dialog::OnKey(key, down);
    // Only the press reaches the recipe editor; passing the release too would run each editor key
    // twice.
    if (down) OnEditorKey(key);
}
