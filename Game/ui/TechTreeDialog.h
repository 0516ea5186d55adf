// The technology chart. For now only the state its dialogs share for the
// whole run: the chart's layout and its generated boxes, built once and
// dropped when a new level or a language change makes them stale.
#pragma once

#include <memory>
#include <vector>

#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"

class TechTreeDialog {
public:
    // The next chart builds its layout and boxes again.
    static void ReleaseSharedLayout() {
        boxes.clear();
        layout.reset();
    }

    // Layouts are owned, not counted: the chart deletes its own.
    static inline std::unique_ptr<engLayout> layout;
    // Objects of the layout, in tier order and node order.
    static inline std::vector<engLayoutObject*> boxes;
};
