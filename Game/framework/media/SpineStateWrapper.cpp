/*
 * Poses a skeleton and turns it into coloured triangles in two stages. The colour, placement and
 * flip setters store values and mark what is stale. Update then advances the animation, refreshes
 * the placement matrix, lays out triangles in the skeleton's own space and copies them through the
 * matrix into the list that is drawn. A changed setting therefore shows after the next Update, not
 * at once.
 */
#include "framework/media/SpineStateWrapper.h"

#include <cmath>
#include <utility>

#include "Platform.h"
#include "framework/media/SpineRuntime.h"
#include "framework/media/engImage.h"
#include "skeleton/Animation.h"
#include "skeleton/AnimationState.h"
#include "skeleton/Atlas.h"
#include "skeleton/Hooks.h"
#include "skeleton/Skeleton.h"

SpineStateWrapper::SpineStateWrapper(std::unique_ptr<skel::Skeleton> skeleton_, bool usesAtlas_)
    : skeleton(std::move(skeleton_)), usesAtlas(usesAtlas_) {
    // A null skeleton leaves stateData null too. SetAnimation, SetSkin, SetFlip and Update each
    // test for it before touching the pose.
    if (!skeleton) return;
    skeleton->flipX = skeleton->flipY = false;
    skel::SetYDown(true);
    ToSetupPose();
    stateData = std::make_unique<skel::AnimationStateData>(skeleton->data);
}

SpineStateWrapper::~SpineStateWrapper() {
    // The state was built from stateData, and stateData from the skeleton's data, so the
    // dependents go first. Implicit destruction runs against declaration order and would drop
    // stateData before the state.
    state.reset();
    stateData.reset();
    skeleton.reset();
}

// Needs a skeleton. DropState may call it after testing just the state, because a state is created
// only once the skeleton has been checked.
void SpineStateWrapper::ToSetupPose() {
    skeleton->SetBonesToSetupPose();
    skeleton->SetSlotsToSetupPose();
}

void SpineStateWrapper::DropState() {
    if (!state) return;
    state.reset();
    ToSetupPose();
    geometryDirty = true;
}

bool SpineStateWrapper::SetAnimation(const std::string& name, bool loop) {
    if (!skeleton) return false;
    // Happens before the name is looked up, so a failed lookup still ends the running animation.
    DropState();
    skel::Animation* animation = skeleton->data.FindAnimation(name);
    if (!animation || !stateData) return false;
    state = std::make_unique<skel::AnimationState>(*stateData);
    state->SetAnimation(animation, loop);
    // Poses the skeleton at once, without waiting for the first Update; the triangles follow in
    // that Update.
    state->Apply(*skeleton);
    return true;
}

void SpineStateWrapper::Stop() { DropState(); }

bool SpineStateWrapper::IsPlaying() const {
    return state && state->TracksCount() > 0 && state->GetCurrent() != nullptr;
}

void SpineStateWrapper::SetSkin(const std::string& name) {
    if (!skeleton) return;
    if (Platform::string_compare(name.c_str(), skin.c_str(), false) == 0) return;
    // The name is kept even if FindSkin does not know it, so asking for the same name again
    // returns early.
    skin = name;
    skeleton->SetSkin(skeleton->data.FindSkin(name));
    ToSetupPose();
}

void SpineStateWrapper::SetColor(const TBaseColor<int>& c) {
    if (c == color) return;
    color = c;
    // The colour is baked into each triangle, so a new matrix alone would not show it.
    geometryDirty = true;
}

void SpineStateWrapper::SetPosition(const vec2<float>& p) {
    position = p;
    // The matrix is rebuilt once in Update, however many of position, scale and angle changed
    // before it.
    transformDirty = true;
}

void SpineStateWrapper::SetScale(float s) {
    scale = s;
    transformDirty = true;
}

void SpineStateWrapper::SetAngle(float degrees) {
    angle = degrees;
    transformDirty = true;
}

void SpineStateWrapper::SetFlip(bool x, bool y) {
    if (!skeleton || (skeleton->flipX == x && skeleton->flipY == y)) return;
    skeleton->flipX = x;
    skeleton->flipY = y;
    geometryDirty = true;
}

void SpineStateWrapper::Update(float dt) {
    if (!skeleton) return;
    skeleton->Update(dt);
    // A running state may move any bone, so the triangles are rebuilt at each update. Without one,
    // the last local triangles serve until a setter marks them stale.
    if (state) {
        state->Update(dt);
        state->Apply(*skeleton);
        geometryDirty = true;
    }
    if (transformDirty) {
        transformDirty = false;
        worldDirty = true;
        const float radians = angle * 3.14159265358979323846f / 180.0f;
        const float c = std::cos(radians), s = std::sin(radians);
        // Rotation and scale share the upper two by two cells, position fills the third column.
        // Scale 2 at 90 degrees gives m01 near 2, m10 near -2, and m00 and m11 near 0.
        transform = Matrix3();
        transform.m00 = scale * c;
        transform.m01 = scale * s;
        transform.m02 = position.x;
        transform.m10 = -scale * s;
        transform.m11 = scale * c;
        transform.m12 = position.y;
    }
    if (geometryDirty) {
        geometryDirty = false;
        // Must come before the triangles, whose corners are computed from the bones' world
        // transforms.
        skeleton->UpdateWorldTransform();
        BuildLocalTriangles();
    }
    if (worldDirty) {
        // Starts from a fresh copy so that the matrix is applied once and does not pile up over
        // updates.
        worldTriangles = localTriangles;
        for (ColoredTriangle& triangle : worldTriangles) triangle.Transform(transform);
    }
}

// usesAtlas decides how the untyped pointer is cast, so it must match what the attachments really
// carry. Without an image the result is -1.
int SpineStateWrapper::TextureOf(void* rendererObject) const {
    engImage* image = nullptr;
    if (usesAtlas) {
        auto* region = static_cast<skel::AtlasRegion*>(rendererObject);
        if (region && region->page) image = static_cast<engImage*>(region->page->rendererObject);
    } else {
        image = static_cast<engImage*>(rendererObject);
    }
    return image ? image->GetTexture() : -1;
}

void SpineStateWrapper::BuildLocalTriangles() {
    localTriangles.clear();
    // Slot order, not draw order: the draw-order timelines do not reach
    // these drawings.
    for (skel::Slot& slot : skeleton->slots) {
        skel::Attachment* attachment = slot.attachment;
        if (!attachment) continue;
        const skel::Color& k = skeleton->color;
        const skel::Color& l = slot.color;
        // Skeleton and slot tints scale the wrapper's colour, and the cast drops the fraction: 1.0
        // * 0.5 * 255 gives 127.
        const TBaseColor<int> vertexColor(static_cast<int>(k.r * l.r * color.r), static_cast<int>(k.g * l.g * color.g),
                                          static_cast<int>(k.b * l.b * color.b), static_cast<int>(k.a * l.a * color.a));
        const int texture = TextureOf(attachment->rendererObject);
        if (attachment->type == skel::AttachmentType::Region) {
            const auto* region = static_cast<const skel::RegionAttachment*>(attachment);
            float world[8];
            region->ComputeWorldVertices(slot.bone, world);
            TexturedVertex c[4];
            for (int i = 0; i < 4; ++i) c[i] = {world[2 * i], world[2 * i + 1], region->uvs[2 * i], region->uvs[2 * i + 1]};
            // A flip mirrors the corners; reordering them keeps the
            // triangles' winding.
            if (skeleton->flipX) {
                // Position and texture coordinates move together. One flip turns the order 0,1,2,3
                // into 1,0,3,2; both flips give 2,3,0,1, which runs the same way round as the
                // start.
                std::swap(c[0], c[1]);
                std::swap(c[2], c[3]);
            }
            if (skeleton->flipY) {
                std::swap(c[0], c[3]);
                std::swap(c[1], c[2]);
            }
            ColoredTriangle first, second;
            first.vertices[0] = c[0];
            first.vertices[1] = c[1];
            first.vertices[2] = c[2];
            second.vertices[0] = c[0];
            second.vertices[1] = c[2];
            second.vertices[2] = c[3];
            first.texture = second.texture = texture;
            first.color = second.color = vertexColor;
            localTriangles.push_back(first);
            localTriangles.push_back(second);
        } else {
            SpineMeshVertices mesh;
            // Attachments of other types come here, and one that yields no vertices adds nothing.
            if (ComputeSpineMeshVertices(slot, mesh)) AppendSpineMeshTriangles(mesh, texture, vertexColor, localTriangles);
        }
    }
}
