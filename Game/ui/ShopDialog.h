// The in-game shop: the world's goods in six categories of ten cards a page,
// bought for the world's money. What was bought is collected here and the
// game delivers it when the dialog ends. A developer editor for the packs and
// prices lives in the same dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/vec2.h"
#include "framework/ui/Dialog.h"

class ResourceType;
class World;
class engXmlNode;

class ShopDialog : public Dialog {
public:
    static constexpr int CATEGORY_COUNT = 6;
    static constexpr int CARDS_PER_PAGE = 10;
    static constexpr int SWIPE_DISTANCE = 200;
    static constexpr const char* RESOURCE_FILE = "data/rodad_resources.xml";

    struct Category {
        // Resource indices, in table order.
        std::vector<int32_t> items;
        int32_t kind = 0;
        int32_t page = 0;
        int32_t pageCount = 1;
    };

    ShopDialog();
    // Saves the player profile.
    ~ShopDialog() override;

    void Open() override;
    int OnButton(const engLayoutRequest& event) override;
    int Update(float dt) override;
    bool OnInput(int kind, int x, int y) override;
    // Enter and Escape as the base; then the developer editor's keys.
    void OnKey(int key, bool down) override;

    // The money and the selection shown again (the game's resource notice).
    void Refresh() { ShowSelection(); }

    void RebuildCategories();
    void ShowItems();
    void ShowSelection();
    void UpdatePages();
    void Buy();

    // The editor's change of the selected good's pack (or price) by delta,
    // never below 1.
    void ChangeSelected(bool price, int delta);
    // Writes the edited packs and prices into RESOURCE_FILE where the
    // attributes exist.
    void SaveEdited();
    // Into the "resource" elements from the root's first one on: each edited
    // resource's "shop_count" and "shop_cost", only where the element has
    // them; a written resource leaves the list, as does a bad index.
    static void WriteShopValues(const engXmlNode& root, std::vector<int32_t>& edited,
                                const std::vector<ResourceType>& resources);

    const Category* CurrentCategory() const;
    // The selected good's resource index; -1 without a valid selection.
    int SelectedResource() const;

    // One resource index per bought unit.
    std::vector<int32_t> boughtItems;
    World* world = nullptr;
    Category categories[CATEGORY_COUNT];
    int32_t currentCategory = -1;
    bool rebuildOnOpen = true;
    bool rebuildAtDaybreak = false;
    int32_t selected = -1;
    bool editorOn = false;
    // Each resource at most once.
    std::vector<int32_t> edited;
    bool swiped = false;
    vec2<int> pressPoint;
    vec2<int> lastPoint;
    bool swipeArmed = false;

private:
    void CategoryChanged();
    // A category's button enabled, and its icon faded, by whether it has goods.
    static void ShowCategoryFilled(engLayoutObject* button, bool filled);
    void TurnPage(int delta);
    engLayoutObject* ItemArea();

    engLayoutObject* itemArea = nullptr;
};
