// The level configuration of the small generated test levels: the "test"
// size template, a short coast, gentle dirt waves, a temperate climate and
// no frozen ring.
#pragma once

#include "data/LevelConfig.h"

namespace worldtest {

inline LevelConfig* NewSmallLevelConfig() {
    auto* config = new LevelConfig();
    config->sizeTemplate = "test";
    config->coastline = IntRange{3, 15};
    config->coastlineLimit = 1000;
    config->dirtWaveNoise = 4;
    config->temperatureClass = 1;
    config->temperatureLine = 1000;
    return config;
}

}  // namespace worldtest
