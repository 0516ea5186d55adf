// The cards that describe one resource: the recipe card (title, description,
// icon, produce count, station, stat lines and the 3 x 3 grid of the
// ingredients, or question marks while the recipe is unknown), and on its
// base the spell card with its mana cost and the skill scroll card. A click
// anywhere fades the card out and closes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "framework/ui/Dialog.h"
#include "framework/ui/engLayout.h"
#include "ui/ItemIcon.h"

class ResourceType;
class engLayoutHint;

class RecipeDialog : public Dialog {
public:
    // The kinds of stat line; each names the object of a stat group that
    // shows it.
    enum StatKind : int32_t {
        STAT_ARMOR = 0,
        STAT_DAMAGE = 1,
        STAT_DURABILITY = 2,
        STAT_FEEDING = 3,
        STAT_MINING = 4,
        STAT_COMFORT = 5,
        STAT_LUMBERING = 6,
        STAT_HEALING = 7,
        STAT_ACCURACY = 8,
        STAT_DISTANCE = 9,
        STAT_KIND_COUNT = 10,
    };
    static const char* const STAT_OBJECTS[STAT_KIND_COUNT];

    struct StatLine {
        int32_t kind = 0;
        std::wstring text;
    };

    // The scales of the value bars, fixed at the first Open of the run from
    // the resource table; 0 where no resource has the value.
    struct StatScales {
        float armor = 0.0f;
        float damage = 0.0f;
        float mining = 0.0f;
        float lumbering = 0.0f;
        float comfort = 0.0f;
    };
    static const StatScales& GetStatScales() { return statScales; }
    // The next Open fixes them again, as at the start of a run.
    static void ForgetStatScales() { statScalesFixed = false; }

    explicit RecipeDialog(const std::string& layoutName);
    ~RecipeDialog() override;

    void Open() override;
    int OnButton(const engLayoutRequest& event) override;
    int Update(float dt) override;
    bool OnInput(int kind, int x, int y) override;

    // The stat lines of a resource, in the order the card lists them.
    static std::vector<StatLine> CollectStatLines(const ResourceType& resource);

    // Draws the grid's icons over their "ico" anchors.
    class ItemDrawListener : public engLayout::Listener {
    public:
        explicit ItemDrawListener(RecipeDialog* owner_) : owner(owner_) {}
        bool DrawObject(engLayoutObject* object, bool before) override;

        RecipeDialog* owner;
    };

    // Set by an opener that wants the recipe learned when the card shows.
    bool enableOnShow = false;
    // One per grid cell, rebuilt by Open.
    std::vector<ItemIcon> icons;
    // The described resource; -1 none.
    int32_t selectedResource = -1;
    // "ok" once a click started the fade-out.
    uint32_t closeResult = 0;
    SharedRef<engLayoutHint> hint;

protected:
    // The icon file of the resource on the image object, scaled down so
    // that the resource's picture fits the object.
    static void ShowResourceIcon(engLayoutObject* object, const ResourceType& resource);
    // The object of the var in this card's layout, null when missing.
    engLayoutObject* Find(const char* var) const;
    void SetText(const char* var, const std::wstring& text) const;
    void SetVisible(const char* var, bool visible) const;
    static void PlayAppearSound();

private:
    static void FixStatScales();
    // The stat lines into the two groups; lines neither group shows are
    // dropped.
    void FillStatGroups(std::vector<StatLine> lines);
    void FillGrid(int recipeIndex, bool known);
    void StartAppearance();

    static StatScales statScales;
    static bool statScalesFixed;
};

// The spell card on "mess_recipe_text": title, description, icon and the
// mana cost of the spell.
class MagicDescDialog : public RecipeDialog {
public:
    MagicDescDialog() : RecipeDialog("mess_recipe_text") {}
    void Open() override;
};

// The skill scroll card on "mess_skill": title, description and icon.
class SkillDescDialog : public RecipeDialog {
public:
    explicit SkillDescDialog(int resource) : RecipeDialog("mess_skill") { selectedResource = resource; }
    void Open() override;
};
