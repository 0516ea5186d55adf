// The skeleton viewer, an application mode showing the skeletal animations
// one at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/ReferenceCount.h"

class SpineAnimationEntity;

class SpineAniView : public ReferenceCount {
public:
    SpineAniView();
    SpineAniView(const SpineAniView&) = delete;
    SpineAniView& operator=(const SpineAniView&) = delete;
    ~SpineAniView() override;

    void Draw();
    void OnPointer(int action, int x, int y);
    void OnKey(int key, bool down);

    // The shown entity, or null when the list is empty.
    SpineAnimationEntity* GetCurrentEntity() const;

    std::vector<Ref<SpineAnimationEntity>> entities;
    int32_t current = 0;
};
