// The game's sound bank. For now only its two volumes, which the user
// settings set at start and write back.
#pragma once

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class Sounds : public ReferenceCount, public IInstance<Sounds> {
public:
    Sounds() = default;
    Sounds(const Sounds&) = delete;
    Sounds& operator=(const Sounds&) = delete;

    // Base volume of ambient sounds, and of those flagged music.
    float ambientVolume = 1.0f;
    float musicVolume = 1.0f;
};
