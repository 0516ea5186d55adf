// The two water passes as first written, the oracle of the game's passes.
#pragma once

class World;

namespace waterdrawref {

void DrawWaterLevels(World& world);
void DrawWaterSurface(World& world);

}  // namespace waterdrawref
