// The plants that spread over dark, empty cells: harmless creepers in the
// upper band of the map and biting predators underground. Each plant joins
// a colony of touching plants of its type, kept by the CreepPlantsManager.
#pragma once

#include <vector>

#include "data/BlockInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class SpineAnimationEntity;

class BasePlant : public BlockInstance {
public:
    // Registers with the current CreepPlantsManager as a new plant.
    BasePlant(const vec2<int>& cell, int typeIndex);
    // Pauses its colony and leaves it.
    ~BasePlant() override;

    // A plant whose cell left the grid or lost its back wall goes.
    void Process(float elapsed) override;
    // Empties out, then appends the neighbour cells the plant may grow into.
    virtual void CollectGrowCells(std::vector<vec2<int>>& out);

    // Index into the manager's colonies; -1 outside every colony.
    int32_t colony = -1;
    // It has at least one cell it could grow into.
    bool active = true;
};

// Left, right, up, down: the order the grow cells are listed in.
extern const vec2<int> PlantNeighbourOffsets[4];

class CreepPlant : public BasePlant {
public:
    using BasePlant::BasePlant;

    void CollectGrowCells(std::vector<vec2<int>>& out) override;
};

class PredatorPlant : public BasePlant {
public:
    PredatorPlant(const vec2<int>& cell, int typeIndex);
    ~PredatorPlant() override;

    void Update(float dt) override;
    void Draw(vec2<float> viewOffset, int pass) override;
    // A dwarf's hit is bitten back; other attackers are ignored.
    void OnAttack(IEnemyBase* attacker) override;
    bool IsAtCell(const vec2<int>& cell, int typeIndex) override;
    void CollectGrowCells(std::vector<vec2<int>>& out) override;
    // Sets the block "predator" at the cell and asks for its instance.
    virtual void PlaceAt(const vec2<int>& cell);

    // 0 idle, 1 attack; picks a random animation of the state, not looping.
    void SetState(int s);

    int32_t state = 0;
    // Degrees.
    float angle = 0.0f;
    bool flip = false;
    // Null when the type names no skeletal animation.
    Ref<SpineAnimationEntity> entity;
};
