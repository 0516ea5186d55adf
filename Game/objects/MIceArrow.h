// The ice arrow spell. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/MFlyMagicBase.h"

class MIceArrow : public MFlyMagicBase {
public:
    explicit MIceArrow(const Item* type) : MFlyMagicBase(type) {}
};
