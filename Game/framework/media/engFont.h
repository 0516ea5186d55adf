// A bitmap font: glyph rectangles in one glyph image, metrics, kerning and a
// character substitution table, read from a ".fnt" description. It measures
// and draws single lines; the handles made on it (engFontRef) add a colour,
// a height, an angle and a shadow.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/core/DrawHelper.h"
#include "framework/core/engObject.h"
#include "framework/core/vec2.h"
#include "framework/media/FloatRect.h"
#include "framework/media/engResource.h"

class engFontRef;
class engImage;

struct FontGlyph {
    uint16_t code = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    uint8_t w = 0;
    uint8_t h = 0;
    uint8_t advance = 0;
    int32_t dx = 0;  // subtracted from the pen
    int32_t dy = 0;  // added to the pen
};

struct FontKerningPair {
    uint16_t first = 0;
    uint16_t second = 0;
    int32_t offset = 0;
};

class engFont : public engFileResource {
public:
    engFont() = default;
    ~engFont() override;

    // Reads the description (valid); the texture waits for Load.
    void Init() override;
    void Release() override;
    bool Load() override;
    void Unload() override;

    // Drawing and measuring do nothing (0) until the font is loaded; none of
    // them loads it. Narrow texts are one byte a character; wide texts one
    // character each, and a character above U+FFFF has no glyph.
    virtual bool DrawTransformed(const vec2<float>& pos, const wchar_t* text, float angle,
                                 const vec2<float>& scale);
    virtual bool DrawTransformed(const vec2<float>& pos, const char* text, float angle,
                                 const vec2<float>& scale);
    // align: bits 0-3 horizontal, bits 15-18 vertical; 0 left/top, 1 centre,
    // 2 right/bottom, anything else 0 (not the rectangle's edge).
    virtual bool DrawInRect(const FloatRect& rect, int align, const wchar_t* text);
    virtual bool DrawInRect(const FloatRect& rect, int align, const char* text);
    // In the engine's current colour, as one batch of quads.
    virtual bool Draw(const vec2<float>& pos, const wchar_t* text);
    virtual bool Draw(const vec2<float>& pos, const char* text);
    virtual void BuildQuadsInRect(const FloatRect& rect, int align, const wchar_t* text,
                                  std::vector<QuadVertices>* quads);
    virtual void BuildQuadsInRect(const FloatRect& rect, int align, const char* text,
                                  std::vector<QuadVertices>* quads);
    virtual void BuildQuads(const vec2<float>& pos, const wchar_t* text,
                            std::vector<QuadVertices>* quads);
    virtual void BuildQuads(const vec2<float>& pos, const char* text,
                            std::vector<QuadVertices>* quads);
    virtual int GetTextWidth(const wchar_t* text);
    virtual int GetTextWidth(const char* text);
    virtual vec2<int> GetTextSize(const wchar_t* text);
    virtual vec2<int> GetTextSize(const char* text);
    // The first glyph's height, or the font height without glyphs; known
    // from the description even while not loaded.
    virtual int GetLineHeight() const;
    virtual int GetLineSpacing() const { return lineSpacing; }
    virtual const char* GetDescription() const { return description.c_str(); }
    virtual bool HasGlyph(int code) const;
    virtual bool LoadDescription(const wchar_t* path);
    virtual void SaveDescription(const wchar_t* path);

    // Loads the font and makes a handle on it, owned by the caller.
    engFontRef* CreateRef();

    int Kerning(uint32_t first, uint32_t second) const;
    const FontGlyph* FindGlyph(uint32_t code) const;
    const std::vector<FontGlyph>& GetGlyphs() const { return glyphs; }
    const std::vector<FontKerningPair>& GetKerning() const { return kerning; }
    const std::map<uint16_t, uint16_t>& GetSubstitutions() const { return substitutions; }
    engImage* GetGlyphImage() const { return glyphImage; }
    int GetSpaceWidth() const { return spaceWidth; }
    int GetCharSpacing() const { return charSpacing; }

private:
    friend class engFontRef;

    template <class Ch>
    int WidthOf(const Ch* text) const;
    template <class Ch>
    void QuadsOf(const vec2<float>& pos, const Ch* text, std::vector<QuadVertices>& quads);
    template <class Ch>
    bool TransformedOf(const vec2<float>& pos, const Ch* text, float angle,
                       const vec2<float>& scale);
    template <class Ch>
    vec2<float> AlignedOrigin(const FloatRect& rect, int align, const Ch* text);
    void ReadSubstitutions(const std::wstring& path);
    // Answers for the common codes looked up once, since text is measured
    // glyph by glyph many times a frame.
    void BuildQuickTables();
    static constexpr uint32_t kQuickGlyphs = 256;
    static constexpr uint32_t kQuickKerning = 128;

    std::string description;
    engImage* glyphImage = nullptr;
    std::map<uint16_t, uint16_t> substitutions;
    std::string fontName;
    // Kept and written back; nothing reads them.
    int32_t charFlags[16] = {};
    int32_t fontHeight = 0;
    int32_t fontWidth = 0;
    int32_t fontWeight = 0;
    int32_t charBorderLeft = 0;
    int32_t charBorderRight = 0;
    int32_t charBorderUp = 0;
    int32_t charBorderDown = 0;
    std::vector<FontGlyph> glyphs;
    // Code to the last glyph of that code in file order.
    std::map<uint16_t, int> glyphIndex;
    // Searched by binary search in file order, never sorted here.
    std::vector<FontKerningPair> kerning;
    // Glyph index by code below kQuickGlyphs, -1 none; empty until loaded.
    std::vector<int> quickGlyph;
    // Kerning of pairs of codes below kQuickKerning; empty without kerning.
    std::vector<int> quickKerning;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    int32_t lineSpacing = 0;
    int32_t charSpacing = 0;
    int32_t spaceWidth = 0;
    std::set<engFontRef*> references;
};

// A drawing handle on one font; the font clears it when it goes first.
class engFontRef : public engObject, public engColoredItem {
public:
    // Opaque white, scale 1; loads the font and takes its line height.
    explicit engFontRef(engFont* font);
    engFontRef(const engFontRef&) = delete;
    engFontRef& operator=(const engFontRef&) = delete;
    // Leaves the font's set and unloads the font when it was the last one.
    ~engFontRef() override;

    bool IsValid() const override;

    // shadow 1 draws the text first in opaque black at +2, +2 (not scaled).
    bool Draw(const vec2<float>& pos, const wchar_t* text, int shadow);
    bool Draw(const vec2<float>& pos, const char* text, int shadow);
    bool Draw(const vec2<int>& pos, const wchar_t* text, int shadow);
    bool Draw(const vec2<int>& pos, const char* text, int shadow);
    virtual bool Draw(float x, float y, const wchar_t* text, int shadow);
    virtual bool Draw(float x, float y, const char* text, int shadow);
    bool Draw(int x, int y, const wchar_t* text, int shadow);
    bool Draw(int x, int y, const char* text, int shadow);
    float GetTextWidth(const wchar_t* text);
    float GetTextWidth(const char* text);
    vec2<float> GetTextSize(const wchar_t* text);
    vec2<float> GetTextSize(const char* text);
    engFont* GetFont() const { return font; }
    void SetHeight(float value);
    float GetHeight() const { return height; }
    void SetScale(float value);
    float GetScale() const { return scaleX; }
    void SetAngle(float degrees) { angle = degrees; }
    float GetAngle() const { return angle; }
    // scale = height / line height; a line height of 0 keeps scale 1.
    int UpdateScaleFromHeight();
    int UpdateHeightFromScale();

private:
    friend class engFont;
    template <class Ch>
    bool DrawWith(float x, float y, const Ch* text, int shadow);

    engFont* font = nullptr;
    float height = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float angle = 0.0f;
};
