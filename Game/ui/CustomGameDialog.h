// The set-up of a custom game: six options (world size, humidity, planet,
// technology mode, rules and difficulty), each stepped with its "prev" and
// "next" buttons, and "start". Planets, sizes and humidities come from
// "data/templates.xml"; the other three are fixed lists. The Game reads the
// options when the dialog answers "start".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/HashStringBase.h"
#include "framework/ui/Dialog.h"

// One choice of an option.
struct CustomGameChoice {
    // The value of the fixed lists; 0 for the template lists.
    int32_t id = 0;
    // The template's name; empty for the fixed lists.
    HashStringBase<32> name;
    // Localised, UTF-8.
    std::string text;
};

struct CustomGameOption {
    std::vector<CustomGameChoice> choices;
    // Also the name of the option's object in the layout.
    std::string name;
    int32_t selected = 0;
};

class CustomGameDialog : public Dialog {
public:
    enum : int {
        OPTION_SIZE = 0,
        OPTION_HUMIDITY = 1,
        OPTION_WORLD_TYPE = 2,
        OPTION_TECH_MODE = 3,
        OPTION_GAME_MODE = 4,
        OPTION_DIFFICULTY = 5,
        OPTION_COUNT = 6,
        // ShowOption of every option.
        ALL_OPTIONS = -1,
    };

    CustomGameDialog();
    ~CustomGameDialog() override;

    // Fills the lists, preselects a running custom game's settings and
    // shows every option; opens without the fade.
    void Open() override;
    // "prev" and "next" step the option they sit in; "start" answers
    // "start" while a size is offered.
    int OnButton(const engLayoutRequest& event) override;

    // The sizes offered on the planet, in file order; the first selected.
    void SelectPlanet(const std::string& planet);
    // The settings of the running level, when it is a custom game.
    void PresetFromLevel();
    // The option's object shows the selected text, and its buttons step only
    // where a choice lies. The planet option re-filters the sizes first.
    void ShowOption(int index);
    // The option's selected choice; null when there is none.
    const CustomGameChoice* Selected(int index) const;

    std::array<CustomGameOption, OPTION_COUNT> options;
    // -1 until the opener sets it.
    int32_t slot = -1;

private:
    void ShowOne(int index);
};
