// Skeleton files and atlas text of our skeletal runtime. The input is read as
// an atlas, and a small skeleton is read against it; then as a skeleton
// through a loader that makes every attachment asked for, and that skeleton
// is posed in every skin, plays every animation (mixed into the next) and
// has the world vertices of every attachment computed, meshes through the
// program's drawing path.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "SpineFixtures.h"
#include "framework/media/SpineRuntime.h"
#include "skeleton/Animation.h"
#include "skeleton/AnimationState.h"
#include "skeleton/Atlas.h"
#include "skeleton/Attachments.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/SkeletonJson.h"

namespace {

// Makes an attachment from its type and name alone and ignores the loader, the skin and the last
// string, so a skeleton can be read without an atlas behind it.
skel::Attachment* Create(skel::AttachmentLoader*, skel::Skin*, skel::AttachmentType type, const char* name,
                         const char*) {
    switch (type) {
        case skel::AttachmentType::Region: return new skel::RegionAttachment(name);
        case skel::AttachmentType::BoundingBox: return new skel::BoundingBoxAttachment(name);
        case skel::AttachmentType::Mesh: return new skel::MeshAttachment(name);
        case skel::AttachmentType::SkinnedMesh: return new skel::SkinnedMeshAttachment(name);
    }
    // Reached only by a type value outside the four named ones; null means no attachment was made.
    return nullptr;
}

// AnyLoader adds no state of its own, so there is nothing to release.
void Dispose(skel::AttachmentLoader*) {}

// Each loader is given this table's address, so the table must outlive them; at namespace scope it
// does.
const skel::AttachmentLoader::Functions kFunctions = {Create, Dispose};

class AnyLoader : public skel::AttachmentLoader {
public:
    AnyLoader() : skel::AttachmentLoader(&kFunctions) {}
};

// World transforms come first because the vertices are computed from each slot's bone. The results
// are dropped: running the computation is the whole point.
void Pose(skel::Skeleton& skeleton) {
    skeleton.UpdateWorldTransform();
    std::vector<ColoredTriangle> triangles;
    std::vector<float> out;
    for (const skel::Slot* slot : skeleton.drawOrder) {
        // A slot may show nothing in the current skin or animation frame.
        const skel::Attachment* attachment = slot ? slot->attachment : nullptr;
        if (!attachment) continue;
        if (attachment->type == skel::AttachmentType::Region) {
            float corners[8];
            static_cast<const skel::RegionAttachment*>(attachment)->ComputeWorldVertices(slot->bone, corners);
        } else if (attachment->type == skel::AttachmentType::BoundingBox) {
            const auto* box = static_cast<const skel::BoundingBoxAttachment*>(attachment);
            // Sized to the box's own float count before the call, since only a bare pointer is
            // passed on.
            out.resize(box->vertices.size());
            box->ComputeWorldVertices(slot->bone, out.data());
        } else {
            // Plain and skinned meshes both end here; triangles are appended only when the
            // vertices could be computed.
            SpineMeshVertices mesh;
            if (ComputeSpineMeshVertices(*slot, mesh))
                AppendSpineMeshTriangles(mesh, 1, TBaseColor<int>(255, 255, 255, 255), triangles);
        }
    }
}

void Play(skel::SkeletonData& data) {
    skel::Skeleton skeleton(data);
    skel::AnimationStateData mixes(data);
    // With steps of 0.1, a mix of 0.2 spans about two frames, so blended poses are computed too.
    mixes.defaultMix = 0.2f;
    skel::AnimationState state(mixes);
    for (const auto& skin : data.skins) {
        skeleton.SetSkin(skin.get());
        // Done after the skin change so that the slots take their setup attachments from the new
        // skin.
        skeleton.SetSlotsToSetupPose();
        Pose(skeleton);
    }
    // The cap bounds the time one input can take: at most 8 animations of 12 frames, 96 poses.
    for (size_t i = 0; i < data.animations.size() && i < 8; ++i) {
        state.SetAnimation(data.animations[i].get(), i % 2 == 0);
        // Queued with a delay of 0.1, the next animation takes over early in the 1.2 that the
        // twelve frames cover.
        if (i + 1 < data.animations.size()) state.AddAnimation(data.animations[i + 1].get(), false, 0.1f);
        for (int frame = 0; frame < 12; ++frame) {
            state.Update(0.1f);
            state.Apply(skeleton);
            Pose(skeleton);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::World();
    const char* text = reinterpret_cast<const char*>(data);
    const int length = static_cast<int>(size);
    std::string error;
    if (std::unique_ptr<skel::Atlas> atlas = skel::Atlas::Read(text, length, "skel", &error)) {
        skel::SkeletonJson reader(atlas.get());
        const char* hero = spinetest::kHeroJson;
        // The built-in text ends in a zero and can be measured; the input does not, so its length
        // is passed along.
        if (auto read = reader.ReadSkeletonData(hero, static_cast<int>(std::strlen(hero)))) Play(*read);
    }
    AnyLoader loader;
    skel::SkeletonJson reader(&loader);
    if (auto read = reader.ReadSkeletonData(text, length)) Play(*read);
    return 0;
}
