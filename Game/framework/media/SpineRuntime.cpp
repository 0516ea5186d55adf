/*
 * Connects the skeleton runtime to the engine's files, images and triangle lists. The installed
 * hooks load and free atlas page pictures and read whole files, while loaders use the picture
 * helpers to build attachments that own their image. For drawing, ComputeSpineMeshVertices checks
 * a mesh and poses it into one shared buffer, and AppendSpineMeshTriangles then copies the result
 * out as textured triangles. The copy has to happen before the next mesh is posed, because that
 * overwrites the buffer.
 */
#include "framework/media/SpineRuntime.h"

#include <climits>
#include <cstdlib>

#include "Platform.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/engFile.h"
#include "framework/core/engLog.h"
#include "framework/media/engImage.h"
#include "skeleton/Atlas.h"
#include "skeleton/Attachments.h"
#include "skeleton/Hooks.h"
#include "skeleton/Skeleton.h"

namespace {

// The runtime keeps the image as a bare void pointer; the cast back is what lets the engImage
// destructor run.
void DeleteImage(void* image) { delete static_cast<engImage*>(image); }

// Shared by every attachment drawn: one frame draws one attachment at a time.
float g_vertexBuffer[SPINE_VERTEX_FLOATS];

}  // namespace

void CreateAtlasPageTexture(skel::AtlasPage* page, const char* path) {
    if (!page) return;
    auto* image = new engImage();
    image->SetFileName(std::string(path ? path : ""));
    // On failure the page keeps the renderer object and size it had.
    if (!image->Load()) {
        delete image;
        return;
    }
    page->rendererObject = image;
    page->width = image->GetSize().x;
    page->height = image->GetSize().y;
}

void DisposeAtlasPageTexture(skel::AtlasPage* page) {
    if (!page || !page->rendererObject) return;
    delete static_cast<engImage*>(page->rendererObject);
    // Cleared so that a second call finds nothing to delete.
    page->rendererObject = nullptr;
}

char* ReadSpineFile(const char* path, int* length) {
    int ignored = 0;
    if (!length) length = &ignored;
    *length = 0;
    engFile file;
    if (!path || !file.OpenUtf8(path, engFile::MODE_READ, false)) return nullptr;
    const int size = file.GetSize();
    // An empty file still gets one byte, because malloc(0) may return null and null means failure
    // here. So an empty file yields a buffer with length 0.
    char* buffer = size >= 0 && size < INT_MAX ? static_cast<char*>(std::malloc(size > 0 ? size : 1)) : nullptr;
    unsigned got = 0;
    if (buffer && size > 0) {
        file.Read(buffer, static_cast<unsigned>(size), &got);
    }
    file.Close();
    // A short read counts as failure. A negative size leaves buffer null, which is tested first,
    // and free accepts null. No terminator is added, so callers must go by the length.
    if (!buffer || got != static_cast<unsigned>(size)) {
        std::free(buffer);
        return nullptr;
    }
    *length = size;
    return buffer;
}

void InstallSpineRuntimeHooks() {
    skel::ProgramHooks hooks;
    hooks.createAtlasPageTexture = CreateAtlasPageTexture;
    hooks.disposeAtlasPageTexture = DisposeAtlasPageTexture;
    hooks.readFile = ReadSpineFile;
    skel::SetProgramHooks(hooks);
    skel::SetYDown(true);
}

// The hash settles most mismatches cheaply; the text comparison rules out two names that share a
// hash.
bool SpineNamesMatch(const HashStringBase<32>& a, const HashStringBase<32>& b) {
    return a.hash == b.hash && Platform::string_compare(a.text, b.text, false) == 0;
}

std::string SpineImagePath(const std::string& folder, const char* name) {
    return folder + "/" + (name ? name : "");
}

// Only "/" separates: "a/b.json" gives "a", while a path with backslashes alone comes back whole.
std::string SpineFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

// Ownership passes to the attachment, which is handed the matching deleter, so the caller must not
// delete the image.
void SetSpineImage(skel::Attachment& attachment, engImage* image) {
    attachment.SetRendererObject(image, DeleteImage);
}

void SetWholePictureUVs(skel::RegionAttachment& region) { region.SetUVs(0, 0, 1, 1, false); }

skel::Attachment* CreateSpinePictureAttachment(skel::AttachmentLoader& loader, skel::AttachmentType type,
                                               const std::string& folder, const char* name,
                                               unsigned logLevel) {
    const std::string file = SpineImagePath(folder, name);
    auto* image = new engImage();
    image->SetFileName(file);
    if (!image->Load()) {
        delete image;
        // The loader's error carries the bare name, the log the full file name.
        loader.SetError("Can't load image ", name);
        std::string text = "Spine: Can't load image %1";
        FormatArg(text, file);
        engLog::Instance()->Write(engLog::Message(logLevel, text));
        return nullptr;
    }
    const float width = static_cast<float>(image->GetSize().x);
    const float height = static_cast<float>(image->GetSize().y);
    if (type == skel::AttachmentType::Region) {
        auto* region = new skel::RegionAttachment(name);
        SetSpineImage(*region, image);
        SetWholePictureUVs(*region);
        // Region and original size are equal because the picture is used whole, with no trimmed
        // border.
        region->regionWidth = region->regionOriginalWidth = width;
        region->regionHeight = region->regionOriginalHeight = height;
        return region;
    }
    // Any type other than Region and Mesh ends up as a skinned mesh.
    skel::MeshBase* mesh = type == skel::AttachmentType::Mesh
                               ? static_cast<skel::MeshBase*>(new skel::MeshAttachment(name))
                               : new skel::SkinnedMeshAttachment(name);
    SetSpineImage(*mesh, image);
    // The whole picture, unturned.
    mesh->regionU = mesh->regionV = 0;
    mesh->regionU2 = mesh->regionV2 = 1;
    mesh->regionRotate = false;
    mesh->regionOffsetX = mesh->regionOffsetY = 0;
    mesh->regionWidth = mesh->regionOriginalWidth = width;
    mesh->regionHeight = mesh->regionOriginalHeight = height;
    return mesh;
}

// Fills out only on success. Its world pointer refers to the shared buffer and the other two to
// the attachment's own data, so use it before the next call and while the attachment lives.
bool ComputeSpineMeshVertices(const skel::Slot& slot, SpineMeshVertices& out) {
    const skel::Attachment* attachment = slot.attachment;
    if (!attachment) return false;
    size_t floats = 0;
    const skel::MeshBase* mesh = nullptr;
    if (attachment->type == skel::AttachmentType::Mesh) {
        const auto* plain = static_cast<const skel::MeshAttachment*>(attachment);
        floats = plain->vertices.size();
        // Positions and texture coordinates are read with the same index, so there must be at
        // least as many uvs as position floats.
        if (floats > SPINE_VERTEX_FLOATS || floats > plain->uvs.size()) return false;
        mesh = plain;
    } else if (attachment->type == skel::AttachmentType::SkinnedMesh) {
        mesh = static_cast<const skel::SkinnedMeshAttachment*>(attachment);
        // A skinned mesh is measured by its uvs, two floats per vertex.
        floats = mesh->uvs.size();
        if (floats > SPINE_VERTEX_FLOATS) return false;
    } else {
        return false;
    }
    // Indices are checked before any is used: a bad one would read past the
    // vertices into the rest of the shared buffer or beyond it.
    const size_t vertices = floats / 2;
    // With 8 floats there are 4 vertices, so indices 0 to 3 pass and 4 rejects the whole mesh.
    for (int index : mesh->triangles)
        if (index < 0 || static_cast<size_t>(index) >= vertices) return false;
    if (attachment->type == skel::AttachmentType::Mesh)
        static_cast<const skel::MeshAttachment*>(mesh)->ComputeWorldVertices(slot, g_vertexBuffer);
    else
        static_cast<const skel::SkinnedMeshAttachment*>(mesh)->ComputeWorldVertices(slot, g_vertexBuffer);
    out.world = g_vertexBuffer;
    out.uvs = mesh->uvs.data();
    out.triangles = &mesh->triangles;
    return true;
}

void AppendSpineMeshTriangles(const SpineMeshVertices& mesh, int texture,
                              const TBaseColor<int>& color, std::vector<ColoredTriangle>& out) {
    const std::vector<int>& indices = *mesh.triangles;
    // Indices left over after the last full three are ignored: 7 indices make 2 triangles.
    // Triangles are added behind those already in out.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        ColoredTriangle triangle;
        for (int corner = 0; corner < 3; ++corner) {
            // Each vertex takes two floats, so index 3 reads elements 6 and 7 of both arrays.
            const size_t v = static_cast<size_t>(indices[i + corner]) * 2;
            TexturedVertex& to = triangle.vertices[corner];
            to.x = mesh.world[v];
            to.y = mesh.world[v + 1];
            to.u = mesh.uvs[v];
            to.v = mesh.uvs[v + 1];
        }
        triangle.texture = texture;
        triangle.color = color;
        out.push_back(triangle);
    }
}
