/*
 * Turns atlas text into pages and regions, and builds attachments from those regions. Read parses
 * the whole text first, then has the program's hook make the page textures, and last works out the
 * regions' texture coordinates, since these depend on the final page sizes. The loader in the
 * second half looks regions up by path and copies their geometry into new attachments. Those
 * attachments also point at the regions themselves, so the atlas must outlive their use and its
 * region list must not grow or shrink meanwhile.
 */
#include "skeleton/Atlas.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "skeleton/Hooks.h"

namespace skel {
namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // The carriage return is stripped only at the back, where lines ending in CR LF leave one.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Far beyond any texture, small enough that sums of them cannot overflow.
constexpr int kLimit = 1 << 20;

// "a, b" or "a" into up to two integers; false for anything else.
bool ReadInts(std::string_view value, int* out, int count) {
    for (int i = 0; i < count; ++i) {
        value = Trim(value);
        const char* end = value.data() + value.size();
        // from_chars does not skip blanks, hence the trimming on both sides. A number too large
        // for an int comes back as an error and is refused like one beyond kLimit.
        const auto result = std::from_chars(value.data(), end, out[i]);
        if (result.ec != std::errc() || out[i] < -kLimit || out[i] > kLimit) return false;
        value = Trim(std::string_view(result.ptr, end - result.ptr));
        if (i + 1 < count) {
            if (value.empty() || value.front() != ',') return false;
            value.remove_prefix(1);
        }
    }
    // Anything left over is refused: with a count of 2, "3, 4" is read, while "3" fails at the
    // missing comma and "3, 4, 5" fails here.
    return Trim(value).empty();
}

}  // namespace

AtlasPage::~AtlasPage() {
    // Pages of a refused text have no rendererObject yet, as the create hook runs only after
    // parsing, so the dispose hook is not called for them.
    if (rendererObject) GetProgramHooks().disposeAtlasPageTexture(this);
}

Atlas::~Atlas() = default;

// Walks the text line by line. The first line with content, and the first after a blank line,
// names a page. After that a line without a colon opens a region, and a "key: value" line sets the
// page until its first region, then the latest region. Unknown keys are skipped.
std::unique_ptr<Atlas> Atlas::Read(const char* text, int length, const std::string& dir, std::string* error) {
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<Atlas> atlas(new Atlas());
    std::string ignored;
    if (!error) error = &ignored;
    error->clear();
    std::string_view rest(text ? text : "", text && length > 0 ? static_cast<size_t>(length) : 0);
    AtlasPage* page = nullptr;
    AtlasRegion* region = nullptr;
    bool startPage = true;
    int lineNumber = 0;
    auto fail = [&](const std::string& why) {
        *error = "Invalid atlas line " + std::to_string(lineNumber) + ": " + why;
        return nullptr;
    };
    while (!rest.empty()) {
        const size_t newline = rest.find('\n');
        const std::string_view raw = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
        ++lineNumber;
        const std::string_view line = Trim(raw);
        if (line.empty()) {
            startPage = true;
            continue;
        }
        const size_t colon = line.find(':');
        if (startPage) {
            if (colon != std::string_view::npos) return fail("a page name was expected");
            // Pages are held by pointer, so their addresses stay the same as the list grows and
            // regions can refer to them.
            atlas->pages.push_back(std::make_unique<AtlasPage>(*atlas, std::string(line)));
            page = atlas->pages.back().get();
            region = nullptr;
            startPage = false;
            continue;
        }
        if (colon == std::string_view::npos) {
            atlas->regions.emplace_back();
            // Growing the vector may move the regions, so the pointer is taken afresh after each
            // addition.
            region = &atlas->regions.back();
            region->page = page;
            region->name = std::string(line);
            continue;
        }
        const std::string_view key = Trim(line.substr(0, colon));
        const std::string_view value = Trim(line.substr(colon + 1));
        int pair[2] = {0, 0};
        // No region since the page name means the setting belongs to the page.
        if (!region) {
            // Page settings: only the size matters here; format, filter and
            // repeat are the renderer's business.
            if (key == "size") {
                if (!ReadInts(value, pair, 2) || pair[0] <= 0 || pair[1] <= 0) return fail("bad page size");
                page->width = pair[0];
                page->height = pair[1];
            }
            continue;
        }
        if (key == "rotate") {
            region->rotate = value == "true";
        } else if (key == "xy") {
            if (!ReadInts(value, pair, 2) || pair[0] < 0 || pair[1] < 0) return fail("bad position");
            region->x = pair[0];
            region->y = pair[1];
        } else if (key == "size") {
            if (!ReadInts(value, pair, 2) || pair[0] < 0 || pair[1] < 0) return fail("bad region size");
            region->width = pair[0];
            region->height = pair[1];
        } else if (key == "orig") {
            if (!ReadInts(value, pair, 2) || pair[0] < 0 || pair[1] < 0) return fail("bad original size");
            region->originalWidth = pair[0];
            region->originalHeight = pair[1];
        } else if (key == "offset") {
            if (!ReadInts(value, pair, 2)) return fail("bad offset");
            region->offsetX = pair[0];
            region->offsetY = pair[1];
        } else if (key == "index") {
            if (!ReadInts(value, pair, 1)) return fail("bad index");
            region->index = pair[0];
        }
    }
    if (atlas->pages.empty()) {
        *error = "Invalid atlas: no page";
        return nullptr;
    }
    // Textures only once the whole text has been accepted, so a refused
    // atlas never made any.
    const ProgramHooks& hooks = GetProgramHooks();
    // The hook may set the page's width and height, so this loop has to finish before the division
    // below.
    for (auto& p : atlas->pages) {
        const std::string path = dir.empty() ? p->name : dir + "/" + p->name;
        hooks.createAtlasPageTexture(p.get(), path.c_str());
    }
    for (AtlasRegion& r : atlas->regions) {
        // A region with no original size counts as untrimmed: its original is as large as the
        // region itself.
        if (r.originalWidth == 0 && r.originalHeight == 0) {
            r.originalWidth = r.width;
            r.originalHeight = r.height;
        }
        // Width and height describe the unturned picture, so a turned one swaps them on the page.
        // A turned 30 by 10 region at x 5, y 0 on a 100 by 50 page covers 10 by 30 pixels: u 0.05
        // to 0.15, v 0 to 0.6.
        const int w = r.rotate ? r.height : r.width;
        const int h = r.rotate ? r.width : r.height;
        const AtlasPage& p = *r.page;
        // With no page size from the text or the hook, the coordinates stay 0 instead of being
        // divided by zero.
        if (p.width > 0 && p.height > 0) {
            r.u = static_cast<float>(r.x) / p.width;
            r.v = static_cast<float>(r.y) / p.height;
            r.u2 = static_cast<float>(r.x + w) / p.width;
            r.v2 = static_cast<float>(r.y + h) / p.height;
        }
    }
    return atlas;
}

std::unique_ptr<Atlas> Atlas::ReadFile(const std::string& path, std::string* error) {
    int length = 0;
    // The qualifier is needed because the bare name would find this member function. The buffer is
    // freed below once Read is done, which works because the atlas keeps its own copies of the
    // names.
    char* text = skel::ReadFile(path.c_str(), &length);
    if (!text) {
        if (error) *error = "Unable to read atlas file: " + path;
        return nullptr;
    }
    const size_t slash = path.rfind('/');
    // For "ui/hero.atlas" the folder is "ui", so a page "hero.png" is asked for as "ui/hero.png".
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
    std::unique_ptr<Atlas> atlas = Read(text, length, dir, error);
    std::free(text);
    return atlas;
}

// Searches in text order, so the first of several regions with the same name is the one found.
AtlasRegion* Atlas::FindRegion(const std::string& name) {
    for (AtlasRegion& region : regions)
        if (region.name == name) return &region;
    return nullptr;
}

namespace {

// The table's functions receive a plain AttachmentLoader and cast it back to this type to reach
// the atlas, so that table may only be used with loaders of this type.
struct AtlasAttachmentLoader : AttachmentLoader {
    explicit AtlasAttachmentLoader(Atlas* atlas);
    Atlas* atlas;
};

template <typename Mesh>
Attachment* AtlasMesh(const AtlasRegion& region, const char* name) {
    auto* mesh = new Mesh(name);
    // The renderer object is the atlas's own region, not a copy; the cast drops the const that the
    // parameter added.
    mesh->SetRendererObject(const_cast<AtlasRegion*>(&region));
    mesh->regionU = region.u;
    mesh->regionV = region.v;
    mesh->regionU2 = region.u2;
    mesh->regionV2 = region.v2;
    mesh->regionRotate = region.rotate;
    mesh->regionOffsetX = static_cast<float>(region.offsetX);
    mesh->regionOffsetY = static_cast<float>(region.offsetY);
    mesh->regionWidth = static_cast<float>(region.width);
    mesh->regionHeight = static_cast<float>(region.height);
    mesh->regionOriginalWidth = static_cast<float>(region.originalWidth);
    mesh->regionOriginalHeight = static_cast<float>(region.originalHeight);
    return mesh;
}

Attachment* CreateFromAtlas(AttachmentLoader* self, Skin*, AttachmentType type, const char* name, const char* path) {
    Atlas* atlas = static_cast<AtlasAttachmentLoader*>(self)->atlas;
    // A bounding box has no picture, so it is made before the region lookup and works without an
    // atlas.
    if (type == AttachmentType::BoundingBox) return new BoundingBoxAttachment(name);
    if (type != AttachmentType::Region && type != AttachmentType::Mesh && type != AttachmentType::SkinnedMesh) {
        self->SetUnknownTypeError(type);
        return nullptr;
    }
    // The path picks the region while the name goes to the attachment, so differently named
    // attachments can share one region. A null atlas is reported as a region not found.
    AtlasRegion* region = atlas ? atlas->FindRegion(path) : nullptr;
    if (!region) {
        self->SetError("Region not found: ", path);
        return nullptr;
    }
    if (type == AttachmentType::Mesh) return AtlasMesh<MeshAttachment>(*region, name);
    if (type == AttachmentType::SkinnedMesh) return AtlasMesh<SkinnedMeshAttachment>(*region, name);
    auto* attachment = new RegionAttachment(name);
    attachment->SetRendererObject(region);
    attachment->SetUVs(region->u, region->v, region->u2, region->v2, region->rotate);
    attachment->regionOffsetX = static_cast<float>(region->offsetX);
    attachment->regionOffsetY = static_cast<float>(region->offsetY);
    attachment->regionWidth = static_cast<float>(region->width);
    attachment->regionHeight = static_cast<float>(region->height);
    attachment->regionOriginalWidth = static_cast<float>(region->originalWidth);
    attachment->regionOriginalHeight = static_cast<float>(region->originalHeight);
    return attachment;
}

// Deletes as the type that CreateAtlasAttachmentLoader made with new.
void DisposeAtlasLoader(AttachmentLoader* self) { delete static_cast<AtlasAttachmentLoader*>(self); }

const AttachmentLoader::Functions kAtlasLoaderFunctions = {CreateFromAtlas, DisposeAtlasLoader};

// Defined only here because it needs the table's address, while the table needs functions that use
// the struct.
AtlasAttachmentLoader::AtlasAttachmentLoader(Atlas* atlas) : AttachmentLoader(&kAtlasLoaderFunctions), atlas(atlas) {}

}  // namespace

AttachmentLoader* CreateAtlasAttachmentLoader(Atlas* atlas) { return new AtlasAttachmentLoader(atlas); }

}  // namespace skel
