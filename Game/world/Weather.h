// The level's weather. For now its list of objects that draw themselves at
// the weather's render layer; rain, snow and storms come with the world's
// simulation.
#pragma once

#include <cstdint>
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
    // Rain strength: 0 none, 1 light rain, 2 rain, 3 storm. Standing water
    // soaks away only while it is 0.
    int32_t strength = 0;
};
