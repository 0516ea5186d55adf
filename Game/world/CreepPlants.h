// The plants that spread over blocks, harmless creepers and biting
// predators, each a member of a colony. Forward forms until the plants'
// behaviour lands.
#pragma once

#include "data/BlockInstance.h"

class BasePlant : public BlockInstance {
public:
    using BlockInstance::BlockInstance;
};

class CreepPlant : public BasePlant {
public:
    using BasePlant::BasePlant;
};

class PredatorPlant : public BasePlant {
public:
    using BasePlant::BasePlant;
};
