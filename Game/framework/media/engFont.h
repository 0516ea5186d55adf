// A bitmap font and the coloured drawing handles made on it.
#pragma once

#include <set>
#include <string>

#include "framework/core/engObject.h"
#include "framework/core/vec2.h"

class engFontRef;

class engFont {
public:
    explicit engFont(std::string name_) : name(std::move(name_)) {}
    engFont(const engFont&) = delete;
    engFont& operator=(const engFont&) = delete;
    virtual ~engFont();

    // A new handle on this font, owned by the caller.
    engFontRef* CreateRef();
    // A UTF-8 text at a screen position in the engine's current colour.
    virtual void DrawText(const vec2<float>& position, const char* text);

    // The font's description name, by which the registry finds it.
    std::string name;

private:
    friend class engFontRef;
    std::set<engFontRef*> references_;
};

// Colour-carrying handle on one font; it leaves its font's set when destroyed.
class engFontRef : public engObject, public engColoredItem {
public:
    explicit engFontRef(engFont* font_);
    engFontRef(const engFontRef&) = delete;
    engFontRef& operator=(const engFontRef&) = delete;
    ~engFontRef() override;

    bool IsValid() const override { return font != nullptr; }

    // Not owned; null once the font is gone.
    engFont* font = nullptr;
};
