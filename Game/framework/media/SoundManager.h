// The registry of loaded sound samples and of the sounds playing from them,
// advanced once per frame by the application.
#pragma once

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class SoundManager : public ReferenceCount, public IInstance<SoundManager> {
public:
    SoundManager() = default;
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Advances every live sound by one frame.
    void Update();
};
