// The six options of the custom game dialog with one choice each, as the
// dialog hands them to Game::StartCustomGame once the player has picked them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "ui/CustomGameDialog.h"

namespace testsupport {

inline std::array<CustomGameOption, CustomGameDialog::OPTION_COUNT> CustomGameOptions(
    const std::string& planet, const std::string& size, const std::string& humidity, int techMode = 2,
    int ruleMode = 0, int difficulty = 2) {
    std::array<CustomGameOption, CustomGameDialog::OPTION_COUNT> options;
    const auto named = [](const std::string& name) {
        CustomGameChoice choice;
        choice.name = HashStringBase<32>(name);
        choice.text = name;
        return choice;
    };
    const auto numbered = [](int id) {
        CustomGameChoice choice;
        choice.id = id;
        return choice;
    };
    options[CustomGameDialog::OPTION_SIZE] = {{named(size)}, "size", 0};
    options[CustomGameDialog::OPTION_HUMIDITY] = {{named(humidity)}, "humidity", 0};
    options[CustomGameDialog::OPTION_WORLD_TYPE] = {{named(planet)}, "world_type", 0};
    options[CustomGameDialog::OPTION_TECH_MODE] = {{numbered(techMode)}, "tech_mode", 0};
    options[CustomGameDialog::OPTION_GAME_MODE] = {{numbered(ruleMode)}, "game_mode", 0};
    options[CustomGameDialog::OPTION_DIFFICULTY] = {{numbered(difficulty)}, "difficulty", 0};
    return options;
}

// The planets the custom game dialog offers, in its order.
inline std::vector<std::string> OfferedPlanets() {
    std::vector<std::string> planets;
    CustomGameDialog dialog;
    dialog.Open();
    for (const CustomGameChoice& choice : dialog.options[CustomGameDialog::OPTION_WORLD_TYPE].choices)
        planets.push_back(choice.name.ToString());
    dialog.Hide();
    return planets;
}

}  // namespace testsupport
