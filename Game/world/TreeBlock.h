// A tree of height 1..6. Each height has four animations: growing into it,
// standing, being cut and standing in a tornado (the pose, 0..3). For now
// the instance keeps the base's plain answers; the tree's growth comes later.
#pragma once

#include "data/BlockInstance.h"

class TreeBlock : public BlockInstance {
public:
    using BlockInstance::BlockInstance;

    static constexpr int MAX_HEIGHT = 6;
    static constexpr int POSE_COUNT = 4;
    enum Pose { POSE_GROW = 0, POSE_STAND = 1, POSE_CUT = 2, POSE_TORNADO = 3 };

    // Indexed by (height - 1) * 4 + pose.
    static constexpr const char* ANIMATION_NAMES[MAX_HEIGHT * POSE_COUNT] = {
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

    // The animation for a height and pose; standing and the tornado loop,
    // growing and cutting play once. No name outside heights 1..6 and
    // poses 0..3: nothing plays.
    static constexpr AnimationChoice ChooseAnimation(int height, int pose) {
        if (height < 1 || height > MAX_HEIGHT || pose < 0 || pose >= POSE_COUNT) return {nullptr, false};
        return {ANIMATION_NAMES[(height - 1) * POSE_COUNT + pose], pose == POSE_STAND || pose == POSE_TORNADO};
    }
};
