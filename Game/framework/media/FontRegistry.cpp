/*
 * Lists the fonts and colour tags in one Load, then answers lookups by hashed name. Both kinds sit
 * in vectors, and two maps turn a hash into a position there. Load must run before a lookup can
 * find anything. It does not call Load on the fonts themselves; that waits until FindFont or
 * GetListedFont hands one out. The registry deletes its fonts, so callers hold borrowed pointers.
 */
#include "framework/media/FontRegistry.h"

#include <algorithm>
#include <string_view>

#include "Platform.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/engLog.h"
#include "framework/core/engTextFile.h"
#include "framework/core/engXml.h"
#include "framework/media/engFont.h"

namespace {

const char* const kFontList = "fonts/_fonts.txt";
const char* const kFontFile = "fonts/font_%1.fnt";
const char* const kColorsFile = "data/colors.xml";

void Debug(const std::string& text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_DEBUG, text));
}

}  // namespace

FontRegistry::~FontRegistry() {
    for (engFont* font : fonts) delete font;
}

uint32_t FontRegistry::TagHash(const char* name) {
    // Names are cut both when the file is read and at lookup, so "highlight" and "highlig" give
    // the same hash. Null hashes as the empty name.
    return NameHash(std::string_view(name ? name : "").substr(0, TAG_NAME_LENGTH));
}

void FontRegistry::Load() {
    LoadFonts();
    Debug("loaded " + IntToString(GetFontCount()) + " fonts");
    LoadTags();
    Debug("loaded " + IntToString(static_cast<int>(tags.size())) + " tags");
    // Comes after LoadFonts so that a font described as "system" wins. With no fonts listed the
    // default stays null, and GetFont can then return null.
    if (!defaultFont && !fonts.empty()) defaultFont = fonts.front();
}

void FontRegistry::LoadFonts() {
    engTextFile list(kFontList, engFile::MODE_READ);
    if (!list.IsOpen()) return;
    std::string line;
    while (list.ReadLine(line, 500) > 0) {
        std::string path = kFontFile;
        FormatArgInt(path, static_cast<int>(Platform::string_atoi(line.c_str(), 10)));
        engFont* font = new engFont();
        // A font whose files cannot be read stays listed, not valid.
        font->SetFileName(path);
        // Taken before push_back, so it is the index the new font will get. When two fonts share a
        // description the later one takes the name, and the earlier stays reachable by index.
        const int position = static_cast<int>(fonts.size());
        fonts.push_back(font);
        nameIndex[HashStringBase<32>(font->GetDescription())] = position;
        if (Platform::string_compare(font->GetDescription(), "system", false) == 0)
            defaultFont = font;
    }
}

void FontRegistry::LoadTags() {
    engXml xml;
    if (!xml.LoadFile(kColorsFile) || !xml.root) return;
    for (engXmlNode e = xml.root.FirstChildElement(); e; e = e.NextSiblingElement()) {
        ColorTag tag;
        const std::string name = e.GetName().substr(0, TAG_NAME_LENGTH);
        // At most seven characters go into the eight-byte array, so the zero byte that ends the
        // name survives.
        std::copy(name.begin(), name.end(), tag.name);
        tag.hash = TagHash(tag.name);
        if (e.GetAttributeColor3("color", tag.color)) tag.flags |= ColorTag::HAS_COLOR;
        if (e.GetAttributeInt("effect", tag.effect)) tag.flags |= ColorTag::HAS_EFFECT;
        if (e.GetAttributeFloat("scale", tag.scale)) tag.flags |= ColorTag::HAS_SCALE;
        int offset[2] = {0, 0};
        if (e.GetAttributeIntPair("offset", offset)) {
            tag.offsetX = offset[0];
            tag.offsetY = offset[1];
            tag.flags |= ColorTag::HAS_OFFSET;
        }
        auto found = tagIndex.find(tag.hash);
        if (found == tagIndex.end()) {
            tagIndex[tag.hash] = static_cast<int>(tags.size());
            tags.push_back(tag);
        } else {
            // The later tag takes the earlier one's slot, so the index needs no change. Names that
            // differ only after the seventh character also meet here.
            tags[static_cast<size_t>(found->second)] = tag;
            engLog::Instance()->Write(engLog::Message(
                engLog::LEVEL_WARNING,
                std::string("duplicated tag name '") + tag.name + "' in " + kColorsFile));
        }
    }
}

engFont* FontRegistry::GetFont(const char* name) {
    engFont* font = FindFont(name);
    return font ? font : defaultFont;
}

engFont* FontRegistry::FindFont(const char* name) {
    auto it = nameIndex.find(HashStringBase<32>(name ? name : ""));
    if (it == nameIndex.end()) return nullptr;
    engFont* font = fonts[static_cast<size_t>(it->second)];
    font->Load();
    return font;
}

engFont* FontRegistry::GetFontAt(int index) const {
    if (index < 0 || index >= GetFontCount()) return nullptr;
    return fonts[static_cast<size_t>(index)];
}

engFont* FontRegistry::GetListedFont(int index) {
    engFont* font = index >= 0 && index < GetFontCount() ? fonts[static_cast<size_t>(index)] : defaultFont;
    return font && font->Load() ? font : nullptr;
}

const ColorTag* FontRegistry::FindColorTag(const char* name) const {
    // The result points into the tags vector, so it holds only until a further Load adds tags.
    auto it = tagIndex.find(TagHash(name));
    return it == tagIndex.end() ? nullptr : &tags[static_cast<size_t>(it->second)];
}

void FontRegistry::ReloadAll() {
    for (engFont* font : fonts) {
        // Noted before Release, so that fonts not loaded until now stay unloaded.
        const bool wasLoaded = font->IsLoaded();
        font->Release();
        font->Init();
        if (wasLoaded) font->Load();
    }
}
