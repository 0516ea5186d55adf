#include "framework/media/FontRegistry.h"

#include "framework/core/HashStringBase.h"
#include "framework/media/engFont.h"

FontRegistry::~FontRegistry() {
    for (engFont* font : fonts) delete font;
}

// The font files and their list are read by the bitmap-font loader, which is
// not part of the program yet: the registry keeps the fonts it was given.
void FontRegistry::Load() {
    if (!defaultFont) defaultFont = FindFont("system");
}

engFont* FontRegistry::FindFont(const std::string& name) const {
    const HashStringBase<32> wanted(name.c_str());
    for (engFont* font : fonts)
        if (font && HashStringBase<32>(font->name.c_str()) == wanted) return font;
    return nullptr;
}
