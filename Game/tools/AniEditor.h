// The animation editor, an application mode for the layered frame animations.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/ReferenceCount.h"

class AnimationEntity;

class AniEditor : public ReferenceCount {
public:
    AniEditor();
    AniEditor(const AniEditor&) = delete;
    AniEditor& operator=(const AniEditor&) = delete;
    ~AniEditor() override;

    void Draw();
    void OnPointer(int action, int x, int y);
    void OnKey(int key, bool down);

    // The animations were read.
    bool loaded = false;
    // One playing copy per animation.
    std::vector<Ref<AnimationEntity>> animations;
    // Index into animations; out of range means none.
    int32_t current = 0;
};
