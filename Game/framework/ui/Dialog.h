// The base of every window of the game: a layout with a result that its
// owner reads.
#pragma once

#include "framework/core/ReferenceCount.h"

class Dialog : public ReferenceCount {
public:
    Dialog() = default;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Places the dialog again after the screen size changed.
    virtual void Relayout() {}
};
