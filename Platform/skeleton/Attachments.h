// What a slot can show: textured regions and meshes, and bounding boxes.
// Attachments are made by an attachment loader while a skeleton file is
// read, and belong to the skin they were read into.
#pragma once

#include <string>
#include <vector>

namespace skel {

class Bone;
class Skin;
class Slot;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// The numbers are those the loaders are told.
enum class AttachmentType { Region = 0, BoundingBox = 1, Mesh = 2, SkinnedMesh = 3 };

class Attachment {
public:
    Attachment(std::string name, AttachmentType type) : name(std::move(name)), type(type) {}
    virtual ~Attachment();
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    // What the program draws this attachment with (an image, an atlas
    // region); disposeRendererObject, when set, is called with it when the
    // attachment goes.
    void SetRendererObject(void* object, void (*dispose)(void*) = nullptr);

    const std::string name;
    const AttachmentType type;
    void* rendererObject = nullptr;

private:
    void (*disposeRendererObject_)(void*) = nullptr;
};

// A rectangle in the bone's space. Corners are numbered 1..4 as bottom-left,
// top-left, top-right, bottom-right of the picture; offset and uvs hold them
// as x, y pairs in that order.
class RegionAttachment : public Attachment {
public:
    explicit RegionAttachment(std::string name) : Attachment(std::move(name), AttachmentType::Region) {}

    // Texture coordinates of the picture inside its texture; rotate means the
    // picture is stored turned a quarter clockwise.
    void SetUVs(float u, float v, float u2, float v2, bool rotate);
    // Recomputes the local corners from placement and region sizes.
    void UpdateOffset();
    // The four corners in world space: bone transform plus skeleton position.
    void ComputeWorldVertices(const Bone& bone, float out[8]) const;

    std::string path;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    Color color;
    // The stored picture may be trimmed: its size, its offset inside the
    // untrimmed picture and the untrimmed size.
    float regionOffsetX = 0, regionOffsetY = 0;
    float regionWidth = 0, regionHeight = 0;
    float regionOriginalWidth = 0, regionOriginalHeight = 0;
    float offset[8] = {};
    float uvs[8] = {};
};

class BoundingBoxAttachment : public Attachment {
public:
    explicit BoundingBoxAttachment(std::string name)
        : Attachment(std::move(name), AttachmentType::BoundingBox) {}
    void ComputeWorldVertices(const Bone& bone, float* out) const;

    std::vector<float> vertices;  // x, y pairs in the bone's space
};

// Fields shared by meshes and skinned meshes: the texture part they sit on
// and their triangles.
class MeshBase : public Attachment {
public:
    using Attachment::Attachment;

    // Maps regionUVs (0..1 over the picture) into uvs on the texture.
    void UpdateUVs();

    std::string path;
    std::vector<float> regionUVs;  // u, v pairs, one per vertex
    std::vector<float> uvs;        // the same on the texture
    std::vector<int> triangles;    // vertex indices, three per triangle
    int hullLength = 0;
    Color color;
    float width = 0, height = 0;
    float regionU = 0, regionV = 0, regionU2 = 1, regionV2 = 1;
    bool regionRotate = false;
    float regionOffsetX = 0, regionOffsetY = 0;
    float regionWidth = 0, regionHeight = 0;
    float regionOriginalWidth = 0, regionOriginalHeight = 0;
};

// A mesh bound to one bone.
class MeshAttachment : public MeshBase {
public:
    explicit MeshAttachment(std::string name) : MeshBase(std::move(name), AttachmentType::Mesh) {}

    // Writes vertices.size() floats.
    void ComputeWorldVertices(const Slot& slot, float* out) const;

    std::vector<float> vertices;  // x, y pairs in the bone's space
};

// A mesh whose vertices are weighted between several bones.
class SkinnedMeshAttachment : public MeshBase {
public:
    explicit SkinnedMeshAttachment(std::string name)
        : MeshBase(std::move(name), AttachmentType::SkinnedMesh) {}

    // Writes uvs.size() floats.
    void ComputeWorldVertices(const Slot& slot, float* out) const;

    // Per vertex: the bone count n, then n bone indices (skeleton order).
    std::vector<int> bones;
    // Per vertex and bone: x, y in that bone's space and the weight.
    std::vector<float> weights;
};

// The record through which a skeleton reader gets its attachments. A loader
// is a record of data and a table of functions; loaders of the program
// derive from it and add their own fields.
class AttachmentLoader {
public:
    struct Functions {
        Attachment* (*createAttachment)(AttachmentLoader* self, Skin* skin, AttachmentType type,
                                        const char* name, const char* path);
        // Frees the loader itself (the record and whatever it added).
        void (*dispose)(AttachmentLoader* self);
    };

    explicit AttachmentLoader(const Functions* functions) : functions(functions) {}
    AttachmentLoader(const AttachmentLoader&) = delete;
    AttachmentLoader& operator=(const AttachmentLoader&) = delete;

    // Clears the error texts and asks the loader; null is a refusal, with
    // the reason in the error texts.
    Attachment* CreateAttachment(Skin* skin, AttachmentType type, const char* name, const char* path);
    void SetError(const char* error1, const char* error2);
    // "Unknown attachment type: " and the type's number.
    void SetUnknownTypeError(AttachmentType type);
    void Dispose() { functions->dispose(this); }

    std::string error1, error2;
    const Functions* const functions;

protected:
    ~AttachmentLoader() = default;
};

}  // namespace skel
