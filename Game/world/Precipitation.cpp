/*
 * Runs the fade of one weather band: Update raises fadeIn, and after StartStopping it lowers
 * fadeOut until the field goes inactive.
 */
#include "world/Precipitation.h"

#include "framework/core/BaseIdentifierItem.h"
#include "session/Sounds.h"

Precipitation::Precipitation(float fallSpeed_, float intensity_)
    : id(static_cast<int32_t>(BaseIdentifierItem::GenerateId())), intensity(intensity_), fallSpeed(fallSpeed_) {}

Precipitation::~Precipitation() = default;

void Precipitation::Update(float dt) {
    if (needImages) {
        LoadImages();
        needImages = false;
    }
    // Cleared before the early return, so IsLive turns false once active does.
    liveCount = 0;
    if (!active) return;
    if (stopping) {
        // At 0.2 per second the fade from 1 to 0 takes five seconds.
        fadeOut -= 0.2f * dt;
        if (fadeOut <= 0.0f) {
            active = false;
            stopping = false;
            return;
        }
    }
    if (fadeIn < 1.0f) fadeIn += 0.2f * dt;
    // The sound stays over the band's centre.
    if (sound && (left != 0.0f || right != 0.0f)) sound->position.x = (left + right) * 0.5f;
}

void Precipitation::StartStopping() {
    fadeOut = 1.0f;
    stopping = true;
    if (sound) sound->Stop(3.0f);
}
