// Texture atlases: pages (one texture each, made through the program's
// hook) and named regions on them, read from atlas text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "skeleton/Attachments.h"

namespace skel {

class Atlas;

class AtlasPage {
public:
    AtlasPage(Atlas& atlas, std::string name) : atlas(atlas), name(std::move(name)) {}
    ~AtlasPage();  // gives the texture back through the program's hook
    AtlasPage(const AtlasPage&) = delete;
    AtlasPage& operator=(const AtlasPage&) = delete;

    Atlas& atlas;
    const std::string name;
    int width = 0, height = 0;  // pixels; the texture hook may set them
    void* rendererObject = nullptr;
};

struct AtlasRegion {
    AtlasPage* page = nullptr;
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;  // on the page; width and height unturned
    float u = 0, v = 0, u2 = 0, v2 = 0;
    bool rotate = false;  // stored turned a quarter clockwise
    int offsetX = 0, offsetY = 0;  // of the trimmed picture inside the original
    int originalWidth = 0, originalHeight = 0;
    int index = -1;
};

class Atlas {
public:
    // Reads the atlas text; page pictures are named relative to dir (no
    // trailing "/"; empty for none). Null, with the reason in *error, for
    // text that is not an atlas: nothing of it is kept.
    static std::unique_ptr<Atlas> Read(const char* text, int length, const std::string& dir,
                                       std::string* error);
    // Reads through the program's file hook; pages relative to the file's folder.
    static std::unique_ptr<Atlas> ReadFile(const std::string& path, std::string* error);

    ~Atlas();
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;

    AtlasRegion* FindRegion(const std::string& name);

    std::vector<std::unique_ptr<AtlasPage>> pages;
    std::vector<AtlasRegion> regions;

private:
    Atlas() = default;
};

// An attachment loader whose attachments carry the atlas's regions as
// renderer objects. It does not own the atlas.
AttachmentLoader* CreateAtlasAttachmentLoader(Atlas* atlas);

}  // namespace skel
