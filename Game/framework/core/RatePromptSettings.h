// The per-user record behind a "rate this game" prompt, kept in "rateApp.xml"
// in the user folder, and the prompt texts handed to the engine at start.
// Nothing on this platform shows the prompt: the record only carries its
// values from run to run and is cleared when the program's version changes.
#pragma once

#include <string>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/media/LocalDateTime.h"

class engLayout;

class RatePromptSettings : public ReferenceCount, public IInstance<RatePromptSettings> {
public:
    static constexpr const char* FILE_NAME = "rateApp.xml";
    // The store's identifier of the game, handed to the engine.
    static constexpr const char* APP_ID = "4827310";

    // Registers the instance with the defaults, then reads the file.
    RatePromptSettings();
    RatePromptSettings(const RatePromptSettings&) = delete;
    RatePromptSettings& operator=(const RatePromptSettings&) = delete;

    // A missing or unreadable file changes nothing. A file of another program
    // version has its counters cleared and is written back.
    void Load();
    // True when the file was replaced; a failed write leaves the old one.
    bool Save();

    // The product name, the store identifier and the localised prompt texts,
    // then the prompt option, in the engine's order.
    static void HandTextsToEngine();

    int count = 0;
    // The version the file belonged to; compared, never written from here.
    std::wstring version;
    int never = 0;
    bool hasLater = false;
    LocalDateTime later;
    // The prompt's layout; nothing on this platform shows the prompt, so it
    // stays unset. The language change refreshes it when set.
    engLayout* layout = nullptr;
};
