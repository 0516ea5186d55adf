// The ice arrow: a flying spell that freezes the creatures it reaches, as
// much total health as its budget allows, nearest first.
#pragma once

#include "objects/MFlyMagicBase.h"

class MIceArrow : public MFlyMagicBase {
public:
    explicit MIceArrow(const Item* type) : MFlyMagicBase(type) {}

    void OnHit(std::vector<IEnemyBase*>& targets) override;
};
