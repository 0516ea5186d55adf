// Beetles. A beetle nest makes new beetles through the monsters manager under
// this kind name, and the beetle code finds its kind entry there by it.
#pragma once

#include "framework/core/HashStringBase.h"

class Beetle {
public:
    static constexpr HashStringBase<32> KIND_NAME{"beetle"};
};
