// A floating text in the world (a skill gain over a dwarf, the mana of a
// cast): it rises 60 px, fades out and then flags itself for removal. Its
// creator sets the colour (the container's) and the position, then starts it.
#pragma once

#include <string>

#include "framework/core/AnimationContainer.h"
#include "objects/Entity.h"

class FlyAwayer : public Entity, public AnimationContainer {
public:
    FlyAwayer() = default;

    // Stores the text and queues the rise and, 2 s later, the fade.
    void Start(const std::wstring& text_);
    // False once it has gone.
    bool Update(float dt) override;
    void UpdateAnimations(float dt) override;
    void Render(const vec2<float>& scroll) override { Draw(scroll.x, scroll.y); }
    // x, y the world's drawing offset.
    void Draw(float x, float y) override;

    std::wstring text;
    // The drawing follows the world zoom.
    bool worldScale = true;
    // Set once every animation has finished; holders drop it then.
    bool removed = false;
};
