// What the player chooses outside a game, kept in "config.xml" in the user
// folder: the display size and window mode, the volumes, a few game options,
// and the device class that decides between desktop, tablet and phone
// behaviour. It also settles the interface language on first start.
#pragma once

#include <cstdint>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class GameSettings : public ReferenceCount, public IInstance<GameSettings> {
public:
    // Reads "config.xml" and applies the display settings.
    GameSettings();
    GameSettings(const GameSettings&) = delete;
    GameSettings& operator=(const GameSettings&) = delete;

    void Load();
    // Writes "config.xml" through a temporary file; false, with a log line,
    // when the file could not be replaced.
    bool Save();
    // Once at start: volumes to the sound bank and the engine, the file
    // written when none was read, the interface language chosen.
    void Apply();
    // Text objects may break lines anywhere while the language is Japanese,
    // Korean or Chinese.
    void UpdateLanguageWrap();

    // 200 on a biome level, else maxResourcesCount.
    int32_t GetMaxResourcesCount() const;
    // Tablets and phones.
    bool IsMobileDevice() const { return deviceClass >= 2 && deviceClass <= 4; }
    // Dialogs load their "_iphone" layouts.
    bool UsesPhoneLayouts() const { return deviceClass == 3 || deviceClass == 4; }
    bool IsDesktopDevice() const { return deviceClass == 0 || deviceClass == 1; }
    // The engine reported a touch screen at load.
    bool IsTouchDevice() const { return touchInput == 1; }

    static constexpr int32_t DEFAULT_MAX_RESOURCES = 999;
    static constexpr int32_t MIN_WINDOW_WIDTH = 640;
    static constexpr int32_t MIN_WINDOW_HEIGHT = 480;
    // The stock cap must stay a count the stores can add to.
    static constexpr int32_t MAX_RESOURCES_LIMIT = 999999;

    int32_t width = 0;
    int32_t height = 0;
    int32_t width2 = 0;
    int32_t height2 = 0;
    bool showFps = false;
    bool pauseOnFocusLost = true;
    int32_t maxResourcesCount = 999;
    bool disableDetailDegradation = false;
    bool twoTouchScroll = false;
    bool showMinimap = true;
    // 0 or 1 desktop, 2 tablet, 3 phone, 4 phone with a 1136-pixel screen.
    int32_t deviceClass = 0;
    // 1 on tablet and phone engines.
    int32_t touchInput = 0;
    int32_t maxVirtualHeight = 1080;
    float ambientVolume = 0.7f;
    float musicVolume = 0.7f;
    float soundVolume = 1.0f;
    bool fileLoaded = false;
    // The file held values out of range: Apply writes it back sound.
    bool repaired = false;

private:
    void SettleLanguage();
};
