// Blocks that grow or wake: a seed, roots reaching down, a grave, a pyramid
// trap and a skeletal block. Forward forms until their behaviours land.
#pragma once

#include "data/BlockInstance.h"

class Seeds : public BlockInstance {
public:
    using BlockInstance::BlockInstance;
};

class RootsGrowth : public BlockInstance {
public:
    using BlockInstance::BlockInstance;
};

class Grave : public BlockInstance {
public:
    using BlockInstance::BlockInstance;
};

class PyramidTrap : public BlockInstance {
public:
    using BlockInstance::BlockInstance;
};

class SpineBlock : public BlockInstance {
public:
    using BlockInstance::BlockInstance;
};
