// Small skeletons written for the runtime's tests, and a loader that records
// what it was asked and can refuse chosen attachments.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "skeleton/Attachments.h"
#include "skeleton/SkeletonData.h"

namespace skeltest {

// Bones root > body > arm (arm turned 90 degrees, 5 along the body's x);
// slots body, arm, patch (a mesh on the arm), blend (a skinned mesh over body
// and arm), hitbox; skins "default" and "red" (a second arm); animations
// "raise" (arm 0 -> 90 degrees over 1 s), "walk" (body x 0 -> 10 over 1 s with
// events "attack" at 0.5 and "p" at 0.75) and "hold" (arm held at 40).
extern const char* const kSmallSkeleton;

// Counts attachments made and given back through renderer objects; refuses
// the names in `refuse`.
class RecordingLoader : public skel::AttachmentLoader {
public:
    RecordingLoader();
    struct Request {
        skel::AttachmentType type;
        std::string name, path;
    };
    std::vector<Request> requests;
    std::set<std::string> refuse;
    int created = 0;
    int disposed = 0;  // renderer objects given back
    // The loader stays the test's: Dispose does nothing.
};

// Reads kSmallSkeleton (or the given text) through the loader; fails the test
// when the reader refuses it.
std::unique_ptr<skel::SkeletonData> ReadSmall(RecordingLoader& loader, const char* json = kSmallSkeleton);

}  // namespace skeltest
