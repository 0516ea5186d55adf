// A small level for the fuzz targets of readers that act on a world: 24 x 16
// empty cells, made current, over the quiet engine. Never destroyed.
#pragma once

#include "FuzzSupport.h"
#include "world/World.h"

namespace fuzzsupport {

inline ::World* NewSmallLevel() {
    World();
    auto* level = new ::World();
    CurrentWorld = level;
    level->InitGrid(24, 16);
    return level;
}

}  // namespace fuzzsupport
