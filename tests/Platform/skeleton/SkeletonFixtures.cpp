/*
 * Supplies the sample skeleton and the attachment loader that the skeleton tests share. The reader
 * asks the loader for an attachment through the function table given to the base class; the loader
 * logs the request, then refuses it or makes the matching object. Each object made carries a
 * pointer to the loader's counter, so a test can compare what was created with what was given
 * back. The loader must therefore outlive the skeleton data read through it.
 */
#include "SkeletonFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

#include "skeleton/SkeletonJson.h"

namespace skeltest {

// The broken-file tests look up exact pieces of this text and replace the first match, so spacing
// and key order matter as much as the values. In the skinned mesh, each vertex is a bone count
// followed by bone, x, y and weight for each bone: the first vertex is 1 bone (bone 1, weight 1),
// the second is 2 bones (1 and 2, weight 0.5 each).
const char* const kSmallSkeleton = R"({
  "skeleton": { "width": 40, "height": 40 },
  "bones": [
    { "name": "root" },
    { "name": "body", "parent": "root", "y": 10, "length": 20 },
    { "name": "arm", "parent": "body", "x": 5, "rotation": 90, "length": 10 }
  ],
  "slots": [
    { "name": "body", "bone": "body", "attachment": "body" },
    { "name": "arm", "bone": "arm", "color": "ff804080", "attachment": "arm" },
    { "name": "patch", "bone": "arm", "attachment": "patch" },
    { "name": "blend", "bone": "root", "attachment": "blend" },
    { "name": "hitbox", "bone": "root", "attachment": "hitbox" }
  ],
  "skins": {
    "default": {
      "body": { "body": { "width": 20, "height": 10 } },
      "arm": { "arm": { "width": 4, "height": 8 }, "fist": { "width": 4, "height": 4, "y": 4 } },
      "patch": { "patch": { "type": "mesh", "uvs": [0, 1, 0, 0, 1, 0],
                            "triangles": [0, 1, 2], "vertices": [0, 0, 1, 0, 0, 1], "hull": 3 } },
      "blend": { "blend": { "type": "skinnedmesh", "uvs": [0, 0, 1, 1],
                            "triangles": [0, 1, 0],
                            "vertices": [1, 1, 0, 0, 1, 2, 1, 0, 0, 0.5, 2, 1, 0, 0.5] } },
      "hitbox": { "hitbox": { "type": "boundingbox", "vertices": [0, 0, 4, 0, 4, 4] } }
    },
    "red": {
      "arm": { "arm": { "name": "arm-red", "width": 6, "height": 8 } }
    }
  },
  "events": { "attack": {}, "p": { "int": 3, "string": "step" } },
  "animations": {
    "raise": { "bones": { "arm": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 1, "angle": 90 } ] } } },
    "walk": {
      "bones": { "body": { "translate": [ { "time": 0, "x": 0 }, { "time": 1, "x": 10 } ] } },
      "events": [ { "time": 0.5, "name": "attack" }, { "time": 0.75, "name": "p" } ]
    },
    "hold": { "bones": { "arm": { "rotate": [ { "time": 0, "angle": 40 }, { "time": 1, "angle": 40 } ] } } }
  }
})";

namespace {

skel::Attachment* Create(skel::AttachmentLoader* self, skel::Skin*, skel::AttachmentType type, const char* name,
                         const char* path) {
    auto* loader = static_cast<RecordingLoader*>(self);
    loader->requests.push_back({type, name, path});
    // The request is already recorded here, so a refused name still shows up in the requests
    // although it is not counted as created.
    if (loader->refuse.count(name)) {
        self->SetError("Can't load image ", name);
        return nullptr;
    }
    skel::Attachment* attachment = nullptr;
    switch (type) {
    case skel::AttachmentType::Region: attachment = new skel::RegionAttachment(name); break;
    case skel::AttachmentType::BoundingBox: attachment = new skel::BoundingBoxAttachment(name); break;
    case skel::AttachmentType::Mesh: attachment = new skel::MeshAttachment(name); break;
    case skel::AttachmentType::SkinnedMesh: attachment = new skel::SkinnedMeshAttachment(name); break;
    }
    ++loader->created;
    // The pointer leads into the loader itself; the callback adds one to its counter when the
    // attachment gives the renderer object back.
    attachment->SetRendererObject(&loader->disposed, [](void* counter) { ++*static_cast<int*>(counter); });
    return attachment;
}

void Dispose(skel::AttachmentLoader*) {}

const skel::AttachmentLoader::Functions kFunctions = {Create, Dispose};

}  // namespace

RecordingLoader::RecordingLoader() : skel::AttachmentLoader(&kFunctions) {}

// A failed read is reported here but still returns null, so callers need their own ASSERT_TRUE
// before using the data.
std::unique_ptr<skel::SkeletonData> ReadSmall(RecordingLoader& loader, const char* json) {
    skel::SkeletonJson reader(&loader);
    auto data = reader.ReadSkeletonData(json, static_cast<int>(std::strlen(json)));
    EXPECT_TRUE(data) << reader.GetError();
    return data;
}

}  // namespace skeltest
