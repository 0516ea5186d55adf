// The localisation files: the input cut at each line "=====" into
// "data/local.xml", two files of "data/local/", and the German language
// folder's "data/local.xml" and "data/local/" file. Read as the game starts,
// looked up, switched to German and back, looked up each time.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "framework/core/RatePromptSettings.h"
#include "framework/core/StringTable.h"
#include "framework/core/engLocal.h"

namespace {

const wchar_t* const kFiles[] = {L"data/local.xml", L"data/local/a.xml", L"data/local/b.xml",
                                 L"lang/german/data/local.xml", L"lang/german/data/local/a.xml"};

// Every text found under its own key, none longer than its cap.
void LookUp(engLocal& local) {
    std::vector<std::string> keys;
    for (const auto& [key, text] : local.strings) {
        if (text.size() > engLocal::MAX_TEXT_CHARS) std::abort();
        keys.push_back(key.text);
    }
    for (const std::string& key : keys)
        if (local.Localize(key.c_str()) != local.strings.at(HashStringBase<32>(key.c_str()))) std::abort();
    local.Localize("play");
    local.Localize("");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testsupport::RecordingEngine& engine = fuzzsupport::World().world.engine;
    engine.files.clear();
    engine.strings[IEngine::STRING_LANGUAGE] = L"english";
    engine.strings.erase(IEngine::STRING_LANGUAGE_FOLDER);
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string cut = "\n=====\n";
    size_t start = 0;
    for (const wchar_t* file : kFiles) {
        if (start > input.size()) break;
        const size_t end = std::min(input.find(cut, start), input.size());
        engine.PutFile(file, input.substr(start, end - start));
        start = end + cut.size();
    }

    engLocal::ClearInstance();
    StringTable::ClearInstance();
    engLocal& local = *engLocal::Instance();
    LookUp(local);
    engine.strings[IEngine::STRING_LANGUAGE_FOLDER] = L"lang/german/";
    local.SetLanguage("german");
    LookUp(local);
    engine.strings.erase(IEngine::STRING_LANGUAGE_FOLDER);
    local.SetLanguage("english");
    LookUp(local);
    engLocal::ClearInstance();
    StringTable::ClearInstance();
    RatePromptSettings::ClearInstance();
    return 0;
}
