// A frame animation playing in the world: where it is in the animation's
// order, its frame timer and its event, with its own copies of the layers
// (so one entity's layer can be hidden or given another picture) and the
// value animations of its owner's container. Creatures and objects hold it
// through the same interface as a skeletal animation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/AnimationContainer.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "framework/media/IAnimation.h"
#include "session/Animator.h"

class AnimationEntity : public IAnimation, public ReferenceCount, public AnimationContainer {
public:
    explicit AnimationEntity(Animation* animation = nullptr);
    AnimationEntity(const AnimationEntity&) = delete;
    AnimationEntity& operator=(const AnimationEntity&) = delete;
    ~AnimationEntity() override;

    // Every shown layer's current frame at pos plus its move, scaled by the
    // animation's scale times scale; mirror flips it and its moves sideways.
    void Draw(const vec2<float>& pos, float scale, bool mirror, int angle) override;
    // At most one frame step per update.
    void Update(float dt) override;
    bool IsSkeletal() override { return false; }
    const std::string& GetEvent() override { return currentEvent; }
    void ClearEvent() override { currentEvent.clear(); }
    // Restarts at the first position; loop is written into the shared
    // animation.
    void Play(bool loop) override;
    void Stop() override { playing = false; }
    // Playing and on the last position of the order.
    bool IsFinished() override;
    bool IsActive() override { return playing; }
    bool IsStopped() override { return stopped; }
    bool IsLooping() override { return false; }
    void SetStopped(bool value) override { stopped = value; }
    void SetFrozen(bool) override {}
    bool IsFrozen() override { return false; }
    void SetSuspended(bool) override {}
    // The current event becomes that of the last event on the current frame;
    // unchanged when there is none.
    void UpdateEvent();

    // Every shown layer's frame (current + frameOffset) centred on position,
    // scaled to size; an offset of 0 or less draws the current frame.
    void Draw(const vec2<float>& position, const vec2<float>& size, float angle, int frameOffset);
    // The frame ahead order positions on, each layer fitted into box and
    // centred on centre, not mirrored; for previews in the tools.
    void DrawFitted(const vec2<float>& centre, const vec2<float>& box, int ahead);
    // The editor's drawing: every shown layer of the playing copy (preview
    // layers too, at alpha 120) at its current move, scale pixels per unit
    // times the animation's scale around centre plus the entity position;
    // the selected layers tinted (255, 100, 100) and, while dragging, at
    // alpha 120.
    void DrawAt(float scale, const vec2<float>& centre, bool flipX, bool flipY, const std::vector<int>& selected,
                bool dragging);
    // Animations made before the layered poses: every shown layer's frame
    // fitted into one cell (cellSize x scale pixels), placed at its move
    // times scale from centre.
    void DrawOldStyle(float cellSize, float scale, const vec2<float>& centre);
    // The 0-based frame of the current position; -1 when there is none or
    // the order names a frame the animation does not have.
    int CurrentFrame() const;

    // Fresh copies of the animation's layers with their own sprites.
    void RebuildLayers();
    // The animation re-read from its file, then the layers rebuilt; false
    // when it could not be read, the playing layers then left as they were.
    bool Reload();
    // Null when no layer copy has that name (ignoring case).
    AnimationLayer* FindLayer(const char* name);
    // The move of the named layer at the current frame; null when none.
    const AnimationMove* FindLayerMove(const char* name);
    void SetLayerVisible(const char* name, bool show);
    void SetLayerImage(const char* name, MaskSprite* sprite);

    bool playing = false;
    Ref<Animation> animation;
    int32_t orderPosition = 0;
    bool removeWhenFinished = false;
    std::vector<AnimationLayer> layers;
    float frameTimer = 0.0f;
    std::string currentEvent;
    // Added to every layer position.
    vec2<float> origin;
    // A non-continuous animation restarts once at its end.
    bool replay = false;
    bool stopped = false;
};
