// How an agent shows itself: its body (the current animation), a water
// splash, a shadow under a nearby light, its hearts and its map marker.
#include <cmath>

#include "creatures/AI.h"
#include "data/Config.h"
#include "data/Scale.h"
#include "framework/core/DrawHelper.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/engFont.h"
#include "framework/media/IAnimation.h"
#include "framework/media/SpineAniWrapper.h"
#include "framework/media/engOBB.h"
#include "session/Effecter.h"
#include "session/Sprite.h"
#include "world/WorldCell.h"
#include "world/World.h"

namespace {

// These indexes select entries of the agent's animation table; DrawBody treats some of them
// specially, so they must match the order in which that table is filled.
constexpr int ANI_MOVE = 1;
constexpr int ANI_STOP = 2;
constexpr int ANI_DIES = 13;
constexpr int ANI_DIES_END = 14;
constexpr int ANI_SLEEP = 19;
constexpr float kPi = 3.14159265f;

}  // namespace

// Draws the body, then keeps the splash in step with it. An agent in the Dead state that has
// neither death animation leaves before both, unless keepDrawingWhenDead is set.
void AI::DrawEffects(const vec2<float>& offset) {
    if (!active || dead) return;
    if (state == AIAction::Dead && !HasAnimation(ANI_DIES) && !HasAnimation(ANI_DIES_END) && !keepDrawingWhenDead)
        return;
    DrawHelper* helper = DrawHelper::Instance();
    // The helper's colour is shared state, so it is put back after the body; otherwise the tint
    // would carry over to whatever is drawn next.
    const TBaseColor<int> before = helper->GetColor();
    TBaseColor<int> color;
    CombineWithDrawColor(color, tint);
    helper->SetColor(color);
    DrawBody(offset);
    helper->SetColor(before);

    Effecter* effects = Effecter::Instance();
    const bool splashing =
        (state == AIAction::Walk && velocity.x != 0.0f && waterDepth >= 1 && waterDepth <= 3) || swimming;
    if (splashing) {
        const vec2<float> at(position.x, waterSurface);
        // A running effect is rewound and moved along instead of being spawned again on every
        // draw. A new one is made only when there is no handle (-1) or the old effect has ended.
        if (splashEffect < 0 || !effects->IsActive(splashEffect)) {
            splashEffect = effects->Spawn("water_splash", at, 1, 0, 2.0f, 93, 0.0f, 1, 1, 0.0f, 0.0f);
        } else {
            effects->Rewind(splashEffect, 2.0f);
            effects->MoveTo(splashEffect, at);
        }
    } else if (splashEffect >= 0) {
        effects->Stop(splashEffect, 30, 3.0f);
        splashEffect = -1;
    }
}

void AI::DrawBody(const vec2<float>& offset) {
    vec2<float> at = offset;
    // Swimmers bob by up to 3 pixels at 100 degrees a second, one wave in 3.6 seconds. At 0.9
    // seconds the sine is 1 and the body sits 3 pixels lower.
    if (swimming) at.y += 3.0f * std::sin(100.0f * timeInWater * kPi / 180.0f);
    if (Scale::Instance()->IsDetailReduced() && Marker()) {
        DrawMarker(at);
        return;
    }
    // A missing animation falls back to ANI_STOP. The two death animations are left out, so a
    // creature lacking one draws nothing here instead of going back to its idle look.
    if (animationIndex != ANI_DIES && animationIndex != ANI_DIES_END && !AnimationAt(animationIndex))
        SetAnimationIndex(ANI_STOP);
    IAnimation* animation = AnimationAt(animationIndex);
    if (!animation) return;

    const float h = static_cast<float>(height);
    const float w = static_cast<float>(width);
    if (animation->IsSkeletal()) {
        if (rotation == 180.0f)
            at.y -= h / 2.0f;
        else if (rotation == 90.0f)
            at.x += w / 2.0f;
        else if (rotation == -90.0f)
            at.x -= w / 2.0f;
        else
            at.y += h / 2.0f;
    } else {
        // Puts the bottom of a frame one scaled cell high on the bottom of the body. With height
        // 40, cell size 50 and scale 1 the shift is 20 - 25 = -5, so the frame reaches from -30 to
        // 20.
        at.y += h / 2.0f - static_cast<float>(CellSize()) / 2.0f * drawScale;
    }
    const float factor = GetScale();
    // Scaling works about the centre, so a smaller walker would float. With height 50 and factor
    // 0.8 it is lowered by (50 - 40) / 2 = 5 pixels.
    if (animationIndex == ANI_MOVE && factor != 1.0f) at.y += (h - factor * h) / 2.0f;
    if (auto* skeletal = dynamic_cast<SpineAniWrapper*>(animation)) {
        SpineAnimationEntity* entity = skeletal->entity.Get();
        const float cycle = entity ? entity->forSpeed : 0.0f;
        // Playback follows the ground speed so that the feet do not slide: a walkSpeed of 60 with
        // GetSpeed 1 and forSpeed 30 plays at 2. A forSpeed of zero leaves the speed alone and
        // avoids the division.
        if (entity && cycle > 0.0f) {
            float speed = GetSpeed();
            if (inWater) speed *= Config::Instance()->waterslowdown;
            const bool climbing = animationIndex >= 4 && animationIndex <= 7;
            const float v = !climbing ? static_cast<float>(walkSpeed)
                                      : static_cast<float>(sensors.ladderHere ? ladderClimbSpeed : climbSpeed);
            entity->speed = v * speed / cycle;
        }
    }
    if (animationIndex == ANI_SLEEP) {
        const bool mirrored = world && world->TestCellFlag(cell.x, cell.y, CELL_MIRRORED);
        animation->Draw(vec2<float>(position.x + (mirrored ? -10.0f : 10.0f), position.y - 10.0f), 0.9f * drawScale,
                        false, 0);
        return;
    }
    animation->Draw(vec2<float>(position.x + at.x, position.y + at.y), factor * drawScale, facing < 0,
                    static_cast<int>(rotation));
}

// Works out where the shadow falls and how dark it is; false means none. Distances are in units of
// two cells: with 50-pixel cells, an agent 50 pixels right of the light has d.x 0.5, a shadow 15
// pixels to the right and alpha 127.
bool AI::ShadowPlacement(const vec2<float>& offset, vec2<float>& at, int& alpha) {
    if (state == AIAction::Sleep || state == AIAction::Dead || dead || !world) return false;
    StaticLightsTree& lights = world->staticLights;
    QuadTreeNode* root = lights.FreshRoot();
    auto lit = [&](const vec2<int>& c, vec2<int>& found) { return lights.NearestLight(root, c, found); };
    vec2<int> light;
    if (!lit(rawCell, light)) return false;
    const float size = static_cast<float>(CellSize());
    const vec2<float> centre = CellCentre(light);
    const vec2<float> d((position.x - centre.x) / (2.0f * size), (position.y - centre.y) / (2.0f * size));
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // Farther than 2 cells from the light: no shadow.
    if (length > 1.0f) return false;
    at = vec2<float>(position.x + 30.0f * d.x + offset.x, position.y + 10.0f * d.y + offset.y);
    // The same spot without the drawing offset, because it is compared with cell positions in the
    // world.
    const vec2<float> spot(position.x + 30.0f * d.x, position.y + 10.0f * d.y);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if (!dx && !dy) continue;
            const vec2<int> n(rawCell.x + dx, rawCell.y + dy);
            vec2<int> unused;
            // Only neighbours without a light matter: if the shadow would reach into one of them,
            // it is dropped altogether. Two cell-sized squares overlap when their centres are less
            // than a cell apart on both axes.
            if (lit(n, unused)) continue;
            const float left = static_cast<float>(n.x) * size;
            const float top = static_cast<float>(n.y) * size;
            // The spot is a cell-sized square.
            if (std::fabs(spot.x - (left + size / 2.0f)) < size && std::fabs(spot.y - (top + size / 2.0f)) < size)
                return false;
        }
    alpha = static_cast<int>((1.0f - length) * 255.0f);
    return true;
}

void AI::Draw(const vec2<float>& offset) {
    vec2<float> at;
    int alpha = 0;
    if (!ShadowPlacement(offset, at, alpha)) return;
    // The sprite is made at the first shadow that is really drawn and reused from then on.
    if (!shadow) {
        shadow = new Sprite();
        shadow->SetImageFile(std::string("gfx/extra/shadow"));
    }
    const float zoom = Scale::Instance()->GetZoom();
    // The height is cut to whole screen pixels and then divided back by the zoom. With zoom 1.1,
    // cell size 32 and scale 1, 28.16 becomes 28, which is 25.45 before zooming.
    shadow->FitHeightZoomed(static_cast<float>(static_cast<int>(zoom * drawScale * static_cast<float>(CellSize()) * 0.8f)) /
                            zoom);
    shadow->SetColor(TBaseColor<int>(0, 0, 0, alpha));
    shadow->SetPosition(at);
    shadow->Draw(true);
}

void AI::DrawOverlay(float dx, float dy) {
    if (!Scale::Instance()->ShowDetail()) return;
    EnergyUI::Draw(position.x + dx, position.y + dy - static_cast<float>(height) / 2.0f - 30.0f, health, maxHealth);
}

void AI::DrawMarker(const vec2<float>& offset) {
    // A dead agent has no marker, and a creature without a marker sprite is skipped.
    Sprite* sprite = dead ? nullptr : Marker();
    if (!sprite) return;
    sprite->SetPosition(vec2<float>(position.x + offset.x, position.y + offset.y));
    sprite->SetScale(0.6f);
    sprite->Draw(true);
}

void DrawAgentLabel(const std::string& text, const vec2<float>& at) {
    FontRegistry* fonts = FontRegistry::PeekInstance();
    if (text.empty() || !fonts || fonts->GetFontCount() < 1) return;
    engFont* font = fonts->GetFontAt(0);
    if (!font) return;
    const float zoom = Scale::Instance()->GetZoom();
    // Both the position and the letters are scaled by the zoom, so at zoom 2 a label at (100, 40)
    // is drawn at (200, 80) in double size.
    font->DrawTransformed(vec2<float>(at.x * zoom, at.y * zoom), text.c_str(), 0.0f, vec2<float>(zoom, zoom));
}
