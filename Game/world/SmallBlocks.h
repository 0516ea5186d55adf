// The small behaviours of single blocks: a table and a bed of a house, a
// dripping ceiling, a spring, a rail, a web, and ice or snow that may melt.
// Forward forms: each keeps the base's plain answers until its behaviour
// lands.
#pragma once

#include "data/BlockInstance.h"
#include "framework/core/vec2.h"

// Ice and snow there live as instances: the cell lies below the current
// level's temperature line.
bool IsBelowTemperatureLine(const vec2<int>& cell);

class Table : public BlockInstance {
public:
    using BlockInstance::BlockInstance;
};

class Bed : public BlockInstance {
public:
    using BlockInstance::BlockInstance;
};

class DropRain : public BlockInstance {
public:
    using BlockInstance::BlockInstance;
};

class SpawnWater : public BlockInstance {
public:
    using BlockInstance::BlockInstance;
};

class Rail : public BlockInstance {
public:
    using BlockInstance::BlockInstance;
};

class Web : public BlockInstance {
public:
    using BlockInstance::BlockInstance;
};

class IceSnow : public BlockInstance {
public:
    using BlockInstance::BlockInstance;
};
