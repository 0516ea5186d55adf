// The options window's outside files: the input cut at the line "=====" into
// "lang.txt" in the user folder and "data/names.txt". The window opens over
// its shipped layout, steps to the next language and keeps it; the language
// read may only select a language the layout lists, what is written is such
// a name, and the dwarf names read have no blanks around them.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "dwarves/AIManager.h"
#include "framework/core/RatePromptSettings.h"
#include "framework/core/StringTable.h"
#include "framework/core/engLocal.h"
#include "framework/media/FontRegistry.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "data/GameSettings.h"
#include "session/Sounds.h"
#include "ui/OptionsDialog.h"

namespace {

const std::string& ShippedLayout() {
    static const std::string* xml = [] {
        std::ifstream in(std::string(TOLVANE_CONTENT_DIR) + "/layouts/dialog_options.xml", std::ios::binary);
        return new std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return *xml;
}

bool IsListed(engLayoutObject* langs, const std::string& name) {
    for (int i = 0; langs && i < langs->GetChildCount(); ++i)
        if (langs->GetChild(i)->GetName() == name) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testsupport::RecordingEngine& engine = fuzzsupport::World().world.engine;
    engine.files.clear();
    engine.strings[IEngine::STRING_LANGUAGE] = L"english";
    engine.strings.erase(IEngine::STRING_LANGUAGE_FOLDER);
    engine.PutFile(L"layouts/dialog_options.xml", ShippedLayout());
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find("\n=====\n");
    engine.PutFile(L"/user/lang.txt", input.substr(0, cut));
    if (cut != std::string::npos) engine.PutFile(L"data/names.txt", input.substr(cut + 7));

    // The names are read again only where the colony's board exists.
    AIManager::Instance();
    {
        Ref<OptionsDialog> options(new OptionsDialog());
        options->Open();
        engLayoutObject* langs = options->GetLayout()->FindObject("langs");
        if (options->selectedLanguage >= 0 &&
            langs->GetChild(options->selectedLanguage)->GetName() != options->chosenLanguage)
            std::abort();
        // Nothing read reaches the interface language at opening.
        if (engLocal::Instance()->language != "english") std::abort();
        options->NextLanguage();
        options->ApplyLanguage();
        if (!IsListed(langs, engLocal::Instance()->language)) std::abort();
        if (const std::optional<std::string> written = engine.FileContent(L"/user/lang.txt"))
            if (*written != input.substr(0, cut) && !IsListed(langs, *written)) std::abort();
    }
    for (const std::string& name : AIManager::Instance()->names)
        if (!name.empty() && (name.front() == ' ' || name.back() == ' ')) std::abort();

    DialogManager::ClearInstance();
    AIManager::ClearInstance();
    GameSettings::ClearInstance();
    Sounds::ClearInstance();
    RatePromptSettings::ClearInstance();
    FontRegistry::ClearInstance();
    StringTable::ClearInstance();
    engLocal::ClearInstance();
    return 0;
}
