// The level generator. For now only its reader of "low-high" attributes,
// which the tuning parameters and the level files share.
#pragma once

#include "data/ValueRange.h"

class engXmlNode;

class LevelGenerator {
public:
    // The attribute split at '-' (empty parts dropped): two parts give
    // (first, second), one part gives it twice, any other count (0, 0); a
    // missing attribute gives fallback.
    static FloatRange ReadRange(const engXmlNode& element, const char* name,
                                const FloatRange& fallback);
};
