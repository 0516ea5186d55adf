// Owner of every bitmap font of the program, found by description, by load
// order or as the default ("system", else the first listed), and of the
// colour tags of "data/colors.xml" that text mark-up names.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/core/Colors.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class engFont;

// A named text style; also the style of one run of a text object.
struct ColorTag {
    enum : int32_t { HAS_COLOR = 1, HAS_EFFECT = 2, HAS_SCALE = 4, HAS_OFFSET = 8 };

    char name[8] = {};
    uint32_t hash = 0;
    int32_t flags = 0;
    TBaseColor3<int> color;
    // Added to the shadow alpha of the text.
    int32_t effect = 0;
    float scale = 1.0f;
    // Carried with the tag; nothing draws with it.
    int32_t offsetX = 0;
    int32_t offsetY = 0;
};

class FontRegistry : public ReferenceCount, public IInstance<FontRegistry> {
public:
    static constexpr int TAG_NAME_LENGTH = 7;

    FontRegistry() = default;
    FontRegistry(const FontRegistry&) = delete;
    FontRegistry& operator=(const FontRegistry&) = delete;
    ~FontRegistry() override;

    // Reads "fonts/_fonts.txt", the fonts it lists, and "data/colors.xml".
    void Load();
    // The font so described (letter case ignored), loaded; an unknown name
    // gives the default font, not loaded by this call.
    engFont* GetFont(const char* name);
    // The named font, loaded; null when there is none of that name.
    engFont* FindFont(const char* name);
    engFont* GetDefaultFont() const { return defaultFont; }
    int GetFontCount() const { return static_cast<int>(fonts.size()); }
    engFont* GetFontAt(int index) const;
    // The listed font at the index, the default font when fewer are listed;
    // loaded (fonts otherwise load only when asked for by name), or null
    // when it cannot load.
    engFont* GetListedFont(int index);
    // By the name cut to 7 characters; null when none.
    const ColorTag* FindColorTag(const char* name) const;
    // Reads every font's files again (after a language change); the font
    // objects stay, so pointers to them stay good.
    void ReloadAll();

    static uint32_t TagHash(const char* name);

    // Not separately owned: one of fonts, or null.
    engFont* defaultFont = nullptr;
    // Owned, in load order.
    std::vector<engFont*> fonts;
    std::map<HashStringBase<32>, int> nameIndex;
    std::map<uint32_t, int> tagIndex;
    std::vector<ColorTag> tags;

private:
    void LoadFonts();
    void LoadTags();
};
