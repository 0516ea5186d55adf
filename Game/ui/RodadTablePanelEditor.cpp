// The developer recipe editor's changes to the shown recipe and its writing
// into the recipe file.
#include <string>
#include <vector>

#include "Platform.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "session/Messager.h"
#include "ui/InventoryDialog.h"
#include "ui/RodadTablePanel.h"
#include "world/World.h"

namespace {

// Both readers and SaveRecipeFile use this one path, so a recipe is written back to the file it
// was loaded from.
const char* const kRecipeFile = "data/recipes.xml";

void EditorMessage(const std::string& text) { Messager::Instance()->AddMessage(-1, text, 16); }

// Failures to read or write the recipe file are reported here, to the log, and not through
// EditorMessage.
void EditorError(const std::string& text) { engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, text)); }

// The name written to "rodad_need" and the one shown in messages.
struct NeedNames {
    const char* file;
    const char* shown;
};

// A value outside the listed needs, such as the one for a recipe without a need, gives an empty
// file name, so "rodad_need" is written empty, while the message still gets readable text.
NeedNames NamesOfNeed(int need) {
    switch (need) {
        case PROPERTY_SMITHY:
            return {"smithy", "smithy"};
        case PROPERTY_KITCHEN:
            return {"kitchen", "kitchen"};
        case PROPERTY_LAB:
            return {"lab", "lab"};
        case PROPERTY_WORKSHOP:
            return {"workshop", "workshop"};
        case PROPERTY_WORKBENCH:
            return {"workbench", "workbench"};
        case PROPERTY_MILLSTONE:
            return {"millstone", "millstone"};
        default:
            return {"", "no needs"};
    }
}

// Null without a world or with an index outside the table, -1 included. The pointer leads into
// world->recipes and goes stale when that vector grows, so the setters fetch it again after
// EnsureEditedRecipe.
Recipe* EditedRecipe(int index) {
    World* world = CurrentWorld;
    return world && IsValidRecipeIndex(world->recipes, index) ? &world->recipes[static_cast<size_t>(index)] : nullptr;
}

// Empty parts are dropped: "a,,b" gives "a" and "b", and an empty text gives no parts.
std::vector<std::string> SplitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The bound includes text.size() because a trailing separator puts start exactly there; substr
    // accepts that position and yields an empty part, which is dropped.
    while (start <= text.size()) {
        const size_t end = text.find(separator, start);
        const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty()) parts.push_back(part);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

// A failed write is logged and not returned, so callers carry on and the changes in memory stay.
void SaveRecipeFile(engXml& document) {
    if (!document.Save(kRecipeFile))
        EditorError(std::string("Recipe editor: could not write ") + kRecipeFile + "; the old file is kept");
}

}  // namespace

// Returns the index of the shown recipe, or makes a bare recipe for the resource selected in the
// dialog and returns the new index. It does not set shownRecipe itself; callers store the result.
// The answer is -1 without a world, a valid selection, a readable file or a recognised product.
int RodadTablePanel::EnsureEditedRecipe() {
    World* world = CurrentWorld;
    if (!world) return -1;
    if (IsValidRecipeIndex(world->recipes, shownRecipe)) return shownRecipe;
    const int selected = dialog ? dialog->selectedResource : -1;
    if (!IsValidTypeIndex(world->resources, selected)) return -1;
    engXml document;
    // Saving writes this whole document back, so a file that can't be read ends the attempt before
    // anything is added.
    if (!document.LoadFile(kRecipeFile) || !document.root.IsValid()) {
        EditorError(std::string("Recipe editor: could not read ") + kRecipeFile);
        return -1;
    }
    const std::string name = world->resources[static_cast<size_t>(selected)].name.ToString();
    engXmlNode element = document.root.AddChildElement("recipe");
    element.SetAttribute("name", name);
    element.SetAttribute("produce", name);
    // The element gets its starting attributes here because SaveRecipe later rewrites an attribute
    // only when it finds it on the element.
    element.SetAttributeInt("group", 1);
    element.SetAttribute("ingredients", "");

    Recipe record;
    // Taken before push_back, so it equals the position the record will get: with 40 recipes
    // present the new one has index 40.
    record.index = static_cast<int32_t>(world->recipes.size());
    ParseRecipe(record, element, *world);
    // Up to here the new element and record are local, so leaving adds nothing to the recipe table
    // and leaves the file unwritten.
    if (record.product < 0) return -1;
    world->recipes.push_back(record);
    // The table may have moved: every resource points at its recipe again.
    for (ResourceType& resource : world->resources)
        resource.producingRecipe = IsValidRecipeIndex(world->recipes, resource.producingRecipeIndex)
                                       ? &world->recipes[static_cast<size_t>(resource.producingRecipeIndex)]
                                       : nullptr;
    // Written after the table is updated; if writing fails, the recipe still exists for this run
    // and its index is returned.
    SaveRecipeFile(document);
    return record.index;
}

// Changes the recipe in memory; the need reaches the file through SaveRecipe. When no valid recipe
// is shown one is created first, and that step does write the file. The second lookup covers both
// a failed creation and a table that has moved.
void RodadTablePanel::SetRodadNeed(int need) {
    if (!EditedRecipe(shownRecipe)) shownRecipe = EnsureEditedRecipe();
    Recipe* recipe = EditedRecipe(shownRecipe);
    if (!recipe) return;
    recipe->rodadNeed = need;
    // FormatArg fills the placeholder in the string it is given, so the text has to be a
    // modifiable local.
    std::string text = "Recipe need changed to: %1";
    EditorMessage(FormatArg(text, NamesOfNeed(need).shown));
}

// Works like SetRodadNeed; the number is stored as given, without a range check.
void RodadTablePanel::SetGroup(int group) {
    if (!EditedRecipe(shownRecipe)) shownRecipe = EnsureEditedRecipe();
    Recipe* recipe = EditedRecipe(shownRecipe);
    if (!recipe) return;
    recipe->group = group;
    std::string text = "Group changed to: %1";
    EditorMessage(FormatArgInt(text, group));
}

// Adds delta, which may be negative, and keeps the count at 1 or more: a count of 3 with delta -5
// becomes -2 and is then set to 1. The message reports the corrected count.
void RodadTablePanel::ChangeProduceCount(int delta) {
    if (!EditedRecipe(shownRecipe)) shownRecipe = EnsureEditedRecipe();
    Recipe* recipe = EditedRecipe(shownRecipe);
    if (!recipe) return;
    recipe->productCount += delta;
    if (recipe->productCount < 1) recipe->productCount = 1;
    std::string text = "Produce count changed to: %1";
    EditorMessage(FormatArgInt(text, recipe->productCount));
}

// Copies the edited recipe and the grid into the matching element of a freshly loaded file, then
// rebuilds the recipe's ingredients from the text just written, so that memory and file agree.
void RodadTablePanel::SaveRecipe() {
    if (!EditedRecipe(shownRecipe)) shownRecipe = EnsureEditedRecipe();
    Recipe* recipe = EditedRecipe(shownRecipe);
    World* world = CurrentWorld;
    if (!recipe || !world) return;
    const std::string name = recipe->name.ToString();
    std::string message = "Saving recipe for %1";
    EditorMessage(FormatArg(message, name));

    // Loading the file anew keeps the other recipes as they stand on disk, because just the
    // matched element is changed before saving.
    engXml document;
    if (!document.LoadFile(kRecipeFile) || !document.root.IsValid()) {
        EditorError(std::string("Recipe editor: could not read ") + kRecipeFile + "; nothing saved");
        return;
    }
    engXmlNode element;
    for (engXmlNode e = document.root.FirstChildElement("recipe"); e.IsValid(); e = e.NextSiblingElement()) {
        std::string own;
        if (e.GetAttribute("name", own) && own == name) {
            element = e;
            break;
        }
    }
    if (element.IsValid()) {
        std::string ingredients;
        // Filled cells become name-cell pairs counted from 1: iron in grid[0] and coal in grid[4]
        // give "iron-1,coal-5". Cells without a valid resource are skipped but still count, so
        // positions are kept.
        for (int cell = 0; cell < CELL_COUNT; ++cell) {
            if (!IsValidTypeIndex(world->resources, grid[cell])) continue;
            std::string item = "%1-%2";
            FormatArg(item, world->resources[static_cast<size_t>(grid[cell])].name.ToString());
            FormatArgInt(item, cell + 1);
            if (!ingredients.empty()) ingredients += ",";
            ingredients += item;
        }
        std::string present;
        // With an empty grid the stored ingredients stay, both here and in the rebuild further
        // down.
        if (!ingredients.empty() && element.GetAttribute("ingredients", present))
            element.SetAttribute("ingredients", ingredients);
        if (element.GetAttribute("rodad_need", present))
            element.SetAttribute("rodad_need", NamesOfNeed(recipe->rodadNeed).file);
        if (element.GetAttribute("group", present)) element.SetAttributeInt("group", recipe->group);
        if (IsValidTypeIndex(world->resources, recipe->product) && element.GetAttribute("produce", present)) {
            std::string produce = world->resources[static_cast<size_t>(recipe->product)].name.ToString();
            // A count of 1 is written as the bare name; larger counts are appended, so four planks
            // become "plank=4".
            if (recipe->productCount >= 2) {
                std::string pair = "%1=%2";
                FormatArg(pair, produce);
                produce = FormatArgInt(pair, recipe->productCount);
            }
            element.SetAttribute("produce", produce);
        }
        if (!ingredients.empty()) {
            recipe->ingredients.clear();
            // Takes the text apart again: "coal-5" splits into the name "coal" and the cell 5,
            // which stays counted from 1 in the ingredient.
            for (const std::string& part : SplitAt(ingredients, ',')) {
                const std::vector<std::string> halves = SplitAt(part, '-');
                if (halves.size() != 2) continue;
                int found = -1;
                for (const ResourceType& resource : world->resources)
                    if (resource.name.ToString() == halves[0]) found = resource.index;
                // A name that matches no resource leaves found at -1 and adds no ingredient.
                if (found >= 0)
                    recipe->ingredients.push_back(
                        RecipeIngredient{found, static_cast<int32_t>(Platform::string_atoi(halves[1].c_str(), 10))});
            }
            // Raised once the new ingredient list is complete; a save with an empty grid leaves it
            // unchanged.
            ++RecipeLayoutGeneration;
        }
    }
    SaveRecipeFile(document);
}
