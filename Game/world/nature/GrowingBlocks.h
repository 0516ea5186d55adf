// Blocks that grow or wake: a seed, roots reaching down, a grave, a pyramid
// trap and a skeletal block.
#pragma once

#include <cstdint>

#include "data/BlockInstance.h"
#include "framework/core/AnimationContainer.h"
#include "framework/core/ReferenceCount.h"

class SpineAnimationEntity;

// Sprouts into the plant its type names once water stands on it, then
// fades out.
class Seeds : public BlockInstance {
public:
    // Sprouts at once under an empty cell.
    Seeds(const vec2<int>& cell, int typeIndex);
    ~Seeds() override;

    void Update(float dt) override;
    void Process(float elapsed) override;
    void Draw(vec2<float> scroll, int pass) override;

    AnimationContainer container;
    // Pixels; also the container's position.
    vec2<float> centre;
};

// Grows one block of roots downward now and then.
class RootsGrowth : public BlockInstance {
public:
    using BlockInstance::BlockInstance;

    void Update(float dt) override;
    void Process(float elapsed) override;

    // -1 while dormant.
    float timer = -1.0f;
};

// Releases a creature when broken.
class Grave : public BlockInstance {
public:
    using BlockInstance::BlockInstance;

    bool OnBreak(const vec2<int>& cell) override;
    bool IsAtCell(const vec2<int>& cell, int typeIndex) override;
};

// A floor that opens under a dwarf; drawsItself marks it sprung.
class PyramidTrap : public BlockInstance {
public:
    PyramidTrap(const vec2<int>& cell, int typeIndex);
    ~PyramidTrap() override;

    void Update(float dt) override;
    void Draw(vec2<float> scroll, int pass) override;

    // Pixels off the cell's centre column within which a standing dwarf
    // springs the trap.
    static constexpr float TRIGGER_REACH = 15.0f;

    Ref<SpineAnimationEntity> entity;
};

// A block drawn by its skeletal animation: idle, hit, storm or alarm.
class SpineBlock : public BlockInstance {
public:
    enum State { NONE = -1, IDLE = 0, HIT = 1, STORM = 2, ALARM = 3 };

    using BlockInstance::BlockInstance;
    ~SpineBlock() override;

    void Update(float dt) override;
    void Process(float elapsed) override;
    void Draw(vec2<float> scroll, int pass) override;
    void OnAttack(IEnemyBase* attacker) override;
    bool IsAtCell(const vec2<int>& cell, int typeIndex) override;
    void SetState(int value);

    int32_t state = NONE;
    bool firstUpdate = true;
    Ref<SpineAnimationEntity> entity;
};
