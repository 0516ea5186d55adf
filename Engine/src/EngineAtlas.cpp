// The sprite-atlas index: which pictures live on which sheet, and the region
// textures cut from the sheets.
#include <irrlicht.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cwctype>

#include <tinyxml.h>

#include "EngineImpl.h"
#include "TinyXmlGuard.h"

namespace {

// Letter case is ignored one byte at a time, through unsigned char because std::tolower is
// undefined for negative values.
bool SameLetters(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // The loop ends at the first terminator of either string, so this is true when both ended
    // together: "list" against "lists" compares 0 with 's' and fails.
    return *a == *b;
}

bool SameNameIgnoringCase(const std::wstring& a, const std::wstring& b) {
    // Equal lengths let the loop index both strings with one counter.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    return true;
}

// A numeric attribute; absent or not a number reads as 0. Values are kept in
// a range whose doubled sums still fit in 32 bits.
int32_t NumberAttribute(const TiXmlElement& element, const char* name) {
    const char* text = element.Attribute(name);
    if (!text) return 0;
    while (*text == ' ' || *text == '\t') ++text;
    // std::from_chars takes a minus sign but neither leading blanks nor a plus, so these are
    // stepped over by hand.
    if (*text == '+') ++text;
    double value = 0.0;
    // Parsing does not depend on the locale and stops at the first character that does not fit:
    // "12px" reads as 12.
    const std::from_chars_result result = std::from_chars(text, text + std::strlen(text), value);
    // The self-comparison fails for NaN alone, which from_chars can produce from the text "nan"
    // and which must not reach the integer cast.
    if (result.ec != std::errc() || !(value == value)) return 0;
    // At the limit a doubled offset plus a doubled size is 200000000 + 200000000 = 400000000, well
    // inside int32_t. The cast then drops the fraction, so 3.7 becomes 3.
    value = std::clamp(value, -100000000.0, 100000000.0);
    return static_cast<int32_t>(value);
}

// The name without what follows its last '.', when that '.' lies in the last
// path component.
std::wstring WithoutExtension(const std::wstring& name) {
    const size_t dot = name.rfind(L'.');
    const size_t slash = name.rfind(L'/');
    // The slash test protects dots in folder names: "ui/a.png" becomes "ui/a", while "v1.2/a"
    // stays whole.
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return name;
    return name.substr(0, dot);
}

// The element after this one in document order: its first child, else the
// next sibling of it or of the nearest parent that has one. A loop rather
// than recursion, so deep nesting costs no stack.
const TiXmlElement* NextInDocument(const TiXmlElement* element) {
    if (const TiXmlElement* child = element->FirstChildElement()) return child;
    // The climb starts at the element itself and ends at the document node, which has neither
    // sibling nor parent.
    for (const TiXmlNode* node = element; node; node = node->Parent())
        if (const TiXmlElement* sibling = node->NextSiblingElement()) return sibling;
    return nullptr;
}

}  // namespace

void EngineImpl::LoadAtlasIndex() {
    if (noAtlas_ || !fileSystemDevice_ || device_) return;
    // The three tables are cleared together because they refer to each other by position: names
    // hold indexes into the images, images hold indexes into the sheets.
    atlasSheets_.clear();
    atlasImages_.clear();
    atlasNames_.clear();
    if (atlasFolder_.empty() || !fileSystem_) return;

    std::vector<std::wstring> files;
    for (const wchar_t* name = FindFirstFile((atlasFolder_ + L"/*.xml").c_str(), 0); name;
         name = FindNextFile())
        files.emplace_back(name);

    for (const std::wstring& file : files) {
        const std::wstring full = NormalizedPath((atlasFolder_ + L"/" + file).c_str());
        // An "@sd" index is not read on its own account but in place of its plain twin below. The
        // length test keeps size() - 4 from wrapping round.
        if (full.find(L"@sd") != std::wstring::npos || full.size() < 4) continue;
        int32_t factor = 1;
        irr::io::IReadFile* input = nullptr;
        if (scaleMode_ == SCALE_SD) {
            input = OpenReadFile(full.substr(0, full.size() - 4) + L"@sd.xml");
            if (input) factor = 2;
        }
        if (!input) input = OpenReadFile(full);
        if (!input) continue;
        std::string text;
        const bool read = ReadWholeFile(input, text);
        input->drop();
        TiXmlDocument document;
        // Nesting is measured before parsing because TinyXML parses nested elements recursively,
        // and a deep file could exhaust the stack.
        bool parsed = read && XmlNestingDepth(text) <= kMaxXmlNesting;
        if (parsed) {
            document.Parse(PaddedForTinyXml(text).c_str(), nullptr, TIXML_ENCODING_UTF8);
            // TinyXML lets a text cut inside a comment or a declaration pass
            // as a document without elements.
            parsed = !document.Error() && document.RootElement();
        }
        if (!parsed) {
            LogMessage(L"Atlas index '%ls' is damaged and is skipped", full.c_str());
            continue;
        }
        // Document order matters: an image is assigned to the list read most recently.
        for (const TiXmlElement* element = document.FirstChildElement(); element;
             element = NextInDocument(element))
            ReadAtlasElement(*element, full, factor);
    }
}

void EngineImpl::ReadAtlasElement(const TiXmlElement& element, const std::wstring& file,
                                  int32_t factor) {
    const char* tag = element.Value();
    if (SameLetters(tag, "list")) {
        const char* sheetName = element.Attribute("name");
        if (!sheetName) {
            LogMessage(L"Atlas index '%ls': a list without a name is skipped", file.c_str());
            return;
        }
        AtlasSheet sheet;
        sheet.path = NormalizedPath((atlasFolder_ + L"/" + Utf8ToWideString(sheetName)).c_str());
        atlasSheets_.push_back(sheet);
        const char* wholePath = element.Attribute("path");
        // An absent count reads as 0, so a list with a path and no count also stands for one
        // picture. Its rectangle stays as constructed; LoadAtlasTexture returns the sheet itself
        // for a rectangle of no size.
        if (NumberAttribute(element, "count") <= 1 && wholePath) {
            AtlasImage image;
            image.sheet = static_cast<int32_t>(atlasSheets_.size() - 1);
            image.name = WithoutExtension(NormalizedPath(Utf8ToWideString(wholePath).c_str()));
            atlasNames_[NameHash(image.name.c_str())].push_back(
                static_cast<int32_t>(atlasImages_.size()));
            atlasImages_.push_back(image);
        }
    } else if (SameLetters(tag, "image")) {
        // Without a sheet the index size() - 1 below would name nothing.
        if (atlasSheets_.empty()) return;
        const char* path = element.Attribute("path");
        if (!path) {
            LogMessage(L"Atlas index '%ls': an image without a path is skipped", file.c_str());
            return;
        }
        AtlasImage image;
        image.sheet = static_cast<int32_t>(atlasSheets_.size() - 1);
        image.name = WithoutExtension(NormalizedPath(Utf8ToWideString(path).c_str()));
        // With factor 2, x="10" and w="32" give x0 = 20 and x1 = 20 + 64 = 84. The right and
        // bottom edges are exclusive, so x1 - x0 is the width.
        image.x0 = factor * NumberAttribute(element, "x");
        image.y0 = factor * NumberAttribute(element, "y");
        image.x1 = image.x0 + factor * NumberAttribute(element, "w");
        image.y1 = image.y0 + factor * NumberAttribute(element, "h");
        // The list size is taken before the push and is thus the new image's index. A hash can
        // stand for several names, hence a list of candidates per hash.
        atlasNames_[NameHash(image.name.c_str())].push_back(static_cast<int32_t>(atlasImages_.size()));
        atlasImages_.push_back(image);
    }
}

int EngineImpl::LoadAtlasTexture(const std::wstring& name, int flags) {
    // The counter is raised while a sheet loads, so a lookup made from within that load finds
    // nothing instead of going through the atlas again.
    if (atlasResolving_ > 0) return INVALID_HANDLE;
    auto found = atlasNames_.find(NameHash(name.c_str()));
    if (found == atlasNames_.end()) return INVALID_HANDLE;
    const AtlasImage* match = nullptr;
    for (int32_t index : found->second) {
        if (index < 0 || static_cast<size_t>(index) >= atlasImages_.size()) continue;
        // The hash only narrows the search; the name decides. Stored names are normalized and have
        // lost their extension, so the caller's name must have the same form. The earliest
        // matching entry wins.
        if (SameNameIgnoringCase(atlasImages_[static_cast<size_t>(index)].name, name)) {
            match = &atlasImages_[static_cast<size_t>(index)];
            break;
        }
    }
    if (!match || match->sheet < 0 || static_cast<size_t>(match->sheet) >= atlasSheets_.size())
        return INVALID_HANDLE;
    // A copy, so nothing after LoadTexture depends on a pointer into atlasImages_.
    const AtlasImage image = *match;

    ++atlasResolving_;
    const int sheet = LoadTexture(atlasSheets_[static_cast<size_t>(image.sheet)].path.c_str(), flags);
    --atlasResolving_;
    if (sheet < 0) return INVALID_HANDLE;
    // A rectangle of no size means the whole sheet, and the caller receives the reference
    // LoadTexture took.
    if (image.x1 == image.x0 && image.y1 == image.y0) return sheet;

    const std::array<int32_t, 4> rect{image.x0, image.y0, image.x1, image.y1};
    // One region serves all requests for the same rectangle. It already holds a reference to the
    // sheet, so the one just taken is given back and the region's own count rises instead.
    for (int32_t child : textures_[static_cast<size_t>(sheet)].children) {
        EngineTextureEntry& region = textures_[static_cast<size_t>(child)];
        if (region.refCount > 0 && region.kind == TEXTURE_REGION && region.sourceRect == rect) {
            --textures_[static_cast<size_t>(sheet)].refCount;  // the region holds the sheet
            ++region.refCount;
            return child;
        }
    }
    // The slot is found before references into textures_ are taken, so they cannot be left
    // dangling by that search.
    const int slot = FindFreeTexture(INVALID_HANDLE);
    if (slot < 0) {
        // No region will take over the sheet's reference, so it is released here.
        DropTexture(sheet);
        return INVALID_HANDLE;
    }
    const EngineTextureEntry& parent = textures_[static_cast<size_t>(sheet)];
    EngineTextureEntry& region = textures_[static_cast<size_t>(slot)];
    region = EngineTextureEntry();
    region.refCount = 1;
    region.kind = TEXTURE_REGION;
    region.name = name;
    region.texture = parent.texture;
    region.width = image.x1 - image.x0;
    region.height = image.y1 - image.y0;
    region.sourceRect = rect;
    region.parent = sheet;
    const float sheetW = parent.width != 0 ? static_cast<float>(parent.width) : 1.0f;
    const float sheetH = parent.height != 0 ? static_cast<float>(parent.height) : 1.0f;
    // uv holds left, top, width and height, relative to the sheet's own uv. On a sheet 256 wide, x
    // from 64 to 96 gives 0.25 and 0.125; if the sheet's uv width is 0.5, these become 0.0625 wide
    // and 0.125 past its left.
    region.uv = {parent.uv[0] + static_cast<float>(image.x0) / sheetW * parent.uv[2],
                 parent.uv[1] + static_cast<float>(image.y0) / sheetH * parent.uv[3],
                 static_cast<float>(image.x1 - image.x0) / sheetW * parent.uv[2],
                 static_cast<float>(image.y1 - image.y0) / sheetH * parent.uv[3]};
    region.flagsOrUserData = reinterpret_cast<void*>(static_cast<intptr_t>(flags));
    // This link lets a later request for the same rectangle find the region in the loop above.
    textures_[static_cast<size_t>(sheet)].children.insert(slot);
    textureNames_[NameHash(name.c_str())].push_back(slot);
    return slot;
}
