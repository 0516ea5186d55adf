// The clan reached a new level: the dialog grows out of the experience bar,
// hands out the level's awards (a totem every fifth level, up to two random
// resources the colony already uses) and lists them with their pictures,
// counts and hints. A click on a recipe slot opens the recipe's card above.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "framework/ui/Dialog.h"

class RecipeDialog;
class engLayoutHint;

class LevelUpDialog : public Dialog {
public:
    // Index, count.
    using Award = std::pair<int32_t, int32_t>;
    static constexpr int RECIPE_SLOTS = 3;

    LevelUpDialog();
    ~LevelUpDialog() override;

    // Grants the awards; they are the colony's whether or not the player
    // looks at them.
    void Open() override;
    int OnButton(const engLayoutRequest& event) override;
    int Update(float dt) override;
    void Draw() override;
    bool OnInput(int kind, int x, int y) override;

    // The resources the random awards are drawn from, in table order.
    static std::vector<int32_t> CollectCandidates();
    // The awards of the last Open, in the order granted.
    const std::vector<Award>& GetAwards() const { return awards; }

    Ref<RecipeDialog> popup;
    // Recipe table indices for the "r" slots. Nothing names recipes for
    // them yet, so they start invalid and such a slot does nothing.
    int32_t recipeIndices[RECIPE_SLOTS] = {-1, -1, -1};
    SharedRef<engLayoutHint> hint;

private:
    void ShowAwards(engLayoutObject* group);

    std::vector<Award> awards;
};
