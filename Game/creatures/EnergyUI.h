// The row of small hearts over a creature, dwarf or battle building that
// shows its health: one heart per third of the maximum, the last drawn
// smaller for a fraction. It fades in when the health changes noticeably
// and fades out a few seconds later.
#pragma once

#include <string>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "session/Sprite.h"

// The heart image; once its animations have run out while it still shows,
// it fades itself out.
class HeartSprite : public Sprite {
public:
    static constexpr float FADE_OUT_TIME = 2.0f;

    void Update(float dt) override;
};

class EnergyUI {
public:
    // One heart of the row: its screen centre and its larger side before
    // the zoom (17 for a whole heart).
    struct Heart {
        vec2<float> position;
        float size = 0.0f;
    };

    // The hearts take this image from now on. The sprite is made at the
    // first draw: most creatures of a big map are never on screen.
    void Create(const std::string& image);
    // The heart sprite, made now if it is still due; null before Create.
    HeartSprite* GetHeartSprite();
    // Every frame with the owner's health.
    void Update(float dt, float health);
    // The row centred on (x, y) in screen pixels. The first draw makes the
    // hearts transparent: they show only after a change of health.
    void Draw(float x, float y, float health, float maximumHealth);
    // The hearts Draw places for a health; none for a maximum of 0 or less.
    static std::vector<Heart> Layout(float x, float y, float health, float maximumHealth);

    Ref<HeartSprite> sprite;
    std::string imageName;
    // The health last shown; -1 until the first update.
    float lastValue = -1.0f;
    bool enabled = false;
};
