/*
 * Runs the cycle of day and night and derives the light of the world from it. UpdateDayCycle steps
 * dayPhase through day, two halves of dusk, night and two halves of dawn, with phaseTimer counting
 * inside the phase. The sky alphas are faded first, then dayLight and ambientTint are computed
 * from them, so that order matters. RestoreDayPhaseBackground sets the background animation to
 * match the current phase and timer.
 */
#include <cmath>

#include "IEngine.h"
#include "framework/core/GlobalObjects.h"
#include "data/Backgrounds.h"
#include "data/Border.h"
#include "data/Config.h"
#include "framework/media/engImage.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/engParticleManager.h"
#include "world/World.h"

namespace {

const wchar_t* const SKY_TEXTURES[World::SKY_TEXTURE_COUNT] = {
    L"gfx/level_tiles/BG/sky_storm", L"gfx/level_tiles/BG/sky_day", L"gfx/level_tiles/BG/sky_sunset",
    L"gfx/level_tiles/BG/sky_night"};
const wchar_t* const MARKER_TEXTURES[2] = {L"gfx/extra/activity_ban", L"gfx/extra/lock_ban_up"};
// The position in this list is also the position in highlightEmitters.
const char* const HIGHLIGHT_EFFECTS[6] = {"tile_breaking",          "tile_highlight",      "tile_highlight_fishing",
                                          "tile_highlight_harvest", "tile_highlight_water", "tile_building"};

void PlayBackground(const char* name, bool loop, float startFraction) {
    Backgrounds::Instance()->SetPhase(name, loop, startFraction);
}

}  // namespace

void World::UpdateDayCycle(float dt) {
    const Config* config = Config::Instance();
    // Dusk and dawn are two fades of half the length each. With half = 10 and the timer at 4, the
    // fade value is 102 of 255; it is used just while the timer is below half, so it stays under
    // 255.
    const float half = config->risefalltime * 0.5f;
    // A zero-length dusk or dawn would divide by zero; it simply ends at once.
    const int a = half > 0.0f ? static_cast<int>(phaseTimer * 255.0f / half) : 255;
    switch (dayPhase) {
        case 0:
            if (phaseTimer > config->daytime) {
                phaseTimer = 0.0f;
                dayPhase = 1;
                PlayBackground("day_night", false, 0.0f);
            }
            break;
        case 1:
            if (half > phaseTimer) {
                sunsetAlpha = a;
                dayAlpha = 255 - a;
            } else {
                phaseTimer = 0.0f;
                dayPhase = 2;
                dayAlpha = 0;
            }
            break;
        case 2:
            if (half > phaseTimer) {
                nightAlpha = a;
                sunsetAlpha = 255 - a;
            } else {
                phaseTimer = 0.0f;
                dayPhase = 3;
                sunsetAlpha = 0;
                PlayBackground("night", true, 0.0f);
            }
            break;
        case 3:
            if (phaseTimer <= config->nighttime) {
                sunsetAlpha = 0;
                dayAlpha = 0;
                nightAlpha = 255;
            } else {
                phaseTimer = 0.0f;
                dayPhase = 4;
                PlayBackground("night_day", false, 0.0f);
            }
            break;
        case 4:
            if (half > phaseTimer) {
                sunsetAlpha = a;
                nightAlpha = 255 - a;
            } else {
                phaseTimer = 0.0f;
                dayPhase = 5;
                nightAlpha = 0;
            }
            break;
        case 5:
            if (half > phaseTimer) {
                dayAlpha = a;
                sunsetAlpha = 255 - a;
            } else {
                phaseTimer = 0.0f;
                dayPhase = 0;
                sunsetAlpha = 0;
                PlayBackground("day", true, 0.0f);
            }
            break;
        default: break;
    }

    // m is the daylight share, 255 by day and 0 at night; g is the position in the gradient, 0 by
    // day, 512 at night and up to 1023 at the end of dawn.
    int m = 255;
    int g = 0;
    switch (dayPhase) {
        case 1: m = 255 - sunsetAlpha / 2; g = sunsetAlpha; break;
        case 2: m = sunsetAlpha / 2; g = nightAlpha + 256; break;
        case 3: m = 0; g = 512; break;
        case 4: m = sunsetAlpha / 2; g = sunsetAlpha + 512; break;
        case 5: m = dayAlpha / 2 + 127; g = dayAlpha + 768; break;
        default: break;
    }
    // darkLevel is the floor: m = 0 gives darkLevel, m = 255 gives 255. With darkLevel 55, m = 127
    // gives 154.
    dayLight = static_cast<int>(static_cast<float>(m) * (1.0f / 255.0f) * static_cast<float>(255 - darkLevel) +
                                static_cast<float>(darkLevel));

    TBaseColor<int> pixel;
    if (dayNightGradient) {
        // Scales g to the image width: 768 in a 512 wide image is column 384. As g stays below
        // 1024, the column stays inside.
        const int column = static_cast<int>(static_cast<int64_t>(g) * dayNightGradient->GetSize().x / 1024);
        pixel = dayNightGradient->GetPixel(vec2<int>(column, 0));
    }
    ambientTint = TBaseColor3<int>::AddClamped(TBaseColor3<int>(pixel.r, pixel.g, pixel.b),
                                               TBaseColor3<int>(60, 60, 60));
    // Advanced last, so this update worked with the time before dt.
    phaseTimer += dt;
}

void World::RestoreDayPhaseBackground() {
    const float length = Config::Instance()->risefalltime;
    const float half = length * 0.5f;
    // A zero-length dusk or dawn starts its animation at the beginning.
    const auto fraction = [length](float t) { return length > 0.0f ? t / length : 0.0f; };
    // The two halves share one animation, so the second adds half: length 20 and timer 4 in phase
    // 2 start at 14 / 20 = 0.7.
    switch (dayPhase) {
        case 0: PlayBackground("day", false, 0.0f); break;
        case 1: PlayBackground("day_night", false, fraction(phaseTimer)); break;
        case 2: PlayBackground("day_night", false, fraction(half + phaseTimer)); break;
        case 3: PlayBackground("night", false, 0.0f); break;
        case 4: PlayBackground("night_day", false, fraction(phaseTimer)); break;
        case 5: PlayBackground("night_day", false, fraction(half + phaseTimer)); break;
        default: break;
    }
}

void World::LoadSkyTextures() {
    if (g_Engine) {
        for (int i = 0; i < SKY_TEXTURE_COUNT; ++i) skyTextures[i] = g_Engine->LoadTexture(SKY_TEXTURES[i], 0);
        for (int i = 0; i < 2; ++i) markerTextures[i] = g_Engine->LoadTexture(MARKER_TEXTURES[i], 0);
    }
    snowBorder = Borderer::Instance()->Find(HashStringBase<32>("snow_surface"));
    engParticleManager* particles = engParticleManager::Instance();
    for (int i = 0; i < 6; ++i) {
        // Deleting the old emitter first lets this be called again. One that can't be created
        // stays null and isn't started.
        delete highlightEmitters[i];
        highlightEmitters[i] = particles->CreateEmitter(HIGHLIGHT_EFFECTS[i]);
        if (highlightEmitters[i]) highlightEmitters[i]->Start(vec2<float>());
    }
}
