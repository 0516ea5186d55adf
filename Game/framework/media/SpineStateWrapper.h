// One posed skeleton of an engSpineSkeletonData with its animation state,
// turned into textured, coloured triangles in screen space for drawing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/core/Colors.h"
#include "framework/core/DrawHelper.h"
#include "framework/core/vec2.h"
#include "framework/media/Matrix3.h"

namespace skel {
class AnimationState;
class AnimationStateData;
class Skeleton;
}  // namespace skel

class SpineStateWrapper {
public:
    // usesAtlas: attachments carry atlas regions, else engImages.
    SpineStateWrapper(std::unique_ptr<skel::Skeleton> skeleton, bool usesAtlas);
    ~SpineStateWrapper();
    SpineStateWrapper(const SpineStateWrapper&) = delete;
    SpineStateWrapper& operator=(const SpineStateWrapper&) = delete;

    void Update(float dt);
    // False, in the setup pose without a state, for an unknown name.
    bool SetAnimation(const std::string& name, bool loop);
    void Stop();
    bool IsPlaying() const;
    // An unknown name leaves the skeleton without a skin.
    void SetSkin(const std::string& name);
    void SetColor(const TBaseColor<int>& c);

    void SetPosition(const vec2<float>& p);
    void SetScale(float s);
    void SetAngle(float degrees);
    // Mirrors the skeleton; a change rebuilds its triangles at the next update.
    void SetFlip(bool x, bool y);

    // What Update produced: the triangles to draw.
    const std::vector<ColoredTriangle>& GetTriangles() const { return worldTriangles; }
    skel::Skeleton* GetSkeleton() const { return skeleton.get(); }
    skel::AnimationState* GetState() const { return state.get(); }

private:
    void ToSetupPose();
    void DropState();
    void BuildLocalTriangles();
    int TextureOf(void* rendererObject) const;

    std::unique_ptr<skel::Skeleton> skeleton;
    // The state exists only while an animation is set.
    std::unique_ptr<skel::AnimationState> state;
    std::unique_ptr<skel::AnimationStateData> stateData;
    vec2<float> position;
    float scale = 1.0f;
    float angle = 0.0f;
    Matrix3 transform;
    bool transformDirty = true;
    TBaseColor<int> color{255, 255, 255, 255};
    std::string skin;
    bool usesAtlas;
    std::vector<ColoredTriangle> localTriangles;
    std::vector<ColoredTriangle> worldTriangles;
    bool geometryDirty = true;
    bool worldDirty = true;
};
