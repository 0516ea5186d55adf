/*
 * Loads the shipped map into a world, finishing its setup only after a successful load, and parses
 * number ranges from XML attributes.
 */
#include "world/LevelGenerator.h"

#include <string>
#include <vector>

#include "Platform.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/engXml.h"
#include "world/World.h"

FloatRange LevelGenerator::ReadRange(const engXmlNode& element, const char* name,
                                     const FloatRange& fallback) {
    std::string text;
    if (!element.GetAttribute(name, text)) return fallback;
    std::vector<std::string> parts;
    // "3-7" gives (3, 7), but a minus sign is taken as a separator, so "-5" gives (5, 5).
    SplitStringSkipEmpty(text, '-', parts, 2);
    if (parts.size() == 1) parts.push_back(parts[0]);
    if (parts.size() != 2) return FloatRange{};
    return FloatRange{Platform::string_atof(parts[0].c_str()), Platform::string_atof(parts[1].c_str())};
}

bool LevelGenerator::Generate(const int[2], World& world, const std::string&) {
    if (!world.LoadMapFile(nullptr, ORIGINAL_LEVEL)) return false;
    world.FinishLevelSetup();
    return true;
}
