// The crafting table inside the storage dialog: a 3 x 3 grid of single units
// taken from the colony stock, the pattern of a chosen recipe, a result slot
// and the craft button. It works on objects of the storage's layout and
// lives exactly as long as one opening of the storage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "ui/ItemIcon.h"
#include "ui/RecipeGridIndex.h"

class InventoryDialog;
class engLayout;
class engLayoutHint;
class engLayoutObject;
class Recipe;
class Sprite;

class RodadTablePanel : public ReferenceCount {
public:
    static constexpr int CELL_COUNT = 9;

    RodadTablePanel(engLayout* layout, InventoryDialog* dialog);
    RodadTablePanel(const RodadTablePanel&) = delete;
    RodadTablePanel& operator=(const RodadTablePanel&) = delete;
    // Waiting results go to the stock (with one craft order), the effect's
    // timer stops.
    ~RodadTablePanel() override;

    void Refresh();
    void UpdateResult();
    void UpdateCountTexts(int resource);
    void MatchGrid();
    bool CanRodad(int recipe);
    int CraftableCount(int resource);
    // True when something was crafted or ordered.
    bool Rodad(InventoryDialog* dialog);
    void TakeResult();
    void ShowRecipe(int recipe, bool keepGrid);

    bool SetCell(int cell, int resource);
    int GetCell(int cell) const;
    void ClearCell(int cell);
    void ReturnGrid();
    void ClearPattern();
    void Reset();
    bool IsGridEmpty() const;
    bool IsPatternInStock() const;

    void SpreadToNeighbour(int cell);
    void FillNeighbours(int cell);

    bool CanDismantle(int resource);
    bool Dismantle();

    engLayoutObject* FindCellAt(const vec2<int>& point) const;
    bool HitRodadGroup(const vec2<int>& point) const;
    bool HitResult(const vec2<int>& point) const;
    engLayoutObject* GetResultObject() const;
    void DrawCellIcon(engLayoutObject* object);
    void StopRodadEffect();

    // The developer recipe editor.
    int EnsureEditedRecipe();
    void SetRodadNeed(int need);
    void SetGroup(int group);
    void ChangeProduceCount(int delta);
    void SaveRecipe();

    int32_t resultResource = -1;
    int32_t matchedRecipe = -1;
    int32_t resultCount = 0;
    bool dismantleMode = false;
    bool unlearnedRecipe = false;
    // The product of every instant craft; the game flies level-portal parts
    // from it when the storage closes.
    std::vector<int32_t> craftedProducts;
    SharedRef<engLayoutHint> hint;
    int32_t grid[CELL_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t pattern[CELL_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t shownRecipe = -1;
    engLayout* layout = nullptr;
    InventoryDialog* dialog = nullptr;
    std::vector<ItemIcon> cellIcons;

    // ---- Added by the crafting table itself ----------------------------------
    // Units lost when an item of that many ingredient entries is taken apart.
    static int DismantleLoss(int entries);
    // The recipe index the grid matches now, by the index; -1 none.
    int FindMatchingRecipe();
    // The state picture of each cell ("" none), drawn under its icon.
    std::string cellStates[CELL_COUNT];
    RecipeGridIndex matchIndex;

private:
    void ShowRefusal(InventoryDialog* owner, const std::string& text);
    // Crafts made at once: counted, appended and reported per craft.
    void CraftAtOnce(Recipe& recipe, int amount, int crafts);
    void UpgradeWarehouse();
    Ref<Sprite> stateSprite;
};
