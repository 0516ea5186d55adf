// The game configuration: the tuning parameters of "data/world.xml". Only
// the fields read so far are here; the loader comes with the game data.
#pragma once

#include <string>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class Config : public ReferenceCount, public IInstance<Config> {
public:
    Config() = default;
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    // The developer's folder for copies of crash reports and of saves that
    // failed to load; UTF-8, empty unless the file sets it.
    std::string debugpath;
};
