// Where a hostile camp may stand: flat dry runs of surface on either side of
// the start cell, or a levelled site when there is none. The goblin raid and
// the frostlings share these searches.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/vec2.h"

// Three cells in consecutive columns on one surface row; the camp goes on
// the middle one.
using CampRun = std::vector<vec2<int>>;

// At most one run per side of the start cell, the right side's first.
std::vector<CampRun> FindFlatCampRuns(int32_t distance);
// At most one cell; when there is one, the ground around it was levelled.
std::vector<vec2<int>> FindCampSite(int32_t from, int32_t to);
// The row in which a creature falling down the column would stand.
int32_t GroundRowAt(int32_t x);
