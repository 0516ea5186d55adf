// The layered backgrounds behind a level, chosen by its planet: scenery
// strips that repeat sideways and follow the view at a fraction of its
// speed, full-screen skies, drifting clouds and skeletal scenery following
// the time of day. Each picture layer has a picture per day phase (day,
// sunset, night); the world draws the three with its own blend alphas.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/Colors.h"
#include "framework/core/IInstance.h"
#include "framework/core/KeyedTables.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/iqMPImage.h"

class engXmlNode;

struct BackgroundCloud {
    float x = 0.0f;
    float y = 0.0f;
    // Pixels per second; negative moves left.
    float speed = 0.0f;
};

class BackgroundLayer {
public:
    enum Phase { PHASE_DAY = 0, PHASE_SUNSET = 1, PHASE_NIGHT = 2, PHASE_COUNT = 3 };

    BackgroundLayer() = default;
    BackgroundLayer(const BackgroundLayer&) = delete;
    BackgroundLayer& operator=(const BackgroundLayer&) = delete;

    void LoadFromXml(const engXmlNode& element);
    // One phase's picture with an alpha of 0..255 inside the band (top,
    // bottom; a bottom of 0 or less is the screen's).
    void Draw(const vec2<float>& view, int phase, int alpha, const int band[2]);
    // The skeletal scenery of a repeating layer, tile by tile; nothing for
    // any other layer.
    void DrawSkeleton(const vec2<float>& view);

    Ref<iqMPImage> pictures[PHASE_COUNT];
    float scale = 1.0f;
    // y lifts the layer up from the bottom of the screen.
    vec2<float> offset;
    bool repeat = false;
    bool fullscreen = false;
    // The range of cloud speeds, lowest and highest.
    vec2<float> velocity;
    vec2<float> parallaxRatio{0.1f, 0.1f};
    int32_t cloud = 0;
    std::vector<BackgroundCloud> clouds;
    std::string skeletonName;
    Ref<SpineAnimationEntity> skeleton;
    // Phase name to animation name.
    KeyedStrings animations;
    // One tile of the skeletal scenery.
    int32_t skeletonWidth = 0;
    int32_t skeletonHeight = 0;
    TBaseColor<int> color{0, 0, 0, 255};

private:
    void DrawRepeating(iqMPImage& picture, const vec2<float>& view, int alpha, const int band[2], int vw, int vh);
    void DrawClouds(iqMPImage& picture, const vec2<float>& view, int alpha);
};

class Backgrounds : public ReferenceCount, public IInstance<Backgrounds> {
public:
    // The background parts the old level format named, in reading order.
    static constexpr int LAYER_COUNT = 7;
    static constexpr const char* LAYER_NAMES[LAYER_COUNT] = {
        "day", "sunset", "night", "under1", "under1_color", "under2", "under2_color",
    };

    Backgrounds() = default;
    Backgrounds(const Backgrounds&) = delete;
    Backgrounds& operator=(const Backgrounds&) = delete;
    ~Backgrounds() override;

    // The layers of "backgrounds/<planet folder>/layers" of the templates.
    void Load(const std::string& planet);
    // One layer per "layer" child, in drawing order; none for a null element.
    void LoadLayers(const engXmlNode& element);
    // Moves the clouds and advances the skeletal scenery.
    void Update(float seconds);
    // The skeletal scenery plays the phase's animation ("day", "night",
    // "day_night", "night_day"), progress (0..1) of the way in.
    void SetPhase(const std::string& phase, bool loop, float progress);
    // Draws the repeating skeletal layers, tile by tile.
    void DrawSpine(const vec2<float>& view);
    // Every layer in drawing order: its pictures of the phases shown (day,
    // sunset, night, each with its alpha), then its skeletal scenery.
    void DrawInOrder(const vec2<float>& view, const int alphas[BackgroundLayer::PHASE_COUNT], const int band[2]);

    std::vector<BackgroundLayer*> layers;
    // What the scenery plays now.
    std::string phase;
    bool phaseLoop = false;
    float phaseProgress = 0.0f;

private:
    void DeleteLayers();
};
