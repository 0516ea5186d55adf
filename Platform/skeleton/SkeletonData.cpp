/*
 * Answers name and slot lookups over skeleton data by scanning the lists in stored order, with the
 * first match winning. Skins own their attachments and skeleton data owns its skins, events and
 * animations, so the raw pointers handed out are borrowed and end with their owner.
 */
#include "skeleton/SkeletonData.h"

#include "skeleton/Animation.h"

namespace skel {

Skin::~Skin() = default;

void Skin::AddAttachment(int slotIndex, const std::string& name, Attachment* attachment) {
    for (Entry& entry : entries_) {
        if (entry.slotIndex == slotIndex && entry.name == name) {
            // Replacing destroys the old attachment at once, so a slot still pointing at it must
            // be changed first. The entry keeps its place, and so does its name in the slot's
            // list.
            entry.attachment.reset(attachment);
            return;
        }
    }
    entries_.push_back({slotIndex, name, std::unique_ptr<Attachment>(attachment)});
}

Attachment* Skin::GetAttachment(int slotIndex, const std::string& name) const {
    for (const Entry& entry : entries_)
        if (entry.slotIndex == slotIndex && entry.name == name) return entry.attachment.get();
    return nullptr;
}

// Matches by address, not by the attachment's own name, which may differ from the name it is kept
// under. The returned pointer leads into entries_ and can dangle once another attachment is added.
const std::string* Skin::FindName(int slotIndex, const Attachment* attachment) const {
    for (const Entry& entry : entries_)
        if (entry.slotIndex == slotIndex && entry.attachment.get() == attachment) return &entry.name;
    return nullptr;
}

std::vector<std::string> Skin::GetAttachmentNames(int slotIndex) const {
    std::vector<std::string> names;
    for (const Entry& entry : entries_)
        if (entry.slotIndex == slotIndex) names.push_back(entry.name);
    return names;
}

int Skin::CountAttachments(int slotIndex) const {
    int count = 0;
    for (const Entry& entry : entries_)
        if (entry.slotIndex == slotIndex) ++count;
    return count;
}

const std::string* Skin::AttachmentNameAt(int slotIndex, int n) const {
    // n counts down only on entries of the wanted slot, because the slot test comes first. With
    // entries for slots 0, 2, 0 and n = 1, slot 0 gets the third entry.
    for (const Entry& entry : entries_)
        if (entry.slotIndex == slotIndex && n-- == 0) return &entry.name;
    return nullptr;
}

// Constructor and destructor are defined here because destroying the animations needs the full
// Animation type, which the header only declares.
SkeletonData::SkeletonData() = default;
SkeletonData::~SkeletonData() = default;

int SkeletonData::FindBoneIndex(const std::string& name) const {
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == name) return static_cast<int>(i);
    return -1;
}

int SkeletonData::FindSlotIndex(const std::string& name) const {
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].name == name) return static_cast<int>(i);
    return -1;
}

Skin* SkeletonData::FindSkin(const std::string& name) const {
    for (const auto& skin : skins)
        if (skin->name == name) return skin.get();
    return nullptr;
}

const EventData* SkeletonData::FindEvent(const std::string& name) const {
    for (const auto& event : events)
        if (event->name == name) return event.get();
    return nullptr;
}

Animation* SkeletonData::FindAnimation(const std::string& name) const {
    for (const auto& animation : animations)
        if (animation->name == name) return animation.get();
    return nullptr;
}

}  // namespace skel
