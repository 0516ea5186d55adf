// The skeleton viewer, an application mode showing the skeletal animations
// one at a time: it steps through the entries, their animations and skins,
// pauses, changes the data's scale and time scale, pans and zooms, and can
// dress a character at random. It writes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class SpineAnimationEntity;

class SpineAniView : public ReferenceCount {
public:
    // Makes a new SpineAnimator (the singleton from then on, also after the
    // viewer goes) and one entity per entry.
    SpineAniView();
    SpineAniView(const SpineAniView&) = delete;
    SpineAniView& operator=(const SpineAniView&) = delete;
    ~SpineAniView() override;

    // Advances the shown entity, forced: the viewer is its only user.
    void Update(float dt);
    void Draw();
    void OnPointer(int kind, int x, int y);
    void OnKey(int key, bool pressed);

    // The shown entity, or null when the list is empty.
    SpineAnimationEntity* GetCurrentEntity() const;

    std::vector<Ref<SpineAnimationEntity>> entities;
    int32_t current = 0;
    int32_t animationIndex = 0;
    int32_t skinIndex = 0;
    vec2<float> pan;
    // (0, 0): no drag under way.
    vec2<int> lastPointer;
    std::vector<std::string> skinNames;
    std::vector<std::string> eventNames;

private:
    // Reads the lists of the newly shown entity and puts on its first skin.
    void ShowEntity(int index);
    void SetAnimationAt(SpineAnimationEntity& entity, int index);
    void DressAtRandom(SpineAnimationEntity& entity);
};
