// Owner of every bitmap font of the program, found by name or load order.
#pragma once

#include <string>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class engFont;

class FontRegistry : public ReferenceCount, public IInstance<FontRegistry> {
public:
    FontRegistry() = default;
    FontRegistry(const FontRegistry&) = delete;
    FontRegistry& operator=(const FontRegistry&) = delete;
    ~FontRegistry() override;

    // Loads the listed fonts; afterwards the font named "system", when there
    // is one, is the default font.
    void Load();
    // The font of that name (letter case ignored), or null.
    engFont* FindFont(const std::string& name) const;
    engFont* GetDefaultFont() const { return defaultFont; }

    // Not separately owned: one of fonts, or null.
    engFont* defaultFont = nullptr;
    // Owned, in load order.
    std::vector<engFont*> fonts;
};
