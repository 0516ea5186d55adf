// The block instance of a tree column, kept at its bottom cell: it shows the
// tree as a skeletal animation of its stage (1..6 cells, one more while a
// dwarf stands near a "growth_near_dwarf" tree), carries the light of a
// "tree_light" type, shakes when hit and sways near a tornado. Each stage
// has four animations: growing into it, standing, being cut and standing
// in a tornado.
#pragma once

#include <cstdint>

#include "data/BlockInstance.h"
#include "framework/core/ReferenceCount.h"

class SpineAnimationEntity;

class TreeBlock : public BlockInstance {
public:
    static constexpr int MAX_STAGE = 6;
    static constexpr int STATE_COUNT = 4;
    enum TreeAnimState { NONE = -1, GROW = 0, IDLE = 1, CUT = 2, TORNADO = 3 };

    // Indexed by (stage - 1) * 4 + state.
    static constexpr const char* ANIMATION_NAMES[MAX_STAGE * STATE_COUNT] = {
        "0_to_1", "1_slots", "1_slots_cut", "1_slots_tornado",
        "1_to_2", "2_slots", "2_slots_cut", "2_slots_tornado",
        "2_to_3", "3_slots", "3_slots_cut", "3_slots_tornado",
        "3_to_4", "4_slots", "4_slots_cut", "4_slots_tornado",
        "4_to_5", "5_slots", "5_slots_cut", "5_slots_tornado",
        "5_to_6", "6_slots", "6_slots_cut", "6_slots_tornado",
    };

    struct AnimationChoice {
        const char* name;
        bool loop;
    };

    // The animation for a stage and state; standing and the tornado loop,
    // growing and cutting play once. No name outside stages 1..6 and
    // states 0..3: nothing plays.
    static constexpr AnimationChoice ChooseAnimation(int stage, int state) {
        if (stage < 1 || stage > MAX_STAGE || state < 0 || state >= STATE_COUNT) return {nullptr, false};
        return {ANIMATION_NAMES[(stage - 1) * STATE_COUNT + state], state == IDLE || state == TORNADO};
    }

    // Moves the instance down to the bottom row of the column at the cell.
    TreeBlock(const vec2<int>& cell, int typeIndex);
    ~TreeBlock() override;

    void Update(float dt) override;
    // Takes a new stage with its growth animation.
    void Process(float elapsed) override;
    void Draw(vec2<float> scroll, int pass) override;
    // A hit shakes the tree while it is on screen.
    void OnAttack(IEnemyBase* attacker) override;
    // Takes the tree's light away.
    bool OnBreak(const vec2<int>& cell) override;
    // The cells of the column up to the stage.
    bool IsAtCell(const vec2<int>& cell, int typeIndex) override;

    // The cells of the column, one more while a dwarf is within squared
    // distance 9 of a "growth_near_dwarf" tree; 0 without a block.
    int ComputeStage();
    // Nothing without an animation or for the current state. A growth
    // animation that would play off screen becomes the standing one.
    void SetAnimState(int state);
    // The base cell's centre or the cell at the top of the stage is in view.
    bool IsVisible() const;

    int32_t stage = 0;
    int32_t animState = NONE;
    bool needsSetup = true;
    bool hasLight = false;
    int32_t drawPass = 0;
    Ref<SpineAnimationEntity> entity;
};
