/*
 * Loads the key-to-text map of the current language and answers lookups from it. The constructor
 * and SetLanguage both run LoadAll, which passes each localisation file to LoadFile to merge into
 * strings. Localize reads that map through a one-entry cache, lastKey and lastResult, which has to
 * be emptied whenever the language changes. The rest compares names without letter case and
 * recognises language folders.
 */
#include "framework/core/engLocal.h"

#include <vector>

#include "Platform.h"
#include "framework/core/AppContext.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/RatePromptSettings.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/StringTable.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "framework/ui/engLayout.h"

namespace {

const wchar_t* const NOT_FOUND = L"NOT_FOUND";

}  // namespace

bool LanguageWrapsAnywhere = false;

int StringCompareNoCase(const std::string& a, const std::string& b) {
    return Platform::string_compare(a.c_str(), b.c_str(), false);
}

engLocal::engLocal() {
    const wchar_t* name = g_Engine ? g_Engine->GetString(IEngine::STRING_LANGUAGE) : nullptr;
    language = name ? TextConverter::Instance()->WideToUtf8(name) : std::string();
    StringToLower(language);
    // The table's own construction asks this object for the language, which
    // is why it is set first.
    StringTable::Instance()->SelectLanguage(language);
    LoadAll();
}

const std::wstring& engLocal::Localize(const char* key) {
    const HashStringBase<32> wanted(key ? key : "");
    // Comparing hashes first is cheap, and the text comparison then rules out two keys that share
    // a hash. A missing key is cached too, so asking for it again directly afterwards returns
    // NOT_FOUND without a second warning.
    if (wanted.hash == lastKey.hash &&
        Platform::string_compare(wanted.text, lastKey.text, false) == 0)
        return lastResult;
    auto found = strings.find(wanted);
    if (found != strings.end()) {
        lastResult = found->second;
    } else {
        engLog::Instance()->Write(engLog::Message(
            engLog::LEVEL_WARNING,
            "engLocal::Localize() Can't find string '" + std::string(key ? key : "") + "'"));
        lastResult = NOT_FOUND;
    }
    lastKey = wanted;
    return lastResult;
}

void engLocal::SetLanguage(const std::string& name) {
    if (StringCompareNoCase(name, language) == 0) return;
    language = name;
    // Texts are merged on load, so old entries must go first, or keys absent from the new language
    // would keep their former text. The cache is emptied for the same reason.
    strings.clear();
    lastResult.clear();
    lastKey = HashStringBase<32>();
    // The engine has to know the new language before LoadAll, since it resolves the file paths
    // through its language folder.
    if (g_Engine)
        g_Engine->SetString(IEngine::STRING_LANGUAGE,
                            TextConverter::Instance()->Utf8ToWide(name.c_str()).c_str());
    LoadAll();
    // The table holds every language: only the column changes.
    StringTable::Instance()->SelectLanguage(name);
    if (g_AppContext) g_AppContext->OnLanguageChanged();
    RatePromptSettings* rating = RatePromptSettings::Instance();
    if (engLayout* prompt = rating->layout) {
        prompt->RefreshTexts();
        prompt->Update(0.0f);
    }
}

void engLocal::LoadAll() {
    // The common file goes first, so a key repeated in data/local/ replaces the text from
    // local.xml.
    LoadFile(L"data/local.xml");
    std::vector<std::wstring> names;
    FileSystemHelper::Instance()->ListFilesWide(names, L"data/local/*.xml");
    for (const std::wstring& name : names) LoadFile(L"data/local/" + name);
    engLog::Instance()->Write(
        engLog::Message(engLog::LEVEL_DEBUG, "loaded '" + language + "' locales"));
}

void engLocal::LoadFile(const std::wstring& path) {
    engXml xml;
    if (!xml.LoadFileWide(path)) return;
    std::string prefix;
    xml.root.GetAttribute("prefix", prefix);
    for (engXmlNode entry = xml.root.FirstChildElement(); entry;
         entry = entry.NextSiblingElement()) {
        std::string text;
        entry.GetText(text);
        CutUtf8(text, MAX_TEXT_BYTES);
        std::wstring wide = TextConverter::Instance()->Utf8ToWide(text.c_str());
        // The byte limit alone is not enough: 600 ASCII letters pass it as 600 bytes and are cut
        // to 511 characters here.
        if (wide.size() > MAX_TEXT_CHARS) wide.resize(MAX_TEXT_CHARS);
        // The root's prefix is put before each element name: prefix "menu_" and element "play"
        // make the key "menu_play". Without the attribute the prefix is empty.
        HashStringBase<32> key(prefix + entry.GetName());
        // operator[] keeps the first spelling of a key; the text is replaced.
        strings[key] = std::move(wide);
    }
}

const GameLanguage GAME_LANGUAGES[9] = {
    {"ru", "russian"}, {"en", "english"},  {"de", "german"}, {"fr", "french"},  {"it", "italian"},
    {"es", "spanish"}, {"ja", "japanese"}, {"ko", "korean"}, {"zh", "chinese"},
};

bool IsLanguageFolder(const std::string& folder) {
    for (const GameLanguage& language : GAME_LANGUAGES)
        if (folder == std::string("lang/") + language.name + "/") return true;
    return false;
}
