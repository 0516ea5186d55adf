// Raised whenever a recipe's ingredient layout is read or redrawn, so that
// lookups built over the layouts know to rebuild.
#pragma once

#include <cstdint>

inline uint32_t RecipeLayoutGeneration = 0;
