#include "monsters/GroundDwellers.h"

void CheckTreeMites(World& world, const vec2<int>& cell) {
    (void)world;
    (void)cell;
}

void CheckSandScorpions(World& world, const vec2<int>& cell) {
    (void)world;
    (void)cell;
}

void CheckLittleDragon(World& world, const vec2<int>& cell) {
    (void)world;
    (void)cell;
}
