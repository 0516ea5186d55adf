// A block of text in a layout, drawn with one bitmap font: taken from the
// string table or set by code, with "%1", "%2"... replaced by arguments,
// inline tags that switch colour-tag styles and break lines, wrapped at a
// width by words (or, for languages written without blanks, anywhere),
// aligned, scaled to a line height or shrunk into its box, with an optional
// drop shadow.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/media/FontRegistry.h"
#include "framework/ui/engLayoutObject.h"

class engFont;

class engLayoutText : public engLayoutObject {
public:
    enum : int32_t { EFFECT_NONE = 0, EFFECT_SHADOW = 1 };

    // One laid-out piece: position relative to the object's world position
    // and size, both after layout.
    struct Run {
        std::wstring text;
        float x = 0.0f;
        float y = 0.0f;
        float w = 0.0f;
        float h = 0.0f;
        ColorTag style;
        bool endsLine = false;
    };

    engLayoutText();

    int GetPartCount() override { return glyphCount; }
    void LoadFromXml(const engXmlNode& element) override;
    bool OnInit() override { return true; }
    void OnTransformChanged() override { Layout(); }
    void OnDraw() override;
    void OnDrawContent() override;
    bool OnLoad() override;
    void RefreshText() override;
    bool OnRequest(const engLayoutRequest& request) override;
    // Runs without a colour of their own follow the object's colour.
    void OnColorChanged() override;

    // An unknown name gives the registry's default font.
    virtual void SetFont(const char* fontName);
    virtual const char* GetFontName() const { return fontName.c_str(); }
    virtual void SetHAlign(int h);
    virtual int GetHAlign() const { return align & 0xF; }
    virtual void SetVAlign(int v);
    virtual int GetVAlign() const { return (align >> 15) & 0xF; }
    virtual void SetAlign(int value);
    virtual int GetAlign() const { return align; }
    // Wrap width in pixels; 0 does not wrap.
    virtual void SetWidth(int value);
    virtual int GetWidth() const { return width; }
    // Wanted line height in pixels; 0 keeps the font's own.
    virtual void SetHeight(int value);
    virtual int GetHeight() const { return height; }
    // While the text follows the string table, the entry changes with it.
    virtual void SetText(const wchar_t* value);
    virtual const wchar_t* GetText() const { return text.c_str(); }
    // A negative id lets code set the text; a valid one follows the table.
    virtual void SetStringId(int id);
    virtual int GetStringId() const { return stringId; }
    virtual void SetEffectType(int value) { effectType = value; }
    virtual int GetEffectType() const { return effectType; }
    // Kept within 0..255.
    virtual void SetEffectValue(int value);
    virtual int GetEffectValue() const { return effectValue; }
    virtual void SetArgument(int n, const wchar_t* value);
    // Shown as typed: its tags open no style and its "%n" is not filled
    // (for texts players write).
    void SetLiteralArgument(int n, const wchar_t* value);
    // Empty when unset.
    virtual const wchar_t* GetArgument(int n) const;
    virtual void SetExpand(int mode);
    virtual int GetExpand() const { return expand; }
    virtual void SetSpacing(int value);
    virtual int GetSpacing() const { return spacing; }
    virtual void Rebuild();
    virtual void Layout();
    virtual void UpdateTextScale();
    virtual void AddRun(const wchar_t* piece, const ColorTag& style);
    virtual void NewLine();
    virtual void ApplyExpand();
    // Called at the end of Layout; input fields place their caret here.
    virtual void OnLaidOut() {}

    engFont* GetFont() const { return font; }
    const std::vector<Run>& GetRuns() const { return runs; }
    vec2<float> GetTextScale() const { return vec2<float>(textScaleX, textScaleY); }
    vec2<float> GetContentSize() const { return vec2<float>(contentWidth, contentHeight); }

protected:
    void SaveOwnAttributes(engXmlNode& element) override;

    // The source text with the arguments in place, parsed into runs.
    void BuildRuns(std::wstring work);
    // The text with each "%n" of a set argument replaced, in ascending n;
    // a literal argument's text is never read for "%n" or tags again.
    std::wstring FillArguments(const std::wstring& source) const;
    // Sizes and places the runs from the pen; returns the widest line and
    // fills the line widths.
    void MeasureRuns(float sx, float sy, float space, float& maxWidth, float& totalHeight);
    // The text of the string table's row for the id (empty outside it).
    static std::wstring TableText(int id);
    // Rows (wsx cos a, wsx sin a), (-wsy sin a, wsy cos a) of the world
    // scale and angle, applied to (x, y).
    vec2<float> WorldRotateScale(float x, float y) const;

    std::string fontName = "system";
    engFont* font = nullptr;
    std::wstring text;
    int32_t effectType = EFFECT_NONE;
    int32_t effectValue = 0;
    std::vector<Run> runs;
    int32_t align = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool usesStringId = true;
    int32_t stringId = -1;
    float textScaleX = 1.0f;
    float textScaleY = 1.0f;
    float contentWidth = 0.0f;
    float contentHeight = 0.0f;
    int32_t expand = 0;
    int32_t spacing = 0;
    bool markup = true;
    float lineWidth = 0.0f;
    ColorTag baseStyle;
    std::map<int, std::wstring> arguments;
    // Arguments whose text is shown as typed; true for literal.
    std::map<int, bool> literalArguments;
    std::vector<ColorTag> styleStack;
    int32_t glyphCount = 0;
    std::vector<float> lineWidths;
};
