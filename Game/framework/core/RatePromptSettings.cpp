/*
 * Keeps the state of the rating prompt in an XML file in the user folder and passes the prompt's
 * texts to the engine. Construction loads the file at once; a file written under another program
 * version has its count and refusal reset and is saved again. Paths, version and texts come from
 * shared helpers and g_Engine, which is tested for null before use.
 */
#include "framework/core/RatePromptSettings.h"

#include <cwctype>

#include "framework/core/AppContext.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engXml.h"

namespace {

std::wstring SettingsPath() {
    return FileSystemHelper::Instance()->GetUserFolder() + TextConverter::Instance()->Utf8ToWide(
                                                               RatePromptSettings::FILE_NAME);
}

std::wstring ProgramVersion() {
    const wchar_t* text = g_Engine ? g_Engine->GetString(IEngine::STRING_APP_VERSION) : nullptr;
    return text ? std::wstring(text) : std::wstring();
}

bool EqualIgnoringCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) return false;
    return true;
}

}  // namespace

RatePromptSettings::RatePromptSettings() { Load(); }

void RatePromptSettings::Load() {
    const std::wstring path = SettingsPath();
    const std::wstring current = ProgramVersion();
    // No file is the usual case: nothing to read, nothing to say.
    if (!g_Engine || !g_Engine->FileExists(path.c_str())) return;
    engXml xml;
    if (!xml.LoadFileWide(path) || !xml.root) return;

    xml.root.GetAttributeInt("count", count);
    // Emptied first, so that a file without the attribute cannot leave an earlier version standing
    // in the comparison below.
    version.clear();
    xml.root.GetAttributeWide("version", version);
    xml.root.GetAttributeInt("never", never);
    int seconds = 0;
    // A set refusal outranks a postponed time, which is then not even read.
    if (never == 0 && xml.root.GetAttributeInt("later", seconds)) {
        hasLater = true;
        later.SetFromTimestamp(seconds);
    }
    // Only the count and the refusal start afresh; a postponed time read above stays and is
    // written back by Save.
    if (!EqualIgnoringCase(version, current)) {
        count = 0;
        never = 0;
        Save();
    }
}

bool RatePromptSettings::Save() {
    engXml xml;
    engXmlNode& root = xml.CreateRoot("settings");
    root.SetAttributeInt("count", count);
    // Writes the running version, not the member read from the file, so the next Load finds a
    // match and does not reset again.
    root.SetAttribute("version", TextConverter::Instance()->WideToUtf8(ProgramVersion().c_str()));
    // At most one of the two attributes is written, matching the order in which Load reads them.
    if (never != 0)
        root.SetAttributeInt("never", never);
    else if (hasLater)
        root.SetAttributeInt("later", later.GetTimestamp());
    return xml.SaveWide(SettingsPath());
}

void RatePromptSettings::HandTextsToEngine() {
    if (!g_Engine) return;
    // The name goes through UTF-8, while the prompt's texts below are looked up and passed as wide
    // strings.
    g_Engine->SetRateAppName(TextConverter::Instance()->WideToUtf8(PRODUCT_NAME).c_str());
    g_Engine->SetRateAppId(APP_ID);
    g_Engine->SetRateTitle(LocalizeWide("RateTitle").c_str());
    g_Engine->SetRateText(LocalizeWide("RateText").c_str());
    g_Engine->SetRateNoText(LocalizeWide("RateNo").c_str());
    g_Engine->SetRateOkText(LocalizeWide("RateOk").c_str());
    g_Engine->SetRateLaterText(LocalizeWide("RateLater").c_str());
    g_Engine->SetRateOption(1);
}
