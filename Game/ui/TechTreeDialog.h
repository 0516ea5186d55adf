// The technology chart. For now the recipe the player picked in it and the
// state its dialogs share for the whole run: the chart's layout and its
// generated boxes, built once and dropped when a new level or a language
// change makes them stale.
#pragma once

#include <memory>
#include <vector>

#include "framework/ui/Dialog.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"

class TechTreeDialog : public Dialog {
public:
    // The chart's layout is its own shared one.
    TechTreeDialog() : Dialog(true, "") {}

    // The next chart builds its layout and boxes again.
    static void ReleaseSharedLayout() {
        boxes.clear();
        sharedLayout.reset();
    }

    // Layouts are owned, not counted: the chart deletes its own.
    static inline std::unique_ptr<engLayout> sharedLayout;
    // Objects of the layout, in tier order and node order.
    static inline std::vector<engLayoutObject*> boxes;

    // The recipe picked in the chart; -1 none.
    int32_t selectedRecipe = -1;
};
