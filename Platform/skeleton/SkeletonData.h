// A skeleton as read from its file, shared by every skeleton posed from it:
// bones (parents before children), slots in setup draw order, skins with
// their attachments, event names and animations.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "skeleton/Attachments.h"

namespace skel {

class Animation;

struct BoneData {
    std::string name;
    int parent = -1;  // index of an earlier bone, -1 for a root
    float length = 0;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SlotData {
    std::string name;
    int bone = 0;
    Color color;
    std::string attachmentName;  // shown in the setup pose; empty for none
};

struct EventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

// Attachments by slot and name. A skin owns its attachments.
class Skin {
public:
    explicit Skin(std::string name) : name(std::move(name)) {}
    ~Skin();
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;

    // Takes the attachment; a second one under the same slot and name
    // replaces the first.
    void AddAttachment(int slotIndex, const std::string& name, Attachment* attachment);
    Attachment* GetAttachment(int slotIndex, const std::string& name) const;
    // The name an attachment of this skin is kept under; null when it is
    // not one of this skin's.
    const std::string* FindName(int slotIndex, const Attachment* attachment) const;
    // Names of the slot's attachments in the order they were added.
    std::vector<std::string> GetAttachmentNames(int slotIndex) const;
    // That list's length and its n-th name (null past the end), uncopied.
    int CountAttachments(int slotIndex) const;
    const std::string* AttachmentNameAt(int slotIndex, int n) const;

    const std::string name;

private:
    struct Entry {
        int slotIndex;
        std::string name;
        std::unique_ptr<Attachment> attachment;
    };
    std::vector<Entry> entries_;
};

class SkeletonData {
public:
    SkeletonData();
    ~SkeletonData();
    SkeletonData(const SkeletonData&) = delete;
    SkeletonData& operator=(const SkeletonData&) = delete;

    // Index lookups answer -1, pointer lookups null, for unknown names.
    // Names are compared exactly.
    int FindBoneIndex(const std::string& name) const;
    int FindSlotIndex(const std::string& name) const;
    Skin* FindSkin(const std::string& name) const;
    const EventData* FindEvent(const std::string& name) const;
    Animation* FindAnimation(const std::string& name) const;

    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    std::vector<std::unique_ptr<Skin>> skins;
    Skin* defaultSkin = nullptr;  // the skin named "default", one of skins
    std::vector<std::unique_ptr<EventData>> events;
    std::vector<std::unique_ptr<Animation>> animations;
};

}  // namespace skel
