// The character sheet's data and view: the list of dwarves and its order,
// the item tabs and pages, and how the sheet is built and drawn.
#include "ui/CharInvDialog.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "creatures/AI.h"
#include "data/GameSettings.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/Delegates.h"
#include "framework/core/SharedNames.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/TaggedValue.h"
#include "framework/media/SpineAniWrapper.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutHint.h"
#include "framework/ui/engLayoutImageHolder.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutRequest.h"
#include "quests/TutorialSteps.h"
#include "session/Game.h"
#include "session/Sprite.h"
#include "ui/CharInvActionMenu.h"
#include "ui/FastPanelDialog.h"
#include "ui/FastPanelParts.h"
#include "ui/InventoryDialog.h"
#include "ui/PageMarkers.h"
#include "ui/WarningDialog.h"
#include "world/World.h"

namespace {

using panelparts::Send;
using panelparts::Show;

constexpr int kKeySpace = 32;
// Multiplied by the scale of the layout's "char_target" object when the portrait is drawn, so
// resizing that object resizes the dwarf with it.
constexpr float kPortraitScale = 2.3f;
// Upper limit for the larger side of an icon. Smaller sprites are not enlarged to reach it.
constexpr float kIconFit = 65.0f;

// What an equipment cell shows while nothing is worn there. A null hint means the slot has no hint
// text.
struct EmptyCellLook {
    const char* image;
    const char* hint;
};
// Indexed by equipment slot, the same index used for Worker::equipment and the children of
// "cells". Reordering the slots means reordering this table too.
constexpr EmptyCellLook kEmptyCells[CharInvDialog::SLOT_COUNT] = {
    {"gfx/ui/new_interface/inventory/helmet", nullptr},  {"gfx/ui/new_interface/inventory/boots", nullptr},
    {"gfx/ui/new_interface/inventory/body", nullptr},    {"gfx/ui/new_interface/inventory/pickaxe", "HintTool1"},
    {"gfx/ui/new_interface/inventory/axe", "HintTool2"}, {"gfx/ui/new_interface/inventory/weapon", "HintWeapon"},
    {"gfx/ui/new_interface/inventory/slot", nullptr},
};
constexpr const char* kFullCell = "gfx/ui/new_interface/inventory/full_slot";

// Passes a null object through as null, so lookups can be nested, as with "build" and its "num" in
// Refresh.
engLayoutObject* Child(engLayoutObject* object, const char* var) { return object ? object->FindByVar(var) : nullptr; }

std::wstring Wide(const std::string& utf8) { return TextConverter::Instance()->Utf8ToWide(utf8.c_str()); }

void SetText(engLayoutObject* object, const std::string& utf8) {
    Send(object, engLayoutRequest::KIND_VALUE, TaggedValue::FromString(utf8));
}

// Gives an empty string for a slot outside the table as well as for one without a hint. Refresh
// relies on this, because the layout may hold more cells than there are slots.
std::string HintOfSlot(int slot) {
    if (slot < 0 || slot >= CharInvDialog::SLOT_COUNT || !kEmptyCells[slot].hint) return std::string();
    return LocalizeUtf8(kEmptyCells[slot].hint);
}

bool Has(const ResourceType& resource, int property) { return resource.properties.bits.Has(property); }

// Either sign of death is enough. Callers combine this with soulPhase 2 to pick out the dead
// dwarves the sheet still shows.
bool IsDeadDwarf(const Worker& dwarf) { return dwarf.state == AIAction::Dead || dwarf.dead != 0; }

// The colony's pending craft orders of the resource.
int PendingCrafts(int resource) {
    // An unknown resource counts as 0 orders, so Refresh can pass the item of an empty grid cell
    // without checking it first.
    const AIManager* board = AIManager::PeekInstance();
    return board && GetResourceById(resource) ? board->CountRodadRequests(resource) : 0;
}

// The sprite of the resource's icon; none without one.
Ref<Sprite> IconOf(const ResourceType* resource) {
    return resource && resource->mainImage ? Ref<Sprite>(resource->mainImage.Get()) : Ref<Sprite>();
}

// Draws the icon at the anchor: fitted into 65 pixels, in the anchor's colour.
void DrawIconAt(Sprite* sprite, engLayoutObject* anchor) {
    if (!sprite || !anchor) return;
    const vec2<int> size = sprite->GetSize();
    const int larger = std::max(size.x, size.y);
    // Scales by the larger side to keep the proportions: a 130x40 sprite gets 65 / 130 = 0.5,
    // while a 40x30 one stays at 1. Scale, position and colour are all set before each draw
    // because the same resource icon can appear in several places on the sheet.
    sprite->SetScale(larger > kIconFit ? kIconFit / static_cast<float>(larger) : 1.0f);
    sprite->SetPosition(anchor->GetWorldPosition());
    TBaseColor<int> color;
    anchor->GetDrawColor(color);
    sprite->SetColor(color);
    sprite->Draw(false);
}

}  // namespace

// On phone layouts this also writes 12 into InventoryDialog::itemsPerPage. That is a shared
// static, so the change outlasts the call and is seen by other users of the field.
int32_t CharInvPageSize() {
    const GameSettings* settings = GameSettings::PeekInstance();
    if (settings && settings->UsesPhoneLayouts()) InventoryDialog::itemsPerPage = 12;
    return InventoryDialog::itemsPerPage;
}

// ---- Construction -------------------------------------------------------------------

CharInvDialog::CharInvDialog() : Dialog(true, "ui_char_info") {
    if (layout) {
        hint = SharedRef<engLayoutHint>(new engLayoutHint(layout, "", 0.3f, 2));
        // The listener draws the item sprites and the portrait while the layout is being drawn;
        // see DrawObject.
        layout->SetListener(new ItemDrawListener(this));
    }
    // Created even when there is no layout, since Refresh and RebuildItems use tabs without a null
    // check.
    tabs = new Tabs();
}

CharInvDialog::~CharInvDialog() {
    // The callback is cleared before the portrait is let go, just as UpdatePortrait does before
    // replacing it.
    if (portrait) portrait->finishedCallback.Reset();
    actionMenu.Reset();
    warning.Reset();
}

// Null when current is outside the list. That happens with an empty list, so callers have to check
// the result.
Worker* CharInvDialog::ShownDwarf() const {
    if (current < 0 || current >= static_cast<int>(dwarves.size())) return nullptr;
    return dwarves[static_cast<size_t>(current)].Get();
}

void CharInvDialog::Open() {
    Dialog::Open();
    if (layout) {
        // The full icon sizes are read before Refresh runs, because UpdateHealthAndFood shrinks a
        // partly filled icon and needs the unshrunk scale to calculate from.
        if (engLayoutObject* e1 = layout->FindObject("e1")) healthIconScale = e1->GetScale().x;
        if (engLayoutObject* f1 = layout->FindObject("f1")) foodIconScale = f1->GetScale().x;
    }
    current = 0;
    // The list and the tabs must both exist before Refresh, which reads the shown dwarf and the
    // items of the current tab.
    BuildDwarfList();
    CreateTabs();
    Refresh();
    // Takes the tab from the checked category button and then refreshes again, since the tab and
    // the selected resource may have changed.
    UpdateCategories(false);
    // Refresh does not touch the portrait, so whoever changes the shown dwarf has to call this as
    // well.
    UpdatePortrait();
    if (layout) layout->Update(0.0f);
    StartTutorialStepByName("equiping");
}

// ---- The dwarves --------------------------------------------------------------------

bool CharInvDialog::CompareDwarves(const Worker* a, const Worker* b) {
    // A deathNumber of 0 sorts before any positive one. Positive ones go in ascending order, and
    // dwarves with 0 go by descending dwarfNumber. For example, dwarves 3 and 7 with deathNumber 0
    // and two others with deathNumbers 2 and 1 come out as 7, 3, then 1, 2.
    const int da = a->deathNumber;
    const int db = b->deathNumber;
    if (da > 0 && db > 0) return da < db;
    if (da == 0 && db > 0) return true;
    if (da > 0 && db == 0) return false;
    // Equal numbers give false in both directions, as std::sort requires of its comparison.
    return a->dwarfNumber > b->dwarfNumber;
}

// Rebuilds the list from the roster, sorts it, and then moves current to the dwarf selected in the
// panel or controlled in the game, if there is one. The search for that dwarf must follow the
// sort, because current is an index into the sorted list.
void CharInvDialog::BuildDwarfList() {
    dwarves.clear();
    AIManager* board = AIManager::PeekInstance();
    if (board)
        for (int i = 0; i < board->workers.Size(); ++i) {
            Worker* dwarf = board->workers[i].Get();
            if (!dwarf) continue;
            // A dead dwarf is listed only while its soulPhase is 2.
            if (IsDeadDwarf(*dwarf) && dwarf->soulPhase != 2) continue;
            dwarves.emplace_back(dwarf);
        }
    std::sort(dwarves.begin(), dwarves.end(),
              [](const Ref<Worker>& a, const Ref<Worker>& b) { return CompareDwarves(a.Get(), b.Get()); });
    const Game* game = Game::PeekInstance();
    const AI* panelDwarf = game && game->hud ? game->hud->GetSelected() : nullptr;
    const IEnemyBase* controlled = game ? game->selectedCreature.Get() : nullptr;
    if (board && (panelDwarf || controlled)) {
        // Of two such dwarves the later one in roster order wins.
        for (int i = 0; i < board->workers.Size(); ++i) {
            Worker* dwarf = board->workers[i].Get();
            if (!dwarf ||
                (static_cast<const AI*>(dwarf) != panelDwarf && static_cast<const IEnemyBase*>(dwarf) != controlled))
                continue;
            // A selected dwarf that was left out of the list matches nothing here, and current
            // stays as it was.
            for (size_t k = 0; k < dwarves.size(); ++k)
                if (dwarves[k].Get() == dwarf) current = static_cast<int32_t>(k);
        }
    }
    // An index past the end falls back to the last dwarf: with 3 dwarves, 5 becomes 2. An empty
    // list gives -1, for which ShownDwarf returns null.
    if (current < 0 || current >= static_cast<int>(dwarves.size())) current = static_cast<int32_t>(dwarves.size()) - 1;
}

// ---- Tabs ---------------------------------------------------------------------------

void CharInvDialog::CreateTabs() {
    // The position of a tab in this list is also the index of its button under "category";
    // UpdateCategories uses one number for both.
    tabs->tabs.clear();
    for (int kind = 0; kind < 3; ++kind) {
        ItemTab tab;
        tab.kind = kind;
        tab.selected = 0;
        tabs->tabs.push_back(tab);
    }
    // RebuildItems calls back into CreateTabs when there are no tabs. The three tabs are in place
    // by now, so the two do not recurse further.
    RebuildItems();
    // Read after the items are filled in, since the lists were empty until then.
    selectedResource = tabs->GetSelectedItem();
}

// Sorts the level's resources into the three tabs and checks the button of the current one. The
// cells are not redrawn from the new lists here; that takes a Refresh afterwards.
void CharInvDialog::RebuildItems() {
    if (tabs->tabs.empty()) {
        CreateTabs();
        return;
    }
    // The tabs are kept and only emptied, so the current tab survives a rebuild and no item is
    // listed twice.
    tabs->ClearItems();
    const World* world = panelparts::CurrentLevel();
    if (world)
        for (const ResourceType& resource : world->resources) {
            if (!resource.available) continue;
            // A resource with no stock stays listed while craft orders for it are pending, so that
            // Refresh can show the order count on its cell.
            if (resource.GetStockCount() == 0 && PendingCrafts(resource.index) < 1) continue;
            // Creature equipment alone passes, and of that not the base clothes, base weapons,
            // magic or resources marked as kept off this sheet.
            if (Has(resource, PROPERTY_NO_CHAR_INV) || Has(resource, PROPERTY_BASE_CLOTH) ||
                Has(resource, PROPERTY_BASE_WEAPON) || Has(resource, PROPERTY_MAGIC) ||
                resource.application != APPLICATION_CREATURE)
                continue;
            // The slot is tested before the properties, so an elixir with a clothing slot would
            // land among the clothes. The range tests depend on the order of the slot constants. A
            // resource that matches no branch gets no tab.
            const int kind = resource.equipSlot;
            if (kind >= SLOT_HELMET && kind <= SLOT_CLOTH)
                tabs->AddItem(CHAR_TAB_CLOTHES, resource.index);
            else if (kind >= SLOT_TOOL1 && kind <= SLOT_WEAPON)
                tabs->AddItem(CHAR_TAB_TOOLS, resource.index);
            else if (Has(resource, PROPERTY_ELIXIR) || Has(resource, PROPERTY_SKILL_SCROLL) ||
                     Has(resource, PROPERTY_MAGIC_ELEXIR) || kind == SLOT_ITEM)
                tabs->AddItem(CHAR_TAB_ITEMS, resource.index);
        }
    // Pages are worked out once all items have been added.
    tabs->Paginate();
    SelectCategory(tabs->currentTab);
}

// Checks one category button and unchecks the grid cells. It does not set currentTab itself;
// UpdateCategories later reads the tab back from the checked button.
void CharInvDialog::SelectCategory(int index) {
    if (!layout) return;
    engLayoutObject* categories = layout->FindObject("category");
    if (categories && index >= 0 && index < categories->GetChildCount())
        CheckOnly(dynamic_cast<engLayoutButton*>(categories->GetChild(index)));
    if (engLayoutObject* group = layout->FindObject("inv_group"))
        for (int i = 0; i < group->GetChildCount(); ++i)
            Send(group->GetChild(i), engLayoutRequest::KIND_VALUE, TaggedValue::FromBool(false));
    // Events are cleared after the state changes made from code, as Refresh, UpdateCategories and
    // UpdatePages also do. Keep this after the changes.
    layout->ClearEvents();
}

// ---- The view -----------------------------------------------------------------------

void CharInvDialog::Refresh() {
    // Brings the whole sheet except the portrait up to date. The equipment cells come first and
    // the inventory grid second; both feed the selection shown below them through selectionText
    // and selectedIcon.
    if (current < 0 || current >= static_cast<int>(dwarves.size())) current = 0;
    Worker* dwarf = ShownDwarf();
    std::string selectionText;
    int remembered = -1;
    bool rememberedScroll = false;
    // Looked up once and kept. DrawObject compares against this pointer to recognise the grid's
    // cells.
    if (!inventoryGroup && layout) inventoryGroup = layout->FindObject("inv_group");
    if (inventoryGroup) {
        selectedIcon.Reset();
        if (dwarf) {
            equipmentIcons.clear();
            if (engLayoutObject* cells = layout->FindObject("cells")) {
                // A spirit has its equipment cells and the "eye" object hidden, but the icon list
                // is still filled.
                const bool spirit = IsDeadDwarf(*dwarf) && dwarf->soulPhase == 2;
                Show(cells, !spirit);
                Show(layout->FindObject("eye"), !spirit);
                // Covers both slots without a cell and cells without a slot. With 7 slots and 9
                // cells, i runs to 8 and the last two cells count as empty.
                const int last = std::max(SLOT_COUNT - 1, cells->GetChildCount() - 1);
                for (int i = 0; i <= last; ++i) {
                    engLayoutObject* cell = i < cells->GetChildCount() ? cells->GetChild(i) : nullptr;
                    const int item = i < SLOT_COUNT ? dwarf->equipment[i] : -1;
                    const ResourceType* resource = GetResourceById(item);
                    ItemIcon icon;
                    if (resource) icon.sprite = IconOf(resource);
                    // Added for empty slots and missing cells too, so that an index in this list
                    // equals the slot number DrawObject looks up.
                    equipmentIcons.push_back(icon);
                    if (!cell) continue;
                    // A selectedCell of -1 means the selection is in the inventory grid, and then
                    // no equipment cell is checked.
                    const bool checked = i == selectedCell;
                    Send(cell, engLayoutRequest::KIND_VALUE, TaggedValue::FromBool(checked));
                    auto* holder = dynamic_cast<engLayoutImageHolder*>(cell);
                    if (!resource) {
                        const std::string hintText = HintOfSlot(i);
                        if (hint.IsValid()) hint->SetText(cell, Wide(hintText));
                        if (holder && i < SLOT_COUNT) holder->SetImage(kEmptyCells[i].image, 0);
                        // The text of "ico" stays blank in either case; the item's sprite is drawn
                        // at that object by DrawObject.
                        SetText(Child(cell, "ico"), std::string());
                        // A selected empty slot has no icon, so its hint serves as the selection
                        // text.
                        if (checked) selectionText = hintText;
                    } else {
                        if (checked) {
                            // The selection follows what is worn in the cell, so changing the
                            // dwarf or its equipment changes the selected resource too.
                            selectedResource = item;
                            selectedIcon = IconOf(resource);
                            selectionText = resource->title;
                        }
                        SetText(Child(cell, "ico"), std::string());
                        if (holder) holder->SetImage(kFullCell, 0);
                        if (hint.IsValid()) hint->SetText(cell, Wide(resource->title));
                    }
                }
            }
        }
        inventoryIcons.clear();
        for (int p = 0; p < inventoryGroup->GetChildCount(); ++p) {
            engLayoutObject* cell = inventoryGroup->GetChild(p);
            const int w = tabs->GetItemAt(p);
            const int queued = PendingCrafts(w);
            engLayoutObject* build = Child(cell, "build");
            Show(build, queued > 0);
            // The number is sent only when there are orders, as the badge is hidden otherwise.
            if (queued > 0) Send(Child(build, "num"), engLayoutRequest::KIND_VALUE, TaggedValue(queued));
            if (dwarf)
                Show(Child(cell, "u"), w >= 0 && std::find(dwarf->ammunition.begin(), dwarf->ammunition.end(), w) !=
                                                     dwarf->ammunition.end());
            const ResourceType* resource = GetResourceById(w);
            // An empty cell is cleared completely and adds no icon. DrawObject finds icons by cell
            // index, so the filled cells have to come before the empty ones.
            if (!resource) {
                Send(cell, engLayoutRequest::KIND_VALUE, TaggedValue::FromBool(false));
                if (hint.IsValid()) hint->SetText(cell, std::wstring());
                Show(Child(cell, "inv_icon"), false);
                Show(Child(cell, "inv_infinity"), false);
                SetText(Child(cell, "inv_count"), std::string());
                Show(Child(cell, "first_time"), false);
                continue;
            }
            if (hint.IsValid()) hint->SetText(cell, Wide(resource->title));
            engLayoutObject* anchor = Child(cell, "inv_icon");
            // The anchor only marks the place. DrawObject draws the sprite there whether or not
            // the anchor is visible.
            Show(anchor, false);
            ItemIcon icon;
            icon.sprite = IconOf(resource);
            if (anchor) {
                icon.x = anchor->GetWorldPosition().x;
                icon.y = anchor->GetWorldPosition().y;
            }
            inventoryIcons.push_back(icon);
            const bool infinite = resource->IsInfinite();
            const std::string count = infinite ? std::string() : FastPanelDialog::CountText(resource->GetStockCount());
            // Requires that no equipment cell is selected, so an item that is both worn and in the
            // grid is not highlighted twice.
            const bool checked = w == selectedResource && selectedCell == -1;
            Send(cell, engLayoutRequest::KIND_VALUE, TaggedValue::FromBool(checked));
            if (checked) {
                selectionText = resource->title;
                selectedIcon = IconOf(resource);
                // Set for a grid selection alone. With a worn item selected it stays -1, and
                // "rodad_but" is hidden.
                remembered = w;
                rememberedScroll = Has(*resource, PROPERTY_SKILL_SCROLL);
            }
            Show(Child(cell, "inv_infinity"), infinite);
            SetText(Child(cell, "inv_count"), count);
            Show(Child(cell, "first_time"), resource->unseen);
        }
    }
    if (layout) {
        // Text or icon alone is enough, which covers both an empty slot with a hint and a resource
        // without an icon.
        const bool selection = selectedIcon || !selectionText.empty();
        Show(layout->FindObject("sel_base"), selection);
        if (selection) {
            SetText(layout->FindObject("inv_selected_icon"), std::string());
            SetText(layout->FindObject("inv_selected_text"), selectionText);
        }
        // The button needs something to show: a producing recipe, a skill scroll or a description.
        const ResourceType* kept = GetResourceById(remembered);
        Show(layout->FindObject("rodad_but"),
             kept && (kept->producingRecipe || rememberedScroll || !kept->desc.empty()));
        layout->ClearEvents();
        // Both arrows are hidden first, so a tab without pages needs no branch of its own.
        Show(layout->FindObject("prev_page"), false);
        Show(layout->FindObject("next_page"), false);
        if (tabs->HasPages()) {
            Show(layout->FindObject("prev_page"), tabs->HasPrevPage());
            Show(layout->FindObject("next_page"), tabs->HasNextPage());
        }
        const int count = static_cast<int>(dwarves.size());
        // The arrows stop at the ends of the list. With 3 dwarves, index 0 shows next, 1 shows
        // both and 2 shows previous; with none, neither is shown.
        Show(layout->FindObject("_prev_char"), current > 0);
        Show(layout->FindObject("prev_char"), current > 0);
        Show(layout->FindObject("_next_char"), current < count - 1);
        Show(layout->FindObject("next_char"), current < count - 1);
        std::string name = "%1";
        // The qualified call uses AI's own GetName even if Worker overrides it.
        FormatArg(name, dwarf ? dwarf->AI::GetName() : std::string());
        SetText(layout->FindObject("char_name"), dwarf ? name : std::string());
    }
    UpdatePages();
    if (layout) layout->Update(0.0f);
    UpdateHealthAndFood();
    UpdateSkills();
}

// Enables the category buttons that have items, updates their badges of unseen items and takes
// over the checked one as the current tab. With skipRefresh set, the caller has to refresh the
// grid.
void CharInvDialog::UpdateCategories(bool skipRefresh) {
    engLayoutObject* categories = layout ? layout->FindObject("category") : nullptr;
    if (categories) {
        engLayoutButton* checked = nullptr;
        int checkedIndex = -1;
        const World* world = panelparts::CurrentLevel();
        for (int i = 0; i < categories->GetChildCount(); ++i) {
            engLayoutObject* child = categories->GetChild(i);
            engLayoutObject* image = child->GetChildCount() > 0 ? child->GetChild(0) : nullptr;
            const bool filled = tabs->HasItems(i);
            // Sent only when the enabled state really changes; the picture's colour changes along
            // with it.
            if (!filled && child->GetFlag(engLayoutObject::FLAG_ENABLED)) {
                Send(child, engLayoutRequest::KIND_ENABLED, TaggedValue::FromBool(false));
                Send(image, engLayoutRequest::KIND_COLOR, TaggedValue(TBaseColor<int>(150, 150, 150, 130)));
            } else if (filled && !child->GetFlag(engLayoutObject::FLAG_ENABLED)) {
                Send(child, engLayoutRequest::KIND_ENABLED, TaggedValue::FromBool(true));
                Send(image, engLayoutRequest::KIND_COLOR, TaggedValue(TBaseColor<int>(255, 255, 255, 255)));
            }
            auto* button = dynamic_cast<engLayoutButton*>(child);
            if (button && button->IsChecked()) {
                checked = button;
                checkedIndex = i;
            }
            int badge = 0;
            if (filled && world)
                for (int r : tabs->tabs[static_cast<size_t>(i)].items) {
                    const ResourceType* resource = GetResourceById(r);
                    // Items listed merely for pending orders are not counted: of three unseen
                    // items, one of them out of stock, the badge shows 2.
                    if (resource && resource->GetStockCount() != 0 && resource->unseen) ++badge;
                }
            engLayoutObject* text = Child(child, "first_time");
            Send(text, engLayoutRequest::KIND_VALUE, TaggedValue(badge));
            // The badge is the text's parent, so hiding that removes the number together with its
            // background.
            Show(text ? text->GetParent() : nullptr, badge > 0);
        }
        // With no button checked, the tab and the selected resource stay as they are.
        if (checked) {
            tabs->currentTab = checkedIndex;
            selectedResource = tabs->GetSelectedItem();
        }
    }
    if (!skipRefresh) Refresh();
    if (layout) layout->ClearEvents();
}

void CharInvDialog::UpdatePages() {
    engLayoutObject* pages = layout ? layout->FindObject("pages") : nullptr;
    if (!pages) return;
    FitPageMarkers(layout, pages, tabs->GetPageCount());
    const ItemTab* tab = tabs->Current();
    const int page = tab ? tab->page : 0;
    // Child 0 is not a page marker, so page 0 lights child 1 and page 2 lights child 3.
    for (int i = 0; i < pages->GetChildCount(); ++i)
        Send(pages->GetChild(i), engLayoutRequest::KIND_VALUE, TaggedValue::FromBool(i == page + 1));
    layout->ClearEvents();
}

void CharInvDialog::UpdateSkills() {
    if (dwarves.empty()) return;
    if (current < 0 || current >= static_cast<int>(dwarves.size())) current = 0;
    Worker* dwarf = ShownDwarf();
    engLayoutObject* skills = layout ? layout->FindObject("skills") : nullptr;
    if (!dwarf || !skills) return;
    for (int i = 0; i < skills->GetChildCount(); ++i) {
        engLayoutObject* line = skills->GetChild(i);
        Show(line, true);
        engLayoutObject* bar = Child(line, "bar");
        engLayoutObject* val = Child(line, "val");
        // Lines beyond the dwarf's skills stay visible as a grey "Empty". With 2 skills and 4
        // lines, the last two look like that.
        if (static_cast<int>(dwarf->skills.entries.size()) < i + 1) {
            SetText(line, LocalizeUtf8("Empty"));
            Send(line, engLayoutRequest::KIND_COLOR, TaggedValue(TBaseColor<int>(170, 170, 170, 170)));
            Show(bar, false);
            Show(val, false);
            continue;
        }
        const SkillEntry& entry = dwarf->skills.entries[static_cast<size_t>(i)];
        // The effective value is looked up by the first property of the skill's type. An entry
        // without a type falls back to its plain value and has no title.
        const float effective = entry.type ? dwarf->GetEffectiveSkill(entry.type->firstProperty) : entry.value;
        Send(line, engLayoutRequest::KIND_VALUE,
             TaggedValue::FromWideString(entry.type ? entry.type->title : std::wstring()));
        Send(line, engLayoutRequest::KIND_COLOR, TaggedValue(TBaseColor<int>(255, 255, 255, 255)));
        Show(bar, true);
        // The bar takes two fractions, the plain value and then the effective one. A skill of 40
        // with an effective 55 sends 0.40 and 0.55, and the number beside it reads 55.
        Send(bar, engLayoutRequest::KIND_VALUE, TaggedValue(entry.value * 0.01f));
        Send(bar, engLayoutRequest::KIND_VALUE + 1, TaggedValue(effective * 0.01f));
        Show(val, true);
        Send(val, engLayoutRequest::KIND_VALUE, TaggedValue(static_cast<int>(effective)));
    }
    layout->Update(0.0f);
}

void CharInvDialog::UpdateHealthAndFood() {
    if (!layout) return;
    Worker* dwarf = ShownDwarf();
    static const char* const kHearts[3] = {"e1", "e2", "e3"};
    static const char* const kFood[3] = {"f1", "f2", "f3"};
    // Any soulPhase other than 0 hides both rows.
    if (dwarf && dwarf->soulPhase != 0) {
        for (int i = 0; i < 3; ++i) {
            Show(layout->FindObject(kHearts[i]), false);
            Show(layout->FindObject(kFood[i]), false);
        }
        return;
    }
    if (!dwarf) return;
    // Splits the maximum into three icons, the last one shrunk to its fraction. Health 50 of 60
    // gives a unit of 20 and an amount of 2.5: two full icons and a third at half size. A
    // remainder of 0.1 or less is not shown, so 41 of 60 gives two icons. Negative values show
    // none, and values above the maximum show three.
    auto units = [this](const char* const* vars, float value, float maximum, float fullScale) {
        // A maximum of 0 or less has nothing to count in: no icon.
        const float unit = maximum / 3.0f;
        const float amount = unit > 0.0f ? value / unit : 0.0f;
        const float whole = std::floor(amount);
        const float part = amount - whole;
        for (int i = 0; i < 3; ++i) {
            engLayoutObject* icon = layout->FindObject(vars[i]);
            const bool partial = static_cast<float>(i) == whole && part > 0.1f;
            const bool show = unit > 0.0f && (static_cast<float>(i) < whole || partial);
            Show(icon, show);
            if (show) Send(icon, engLayoutRequest::KIND_SCALE, TaggedValue(partial ? fullScale * part : fullScale));
        }
    };
    units(kHearts, dwarf->health, dwarf->maxHealth, healthIconScale);
    // Food is measured against satiety as its maximum.
    units(kFood, dwarf->food, static_cast<float>(dwarf->satiety), foodIconScale);
    layout->Update(0.0f);
}

void CharInvDialog::UpdatePortrait() {
    Worker* dwarf = ShownDwarf();
    if (!dwarf) return;
    if (layout) Show(layout->FindObject("release_soul"), dwarf->soulPhase == 2);
    const ResourceType* weapon = GetResourceById(dwarf->equipment[SLOT_WEAPON]);
    // A pistol or rifle decides first, even for a spirit, but only if the dwarf has the matching
    // animation. Otherwise the choice falls through to 98 for a spirit, then 59, and finally 2.
    int id = 2;
    if (weapon && Has(*weapon, PROPERTY_PISTOL) && dwarf->HasAnimation(66))
        id = 66;
    else if (weapon && Has(*weapon, PROPERTY_RIFLE) && dwarf->HasAnimation(67))
        id = 67;
    else if (IsDeadDwarf(*dwarf) && dwarf->soulPhase == 2)
        id = dwarf->HasAnimation(98) ? 98 : dwarf->HasAnimation(59) ? 59 : 2;
    else
        id = dwarf->HasAnimation(59) ? 59 : 2;
    portraitAnimation = id;
    IAnimation* animation = dwarf->AnimationAt(id);
    auto* wrapper = dynamic_cast<SpineAniWrapper*>(animation);
    if (!animation || !animation->IsSkeletal() || !wrapper || !wrapper->entity) return;
    // The sheet animates and dresses its own copy, so the entity the dwarf itself uses is left
    // alone.
    SpineAnimationEntity* copy = wrapper->entity->Clone();
    if (!copy) return;
    if (portrait) portrait->finishedCallback.Reset();
    portrait = copy;
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        // A negative entry is an empty slot.
        if (dwarf->equipment[slot] < 0) continue;
        // The list holds just the copy, so the item is put on the portrait's skeleton.
        std::vector<SpineAnimationEntity*> skeletons{copy};
        Worker::ShowItemVisual(nullptr, dwarf->equipment[slot], slot, skeletons);
    }
    portrait->SetAnimationByName(wrapper->animationName.c_str(), true);
    portrait->Update(true, 0.0f);
}

// ---- Drawing and the frame ----------------------------------------------------------

bool CharInvDialog::ItemDrawListener::DrawObject(engLayoutObject* object, bool before) {
    if (!object) return true;
    const bool visible = object->GetFlag(engLayoutObject::FLAG_VISIBLE);
    // Sprites are drawn in the call that follows the object's own drawing, so they lie on top of
    // it. The result is the visible flag in both calls.
    if (before || !owner) return visible;
    const std::string& var = object->GetVar();
    if (var == "inv_icon") {
        engLayoutObject* cell = object->GetParent();
        // Only direct children of the inventory group count as cells; an "inv_icon" anywhere else
        // draws nothing.
        const int p = cell && cell->GetParent() == owner->inventoryGroup ? cell->GetIndexInParent() : -1;
        // The bound also covers trailing empty cells, which have no entry in the list.
        if (p >= 0 && p < static_cast<int>(owner->inventoryIcons.size()))
            DrawIconAt(owner->inventoryIcons[static_cast<size_t>(p)].sprite.Get(), object);
    } else if (var == "inv_selected_icon") {
        DrawIconAt(owner->selectedIcon.Get(), object);
    } else if (var == "ico") {
        engLayoutObject* cell = object->GetParent();
        const int slot = cell ? cell->GetIndexInParent() : -1;
        if (slot >= 0 && slot < static_cast<int>(owner->equipmentIcons.size()))
            DrawIconAt(owner->equipmentIcons[static_cast<size_t>(slot)].sprite.Get(), object);
    } else if (var.find("char_target") != std::string::npos) {
        if (owner->ShownDwarf() && owner->portrait) {
            // An object scale of 0.5 gives a portrait scale of 1.15.
            owner->portrait->SetScale(object->GetScale().x * kPortraitScale);
            owner->portrait->Draw(object->GetWorldPosition(), false, 0.0f);
        }
    }
    return visible;
}

void CharInvDialog::Draw() {
    if (!shown || !layout || !layout->IsLoaded()) return;
    Dialog::Draw();
    // Drawn after the sheet so the menu lies above it, with the flying icon above both.
    if (actionMenu) actionMenu->Draw();
    if (flyingIcon) flyingIcon->Draw(false);
}

int CharInvDialog::Update(float dt) {
    if (portrait) portrait->Update(true, dt);
    if (refreshRequested) {
        // Cleared before the refresh, so a request raised while it runs is kept for the next
        // frame.
        refreshRequested = false;
        Refresh();
        UpdatePortrait();
    }
    // While the warning is open, the menu, the hint and the dialog get no update. The portrait
    // goes on moving because it is updated earlier.
    if (warning) {
        if (warning->Update(dt) == static_cast<int>(HASH_CANCEL)) warning.Reset();
        return 0;
    }
    if (flyingIcon) {
        if (flyingIcon->IsAnimating()) {
            flyingIcon->Update(dt);
        } else {
            // The refresh comes once the icon has finished its flight, bringing the cells up to
            // date at that moment.
            flyingIcon.Reset();
            Refresh();
        }
    }
    // A nonzero result closes the menu and ends the frame here, so the dialog does not process the
    // same frame. While the menu stays open, the dialog is updated as usual.
    if (actionMenu && actionMenu->Update(dt)) {
        actionMenu.Reset();
        return 0;
    }
    if (hint.IsValid()) hint->Update(dt);
    return Dialog::Update(dt);
}

int CharInvDialog::Hide() {
    // Lowers the flag that Draw checks; the layout, portrait and lists are kept.
    shown = false;
    return userValue;
}

void CharInvDialog::OnKey(int key, bool down) {
    // Space works even when inputActive is false, unlike the keys passed on to Dialog below.
    if (down && key == kKeySpace && !dwarves.empty()) {
        // Wraps round after the last dwarf: with three of them, 0, 1, 2 and back to 0.
        current = current + 1 >= static_cast<int>(dwarves.size()) ? 0 : current + 1;
        Refresh();
        UpdatePortrait();
    }
    if (inputActive) Dialog::OnKey(key, down);
}
