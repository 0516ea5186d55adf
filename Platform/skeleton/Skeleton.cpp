/*
 * Builds a posed skeleton from shared data, works out world transforms from parent to child, and
 * picks the attachment each slot shows. Changes to local bone values, flips or the y-down switch
 * reach the world values only at the next UpdateWorldTransform. Bones point at their parents,
 * slots refer to bones and the draw order points at slots, so the vectors must keep their storage
 * after construction. Attachment lookups try the current skin before the default one.
 */
#include "skeleton/Skeleton.h"

#include <cmath>

#include "skeleton/Hooks.h"

namespace skel {
namespace {

constexpr float kDegRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadDeg = 180.0f / 3.14159265358979323846f;

}  // namespace

// Resets the local values only; the world matrix keeps its old pose until UpdateWorldTransform
// runs.
void Bone::SetToSetupPose() {
    x = data.x;
    y = data.y;
    rotation = data.rotation;
    scaleX = data.scaleX;
    scaleY = data.scaleY;
}

void Bone::UpdateWorldTransform() {
    const float radians = rotation * kDegRad;
    const float c = std::cos(radians), s = std::sin(radians);
    // The local transform in the authored (y-up) space.
    const float a = c * scaleX, b = -s * scaleY, cc = s * scaleX, d = c * scaleY;
    if (parent) {
        worldX = parent->m00 * x + parent->m01 * y + parent->worldX;
        worldY = parent->m10 * x + parent->m11 * y + parent->worldY;
        m00 = parent->m00 * a + parent->m01 * cc;
        m01 = parent->m00 * b + parent->m01 * d;
        m10 = parent->m10 * a + parent->m11 * cc;
        m11 = parent->m10 * b + parent->m11 * d;
    } else {
        // Flips and the y-down switch mirror the whole skeleton at its root.
        const float fx = skeleton.flipX ? -1.0f : 1.0f;
        // The comparison acts as an exclusive or: flipY together with y-down cancels out and
        // leaves fy at 1.
        const float fy = (skeleton.flipY != IsYDown()) ? -1.0f : 1.0f;
        worldX = fx * x;
        worldY = fy * y;
        m00 = fx * a;
        m01 = fx * b;
        m10 = fy * cc;
        m11 = fy * d;
    }
    // Rotation as seen: with y down, "up" on the screen is negative y.
    const float seenY = IsYDown() ? -m10 : m10;
    // Undoing the y-down mirror keeps the angle counter-clockwise on screen. A root turned by 90
    // degrees with y down has m10 = -1, so seenY is 1 and the result is still 90.
    worldRotation = std::atan2(seenY, m00) * kRadDeg;
    worldScaleX = std::sqrt(m00 * m00 + m10 * m10);
    worldScaleY = std::sqrt(m01 * m01 + m11 * m11);
}

Skeleton::Skeleton(SkeletonData& data) : data(data) {
    // Reserving first is essential: children store pointers into this vector while it is still
    // being filled, and a reallocation would leave them dangling.
    bones.reserve(data.bones.size());
    for (const BoneData& boneData : data.bones) {
        // The index must name a bone already built, so the data has to list parents before
        // children.
        Bone* parent = boneData.parent >= 0 ? &bones[boneData.parent] : nullptr;
        bones.emplace_back(boneData, *this, parent);
    }
    slots.reserve(data.slots.size());
    for (const SlotData& slotData : data.slots) slots.emplace_back(slotData, *this, bones[slotData.bone]);
    drawOrder.reserve(slots.size());
    SetSlotsToSetupPose();
}

void Skeleton::UpdateWorldTransform() {
    // One forward pass is enough because each parent stands before its children.
    for (Bone& bone : bones) bone.UpdateWorldTransform();
}

void Skeleton::SetToSetupPose() {
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose() {
    for (Bone& bone : bones) bone.SetToSetupPose();
}

void Skeleton::SetSlotsToSetupPose() {
    // Rebuilding the list from the slots undoes any reordering and restores the setup order.
    drawOrder.clear();
    for (size_t i = 0; i < slots.size(); ++i) {
        Slot& slot = slots[i];
        drawOrder.push_back(&slot);
        slot.color = slot.data.color;
        // The lookup depends on the current skin, so choose the skin before calling this. A name
        // found in neither skin leaves the slot empty.
        slot.attachment = slot.data.attachmentName.empty()
                              ? nullptr
                              : GetAttachment(static_cast<int>(i), slot.data.attachmentName);
    }
}

Bone* Skeleton::FindBone(const std::string& name) {
    const int index = data.FindBoneIndex(name);
    return index < 0 ? nullptr : &bones[index];
}

Slot* Skeleton::FindSlot(const std::string& name) {
    const int index = data.FindSlotIndex(name);
    return index < 0 ? nullptr : &slots[index];
}

void Skeleton::SetSkin(Skin* newSkin) {
    if (newSkin) {
        for (size_t i = 0; i < slots.size(); ++i) {
            Slot& slot = slots[i];
            const int index = static_cast<int>(i);
            const std::string* name = nullptr;
            if (skin) {
                // FindName knows only the old skin's own attachments. A slot showing one from the
                // default skin, or one set from elsewhere, gets no name here and is left alone.
                if (slot.attachment) name = skin->FindName(index, slot.attachment);
            } else if (!slot.data.attachmentName.empty()) {
                name = &slot.data.attachmentName;
            }
            if (!name) continue;
            // If the new skin lacks the name, the slot goes on showing its current attachment.
            if (Attachment* attachment = newSkin->GetAttachment(index, *name)) slot.attachment = attachment;
        }
    }
    // With a null skin the loop above is skipped, so slots keep what they show and only later
    // lookups change.
    skin = newSkin;
}

bool Skeleton::SetSkinByName(const std::string& name) {
    Skin* found = data.FindSkin(name);
    SetSkin(found);
    return found != nullptr;
}

Attachment* Skeleton::GetAttachment(int slotIndex, const std::string& name) const {
    if (skin)
        if (Attachment* attachment = skin->GetAttachment(slotIndex, name)) return attachment;
    return data.defaultSkin ? data.defaultSkin->GetAttachment(slotIndex, name) : nullptr;
}

bool Skeleton::SetAttachment(const std::string& slotName, const std::string& attachmentName) {
    const int index = data.FindSlotIndex(slotName);
    if (index < 0) return false;
    if (attachmentName.empty()) {
        slots[index].attachment = nullptr;
        return true;
    }
    Attachment* attachment = GetAttachment(index, attachmentName);
    // A failed lookup returns before the slot is touched, so it keeps its attachment.
    if (!attachment) return false;
    slots[index].attachment = attachment;
    return true;
}

}  // namespace skel
