#include "monsters/CampSites.h"

std::vector<CampRun> FindFlatCampRuns(int32_t distance) {
    (void)distance;
    return {};
}

std::vector<vec2<int>> FindCampSite(int32_t from, int32_t to) {
    (void)from;
    (void)to;
    return {};
}

int32_t GroundRowAt(int32_t x) {
    (void)x;
    return 0;
}
