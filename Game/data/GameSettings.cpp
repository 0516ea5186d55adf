#include "data/GameSettings.h"

#include <cstring>

#include "framework/core/FileSystemHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/engLocal.h"
#include "framework/core/engTextFile.h"
#include "framework/core/engXml.h"

namespace {

const char* const LANGUAGES[][2] = {
    {"ru", "russian"}, {"en", "english"},  {"de", "german"}, {"fr", "french"},  {"it", "italian"},
    {"es", "spanish"}, {"ja", "japanese"}, {"ko", "korean"}, {"zh", "chinese"},
};

std::wstring ConfigPath() { return FileSystemHelper::Instance()->GetUserFolder() + L"config.xml"; }
std::wstring LanguageFilePath() {
    return FileSystemHelper::Instance()->GetUserFolder() + L"lang.txt";
}

// "true" in any letter case; anything else is false.
void ReadBool(const engXmlNode& group, const char* name, bool& out) {
    std::string text;
    if (!group.FindElement(name).GetAttribute("value", text)) return;
    StringToLower(text);
    out = text == "true";
}

void ReadFloat(const engXmlNode& group, const char* name, float& out) {
    group.FindElement(name).GetAttributeFloat("value", out);
}

void Write(engXmlNode& group, const char* name, const std::string& value) {
    group.AddChildElement(name).SetAttribute("value", value);
}

const char* BoolText(bool value) { return value ? "true" : "false"; }

void WriteLanguageFile(const std::string& name) {
    engTextFile file(LanguageFilePath().c_str(), engFile::MODE_WRITE);
    if (!file.IsOpen()) return;
    file.WriteString(name.c_str());
    file.Close();
}

}  // namespace

GameSettings::GameSettings() { Load(); }

void GameSettings::Load() {
    const int engineClass = g_Engine ? g_Engine->GetIntValue(IEngine::VALUE_DEVICE_CLASS) : 0;
    if (engineClass == 1) {
        int width = 0;
        int height = 0;
        g_Engine->GetDesktopResolution(&width, &height);
        deviceClass = width == 1136 ? 4 : 3;
    } else if (engineClass == 2) {
        deviceClass = 2;
    } else if (engineClass == 0) {
        deviceClass = g_Engine && g_Engine->GetIntValue(IEngine::VALUE_DISPLAY_CLASS) == 1 ? 1 : 0;
    }

    ambientVolume = 0.7f;
    musicVolume = 0.7f;
    soundVolume = 1.0f;

    engXml document;
    fileLoaded = g_Engine && g_Engine->FileExists(ConfigPath().c_str()) &&
                 document.LoadFileWide(ConfigPath());
    if (!fileLoaded) return;
    const engXmlNode display = document.root.FindElement("display");
    const engXmlNode audio = document.root.FindElement("audio");
    const engXmlNode game = document.root.FindElement("game");
    ReadBool(display, "fps", showFps);
    ReadFloat(audio, "ambient", ambientVolume);
    ReadFloat(audio, "music", musicVolume);
    ReadFloat(audio, "sound", soundVolume);
    ReadBool(game, "pause_on_focus_lost", pauseOnFocusLost);
}

bool GameSettings::Save() {
    engXml document;
    engXmlNode& root = document.CreateRoot("root");
    engXmlNode display = root.AddChildElement("display");
    engXmlNode audio = root.AddChildElement("audio");
    engXmlNode game = root.AddChildElement("game");
    Write(display, "fps", BoolText(showFps));
    Write(audio, "ambient", FloatToString(ambientVolume));
    Write(audio, "music", FloatToString(musicVolume));
    Write(audio, "sound", FloatToString(g_Engine ? g_Engine->GetSoundVolume() : soundVolume));
    Write(game, "pause_on_focus_lost", BoolText(pauseOnFocusLost));
    return document.SaveWide(ConfigPath());
}

void GameSettings::Apply() {
    if (g_Engine) g_Engine->SetSoundVolume(soundVolume);
    if (!fileLoaded) Save();
    SettleLanguage();
}

void GameSettings::SettleLanguage() {
    if (!g_Engine) return;
    if (!g_Engine->FileExists(LanguageFilePath().c_str())) {
        const char* locale = g_Engine->GetLocale();
        std::string name = "english";
        for (const auto& entry : LANGUAGES)
            if (locale && std::strncmp(locale, entry[0], 2) == 0) name = entry[1];
        engLocal::Instance()->SetLanguage(name);
        WriteLanguageFile(name);
        return;
    }
    engTextFile file(LanguageFilePath().c_str(), engFile::MODE_READ);
    std::string line;
    if (file.IsOpen()) {
        file.ReadLine(line, 0);
        file.Close();
        for (const auto& entry : LANGUAGES)
            if (line == entry[1]) return;
    }
    engLocal::Instance()->SetLanguage("english");
    WriteLanguageFile("english");
}
