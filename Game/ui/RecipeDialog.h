// The recipe windows: a new recipe, a spell's description and a skill's
// description, each about one resource. Their contents come with the
// inventories.
#pragma once

#include <string>

#include "framework/ui/Dialog.h"

class RecipeDialog : public Dialog {
public:
    RecipeDialog(const std::string& layoutName, int resource_) : Dialog(true, layoutName), resource(resource_) {}
    explicit RecipeDialog(int resource_) : RecipeDialog("mess_recipe_new", resource_) {}

    int32_t resource = -1;
    // Opened by picking up a scroll, whose recipe makes the product.
    bool fromPickUp = false;
    int32_t product = -1;
};

class MagicDescDialog : public RecipeDialog {
public:
    explicit MagicDescDialog(int resource_) : RecipeDialog("mess_recipe_text", resource_) {}
};

class SkillDescDialog : public RecipeDialog {
public:
    explicit SkillDescDialog(int resource_) : RecipeDialog("mess_skill", resource_) {}
};
