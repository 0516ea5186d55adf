/*
 * Shows health as a row of hearts that appears on a change and fades again. Draw makes the sprite
 * on demand and sets enabled; until then Update does nothing, so changes before the first draw go
 * unnoticed. Both work on one shared sprite: Update runs the animations that drive its alpha, and
 * Draw moves and resizes it for each heart in turn.
 */
#include "creatures/EnergyUI.h"

#include <cmath>

#include "data/Scale.h"
#include "framework/core/ValueAnimations.h"

namespace {

constexpr float kHeartSize = 17.0f;
constexpr float kHeartSpacing = 19.0f;
// Smaller changes (regeneration, rounding) leave the hearts hidden.
constexpr float kNoticeableChange = 0.2f;
constexpr float kFadeInTime = 0.1f;
constexpr float kShowTime = 5.0f;

}  // namespace

void HeartSprite::Update(float dt) {
    UpdateAnimations(dt);
    if (!IsAnimating() && AnimationContainer::color.a >= 1)
        AddAnimation(new AniFadeOut(FADE_OUT_TIME), 0.0f, false);
}

void EnergyUI::Create(const std::string& image) {
    imageName = image;
    // Dropping the old sprite makes the next GetHeartSprite build one with the new image.
    sprite.Reset();
}

HeartSprite* EnergyUI::GetHeartSprite() {
    if (!sprite && !imageName.empty()) {
        sprite = new HeartSprite();
        sprite->SetImage(imageName);
    }
    return sprite.Get();
}

void EnergyUI::Update(float dt, float health) {
    if (!sprite || !enabled) return;
    if (lastValue == -1.0f) lastValue = health;
    if (std::fabs(health - lastValue) >= kNoticeableChange) {
        lastValue = health;
        // Detached before the list is cleared, so an animation still held elsewhere no longer
        // points at this sprite.
        for (Ref<AnimationBase>& animation : sprite->animations) animation->owner = nullptr;
        sprite->animations.clear();
        if (sprite->AnimationContainer::color.a < 255) sprite->AddAnimation(new AniFadeIn(kFadeInTime), 0.0f, false);
        // A further noticeable change clears this fade-out and adds a new one, so the 5 seconds
        // start again.
        sprite->AddAnimation(new AniFadeOut(HeartSprite::FADE_OUT_TIME), kShowTime, false);
    }
    sprite->Update(dt);
}

std::vector<EnergyUI::Heart> EnergyUI::Layout(float x, float y, float health, float maximumHealth) {
    std::vector<Heart> hearts;
    // A maximum of 0 or less would divide by zero.
    if (health <= 0.0f || maximumHealth <= 0.0f) return hearts;
    const float h = health < 0.3f ? 0.3f : health;
    // Health 50 of 100 gives a count of 1.5: one full heart of 17 at x - 9.5 and one of floor(0.5
    // * 17) = 8 at x + 9.5.
    const float count = h / (maximumHealth * (1.0f / 3.0f));
    const int full = static_cast<int>(std::floor(count));
    const int total = static_cast<int>(std::ceil(count));
    const float fraction = count - static_cast<float>(full);
    const float left = x - static_cast<float>(total - 1) * (kHeartSpacing / 2.0f);
    for (int i = 0; i < full; ++i) hearts.push_back({vec2<float>(left + kHeartSpacing * i, y), kHeartSize});
    if (fraction > 0.1f)
        hearts.push_back({vec2<float>(left + kHeartSpacing * full, y), std::floor(fraction * kHeartSize)});
    return hearts;
}

void EnergyUI::Draw(float x, float y, float health, float maximumHealth) {
    if (!GetHeartSprite()) return;
    if (!enabled) {
        sprite->SetColor(TBaseColor<int>(255, 255, 255, 0));
        enabled = true;
    }
    if (sprite->AnimationContainer::color.a <= 0) return;
    for (const Heart& heart : Layout(x, y, health, maximumHealth)) {
        sprite->engSprite::position = heart.position;
        sprite->FitToSize(heart.size, true);
        sprite->Draw(false);
    }
}
