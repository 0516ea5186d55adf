// The program's side of the skeleton runtime (Platform/skeleton): the hooks
// it calls back (atlas page textures through engImage, whole-file reads
// through engFile), and what both attachment loaders and both skeleton
// drawers share.
#pragma once

#include <string>
#include <vector>

#include "framework/core/DrawHelper.h"
#include "framework/core/HashStringBase.h"

#include "skeleton/Attachments.h"

namespace skel {
class AtlasPage;
class Slot;
}  // namespace skel
class engImage;

// A new engImage for the page, loaded; on success it becomes the page's
// renderer object and gives the page its size.
void CreateAtlasPageTexture(skel::AtlasPage* page, const char* path);
void DisposeAtlasPageTexture(skel::AtlasPage* page);
// The whole file in a malloc buffer (the runtime frees it); null and
// *length = 0 when it cannot be opened or read in full.
char* ReadSpineFile(const char* path, int* length);

// Gives the runtime the three hooks above and turns its y-down switch on.
// Every path that reads a skeleton calls it first; repeating it is harmless.
void InstallSpineRuntimeHooks();

// Names of entries, slots and settings match by hash and by text ignoring
// case.
bool SpineNamesMatch(const HashStringBase<32>& a, const HashStringBase<32>& b);

// "folder/name", the file an attachment's picture is looked for under.
std::string SpineImagePath(const std::string& folder, const char* name);
// The folder of a skeleton path: everything before its last "/", or the
// whole path when it has none.
std::string SpineFolderOf(const std::string& path);

// Attachments made by the program's loaders carry an engImage as renderer
// object and delete it with themselves.
void SetSpineImage(skel::Attachment& attachment, engImage* image);
// Texture coordinates of a whole unturned picture, corners (0, 1), (0, 0),
// (1, 0), (1, 1).
void SetWholePictureUVs(skel::RegionAttachment& region);

// A region, mesh or skinned mesh over the picture "folder/name", loaded now
// and sized by it. Null when the picture cannot be loaded: the loader's error
// says "Can't load image " + name and the log gets "Spine: Can't load image"
// with the file name at logLevel.
skel::Attachment* CreateSpinePictureAttachment(skel::AttachmentLoader& loader, skel::AttachmentType type,
                                               const std::string& folder, const char* name,
                                               unsigned logLevel);

// World vertices of one attachment go through one buffer of this many floats
// (500 vertices); larger meshes are not drawn.
constexpr int SPINE_VERTEX_FLOATS = 1000;

// A mesh or skinned mesh posed in the shared buffer: world x, y per vertex
// with the attachment's texture coordinates and triangle indices.
struct SpineMeshVertices {
    const float* world = nullptr;
    const float* uvs = nullptr;
    const std::vector<int>* triangles = nullptr;
};

// Poses the slot's mesh into the shared buffer. False for other attachments,
// for meshes beyond the buffer and for meshes whose triangles name vertices
// they do not have: those draw nothing.
bool ComputeSpineMeshVertices(const skel::Slot& slot, SpineMeshVertices& out);

// Appends the triangles of a posed mesh, each corner (world x, y, u, v), with
// the given texture and colour.
void AppendSpineMeshTriangles(const SpineMeshVertices& mesh, int texture,
                              const TBaseColor<int>& color, std::vector<ColoredTriangle>& out);
