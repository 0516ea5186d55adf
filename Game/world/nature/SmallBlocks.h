// The small behaviours of single blocks: a table and a bed of a house, a
// dripping ceiling, a spring, a rail, a web, and ice or snow that may melt.
#pragma once

#include <cstdint>

#include "data/BlockInstance.h"
#include "framework/core/ReferenceCount.h"

class engLayout;

// Ice and snow have a behaviour only below the level's temperature line
// (rows counted up from the horizon).
bool IsBelowTemperatureLine(const vec2<int>& cell);

// A table of a house; the house keeps its record.
class Table : public BlockInstance {
public:
    using BlockInstance::BlockInstance;
};

// Shows a sign over the bed while a dwarf owns it.
class Bed : public BlockInstance {
public:
    using BlockInstance::BlockInstance;
    ~Bed() override;

    void Update(float dt) override;
    void Process(float elapsed) override;
    void Draw(vec2<float> scroll, int pass) override;

    // Made on the first draw that shows the sign.
    SharedRef<engLayout> layout;
    bool unclaimed = false;
};

// Drops falling from a dripping block into the cell below.
class DropRain : public BlockInstance {
public:
    DropRain(const vec2<int>& cell, int typeIndex);
    ~DropRain() override;

    // The pause between drips runs down while no drip shows.
    void Update(float dt) override;
    void Process(float elapsed) override;

    int32_t effectSlot = -1;
    float timer = 0.0f;
};

// A spring: drips like DropRain, and pours water while its count lasts.
class SpawnWater : public BlockInstance {
public:
    SpawnWater(const vec2<int>& cell, int typeIndex);
    ~SpawnWater() override;

    void Update(float dt) override;
    void Process(float elapsed) override;
    // The water keeps pouring at the broken spring while the count lasts.
    bool OnBreak(const vec2<int>& cell) override;
    bool IsAtCell(const vec2<int>& cell, int typeIndex) override;

    int32_t effectSlot = -1;
    float timer = 0.0f;
    float springTimer = -1.0f;
    int32_t remaining = 0;
};

// One cell of a rail line; draws the end stops of its segment.
class Rail : public BlockInstance {
public:
    Rail(const vec2<int>& cell, int typeIndex);
    ~Rail() override;

    void Draw(vec2<float> scroll, int pass) override;
    void OnMove(const vec2<int>& from, const vec2<int>& to) override;
};

// Tells its spider who touched it.
class Web : public BlockInstance {
public:
    using BlockInstance::BlockInstance;

    void OnAttack(IEnemyBase* attacker) override;
};

// Ice or snow below the temperature line melts after a while, at once under
// a full cell of water.
class IceSnow : public BlockInstance {
public:
    using BlockInstance::BlockInstance;

    void Process(float elapsed) override;

    // -1 while dormant.
    float meltTimer = -1.0f;
};
