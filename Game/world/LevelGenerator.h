// The level generator. For now its reader of "low-high" attributes, which
// the tuning parameters and the level files share, and a Generate that
// reads the shipped original level instead of generating one.
#pragma once

#include <string>

#include "data/ValueRange.h"

class World;
class engXmlNode;

class LevelGenerator {
public:
    // The original level, kept apart from the rooms of "levels/".
    static constexpr const wchar_t* ORIGINAL_LEVEL = L"maps/original.map";

    // Fills the world for the level file; false when nothing could be read
    // (the world is then left cleared).
    static bool Generate(const int parameters[2], World& world, const std::string& levelFile);

    // The attribute split at '-' (empty parts dropped): two parts give
    // (first, second), one part gives it twice, any other count (0, 0); a
    // missing attribute gives fallback.
    static FloatRange ReadRange(const engXmlNode& element, const char* name,
                                const FloatRange& fallback);
};
