/*
 * Turns the user folder's config.xml into checked settings, and the running state back into that
 * file. Constructing the object runs Load, which detects the device and screen, lets the file
 * override those defaults and sets the video mode. Apply comes later: it pushes the volumes out,
 * writes the file back if it was missing or repaired, and settles the language. Save takes the
 * volumes from the sound bank and the engine, so they must have been pushed there first.
 */
#include "data/GameSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "data/LevelConfig.h"
#include "framework/app/engGameApp.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLocal.h"
#include "framework/core/engLog.h"
#include "framework/core/engTextFile.h"
#include "framework/core/engXml.h"
#include "session/Sounds.h"

namespace {

// The name is appended with no separator, so the folder string has to end with one.
std::wstring ConfigPath() { return FileSystemHelper::Instance()->GetUserFolder() + L"config.xml"; }
std::wstring LanguageFilePath() {
    return FileSystemHelper::Instance()->GetUserFolder() + L"lang.txt";
}

// The path is converted to UTF-8 because the message is built as a narrow string.
void LogWriteFailure(const std::wstring& path) {
    engLog::Instance()->Write(engLog::Message(
        engLog::LEVEL_ERROR, "GameSettings: can't write '" +
                                 TextConverter::Instance()->WideToUtf8(path.c_str()) + "'"));
}

// "true" in any letter case; anything else is false.
void ReadBool(const engXmlNode& group, const char* name, bool& out) {
    std::string text;
    // Without the attribute, out keeps the caller's value, which serves as the default.
    if (!group.FindElement(name).GetAttribute("value", text)) return;
    StringToLower(text);
    out = text == "true";
}

// A warning, not an error, because loading goes on with the kept value. A bad window reads:
// 'display/width x height' of 100 x 100 is out of range, 1920 x 1080 is used.
void LogRefusedSetting(const std::string& what, const std::string& value, const std::string& kept) {
    engLog::Instance()->Write(engLog::Message(
        engLog::LEVEL_WARNING, "GameSettings: '" + what + "' of " + value + " is out of range, " + kept + " is used"));
}

// A volume is a share of full loudness, 0 to 1; anything else (a typing
// error, a value of another scale, not a number) keeps its default.
void ReadVolume(const engXmlNode& group, const char* name, float& out, bool& repaired) {
    float value = out;
    if (!group.FindElement(name).GetAttributeFloat("value", value)) return;
    // Both ends are accepted, so 0 and 1 pass, while 70 or -0.1 is refused and not clamped.
    if (std::isfinite(value) && value >= 0.0f && value <= 1.0f) {
        out = value;
        return;
    }
    LogRefusedSetting(std::string("audio/") + name, FloatToString(value), FloatToString(out));
    // The flag is only raised here and never lowered, so one refusal survives the good values read
    // after it.
    repaired = true;
}

// The largest window the system can show: its largest display mode, else
// its desktop. Nothing known (no display): a size no driver refuses.
void LargestWindow(int desktopWidth, int desktopHeight, int& maxWidth, int& maxHeight) {
    constexpr int UNKNOWN_DISPLAY_LIMIT = 8192;
    maxWidth = desktopWidth;
    maxHeight = desktopHeight;
    // Without an engine the count is 0, so the loop never reaches the g_Engine call in its body.
    const int count = g_Engine ? g_Engine->GetVideoModeCount() : 0;
    for (int i = 0; i < count; ++i) {
        int w = 0;
        int h = 0;
        if (!g_Engine->GetVideoModeAt(i, &w, &h, nullptr)) continue;
        // Each side grows on its own, so the result may match no single mode: a 1920 x 1080
        // desktop with a 1600 x 1200 mode gives 1920 x 1200.
        if (w > maxWidth) maxWidth = w;
        if (h > maxHeight) maxHeight = h;
    }
    // One unknown side replaces both.
    if (maxWidth <= 0 || maxHeight <= 0) maxWidth = maxHeight = UNKNOWN_DISPLAY_LIMIT;
}

// Gives a setting the shape the readers look for: a child element with a "value" attribute.
void Write(engXmlNode& group, const char* name, const std::string& value) {
    group.AddChildElement(name).SetAttribute("value", value);
}

const char* BoolText(bool value) { return value ? "true" : "false"; }

// The name is written without a line end, and SettleLanguage reads it back as the first line. A
// failed write is only logged; the language already set stays in use.
void WriteLanguageFile(const std::string& name) {
    const std::wstring path = LanguageFilePath();
    if (!FileSystemHelper::Instance()->ReplaceFile(path, name.data(), name.size())) LogWriteFailure(path);
}

}  // namespace

// Creating the object already changes the video mode, so g_Engine and g_App must be set by then
// for that to take effect.
GameSettings::GameSettings() { Load(); }

// Detection comes before the file, because the detected screen size is both the default and the
// fallback for the window size.
void GameSettings::Load() {
    const int engineClass = g_Engine ? g_Engine->GetIntValue(IEngine::VALUE_DEVICE_CLASS) : 0;
    engXml document;
    const bool loaded = g_Engine && g_Engine->FileExists(ConfigPath().c_str()) &&
                        document.LoadFileWide(ConfigPath());
    const engXmlNode display = document.root.FindElement("display");
    const engXmlNode audio = document.root.FindElement("audio");
    const engXmlNode game = document.root.FindElement("game");

    maxVirtualHeight = ReadChildValueInt(display, "max_virtual_height", 1080);
    // Clamped to 768 through 4800 without a log line or the repaired flag: 500 becomes 768, 6000
    // becomes 4800.
    if (maxVirtualHeight < 768) maxVirtualHeight = 768;
    if (maxVirtualHeight > 4800) maxVirtualHeight = 4800;

    // For a class outside 0 to 2 the sizes, deviceClass and touchInput keep the values they had.
    if (engineClass >= 0 && engineClass <= 2) {
        int desktopWidth = 0;
        int desktopHeight = 0;
        if (g_Engine) g_Engine->GetDesktopResolution(&desktopWidth, &desktopHeight);
        desktopWidth = std::max(desktopWidth, 0);
        desktopHeight = std::max(desktopHeight, 0);
        width = width2 = desktopWidth;
        height = height2 = desktopHeight;
        if (engineClass == 1) {
            touchInput = 1;
            deviceClass = desktopWidth == 1136 ? 4 : 3;
        } else if (engineClass == 2) {
            touchInput = 1;
            deviceClass = 2;
        } else {
            deviceClass = g_Engine && g_Engine->GetIntValue(IEngine::VALUE_DISPLAY_CLASS) == 1 ? 1 : 0;
        }
    }

    // Set again on each load, since ReadVolume leaves a missing or refused volume as it finds it.
    ambientVolume = 0.7f;
    musicVolume = 0.7f;
    soundVolume = 1.0f;
    bool fullscreen = true;
    repaired = false;

    if (loaded) {
        const int readWidth = ReadChildValueInt(display, "width", width);
        const int readHeight = ReadChildValueInt(display, "height", height);
        int maxWidth = 0;
        int maxHeight = 0;
        // Must run before width and height are overwritten, as they still hold the screen size
        // here.
        LargestWindow(width, height, maxWidth, maxHeight);
        // A side out of range keeps the whole screen size found at start: a
        // window larger than any mode cannot be shown (the driver fails on
        // buffers of that size), a smaller one holds no dialog.
        const bool usable = readWidth >= MIN_WINDOW_WIDTH && readWidth <= maxWidth &&
                            readHeight >= MIN_WINDOW_HEIGHT && readHeight <= maxHeight;
        // Both sides are taken or neither. On a 1920 x 1080 desktop with no larger mode, 1280 x
        // 720 is used, but 1280 x 400 falls back to 1920 x 1080.
        if (usable) {
            width = width2 = readWidth;
            height = height2 = readHeight;
        } else {
            LogRefusedSetting("display/width x height", std::to_string(readWidth) + " x " + std::to_string(readHeight),
                              std::to_string(width) + " x " + std::to_string(height));
            repaired = true;
        }
        ReadBool(display, "fullscreen", fullscreen);
        ReadBool(display, "fps", showFps);
        ReadVolume(audio, "ambient", ambientVolume, repaired);
        ReadVolume(audio, "music", musicVolume, repaired);
        ReadVolume(audio, "sound", soundVolume, repaired);
        maxResourcesCount = ReadChildValueInt(game, "max_resources_count", DEFAULT_MAX_RESOURCES);
        // A bad count returns to the default, not to the nearest bound: 0 and 1000000 both become
        // 999, while 999999 is kept.
        if (maxResourcesCount < 1 || maxResourcesCount > MAX_RESOURCES_LIMIT) {
            LogRefusedSetting("game/max_resources_count", std::to_string(maxResourcesCount),
                              std::to_string(DEFAULT_MAX_RESOURCES));
            maxResourcesCount = DEFAULT_MAX_RESOURCES;
            repaired = true;
        }
        ReadBool(game, "pause_on_focus_lost", pauseOnFocusLost);
        ReadBool(game, "disable_detail_degradation", disableDetailDegradation);
        ReadBool(game, "show_minimap", showMinimap);
        ReadBool(game, "two_touch_scroll", twoTouchScroll);
        // Has to follow the read above, so that a file asking for touch scrolling has no effect
        // without a touch screen.
        if (touchInput == 0) twoTouchScroll = false;
    }

    // Runs without a file too, so a first start opens full screen at the detected size.
    if (g_Engine) {
        g_Engine->SetOption(IEngine::OPTION_LETTERBOX, 0);
        g_Engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
        g_Engine->SetVideoMode(width, height, !fullscreen);
    }
    if (g_App) g_App->SetVideoMode(width, height);
    fileLoaded = loaded;
}

bool GameSettings::Save() {
    engXml document;
    engXmlNode& root = document.CreateRoot("root");
    engXmlNode display = root.AddChildElement("display");
    engXmlNode audio = root.AddChildElement("audio");
    engXmlNode game = root.AddChildElement("game");
    // The size and window mode come from the running application, so changes made since Load are
    // stored; without it the fields are used and the mode is written as windowed.
    const int* screen = g_App ? g_App->GetScreenSize() : nullptr;
    const bool windowed = g_App ? g_App->IsWindowed() : true;
    const Sounds* bank = Sounds::Instance();
    Write(display, "width", IntToString(screen ? screen[0] : width));
    Write(display, "height", IntToString(screen ? screen[1] : height));
    Write(display, "fullscreen", BoolText(!windowed));
    Write(display, "fps", BoolText(showFps));
    Write(display, "max_virtual_height", IntToString(maxVirtualHeight));
    // These come from the sound bank, not from this object's fields; calling Save before Apply
    // would store whatever the bank held.
    Write(audio, "ambient", FloatToString(bank->ambientVolume));
    Write(audio, "music", FloatToString(bank->musicVolume));
    Write(audio, "sound", FloatToString(g_Engine ? g_Engine->GetSoundVolume() : soundVolume));
    Write(game, "max_resources_count", IntToString(maxResourcesCount));
    Write(game, "pause_on_focus_lost", BoolText(pauseOnFocusLost));
    Write(game, "disable_detail_degradation", BoolText(disableDetailDegradation));
    Write(game, "show_minimap", BoolText(showMinimap));
    Write(game, "two_touch_scroll", BoolText(twoTouchScroll));
    const bool saved = document.SaveWide(ConfigPath());
    if (!saved) LogWriteFailure(ConfigPath());
    return saved;
}

void GameSettings::Apply() {
    Sounds* bank = Sounds::Instance();
    // The volumes go out before the possible Save below, which reads them back from the bank and
    // the engine.
    bank->ambientVolume = ambientVolume;
    bank->musicVolume = musicVolume;
    if (g_Engine) g_Engine->SetSoundVolume(soundVolume);
    // A file with refused values is written back with what is used instead.
    if (!fileLoaded || repaired) Save();
    // Comes before the wrap update, because it may change the language that update looks at.
    SettleLanguage();
    UpdateLanguageWrap();
}

void GameSettings::SettleLanguage() {
    if (!g_Engine) return;
    if (!g_Engine->FileExists(LanguageFilePath().c_str())) {
        const char* locale = g_Engine->GetLocale();
        std::string name = "english";
        for (const GameLanguage& entry : GAME_LANGUAGES)
            if (locale && std::strncmp(locale, entry.code, 2) == 0) name = entry.name;
        engLocal::Instance()->SetLanguage(name);
        WriteLanguageFile(name);
        return;
    }
    engTextFile file(LanguageFilePath().c_str(), engFile::MODE_READ);
    std::string line;
    if (file.IsOpen()) {
        file.ReadLine(line, 0);
        // Closed before the fallback below may replace this same file.
        file.Close();
        for (const GameLanguage& entry : GAME_LANGUAGES)
            if (line == entry.name) return;
    }
    // Reached when the file cannot be opened or its first line is not exactly a listed name. A
    // listed name returned above, leaving engLocal as it was.
    engLocal::Instance()->SetLanguage("english");
    WriteLanguageFile("english");
}

// The flag is worked out once per call, so this must run again after a language change.
void GameSettings::UpdateLanguageWrap() {
    const std::string& language = engLocal::Instance()->language;
    LanguageWrapsAnywhere = language == "japanese" || language == "korean" || language == "chinese";
}

// The level is asked on each call, so the biome cap applies without altering the player's stored
// value.
int32_t GameSettings::GetMaxResourcesCount() const {
    return LevelConfig::Instance()->isBiome ? 200 : maxResourcesCount;
}
