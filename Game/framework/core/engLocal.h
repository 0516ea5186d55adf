// Texts by key in the current language, read from "data/local.xml" and every
// "data/local/*.xml". The engine tries its language folder before the plain
// path, so a language's own files replace the common ones.
#pragma once

#include <map>
#include <string>

#include "framework/core/HashStringBase.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class engLocal : public ReferenceCount, public IInstance<engLocal> {
public:
    // Takes the engine's language, then loads the string table and the texts.
    engLocal();
    engLocal(const engLocal&) = delete;
    engLocal& operator=(const engLocal&) = delete;

    // The text of key (cut to 31 characters, letter case ignored), or
    // "NOT_FOUND" with a warning. The reference stays valid until the next
    // call; callers copy it.
    const std::wstring& Localize(const char* key);
    // Does nothing for the current name in any letter case; otherwise tells
    // the engine, reloads every text, reselects the string table's column and
    // tells the application and the rating prompt.
    void SetLanguage(const std::string& name);
    // Adds the texts of every localisation file to strings.
    void LoadAll();
    // Adds one file's texts; later keys replace earlier ones. A missing or
    // broken file adds nothing.
    void LoadFile(const std::wstring& path);

    static constexpr size_t MAX_TEXT_BYTES = 1023;
    static constexpr size_t MAX_TEXT_CHARS = 511;

    std::map<HashStringBase<32>, std::wstring> strings;
    std::string language;
    HashStringBase<32> lastKey;
    std::wstring lastResult;
};

// Set by the user settings for languages written without blanks between
// words: text objects may then break a line between any two characters.
extern bool LanguageWrapsAnywhere;

// Not case-sensitive, as the engine compares: below 0, 0 or above 0.
int StringCompareNoCase(const std::string& a, const std::string& b);

// The interface languages of the game: the two letters of a locale that
// choose one, and its name as "lang.txt" holds it.
struct GameLanguage {
    const char* code;
    const char* name;
};
extern const GameLanguage GAME_LANGUAGES[9];
// The engine's folder of one of those languages ("lang/<name>/").
bool IsLanguageFolder(const std::string& folder);
