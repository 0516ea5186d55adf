// The storage window of a running level: every resource of the colony's
// stock in six tabs of pages of item slots, the selected item with its
// recipe and technology progress, and the crafting table. A new dialog is
// made for every opening; the tab shown survives within the run.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/HashStringBase.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/iqArray.h"
#include "framework/core/vec2.h"
#include "framework/ui/Dialog.h"
#include "framework/ui/engLayout.h"
#include "ui/ItemIcon.h"

class RodadTablePanel;
class ResourceType;
class Sprite;
class engLayoutHint;
class engLayoutObject;

struct InventoryTab {
    // Resource indices, in resource-table order.
    std::vector<int32_t> items;
    int32_t page = 0;
    int32_t pageCount = 1;
    // 1..6: the tab index + 1.
    int32_t kind = 1;
};

class InventoryDialog : public Dialog {
public:
    // Paints the item icons and keeps the craft button's animation in step
    // with its state; the layout owns it.
    class ItemDrawListener : public engLayout::Listener {
    public:
        explicit ItemDrawListener(InventoryDialog* owner_) : owner(owner_) {}
        bool DrawObject(engLayoutObject* object, bool before) override;
        void OnHoverEnter(engLayoutObject* object) override;
        void OnHoverLeave(engLayoutObject* object) override;
        InventoryDialog* owner;
    };

    static constexpr int TAB_COUNT = 6;

    InventoryDialog();
    ~InventoryDialog() override;

    // ---- Dialog ---------------------------------------------------------
    void Open() override;
    int OnButton(const engLayoutRequest& event) override;
    int Update(float dt) override;
    void Draw() override;
    bool OnInput(int kind, int x, int y) override;
    void OnKey(int key, bool down) override;
    int Hide() override;
    void RequestClose() override;

    // ---- Drag and drop --------------------------------------------------
    std::string GetDragName() override { return "InventoryDialog"; }
    DragItem BeginDrag(const vec2<int>& point) override;
    bool HitTest(const vec2<int>& point) override;
    bool Drop(const DragItem& item, const vec2<int>& point) override;
    void OnDropped(const DragItem& item, DialogDrag* target, const vec2<int>& point) override;

    // ---- Tabs, pages and the grid ---------------------------------------
    void RebuildTabs();
    void RefreshTabs(bool keepGrid);
    void SelectTab(int tab);
    void RebuildPages();
    void NextPage();
    void PrevPage();
    void RefreshGrid();
    void SelectSlot(engLayoutObject* object);
    void ClearSelection();
    // Tab, page and slot (-1 when the tab does not list it) of a resource.
    void LocateResource(int resource, int& tab, int& page, int& slot) const;
    // Shows the tab and page of the resource; its slot or -1.
    int SelectResource(int resource);
    void CheckSlot(int slot);
    void RefreshTechInfo();
    // The changed resources of one frame: the grid refreshes once, and only
    // when one of them lies on the page shown.
    void OnStorageChanged(const iqArray<int>& resources);
    void ShowSelectedRecipe();
    // Index in the current tab; -1 outside it.
    int ItemAt(int index) const;
    engLayoutObject* SlotObject(int slot) const;
    bool HitSlotGroup(const vec2<int>& point) const;
    // The game's "clear the craft selection" and "rebuild the lists" while
    // the storage stays open.
    void ClearCraftSelection();
    void RefreshLists();
    // Closing has begun: no more notifications.
    bool IsClosing() const { return destroying || IsCloseRequested() || !IsShown(); }

    // ---- Input, spine buttons and flights -------------------------------
    void OnRodadButtonEvent(HashStringBase<32>* animation);
    void OnTableButtonEvent(HashStringBase<32>* animation);
    void FlyResultToStorage();
    void AddResultToQuickPanel();
    void AnimateDismantle();

    // ---- Developer recipe editor ----------------------------------------
    // True when the key was an editor key.
    bool OnEditorKey(int key);

    // ---- State ------------------------------------------------------------
    bool gridDirty = true;
    bool techInfoDirty = false;
    int32_t selectedResource = -1;
    std::vector<InventoryTab> tabs;
    std::vector<ItemIcon> slotIcons;
    Ref<Sprite> selectedSprite;
    mutable engLayoutObject* slotGroup = nullptr;
    SharedRef<engLayoutHint> hint;
    Ref<Sprite> flyingResult;
    Ref<RodadTablePanel> rodadPanel;
    bool destroying = false;
    int32_t countMultiplier = 1;
    std::vector<Ref<Sprite>> flyingIngredients;
    bool editorEnabled = false;

    // The tab shown; -1 makes the next Open pick the first tab with items.
    static inline int32_t currentTab = -1;
    static inline int32_t itemsPerPage = 20;

    // The craft button: at rest, highlighted, pressed, disabled.
    static constexpr HashStringBase<32> CRAFT_MAIN{"main"};
    static constexpr HashStringBase<32> CRAFT_GLOW{"main_glow"};
    static constexpr HashStringBase<32> CRAFT_PRESSED{"rodad"};
    static constexpr HashStringBase<32> CRAFT_DISABLED{"disabled"};
    // The craft amount selector shows 1, 10 or 50 and cycles 1, 10, 50, 1.
    static constexpr HashStringBase<32> AMOUNT_1_IDLE{"1_idle"};
    static constexpr HashStringBase<32> AMOUNT_10_IDLE{"10_idle"};
    static constexpr HashStringBase<32> AMOUNT_50_IDLE{"50_idle"};
    static constexpr HashStringBase<32> AMOUNT_1_TO_10{"1_to_10"};
    static constexpr HashStringBase<32> AMOUNT_10_TO_50{"10_to_50"};
    static constexpr HashStringBase<32> AMOUNT_50_TO_1{"50_to_1"};

    // ---- Helpers of the storage's own files -------------------------------
    InventoryTab* CurrentTabRecord();
    const InventoryTab* CurrentTabRecord() const;
    // The "inv_group" object, looked up once.
    engLayoutObject* SlotGroup() const;
    // The resource of a slot of the page shown; -1 none.
    int SlotResource(int slot) const;
    void CreateSpineButtons();
    // "counter": 1, 10, 50 and round again, also during a transition.
    void OnCounterPressed();
    void OnCraftPressed();
    // The spell card of a selected spell, the recipe window of anything else.
    void OpenSelectedDescription();
    void StartGlow(ItemIcon& icon);
    static int SpellManaCost(const ResourceType& resource);
    void DrawFlyingIcon(Sprite& icon);
    // A fitted copy of a resource's picture; null without one.
    static Sprite* IconCopy(int resource, float size);
    // Grid rebuilds since construction: many changes in a frame make one.
    int32_t gridRebuilds = 0;
    // A changed resource is not listed yet: the tabs are rebuilt on the next
    // Update, once for all of a frame's changes.
    bool tabsDirty = false;
};
