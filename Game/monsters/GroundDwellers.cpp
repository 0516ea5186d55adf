/*
 * Defines a hook that ignores both arguments and changes nothing.
 */
#include "monsters/GroundDwellers.h"

void CheckLittleDragon(World& world, const vec2<int>& cell) {
    (void)world;
    (void)cell;
}
