// A skeleton file as a media resource: found by name (name.json), loaded on
// first need with its atlas (name.atlas) when there is one, else with one
// picture file per attachment from the skeleton's folder; it hands out posed
// instances.
#pragma once

#include <memory>
#include <string>

#include "framework/media/engResource.h"
#include "skeleton/Attachments.h"

namespace skel {
class Atlas;
class SkeletonData;
}  // namespace skel
class SpineStateWrapper;

class engSpineSkeletonData : public engFileResource {
public:
    engSpineSkeletonData();
    ~engSpineSkeletonData() override;

    // Cuts ".json" from the name; valid when name.json exists.
    void Init() override;
    void Release() override { Unload(); }
    bool Load() override;
    // Disposes the skeleton data and the atlas; instances must be gone.
    void Unload() override;

    // Null when Load fails. The caller owns the instance and deletes it
    // before this resource unloads.
    SpineStateWrapper* CreateInstance();

    skel::SkeletonData* GetSkeletonData() const { return skeletonData.get(); }
    bool UsesAtlas() const { return usesAtlas; }

protected:
    std::unique_ptr<skel::SkeletonData> skeletonData;
    // One atlas per resource, for as long as the skeleton data lives.
    std::unique_ptr<skel::Atlas> atlas;
    bool usesAtlas = false;
};

// The loader that gives attachments single picture files "folder/name"
// instead of atlas regions; pictures are loaded as the attachments are made.
class SpineAttachmentLoader : public skel::AttachmentLoader {
public:
    explicit SpineAttachmentLoader(const char* folder);
    std::string folder;
};

skel::AttachmentLoader* CreateSpineAttachmentLoader(const char* folder);
