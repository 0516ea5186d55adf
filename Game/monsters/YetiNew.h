// The yeti of the snow biome: held captive in a fenced pen until a dwarf frees
// it or its fence breaks; then it goes wild or becomes a pet that carries
// dropped resources home, climbing walls and passing magic portals on the way.
#pragma once

#include <cstdint>
#include <string>

#include "creatures/AI_Task.h"
#include "monsters/Monster.h"
#include "monsters/WallClimbingCreature.h"

class YetiNew : public Monster, public AI_TaskManagerV2, public WallClimbingCreature {
public:
    static constexpr int32_t KIND = 0x8C2A;
    // The kind every other yeti answers: local, captive, or a partner's.
    static constexpr int32_t KIND_FRIENDLY = 0x0426;

    YetiNew(const HashStringBase<32>& typeName, const vec2<int>& cell)
        : Monster(typeName, cell, KIND), WallClimbingCreature(this) {}

    // Captivity, freeing, ownership, planning and cargo.
    void Think() override {}

    // Climbing, animations and path rules.
    void UpdateMovement() override;
    void OnAnimationEvent(float dt) override;
    void GetNeighbours(std::vector<PathPoint*>& out, PathPoint* node, PathPoint* goal, PathMaker* maker) override;

    // Fields, in order.
    int32_t cargo = -1;
    bool wild = false;
    vec2<int> homeCell{0, 0};
    int32_t freed = 0;
    bool climbing = false;
    std::string freeSkin;
    bool captiveSeen = false;
    float goHomeCooldown = 0.0f;
    std::string petSkin;
};
