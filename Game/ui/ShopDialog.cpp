/*
 * Sorts the world's available resources into categories by their application number, shows the
 * current category as pages of cards and sells the selected good for the money resource.
 * RebuildCategories fills the lists with resource indices, ShowItems draws one page of them, and
 * ShowSelection draws the details of the selected good. Clicks, page markers and swipes change the
 * category, the page or the selection and then have the view drawn again. The selection is a
 * position in the current category's list, so SelectedResource has to turn it into a resource
 * index before it is used. Buy takes the money first and only then collects the units in
 * boughtItems.
 */
#include "ui/ShopDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "IEngine.h"
#include "data/GameSettings.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "framework/core/TaggedValue.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engLog.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutRequest.h"
#include "net/OnlineAchievements.h"
#include "quests/QuestRequire.h"
#include "quests/QuestsManager.h"
#include "session/Game.h"
#include "session/ProfileAccess.h"
#include "session/Sounds.h"
#include "ui/PageMarkers.h"
#include "world/World.h"

namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr float kIconFit = 80.0f;
constexpr size_t kCardDescLength = 50;
constexpr size_t kSelectionDescLength = 100;
// Compared with "greater than", so a total of 200 is the first that unlocks the achievement.
constexpr int kSpentForAchievement = 199;
constexpr int kMaxPack = 999;

// Tolerates a null object, so callers can pass on the result of FindObject or Child directly and a
// layout without that element just shows less.
void Send(engLayoutObject* object, int kind, const TaggedValue& value) {
    if (object) object->ApplyValue(kind, value);
}
void Show(engLayoutObject* object, bool visible) {
    Send(object, engLayoutRequest::KIND_VISIBLE, TaggedValue::FromBool(visible));
}
void SetText(engLayoutObject* object, const std::string& utf8) {
    Send(object, engLayoutRequest::KIND_VALUE, TaggedValue::FromString(utf8));
}
engLayoutObject* Child(engLayoutObject* object, const char* var) { return object ? object->FindByVar(var) : nullptr; }

bool Has(const ResourceType& resource, int property) { return resource.properties.bits.Has(property); }

// The first characters (not bytes) of the text, with "..." when it was longer.
std::string Cut(const std::string& utf8, size_t length) {
    // Counted in wide characters because a cut by bytes could split a multi-byte UTF-8 character.
    // The dots come on top of the length: a longer text cut to 50 ends up with 53 characters.
    TextConverter* converter = TextConverter::Instance();
    const std::wstring wide = converter->Utf8ToWide(utf8.c_str());
    if (wide.size() <= length) return utf8;
    return converter->WideToUtf8(wide.substr(0, length).c_str()) + "...";
}

// The icon's picture and its fit into 80 pixels.
void ShowIcon(engLayoutObject* icon, const ResourceType* resource) {
    if (!icon) return;
    SetText(icon, resource ? resource->file : std::string());
    // Only ever shrinks: a picture of 160 by 100 gets 80 / 160 = 0.5, one of 64 by 64 stays at 1.
    // The scale is also set without a resource, so an icon object that is used again does not keep
    // the scale of its former picture.
    float scale = 1.0f;
    if (resource && resource->mainImage) {
        const vec2<int> size = resource->mainImage->GetSize();
        const int larger = std::max(size.x, size.y);
        if (static_cast<float>(larger) > kIconFit) scale = kIconFit / static_cast<float>(larger);
    }
    icon->SetScale(scale);
}

void PlaySound(const char* name) {
    if (Sounds* sounds = Sounds::PeekInstance()) sounds->PlayByName(name, vec2<float>());
}

bool IsDesktop() {
    const GameSettings* settings = GameSettings::PeekInstance();
    // Without settings the device counts as a desktop.
    return !settings || settings->IsDesktopDevice();
}

// The point lies within the object's own rectangle, whatever it draws.
bool Contains(engLayoutObject* object, const vec2<int>& point) {
    if (!object) return false;
    vec2<float> local;
    object->WorldToLocal(local, vec2<float>(static_cast<float>(point.x), static_cast<float>(point.y)));
    const vec2<float>& size = object->GetSize();
    // Local coordinates are measured from the object's centre, hence half the size to either side;
    // a point exactly on the edge counts as inside.
    return std::abs(local.x) <= size.x * 0.5f && std::abs(local.y) <= size.y * 0.5f;
}

// An empty category's icon at 0.6 alpha. Kept in the icon's colour: the
// dialog's fade sets the alpha of every object it reaches.
void FadeIcon(engLayoutObject* icon, bool filled) {
    if (!icon || icon->GetClassName() != "image") return;
    Send(icon, engLayoutRequest::KIND_COLOR, TaggedValue(TBaseColor<int>(255, 255, 255, filled ? 255 : 153)));
}

// The resource named "money"; without one the first with the money property,
// which is the one a buy pays with.
int ShownMoney(const World& world) {
    int money = world.FindResourceIndex(HashStringBase<32>("money"));
    if (money < 0) money = world.FindResourceWithProperty(PROPERTY_MONEY);
    return money >= 0 ? world.GetResourceAmount(money) : 0;
}

}  // namespace

ShopDialog::ShopDialog() : Dialog(true, "ui_shop") {
    // Kinds run from 1 to 6 and are compared with a resource's application, so the array position
    // is always the kind minus one.
    for (int i = 0; i < CATEGORY_COUNT; ++i) categories[i].kind = i + 1;
    const GameSettings* settings = GameSettings::PeekInstance();
    if (layout && settings && settings->UsesPhoneLayouts()) layout->SetScale(0.8f);
}

ShopDialog::~ShopDialog() {
    if (g_ProfileAccess.save) g_ProfileAccess.save();
}

void ShopDialog::Open() {
    Game* game = Game::PeekInstance();
    // The world has to be set before the lists are built below: RebuildCategories without one
    // leaves them empty.
    world = game ? game->world.Get() : CurrentWorld;
    Dialog::Open();
    // The list covers a single opening; units left from an earlier one would otherwise be counted
    // as bought again.
    boughtItems.clear();
    if (rebuildOnOpen) RebuildCategories();
    ShowItems();
    ShowSelection();
}

const ShopDialog::Category* ShopDialog::CurrentCategory() const {
    return currentCategory >= 0 && currentCategory < CATEGORY_COUNT ? &categories[currentCategory] : nullptr;
}

int ShopDialog::SelectedResource() const {
    const Category* category = CurrentCategory();
    // A change of category does not reset the selection, so the position may lie beyond the end of
    // the new, shorter list; that counts as no selection. A result of 0 or more also tells callers
    // that the world is set.
    if (!category || !world || selected < 0 || selected >= static_cast<int>(category->items.size())) return -1;
    const int resource = category->items[static_cast<size_t>(selected)];
    return IsValidTypeIndex(world->resources, resource) ? resource : -1;
}

// ---- Categories ---------------------------------------------------------------------

void ShopDialog::RebuildCategories() {
    for (Category& category : categories) {
        category.items.clear();
        if (world)
            for (const ResourceType& resource : world->resources) {
                // A resource whose application matches none of the six kinds ends up in no
                // category and is not offered.
                if (!resource.available || resource.application != category.kind) continue;
                if (Has(resource, PROPERTY_BASE_CLOTH) || Has(resource, PROPERTY_BASE_HELMET) ||
                    Has(resource, PROPERTY_NO_SHOP) || Has(resource, PROPERTY_BASE_WEAPON))
                    continue;
                category.items.push_back(resource.index);
            }
        category.page = 0;
        // Rounds up, with at least one page: 10 goods give 9 / 10 + 1 = 1, 11 give 10 / 10 + 1 =
        // 2. An empty list gives -1 / 10 + 1 = 1, since integer division drops the fraction
        // towards zero.
        category.pageCount = (static_cast<int>(category.items.size()) - 1) / CARDS_PER_PAGE + 1;
    }
    int first = -1;
    for (int i = 0; i < CATEGORY_COUNT && first < 0; ++i)
        if (!categories[i].items.empty()) first = i;
    // With no goods at all the current category and the look of the buttons stay as they were.
    if (first < 0) return;
    currentCategory = first;
    engLayoutObject* buttons = layout ? layout->FindObject("category") : nullptr;
    // The buttons under "category" stand in the order of the categories array, so a child's index
    // is also the category's index. The layout may have fewer buttons than there are categories.
    if (buttons && first < buttons->GetChildCount())
        CheckOnly(dynamic_cast<engLayoutButton*>(buttons->GetChild(first)));
    // Empty categories are shown as such from the opening on, not only after
    // the first change of category.
    if (buttons)
        for (int i = 0; i < std::min(CATEGORY_COUNT, buttons->GetChildCount()); ++i)
            ShowCategoryFilled(buttons->GetChild(i), !categories[i].items.empty());
    // Drops any value events the button changes above have queued; OnButton would take them for
    // the player's choice and call CategoryChanged.
    if (layout) layout->ClearEvents();
}

void ShopDialog::ShowCategoryFilled(engLayoutObject* button, bool filled) {
    engLayoutObject* icon = button->GetChildCount() > 0 ? button->GetChild(0) : nullptr;
    // The enabled state is only sent when it differs, the icon's colour every time.
    if (filled != button->GetFlag(engLayoutObject::FLAG_ENABLED))
        Send(button, engLayoutRequest::KIND_ENABLED, TaggedValue::FromBool(filled));
    FadeIcon(icon, filled);
}

void ShopDialog::CategoryChanged() {
    // The new category is read from the buttons themselves, not from the event: the first checked
    // one wins. With none checked the value stays -1, and ShowItems then hides the cards and both
    // page arrows.
    currentCategory = -1;
    engLayoutObject* buttons = layout ? layout->FindObject("category") : nullptr;
    if (!buttons) return;
    int pressed = -1;
    for (int i = 0; i < std::min(CATEGORY_COUNT, buttons->GetChildCount()); ++i) {
        engLayoutObject* button = buttons->GetChild(i);
        ShowCategoryFilled(button, !categories[i].items.empty());
        auto* checkable = dynamic_cast<engLayoutButton*>(button);
        if (pressed < 0 && checkable && checkable->IsChecked()) pressed = i;
    }
    if (pressed >= 0) {
        currentCategory = pressed;
        categories[pressed].page = 0;
    }
    ShowSelection();
    ShowItems();
}

// ---- Showing ------------------------------------------------------------------------

void ShopDialog::ShowItems() {
    if (!layout) return;
    const Category* category = CurrentCategory();
    const int page = category ? category->page : 0;
    const int pageCount = category ? category->pageCount : 1;
    Show(layout->FindObject("prev"), page >= 1);
    Show(layout->FindObject("next"), page < pageCount - 1);
    if (engLayoutObject* cards = layout->FindObject("items")) {
        for (int i = 0; i < std::min(CARDS_PER_PAGE, cards->GetChildCount()); ++i) {
            engLayoutObject* card = cards->GetChild(i);
            // Pages count from 0: card 3 on page 2 shows entry 3 + 10 * 2 = 23. OnButton uses the
            // same formula to get from a clicked card back to the entry.
            const int entry = i + CARDS_PER_PAGE * page;
            const bool inList = category && entry < static_cast<int>(category->items.size());
            const int resource = inList ? category->items[static_cast<size_t>(entry)] : -1;
            // Cards past the end of the list carry -1 and are hidden here, before the check mark
            // is looked at, so a checked but empty card does not move the selection.
            if (!world || !IsValidTypeIndex(world->resources, resource)) {
                Show(card, false);
                continue;
            }
            const ResourceType& good = world->resources[static_cast<size_t>(resource)];
            Show(card, true);
            auto* button = dynamic_cast<engLayoutButton*>(card);
            // The check mark belongs to the card's place, not to the good. After a page turn the
            // selection therefore moves to the good now on the checked card: with card 2 checked,
            // going from page 0 to page 1 changes the selection from 2 to 12.
            if (button && button->IsChecked()) selected = entry;
            Send(Child(card, "cost"), engLayoutRequest::KIND_VALUE, TaggedValue(good.shopCost));
            Show(Child(card, "vip"), Has(good, PROPERTY_VIP));
            SetText(Child(card, "c"), good.shopCount >= 2 ? "x" + std::to_string(good.shopCount) : std::string());
            SetText(Child(card, "title"), good.title);
            ShowIcon(Child(card, "icon"), &good);
            SetText(Child(card, "desc"), Cut(good.desc, kCardDescLength));
        }
    }
    // Has to follow the loop, which may just have moved the selection; otherwise the details would
    // still show the former good.
    ShowSelection();
    UpdatePages();
    layout->Update(0.0f);
}

void ShopDialog::ShowSelection() {
    if (!layout) return;
    Send(layout->FindObject("money"), engLayoutRequest::KIND_VALUE, TaggedValue(world ? ShownMoney(*world) : 0));
    const int resource = SelectedResource();
    engLayoutObject* paper = layout->FindObject("info_paper");
    // Everything the other branch fills is emptied here, so no text or picture of an earlier
    // selection remains.
    if (resource < 0) {
        Show(paper, false);
        SetText(layout->FindObject("sel_title"), "");
        SetText(layout->FindObject("sel_desc"), "");
        ShowIcon(layout->FindObject("sel_icon"), nullptr);
    } else {
        const ResourceType& good = world->resources[static_cast<size_t>(resource)];
        Show(paper, true);
        SetText(layout->FindObject("sel_title"), good.title);
        SetText(layout->FindObject("sel_desc"), Cut(good.desc, kSelectionDescLength));
        ShowIcon(layout->FindObject("sel_icon"), &good);
    }
    layout->Update(0.0f);
    layout->Update(0.0f);
}

void ShopDialog::UpdatePages() {
    engLayoutObject* pages = layout ? layout->FindObject("pages") : nullptr;
    if (!pages) return;
    const Category* category = CurrentCategory();
    FitPageMarkers(layout, pages, category ? category->pageCount : 1);
    const int page = category ? category->page : 0;
    // Child 0 is not a page's marker; page 0 belongs to child 1, page 2 to child 3. OnButton takes
    // the 1 off again when a marker is pressed.
    for (int k = 0; k < pages->GetChildCount(); ++k)
        Send(pages->GetChild(k), engLayoutRequest::KIND_VALUE, TaggedValue::FromBool(k == page + 1));
    // Any value events caused by setting the markers must not reach OnButton: it answers them with
    // ShowItems, which comes back here.
    layout->ClearEvents();
}

// ---- Events -------------------------------------------------------------------------

int ShopDialog::OnButton(const engLayoutRequest& event) {
    bool on = false;
    const bool valueChange = event.kind == engLayoutRequest::KIND_VALUE && event.value.ToBool(on);
    engLayoutObject* parent = event.sender ? event.sender->GetParent() : nullptr;
    if (valueChange) {
        if (!event.IsFrom("category")) {
            if (parent && parent->GetVar() == "items") {
                const Category* category = CurrentCategory();
                // The sender is the card itself, so its place in the parent plus the page's offset
                // gives the entry. A place past the end of the list leaves the selection alone.
                const int entry = event.sender->GetIndexInParent() + CARDS_PER_PAGE * (category ? category->page : 0);
                if (category && entry >= 0 && entry < static_cast<int>(category->items.size())) {
                    selected = entry;
                    ShowSelection();
                }
                return 0;
            }
        } else {
            CategoryChanged();
        }
    }
    // A release only counts while the pointer is still over the button, so the player can back out
    // of a press by moving away before letting go.
    if (event.IsUnclick() && event.sender && event.sender->IsHovered()) {
        Category* category = currentCategory >= 0 && currentCategory < CATEGORY_COUNT ? &categories[currentCategory]
                                                                                      : nullptr;
        if (event.IsFrom("rodad_but")) {
            // The index alone decides whether there is something to describe: it is -1 without a
            // world, so the world needs no check of its own below.
            const int resource = SelectedResource();
            Game* game = Game::PeekInstance();
            if (resource >= 0 && game) {
                if (Has(world->resources[static_cast<size_t>(resource)], PROPERTY_MAGIC))
                    game->OpenMagicDescDialog(resource);
                else
                    game->OpenNewRecipeDialog(resource);
            }
        } else if (event.IsFrom("prev")) {
            if (category && category->page > 0) --category->page;
            ShowItems();
        } else if (event.IsFrom("next")) {
            if (category && category->page < category->pageCount - 1) ++category->page;
            ShowItems();
        } else if (event.IsFrom("buy")) {
            Buy();
        }
        return 0;
    }
    if (valueChange && parent && parent->GetVar() == "pages") {
        const int page = event.sender->GetIndexInParent() - 1;
        // Child 0 gives page -1 and children behind the last marker give a page past the count;
        // both leave the page unchanged.
        if (currentCategory >= 0 && currentCategory < CATEGORY_COUNT && page >= 0 &&
            page < categories[currentCategory].pageCount)
            categories[currentCategory].page = page;
        ShowItems();
    }
    return 0;
}

int ShopDialog::Update(float dt) {
    const int answer = Dialog::Update(dt);
    if (world) {
        // Phase 4 arms the rebuild and phase 5 carries it out once: the phases 4, 4, 5, 5 over
        // four updates rebuild on the third only. A shop that first sees phase 5 does not rebuild.
        // The rebuild also goes back to the first category with goods and to its first page.
        if (world->dayPhase == 4) rebuildAtDaybreak = true;
        if (world->dayPhase == 5 && rebuildAtDaybreak) {
            RebuildCategories();
            rebuildAtDaybreak = false;
            // The cards follow the new lists at once.
            ShowItems();
        }
    }
    return answer;
}

// ---- Buying -------------------------------------------------------------------------

void ShopDialog::Buy() {
    const int resource = SelectedResource();
    if (resource < 0) return;
    const ResourceType& good = world->resources[static_cast<size_t>(resource)];
    const int price = good.shopCost;
    const int pack = good.shopCount;
    // Both come from the resource file: a negative price would pay the
    // player, and a huge pack would be one list entry a unit.
    if (price < 1 || pack < 1 || pack > kMaxPack) {
        engLog::Instance()->Write(engLog::Message(
            engLog::LEVEL_ERROR, "Shop: " + good.name.ToString() + " has a bad pack or price, not sold"));
        return;
    }
    const int money = world->FindResourceWithProperty(PROPERTY_MONEY);
    // Payment comes before everything else: when it is refused, nothing is collected, saved to the
    // profile or counted as spent.
    if (!world->ChangeResourceAmount(money, -price, false)) {
        PlaySound("money_fail");
        return;
    }
    Game* game = Game::PeekInstance();
    // The price is for the whole pack: with a cost of 30 and a count of 5, 30 is taken once and
    // the index is appended five times.
    boughtItems.insert(boughtItems.end(), static_cast<size_t>(std::max(pack, 0)), resource);
    // Goods with this property are recorded in the profile and in the game's purchase count, in
    // addition to their entries in boughtItems.
    if (Has(good, PROPERTY_SAVE_PROFILE)) {
        if (g_ProfileAccess.addSavedResource) g_ProfileAccess.addSavedResource(resource, pack);
        if (game) game->AddPurchaseCount(resource, pack);
    }
    ShowSelection();
    if (game) game->NotifyResourcesChanged();
    PlaySound("drop_money_shop");
    if (QuestsManager* quests = QuestsManager::PeekInstance()) quests->OnGameEvent(QUEST_EVENT_SHOP, {});
    if (g_ProfileAccess.shopSpent) {
        // A reference into the profile's own counter, so the sum grows from purchase to purchase;
        // shopSpent must not return null. From 195 a purchase for 5 gives 200 and unlocks, and so
        // does every later one, as the sum only grows.
        int32_t& spent = *g_ProfileAccess.shopSpent();
        spent += price;
        if (spent > kSpentForAchievement) OnlineAchievements::Unlock(43, "ACH_SHOPING", false);
    }
}

// ---- Pointer ------------------------------------------------------------------------

engLayoutObject* ShopDialog::ItemArea() {
    // Looked up once and kept, as the pointer input asks for it often; while the layout has no
    // such object the search is repeated.
    if (!itemArea && layout) itemArea = layout->FindObject("items_hit");
    return itemArea;
}

void ShopDialog::TurnPage(int delta) {
    if (currentCategory < 0 || currentCategory >= CATEGORY_COUNT) return;
    Category& category = categories[currentCategory];
    const int page = category.page + delta;
    // Stops at the first and the last page instead of wrapping round.
    if (page < 0 || page >= category.pageCount) return;
    category.page = page;
    ShowItems();
}

// Handles three things before the base sees the input: a press outside the window closes the shop,
// a long drag turns the page, and a press on the cards is held back until the release shows that
// it was no swipe.
bool ShopDialog::OnInput(int kind, int x, int y) {
    const vec2<int> point(x, y);
    if (kind == IEngine::MOUSE_LEFT_DOWN && IsDesktop() && layout) {
        engLayoutObject* area = layout->FindObject("hittest");
        // A layout without "hittest" is never closed this way.
        if (area && !Contains(area, point)) {
            RequestClose();
            return true;
        }
    }
    lastPoint = point;
    bool toItemArea = false;
    if (kind == IEngine::MOUSE_LEFT_DOWN) {
        swipeArmed = true;
        swiped = false;
        pressPoint = point;
        toItemArea = true;
    } else if (kind == IEngine::MOUSE_DRAG && swipeArmed) {
        const long dx = static_cast<long>(point.x) - pressPoint.x;
        const long dy = static_cast<long>(point.y) - pressPoint.y;
        // Compares squares, so no root is needed: a drag by 150 and 140 gives 22500 + 19600 =
        // 42100, more than 200 * 200 = 40000, and counts as a swipe.
        if (dx * dx + dy * dy > static_cast<long>(SWIPE_DISTANCE) * SWIPE_DISTANCE) {
            // Disarmed at once, so one press turns at most one page however far the drag goes on.
            swipeArmed = false;
            swiped = true;
            // Dragging to the right goes back a page, to the left forward, as if the cards were
            // pulled along.
            TurnPage(point.x > pressPoint.x ? -1 : 1);
            return true;
        }
    } else if (kind == IEngine::MOUSE_LEFT_UP) {
        toItemArea = true;
    }
    if (toItemArea && layout && Contains(ItemArea(), point)) {
        if (kind == IEngine::MOUSE_LEFT_UP && !swiped) {
            // The press the card list held back takes effect now.
            if (layout->OnPointer(IEngine::MOUSE_LEFT_DOWN, point)) return true;
        } else if (layout->HitTestDeep(point)) {
            return true;
        }
        if (kind == IEngine::MOUSE_LEFT_UP) {
            swipeArmed = false;
            swiped = false;
        }
    }
    return Dialog::OnInput(kind, x, y);
}
