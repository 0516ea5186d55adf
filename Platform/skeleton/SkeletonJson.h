// Reads skeleton files (JSON, see SCHEMA.md) into skeleton data.
#pragma once

#include <memory>
#include <string>

namespace skel {

class Atlas;
class AttachmentLoader;
class SkeletonData;

class SkeletonJson {
public:
    // Attachments from the atlas's regions, through a loader the reader owns.
    explicit SkeletonJson(Atlas* atlas);
    // Attachments from the given loader, which the reader does not own.
    explicit SkeletonJson(AttachmentLoader* loader);
    ~SkeletonJson();
    SkeletonJson(const SkeletonJson&) = delete;
    SkeletonJson& operator=(const SkeletonJson&) = delete;

    // Null on failure, with the reason in GetError(); nothing half-read is
    // kept. The reader stops at the first attachment its loader refuses.
    std::unique_ptr<SkeletonData> ReadSkeletonData(const char* json, int length);
    // "Unable to read skeleton file: " and the path when the file cannot be read.
    std::unique_ptr<SkeletonData> ReadSkeletonDataFile(const std::string& path);

    const std::string& GetError() const { return error_; }

    float scale = 1;  // applied to lengths, positions and sizes

private:
    AttachmentLoader* loader_;
    bool ownsLoader_;
    std::string error_;
};

}  // namespace skel
