// The campaign's planet choice: one planet of "levels/1.xml" to
// "levels/4.xml" at a time, browsed with "prev" and "next", started anew,
// continued from its game file or restarted. A planet is open once the
// slot's progress has reached it; after a won planet the next one opens with
// its padlock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/vec2.h"
#include "framework/ui/Dialog.h"

class ChooseLevelDialog : public Dialog {
public:
    // One planet as its level file describes it, with the slot's progress.
    struct LevelEntry {
        std::string name;
        std::string sizeTemplate = "normal";
        std::string temperatureTemplate = "normal";
        std::string humidityTemplate = "normal";
        std::string landscapeTemplate = "hills";
        std::string vegetationTemplate = "normal";
        // Localised.
        std::string difficultyText;
        // Empty when no picture rule fits.
        std::string picturePath;
        std::string planetType = "usual_medium";
        bool open = false;
        bool hasSave = false;
        // Seconds, from the planet's game file.
        float playTime = 0.0f;
        float sizeFactor = 1.0f;
        // The padlock is still to open.
        bool unlocking = false;
        // The templates offer the planet its size; a new world needs one.
        bool sizeOffered = true;
    };

    // A picture rule of "data/planet_icons.xml".
    struct PlanetIcon {
        std::string temperature;
        std::string humidity;
        std::string topography;
        std::string file;
    };

    static constexpr const char* ICONS_FILE = "data/planet_icons.xml";
    static constexpr const char* TIMER_NAME = "nextPlanetTimer";

    // slot: the save slot shown, -1 for the profile's.
    explicit ChooseLevelDialog(int slot);
    // Stops the planet timer.
    ~ChooseLevelDialog() override;

    void Open() override;
    int OnButton(const engLayoutRequest& event) override;
    // The slides and the padlock run before the base update.
    int Update(float dt) override;

    void LoadPlanetIcons();
    // The planets of the level files with the slot's progress; the selection
    // moves to the slot's current planet.
    void LoadLevels();
    void ShowLevel();
    void ShowPlanetPicture();
    void SlideOutNext();
    void SlideOutPrev();
    void StopStars();
    // After a won planet: the next one opens (the slot's header rewritten)
    // and is shown a second later.
    void UnlockNextPlanet();
    void OnNextPlanetTimer();

    // Null when the selection is outside the list.
    LevelEntry* Selected() const;

    int32_t selectedIndex = 0;
    int32_t slotIndex = -1;
    bool slidingOutNext = false;
    bool slidingOutPrev = false;
    bool starsRunning = false;
    vec2<float> baseScale{1.0f, 1.0f};
    vec2<float> basePosition;
    std::vector<std::unique_ptr<LevelEntry>> levels;
    std::vector<PlanetIcon> planetIcons;

private:
    // "planet" comes back from beside its place, at its own scale.
    void SlideIn(float fromX, float seconds);
    void SlideOut(float moveX, float seconds, float starSpeed);
};
