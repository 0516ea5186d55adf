// The level's weather. For now its list of objects that draw themselves at
// the weather's render layer; rain, snow and storms come with the world's
// simulation.
#pragma once

#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class WeatherObject : public ReferenceCount {
public:
    virtual void Draw() = 0;
};

class Weather : public ReferenceCount, public IInstance<Weather> {
public:
    Weather() = default;
    Weather(const Weather&) = delete;
    Weather& operator=(const Weather&) = delete;

    std::vector<Ref<WeatherObject>> objects;
};
