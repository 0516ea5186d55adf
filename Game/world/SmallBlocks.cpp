/*
 * Tests a row against the horizon: with horizonRow 100 and temperatureLine 20, row 81 passes and
 * row 80 does not.
 */
#include "world/SmallBlocks.h"

#include "data/LevelConfig.h"
#include "world/World.h"

bool IsBelowTemperatureLine(const vec2<int>& cell) {
    const int horizon = CurrentWorld ? CurrentWorld->horizonRow : 0;
    return cell.y > horizon - LevelConfig::Instance()->temperatureLine;
}
