// The tuning parameters and the templates: the input as "data/world.xml",
// then as the templates file (planet list and templates) a shipped level
// is completed from, and the custom game set-up's lists of planets, sizes
// and humidities built from it, stepped through and preset from a running
// custom game. The creatures file is fuzz_blocks'.
#include <cstdint>
#include <string>

#include "GameData.h"
#include "UiFixtures.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "framework/ui/DialogManager.h"
#include "session/GameSaveHeader.h"
#include "ui/CustomGameDialog.h"

namespace {

// Every option stepped to its last choice and back, the planet's sizes
// filtered on each step as the player sees them.
void StepThrough(CustomGameDialog& dialog) {
    for (int index = 0; index < CustomGameDialog::OPTION_COUNT; ++index) {
        CustomGameOption& option = dialog.options[static_cast<size_t>(index)];
        const int32_t count = static_cast<int32_t>(option.choices.size());
        for (int32_t at = 0; at < count && at < 16; ++at) {
            option.selected = at;
            dialog.ShowOption(index);
            dialog.Selected(index);
        }
        option.selected = 0;
        dialog.ShowOption(index);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::DataWorld scope(false);
    fuzzsupport::PutInput(L"data/world.xml", data, size);
    Config::Instance()->Load("data/world.xml");

    fuzzsupport::PutInput(L"data/templates.xml", data, size);
    XmlLoader::Instance();
    LevelConfig* level = new LevelConfig();
    level->LoadFile("levels/1.xml");

    uitest::ResetUiSingletons();
    {
        Ref<CustomGameDialog> dialog(new CustomGameDialog());
        dialog->Open();
        StepThrough(*dialog);
        // A custom game of the level's planet, size and humidity running.
        level->header = new GameSaveHeader();
        level->header->singleLevel = 1;
        level->header->techMode = 0;
        level->header->difficulty = 5;
        Ref<CustomGameDialog> again(new CustomGameDialog());
        again->Open();
        StepThrough(*again);
    }
    DialogManager::ClearInstance();
    uitest::ResetUiSingletons();
    return 0;
}
