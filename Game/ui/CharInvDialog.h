// The character sheet: one dwarf at a time with a live portrait, hearts and
// food, skills, seven equipment cells, and the colony's wearable and usable
// items in three category tabs of pages. The player steps through the
// dwarves, selects, equips, drinks, reads and releases from here.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "framework/ui/Dialog.h"
#include "framework/ui/engLayout.h"
#include "ui/ItemIcon.h"

class CharInvActionMenu;
class SpineAnimationEntity;
class Sprite;
class WarningDialog;
class Worker;
class engLayoutHint;
class engLayoutObject;

// The item tabs: tools and weapons, clothes, usable items.
enum TabEnum : int32_t { CHAR_TAB_TOOLS = 0, CHAR_TAB_CLOTHES = 1, CHAR_TAB_ITEMS = 2 };

struct ItemTab {
    // Resource indices, in resource-table order.
    std::vector<int32_t> items;
    int32_t page = 0;
    int32_t pageCount = 0;
    // Position on the page; -1 none.
    int32_t selected = -1;
    int32_t kind = 0;
};

// The program-wide page size of item grids (12 on phone layouts).
int32_t CharInvPageSize();

// Tabs of items split into pages. Every operation works on the current tab;
// without one the queries answer 0, false or -1 and the changes do nothing.
template <class Kind, class Item>
class TabsContainer : public ReferenceCount {
public:
    TabsContainer() : itemsPerPage(CharInvPageSize()) {}

    void AddItem(int tab, Item item) {
        if (tab >= 0 && tab < static_cast<int>(tabs.size())) tabs[static_cast<size_t>(tab)].items.push_back(item);
    }
    void ClearItems() {
        for (ItemTab& tab : tabs) tab.items.clear();
    }
    void Paginate();
    int FirstNonEmptyTab() const {
        for (size_t i = 0; i < tabs.size(); ++i)
            if (!tabs[i].items.empty()) return static_cast<int>(i);
        return -1;
    }
    bool HasItems(int tab) const {
        return tab >= 0 && tab < static_cast<int>(tabs.size()) && !tabs[static_cast<size_t>(tab)].items.empty();
    }
    int GetPageCount() const { return Current() ? Current()->pageCount : 0; }
    bool HasPages() const { return GetPageCount() > 0; }
    bool HasPrevPage() const { return Current() && Current()->page > 0; }
    bool HasNextPage() const { return Current() && Current()->page < Current()->pageCount - 1; }
    bool PrevPage() {
        if (!HasPrevPage()) return false;
        --Current()->page;
        return true;
    }
    bool NextPage() {
        if (!HasNextPage()) return false;
        ++Current()->page;
        return true;
    }
    void SetPage(int page) {
        if (ItemTab* tab = Current(); tab && page >= 0 && page < tab->pageCount) tab->page = page;
    }
    void SetSelectedIndex(int position) {
        if (ItemTab* tab = Current()) tab->selected = position;
    }
    Item GetSelectedItem() const { return Current() ? GetItemAt(Current()->selected) : -1; }
    Item GetItemAt(int position) const {
        const ItemTab* tab = Current();
        if (!tab || position < 0) return -1;
        const int64_t index = static_cast<int64_t>(tab->page) * itemsPerPage + position;
        return index < static_cast<int64_t>(tab->items.size()) ? tab->items[static_cast<size_t>(index)] : -1;
    }

    ItemTab* Current() {
        return currentTab >= 0 && currentTab < static_cast<int>(tabs.size()) ? &tabs[static_cast<size_t>(currentTab)]
                                                                             : nullptr;
    }
    const ItemTab* Current() const { return const_cast<TabsContainer*>(this)->Current(); }

    std::vector<ItemTab> tabs;
    int32_t itemsPerPage = 20;
    int32_t currentTab = -1;
};

template <class Kind, class Item>
void TabsContainer<Kind, Item>::Paginate() {
    const int per = itemsPerPage > 0 ? itemsPerPage : 1;
    auto pagesOf = [per](const ItemTab& tab) {
        const int count = static_cast<int>(tab.items.size());
        return std::abs(count - 1) / per + 1;
    };
    if (ItemTab* current = Current(); current && !current->items.empty()) {
        for (ItemTab& tab : tabs) {
            tab.pageCount = pagesOf(tab);
            const int none = tab.items.empty() ? -1 : 0;
            if (tab.page < 0 || tab.page >= tab.pageCount) {
                tab.page = 0;
                tab.selected = none;
            } else {
                const int64_t index = static_cast<int64_t>(tab.page) * per + tab.selected;
                if (tab.selected < 0 || index >= static_cast<int64_t>(tab.items.size())) tab.selected = none;
            }
        }
        return;
    }
    for (ItemTab& tab : tabs) {
        tab.selected = tab.items.empty() ? -1 : 0;
        tab.page = 0;
        tab.pageCount = pagesOf(tab);
    }
    currentTab = FirstNonEmptyTab();
}

class CharInvDialog : public Dialog {
public:
    // Paints the item icons and the portrait, and swaps the portrait's look
    // while the pointer rests on "release_soul"; the layout owns it.
    class ItemDrawListener : public engLayout::Listener {
    public:
        explicit ItemDrawListener(CharInvDialog* owner_) : owner(owner_) {}
        bool DrawObject(engLayoutObject* object, bool before) override;
        void OnHoverEnter(engLayoutObject* object) override;
        void OnHoverLeave(engLayoutObject* object) override;
        CharInvDialog* owner;
    };

    using Tabs = TabsContainer<TabEnum, int>;
    static constexpr int SLOT_COUNT = 7;

    CharInvDialog();
    ~CharInvDialog() override;

    // ---- Dialog ---------------------------------------------------------
    void Open() override;
    int OnButton(const engLayoutRequest& event) override;
    int Update(float dt) override;
    void Draw() override;
    bool OnInput(int kind, int x, int y) override;
    void OnKey(int key, bool down) override;
    int Hide() override;

    // ---- Drag and drop --------------------------------------------------
    std::string GetDragName() override { return "CharInvDialog"; }
    DragItem BeginDrag(const vec2<int>& point) override;
    bool HitTest(const vec2<int>& point) override;
    bool Drop(const DragItem& item, const vec2<int>& point) override;

    // ---- The view -------------------------------------------------------
    void BuildDwarfList();
    // True when a comes before b: the living newest first, then the kept
    // spirits in the order they died.
    static bool CompareDwarves(const Worker* a, const Worker* b);
    void CreateTabs();
    void RebuildItems();
    void SelectCategory(int index);
    void Refresh();
    void UpdateCategories(bool skipRefresh);
    void UpdatePages();
    void UpdateSkills();
    void UpdateHealthAndFood();
    void UpdatePortrait();
    // The shown dwarf; null for an empty list.
    Worker* ShownDwarf() const;

    // ---- Actions --------------------------------------------------------
    int SelectCell(engLayoutObject* cell);
    void Equip(int resource, int slot);
    engLayoutObject* FindCell(int slot) const;
    engLayoutObject* CellAt(const vec2<int>& point) const;
    bool HitInventory(const vec2<int>& point) const;
    bool HitCells(const vec2<int>& point) const;
    int EquippedResource(int slot) const;
    void ShowWarning();
    void PlayReviveAnimation();
    void OnPortraitAnimationEnd();
    // A masked copy of the resource's icon flies from one screen point to another.
    void StartFlyingIcon(int resource, const vec2<float>& from, const vec2<float>& to);
    // The quests hear of the equip; a club in the weapon slot ends the tutorial.
    static void ReportEquip(int resource);

    // ---- State, in order -------------------------------------------------
    std::vector<Ref<Worker>> dwarves;
    int32_t current = 0;
    int32_t selectedResource = -1;
    Ref<Tabs> tabs;
    std::vector<ItemIcon> inventoryIcons;
    std::vector<ItemIcon> equipmentIcons;
    Ref<Sprite> selectedIcon;
    engLayoutObject* inventoryGroup = nullptr;
    Ref<Sprite> flyingIcon;
    Ref<CharInvActionMenu> actionMenu;
    SharedRef<engLayoutHint> hint;
    int32_t selectedCell = -1;
    float foodIconScale = 1.0f;
    float healthIconScale = 1.0f;
    Ref<WarningDialog> warning;
    Ref<SpineAnimationEntity> portrait;
    bool refreshRequested = false;

    // The animation id the portrait shows; -1 none.
    int32_t portraitAnimation = -1;
    // Scrolls learned from in this run of the program.
    static inline int32_t scrollsRead = 0;
};
