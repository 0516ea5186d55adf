/*
 * Turns placement data into texture coordinates and world-space vertices. A region works in two
 * stages: UpdateOffset bakes size, scale, trimming and rotation into local corners, and
 * ComputeWorldVertices then carries those corners through a bone. Meshes need UpdateUVs in the
 * same way before their texture coordinates can be used. World results read the bone's matrix as
 * it stands, so the skeleton's world transforms must be updated first. Loader calls go through a
 * function table, and a refusal leaves its reason in two strings.
 */
#include "skeleton/Attachments.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "skeleton/Skeleton.h"

namespace skel {
namespace {

constexpr float kDegRad = 3.14159265358979323846f / 180.0f;

// The skeleton's position is added here and is not part of the bone's matrix, so moving a skeleton
// needs no new bone update. With an identity matrix, worldX 10 and skeleton.x 100, the point (5,
// 0) lands at x 115.
void TransformPoint(const Bone& bone, float px, float py, float* out) {
    out[0] = bone.skeleton.x + bone.worldX + px * bone.m00 + py * bone.m01;
    out[1] = bone.skeleton.y + bone.worldY + px * bone.m10 + py * bone.m11;
}

}  // namespace

Attachment::~Attachment() {
    if (disposeRendererObject_ && rendererObject) disposeRendererObject_(rendererObject);
}

void Attachment::SetRendererObject(void* object, void (*dispose)(void*)) {
    rendererObject = object;
    disposeRendererObject_ = dispose;
}

void RegionAttachment::SetUVs(float u, float v, float u2, float v2, bool rotate) {
    if (rotate) {
        // Stored a quarter turn clockwise: the picture's bottom-left sits at
        // the stored top-left.
        const float turned[8] = {u, v, u2, v, u2, v2, u, v2};
        std::copy(turned, turned + 8, uvs);
    } else {
        // v grows downwards in the texture, so the bottom corners take v2. The corner order must
        // match the one UpdateOffset uses.
        const float plain[8] = {u, v2, u, v, u2, v, u2, v2};
        std::copy(plain, plain + 8, uvs);
    }
}

void RegionAttachment::UpdateOffset() {
    // A region not yet sized (its picture loads later) spans the whole
    // attachment instead of dividing by zero.
    const bool sized = regionOriginalWidth > 0 && regionOriginalHeight > 0;
    // Turns stored picture units into attachment units. With width 100, original width 50 and
    // scaleX 1 the factor is 2; a trimmed width of 40 at offset 5 then spans from -50 + 10 = -40
    // to -40 + 80 = 40.
    const float regionScaleX = sized ? width / regionOriginalWidth * scaleX : scaleX;
    const float regionScaleY = sized ? height / regionOriginalHeight * scaleY : scaleY;
    const float localX = -width / 2 * scaleX + (sized ? regionOffsetX * regionScaleX : 0);
    const float localY = -height / 2 * scaleY + (sized ? regionOffsetY * regionScaleY : 0);
    const float localX2 = localX + (sized ? regionWidth : width) * regionScaleX;
    const float localY2 = localY + (sized ? regionHeight : height) * regionScaleY;
    const float radians = rotation * kDegRad;
    const float c = std::cos(radians), s = std::sin(radians);
    const float corners[8] = {localX, localY, localX, localY2, localX2, localY2, localX2, localY};
    for (int i = 0; i < 8; i += 2) {
        // Rotation turns the corners about the attachment's own centre; x and y are added
        // afterwards, so they are not rotated.
        offset[i] = corners[i] * c - corners[i + 1] * s + x;
        offset[i + 1] = corners[i] * s + corners[i + 1] * c + y;
    }
}

void RegionAttachment::ComputeWorldVertices(const Bone& bone, float out[8]) const {
    for (int i = 0; i < 8; i += 2) TransformPoint(bone, offset[i], offset[i + 1], out + i);
}

void BoundingBoxAttachment::ComputeWorldVertices(const Bone& bone, float* out) const {
    for (size_t i = 0; i + 1 < vertices.size(); i += 2) TransformPoint(bone, vertices[i], vertices[i + 1], out + i);
}

void MeshBase::UpdateUVs() {
    uvs.resize(regionUVs.size());
    const float width = regionU2 - regionU, height = regionV2 - regionV;
    for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
        if (regionRotate) {
            // For a turned picture the axes swap and v runs backwards: over a full 0..1 region,
            // (0.25, 0) becomes (0, 0.75).
            uvs[i] = regionU + regionUVs[i + 1] * width;
            uvs[i + 1] = regionV + height - regionUVs[i] * height;
        } else {
            uvs[i] = regionU + regionUVs[i] * width;
            uvs[i + 1] = regionV + regionUVs[i + 1] * height;
        }
    }
}

void MeshAttachment::ComputeWorldVertices(const Slot& slot, float* out) const {
    for (size_t i = 0; i + 1 < vertices.size(); i += 2) TransformPoint(slot.bone, vertices[i], vertices[i + 1], out + i);
}

void SkinnedMeshAttachment::ComputeWorldVertices(const Slot& slot, float* out) const {
    const Skeleton& skeleton = slot.skeleton;
    size_t b = 0, w = 0;
    // b walks the counts and bone indices while w walks the weight triples, so both lists must
    // describe the vertices in the same order. The vertex count comes from uvs, so nothing is
    // written until UpdateUVs has filled it.
    for (size_t v = 0; v + 1 < uvs.size() && b < bones.size(); v += 2) {
        float wx = 0, wy = 0;
        const int count = bones[b++];
        for (int n = 0; n < count && b < bones.size() && w + 2 < weights.size(); ++n, w += 3) {
            const Bone& bone = skeleton.bones[bones[b++]];
            const float px = weights[w], py = weights[w + 1], weight = weights[w + 2];
            // The bone's translation is weighted too, so weights adding up to less than 1 pull the
            // vertex towards the origin. The skeleton's position is added once, after the sum.
            wx += (px * bone.m00 + py * bone.m01 + bone.worldX) * weight;
            wy += (px * bone.m10 + py * bone.m11 + bone.worldY) * weight;
        }
        out[v] = wx + skeleton.x;
        out[v + 1] = wy + skeleton.y;
    }
}

Attachment* AttachmentLoader::CreateAttachment(Skin* skin, AttachmentType type, const char* name,
                                               const char* path) {
    // Clearing first keeps the reason for an earlier refusal from being reported for this call.
    error1.clear();
    error2.clear();
    return functions->createAttachment(this, skin, type, name, path);
}

void AttachmentLoader::SetError(const char* e1, const char* e2) {
    error1 = e1 ? e1 : "";
    error2 = e2 ? e2 : "";
}

void AttachmentLoader::SetUnknownTypeError(AttachmentType type) {
    // The temporary string lives until SetError has returned, and SetError copies it. Type 2 gives
    // the texts "Unknown attachment type: " and "2".
    SetError("Unknown attachment type: ", std::to_string(static_cast<int>(type)).c_str());
}

}  // namespace skel
