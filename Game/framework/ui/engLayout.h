// The root of one user-interface tree.
#pragma once

#include "framework/ui/engLayoutObject.h"

class engLayout : public engLayoutObject {
public:
    // RefreshText of every descendant, the layout itself excluded (after a
    // language change).
    void RefreshTexts();
};
