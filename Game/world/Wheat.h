// A wheat field block that ripens. Forward form until the wheat lands.
#pragma once

#include "data/BlockInstance.h"

class Wheat : public BlockInstance {
public:
    using BlockInstance::BlockInstance;
};
