// What the player chooses outside a game, kept in "config.xml" in the user
// folder: the frame-rate display, the volumes, the pause on focus loss and
// the device class. It also settles the interface language on first start.
#pragma once

#include <cstdint>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class GameSettings : public ReferenceCount, public IInstance<GameSettings> {
public:
    // Reads "config.xml".
    GameSettings();
    GameSettings(const GameSettings&) = delete;
    GameSettings& operator=(const GameSettings&) = delete;

    void Load();
    // Writes "config.xml"; false when the file could not be replaced.
    bool Save();
    // Once at start: volumes to the engine, the file written when none was
    // read, the interface language chosen.
    void Apply();

    // Tablet and phone builds.
    bool IsMobileDevice() const { return deviceClass >= 2 && deviceClass <= 4; }

    bool showFps = false;
    bool pauseOnFocusLost = true;
    // 0 or 1 desktop, 2 tablet, 3 phone, 4 phone with a 1136-pixel screen.
    int32_t deviceClass = 0;
    float ambientVolume = 0.7f;
    float musicVolume = 0.7f;
    float soundVolume = 1.0f;
    bool fileLoaded = false;

private:
    void SettleLanguage();
};
