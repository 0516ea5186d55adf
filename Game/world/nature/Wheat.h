// A one-cell crop. Its stage lives in bits 5 to 7 of the cell's extra byte,
// so that it is saved with the world: 1 sown, 2 and 3 growing, 4 ripe. It
// grows a stage each morning up to 3 and ripens when rain falls on it on a
// cold level; it shows as a skeleton when zoomed in, as the block picture
// cut to its height when zoomed out, and goes with its ground.
#pragma once

#include <cstdint>

#include "data/BlockInstance.h"
#include "framework/core/ReferenceCount.h"

class SpineAnimationEntity;

class Wheat : public BlockInstance {
public:
    static constexpr uint8_t STAGE_BITS = 0xE0;
    static constexpr int STAGE_SHIFT = 5;
    static constexpr int RIPE = 4;

    // A cell without a stored stage is sown (stage 1) and sprouts; a
    // stored stage shows at once.
    Wheat(const vec2<int>& cell, int typeIndex);
    ~Wheat() override;

    void Update(float dt) override;
    // Ground check, morning growth and ripening.
    void Process(float elapsed) override;
    void Draw(vec2<float> scroll, int pass) override;

    // The stage's animation, looping except the sprouting one; neighbours
    // are put out of step.
    void SetStage(int stage);

    // The cell's stored stage; 0 outside the grid.
    static int StoredStage(const vec2<int>& cell);
    static void StoreStage(const vec2<int>& cell, int stage);

    // The stage whose animation shows.
    int32_t animationStage = 1;
    // Zoomed-out picture, world pixels.
    float pictureHeight = 0.0f;
    float pictureLeft = 0.0f;
    float pictureTop = 0.0f;
    // Set while it is not day; the next day's processing grows the crop.
    bool pendingGrowth = false;
    // Null when the type names no skeleton the registry knows.
    Ref<SpineAnimationEntity> entity;

private:
    bool KeepsGround() const;
    void Destroy();
    void GrowInTheMorning();
    bool RainsOnIt() const;
};
