#include "framework/media/engFont.h"

engFont::~engFont() {
    // Handles outlive their font as invalid ones.
    for (engFontRef* ref : references_) ref->font = nullptr;
}

engFontRef* engFont::CreateRef() { return new engFontRef(this); }

// Glyph pages arrive with the font loader; until then a font draws nothing.
void engFont::DrawText(const vec2<float>&, const char*) {}

engFontRef::engFontRef(engFont* font_)
    : engColoredItem(TBaseColor<int>(255, 255, 255, 255)), font(font_) {
    if (font) font->references_.insert(this);
}

engFontRef::~engFontRef() {
    if (font) font->references_.erase(this);
    font = nullptr;
}
