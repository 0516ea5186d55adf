// One posed skeleton of a skeleton data: bones with local and world
// transforms, slots with colour and attachment, draw order, skin and flips.
#pragma once

#include <string>
#include <vector>

#include "skeleton/SkeletonData.h"

namespace skel {

class Skeleton;

class Bone {
public:
    Bone(const BoneData& data, Skeleton& skeleton, Bone* parent)
        : data(data), skeleton(skeleton), parent(parent) { SetToSetupPose(); }

    void SetToSetupPose();
    // Needs the parent's world transform first.
    void UpdateWorldTransform();

    const BoneData& data;
    Skeleton& skeleton;
    Bone* const parent;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    // World transform: a point (px, py) of the bone's space lands at
    // (m00·px + m01·py + worldX, m10·px + m11·py + worldY).
    float m00 = 1, m01 = 0, m10 = 0, m11 = 1;
    float worldX = 0, worldY = 0;
    // The bone's x axis as seen on the screen, in degrees counter-clockwise,
    // and the lengths of its two world axes.
    float worldRotation = 0, worldScaleX = 1, worldScaleY = 1;
};

class Slot {
public:
    Slot(const SlotData& data, Skeleton& skeleton, Bone& bone) : data(data), skeleton(skeleton), bone(bone) {}

    const SlotData& data;
    Skeleton& skeleton;
    Bone& bone;
    Color color;
    Attachment* attachment = nullptr;
};

class Skeleton {
public:
    explicit Skeleton(SkeletonData& data);
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    void UpdateWorldTransform();
    void SetToSetupPose();
    void SetBonesToSetupPose();
    // Colours and attachments of the setup pose, and the setup draw order.
    void SetSlotsToSetupPose();

    Bone* FindBone(const std::string& name);
    Slot* FindSlot(const std::string& name);
    int FindSlotIndex(const std::string& name) const { return data.FindSlotIndex(name); }

    // Slots showing an attachment of the old skin switch to the new skin's
    // attachment of the same name; without an old skin, the setup
    // attachments are looked up in the new one. Null: no skin.
    void SetSkin(Skin* skin);
    // False (and no skin) for an unknown name.
    bool SetSkinByName(const std::string& name);
    // The skin's attachment, else the default skin's; null when neither has it.
    Attachment* GetAttachment(int slotIndex, const std::string& name) const;
    // An empty attachment name clears the slot. False when the slot is
    // unknown or no skin has the attachment.
    bool SetAttachment(const std::string& slotName, const std::string& attachmentName);

    void Update(float dt) { time += dt; }

    SkeletonData& data;
    std::vector<Bone> bones;  // in data order; never resized
    std::vector<Slot> slots;  // in data order; never resized
    std::vector<Slot*> drawOrder;
    Skin* skin = nullptr;
    Color color;
    float time = 0;
    bool flipX = false, flipY = false;
    float x = 0, y = 0;  // added to every world vertex
};

}  // namespace skel
