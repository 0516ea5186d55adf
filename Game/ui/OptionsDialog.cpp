/*
 * Edits the player's settings, some taking effect while they are changed and others only on
 * acceptance. Open records the volumes and the language to return to and fills the list of display
 * modes. OnButton and OnKey lead to the same endings: ApplyLanguage with ApplyDisplayMode to
 * accept, RestoreOpeningSettings to go back. In between, selectedLanguage and selectedDisplayMode
 * hold the choice as the player steps through the lists. A language step refreshes only the
 * interface, while the costly ReloadLanguageData runs once a different language is kept.
 */
#include "ui/OptionsDialog.h"

#include "data/GameSettings.h"
#include "data/Reciper.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/Skills.h"
#include "framework/app/engGameApp.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TaggedValue.h"
#include "framework/core/engLocal.h"
#include "framework/core/engLog.h"
#include "framework/core/engTextFile.h"
#include "framework/media/FontRegistry.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutRequest.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "quests/QuestsManager.h"
#include "quests/TutorialSteps.h"
#include "session/Game.h"
#include "session/Helper.h"
#include "session/Sounds.h"
#include "session/SupportArchive.h"
#include "ui/FastPanelDialog.h"
#include "ui/SpineLayoutManager.h"
#include "ui/TechTreeDialog.h"
#include "world/World.h"

namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
// No language is named by more; a longer first line of "lang.txt" names
// none, and nothing longer is read into memory.
constexpr int kLanguageLineLimit = 256;

// The press was let go over the button, not dragged off it.
bool IsReleaseOver(const engLayoutRequest& event) {
    return event.IsUnclick() && event.sender && event.sender->IsHovered();
}

// Open reads this file and ApplyLanguage writes it, so both must take the path from here.
std::wstring LanguageFilePath() { return FileSystemHelper::Instance()->GetUserFolder() + L"lang.txt"; }

}  // namespace

OptionsDialog::OptionsDialog() : Dialog(true, "dialog_options") {
    if (layout && GameSettings::Instance()->UsesPhoneLayouts()) layout->SetScale(0.8f);
}

// ---- Opening ------------------------------------------------------------------------

void OptionsDialog::Open() {
    Sounds* bank = Sounds::Instance();
    // Recorded before any control is touched, because a moved slider changes the live volume at
    // once and RestoreOpeningSettings has nothing else to go back to. Without an engine the sound
    // volume counts as 1.
    savedMusicVolume = bank->musicVolume;
    savedAmbientVolume = bank->ambientVolume;
    savedSoundVolume = g_Engine ? g_Engine->GetSoundVolume() : 1.0f;
    layout->ThrowRequest(engLayoutRequest::KIND_VALUE, "ambient", TaggedValue(savedAmbientVolume));
    layout->ThrowRequest(engLayoutRequest::KIND_VALUE, "music", TaggedValue(savedMusicVolume));
    layout->ThrowRequest(engLayoutRequest::KIND_VALUE, "sound", TaggedValue(savedSoundVolume));

    const GameSettings* settings = GameSettings::Instance();
    layout->ShowByVar("feedback", settings->deviceClass == 0 || settings->IsMobileDevice());
    // One of the two controls is hidden on each kind of device: "two_touch" on a desktop,
    // "disp_mode" elsewhere.
    layout->ShowByVar(settings->IsDesktopDevice() ? "two_touch" : "disp_mode", false);
    layout->ThrowRequest(engLayoutRequest::KIND_VALUE, "two_touch", TaggedValue::FromBool(settings->twoTouchScroll));
    layout->ShowByVar("closed_game", settings->IsDesktopDevice());
    layout->ThrowRequest(engLayoutRequest::KIND_VALUE, "closed_game", TaggedValue::FromBool(ClosedLobby));
    // No lobby sends a complaint: a button that said it had been sent would
    // tell the player something untrue.
    layout->ShowByVar("claim", false);
    ShowFullscreen();

    // Lower case, because the name is compared exactly with the child names of "langs" below. It
    // also serves as the chosen language when "lang.txt" cannot be opened.
    std::string current = engLocal::Instance()->language;
    StringToLower(current);
    chosenLanguage = current;
    engTextFile file(LanguageFilePath().c_str(), engFile::MODE_READ);
    if (file.IsOpen()) {
        file.ReadLine(chosenLanguage, kLanguageLineLimit);
        file.Close();
    }
    // A space around the name in the file would otherwise make the exact comparisons below fail.
    TrimChar(chosenLanguage, ' ');
    languageChanged = chosenLanguage != current;
    // Stays fixed until the next Open, unlike chosenLanguage, which ApplyLanguage overwrites;
    // accepting and cancelling both measure against it.
    initialLanguage = chosenLanguage;
    // The name read only picks among the languages the layout lists.
    selectedLanguage = -1;
    if (engLayoutObject* langs = layout->FindObject("langs")) {
        // Leaves just the matching child visible. If none matches, selectedLanguage stays -1 and
        // accepting without a step changes no language.
        for (int i = 0; i < langs->GetChildCount(); ++i) {
            engLayoutObject* child = langs->GetChild(i);
            const bool chosen = child->GetName() == chosenLanguage;
            child->SetFlag(engLayoutObject::FLAG_VISIBLE, chosen);
            if (chosen) selectedLanguage = i;
        }
    }

    displayModes.clear();
    selectedDisplayMode = -1;
    const int count = g_Engine ? g_Engine->GetVideoModeCount() : 0;
    for (int i = 0; i < count; ++i) {
        int width = 0;
        int height = 0;
        int depth = 0;
        if (!g_Engine->GetVideoModeAt(i, &width, &height, &depth)) continue;
        // Keeps 32-bit modes of at least 1024 by 768: 1024x768 passes, while 1280x720 falls out
        // because of its height.
        if (depth != 32 || width <= 1023 || height <= 767) continue;
        // The list's size before push_back is the index this mode is about to get.
        if (width == settings->width && height == settings->height)
            selectedDisplayMode = static_cast<int32_t>(displayModes.size());
        displayModes.push_back({width, height, std::to_string(width) + "x" + std::to_string(height)});
    }
    // The current size is not among the modes offered, for example in a window of unusual size. An
    // entry for it goes to the front and is selected, so that accepting without a step keeps the
    // size instead of switching to some listed mode.
    if (selectedDisplayMode < 0) {
        displayModes.insert(displayModes.begin(), {settings->width, settings->height, "---"});
        selectedDisplayMode = 0;
    }
    ShowDisplayMode();

    Dialog::Open();
}

// Without an application object the game counts as windowed. ApplyDisplayMode works out the
// current state in the same way, so an untouched check box compares as unchanged.
void OptionsDialog::ShowFullscreen() {
    fullscreen = g_App ? !g_App->IsWindowed() : false;
    if (layout) layout->ThrowRequest(engLayoutRequest::KIND_VALUE, "fullscreen", TaggedValue::FromBool(fullscreen));
}

void OptionsDialog::ShowDisplayMode() {
    if (selectedDisplayMode < 0 || selectedDisplayMode >= static_cast<int32_t>(displayModes.size())) return;
    layout->ThrowRequest(engLayoutRequest::KIND_VALUE, "cur_res",
                         TaggedValue::FromString(displayModes[static_cast<size_t>(selectedDisplayMode)].label));
}

// ---- Controls -----------------------------------------------------------------------

int OptionsDialog::OnButton(const engLayoutRequest& event) {
    float value = 0.0f;
    // Check boxes come through here as well as sliders: their value is read as a number, and
    // anything but zero means on.
    if (event.kind == engLayoutRequest::KIND_VALUE && event.value.ToFloat(value)) {
        if (event.IsFrom("ambient")) {
            Sounds::Instance()->ambientVolume = value;
        } else if (event.IsFrom("music")) {
            Sounds::Instance()->musicVolume = value;
        } else if (event.IsFrom("sound")) {
            if (g_Engine) g_Engine->SetSoundVolume(value);
        } else if (event.IsFrom("two_touch")) {
            GameSettings::Instance()->twoTouchScroll = value != 0.0f;
        } else if (event.IsFrom("fullscreen")) {
            // Only remembered here; the window changes in ApplyDisplayMode.
            fullscreen = value != 0.0f;
        }
        return 0;
    }
    if (!IsReleaseOver(event)) return 0;
    if (event.IsFrom("claim")) {
        Complain();
    } else if (event.IsFrom("next")) {
        // The step sets the new language first, and the refresh after it then makes the open
        // dialogs show it.
        NextLanguage();
        ApplyLanguageToInterface();
    } else if (event.IsFrom("prev")) {
        PrevLanguage();
        ApplyLanguageToInterface();
    } else if (event.IsFrom("next_res") || event.IsFrom("prev_res")) {
        // Both directions wrap around: with three modes last is 2, so "next_res" goes from 2 to 0
        // and "prev_res" from 0 to 2. Only the label changes until the choice is accepted.
        const int32_t last = static_cast<int32_t>(displayModes.size()) - 1;
        if (event.IsFrom("next_res"))
            selectedDisplayMode = selectedDisplayMode < last ? selectedDisplayMode + 1 : 0;
        else
            selectedDisplayMode = selectedDisplayMode > 0 ? selectedDisplayMode - 1 : last;
        ShowDisplayMode();
    } else if (event.IsFrom("cancel")) {
        RestoreOpeningSettings();
    } else if (event.IsFrom("ok")) {
        ApplyLanguage();
        ApplyDisplayMode();
    } else if (event.IsFrom("feedback")) {
        SendFeedbackMail();
    } else if (event.IsFrom("load_pak_save")) {
        LoadPakSave();
    }
    return 0;
}

void OptionsDialog::OnKey(int key, bool down) {
    // Once per answer: a held key repeats.
    if (handlesInput && down && result == 0) {
        if (key == kKeyEnter) {
            ApplyLanguage();
            ApplyDisplayMode();
        } else if (key == kKeyEscape) {
            RestoreOpeningSettings();
        }
    }
    // Every key still goes on to the base dialog, including releases and repeats that the test
    // above left out.
    Dialog::OnKey(key, down);
}

// The resolution and the full-screen box need no undoing, since they have no effect before
// ApplyDisplayMode. The language does, because each step has already changed the interface.
void OptionsDialog::RestoreOpeningSettings() {
    Sounds* bank = Sounds::Instance();
    bank->ambientVolume = savedAmbientVolume;
    bank->musicVolume = savedMusicVolume;
    if (g_Engine) g_Engine->SetSoundVolume(savedSoundVolume);

    // Only a language of the list is set: the initial one came from a file.
    engLayoutObject* langs = layout->FindObject("langs");
    if (!langs) return;
    for (int i = 0; i < langs->GetChildCount(); ++i) {
        const std::string& name = langs->GetChild(i)->GetName();
        if (name != initialLanguage) continue;
        // Nothing to undo when the interface already uses this language, which spares reloading
        // the fonts and texts. Case is ignored because the language held by engLocal may contain
        // capitals; Open lowers it for the same reason.
        if (StringCompareNoCase(engLocal::Instance()->language, name) == 0) return;
        engLocal::Instance()->SetLanguage(name);
        ApplyLanguageToInterface();
        return;
    }
}

void OptionsDialog::Complain() {
    Game* game = Game::PeekInstance();
    // Only a network game with at least one other member has somebody to complain about; the first
    // of them is the one reported.
    if (!game || !game->IsNetworkGame()) return;
    Lobby* lobby = LobbyInstance::Instance()->GetLobby();
    std::vector<LobbyMember> members;
    lobby->GetOtherMembers(members);
    if (members.empty()) return;
    lobby->ComplainAbout(members.front().id);
    HintRequest hint;
    hint.layout = game->hud ? game->hud->GetLayout() : nullptr;
    // The hint appears where the pointer is, which is over the button just released, and is
    // requested for 3 seconds.
    const vec2<int>& pointer = engInput::Instance()->pointer;
    hint.position = vec2<float>(static_cast<float>(pointer.x), static_cast<float>(pointer.y));
    hint.name = "Help";
    hint.text = LocalizeUtf8("ClaimSend");
    Helper::Instance()->ShowHint(hint, 3.0f);
    WriteLogLine("Claim send.");
}

void OptionsDialog::LoadPakSave() {
    Game* game = Game::PeekInstance();
    if (!game) return;
    // A save that does not load ends here with the number unchanged, so the next press tries the
    // same one again. After "pakslot1" has loaded, the next press asks for "pakslot2".
    if (!game->Load(L"saves/pakslot" + std::to_wstring(nextPakSave) + L".sav")) return;
    game->ApplyLoadedGame();
    ++nextPakSave;
}

// ---- Language -----------------------------------------------------------------------

void OptionsDialog::NextLanguage() { StepLanguage(true); }

void OptionsDialog::PrevLanguage() { StepLanguage(false); }

// Moves the selection by one and makes it the interface language without writing any file. With
// three languages, forward goes 0, 1, 2, 0; backward from 0 first sets 3 and then subtracts to
// reach 2. From -1, where nothing was selected, forward gives the first and backward the last.
void OptionsDialog::StepLanguage(bool forward) {
    engLayoutObject* langs = layout ? layout->FindObject("langs") : nullptr;
    if (!langs) return;
    languageChanged = false;
    const int count = langs->GetChildCount();
    if (forward) {
        selectedLanguage = selectedLanguage < count - 1 ? selectedLanguage + 1 : 0;
    } else {
        if (selectedLanguage < 1) selectedLanguage = count;
        selectedLanguage -= 1;
    }
    for (int i = 0; i < count; ++i) langs->GetChild(i)->SetFlag(engLayoutObject::FLAG_VISIBLE, i == selectedLanguage);
    engLayoutObject* selected = langs->GetChild(selectedLanguage);
    if (!selected) return;
    engLocal::Instance()->SetLanguage(selected->GetName());
    // Compared with the language named at opening or kept since, so stepping all the way round to
    // it clears the flag again.
    languageChanged = selected->GetName() != chosenLanguage;
}

// The light refresh used for previews and for taking one back. Wrapping and fonts are renewed
// first, so that the dialogs refresh their texts with both already in place.
void OptionsDialog::ApplyLanguageToInterface() {
    GameSettings::Instance()->UpdateLanguageWrap();
    FontRegistry::Instance()->ReloadAll();
    // A copy of the list: the loop stays sound whatever a dialog does.
    const std::vector<Dialog*> open = DialogManager::Instance()->dialogs;
    for (Dialog* dialog : open) dialog->RefreshTexts();
}

void OptionsDialog::ApplyLanguage() {
    engLayoutObject* langs = layout ? layout->FindObject("langs") : nullptr;
    // A selection of -1 means that the layout lists no language by the name read at opening and
    // the player has not stepped, so the file and the interface are left alone.
    if (!langs || selectedLanguage < 0 || selectedLanguage >= langs->GetChildCount()) return;
    chosenLanguage = langs->GetChild(selectedLanguage)->GetName();
    if (initialLanguage == chosenLanguage) {
        // A preview that ended where it began.
        engLocal::Instance()->SetLanguage(initialLanguage);
        return;
    }
    engLocal::Instance()->SetLanguage(chosenLanguage);
    const std::wstring path = LanguageFilePath();
    // The name is written alone, without a line end, and Open reads it back as the first line. A
    // failed write is only logged: the reload below still runs, so the choice holds for this
    // session.
    if (!FileSystemHelper::Instance()->ReplaceFile(path, chosenLanguage.data(), chosenLanguage.size()))
        engLog::Instance()->Write(engLog::Message(
            engLog::LEVEL_WARNING, "OptionsDialog: can't write 'lang.txt'; the language holds until the program ends"));
    ReloadLanguageData();
}

// The order matters: the game's data is put into the new language first, then the open dialogs
// refresh their texts, and last their layouts are unloaded and loaded again. The world, the
// managers and the game are each tested for null, so this also works from the menu with no level
// running.
void OptionsDialog::ReloadLanguageData() {
    GameSettings::Instance()->UpdateLanguageWrap();
    if (World* world = CurrentWorld)
        for (ResourceType& resource : world->resources) resource.Relocalize();
    TechTreeDialog::ReleaseSharedLayout();
    if (AIManager* board = AIManager::PeekInstance()) board->LoadNames("data/names.txt");
    // The technology texts are loaded before the nodes are relocalized, so that the nodes do not
    // pick up the previous language.
    LoadTechLocale();
    if (Reciper* reciper = Reciper::PeekInstance()) reciper->RelocalizeTechNodes();
    if (QuestsManager* quests = QuestsManager::PeekInstance()) quests->RelocalizeAll();
    FontRegistry::Instance()->ReloadAll();

    // One copy of the list serves both loops below, so the dialogs refreshed are the same ones
    // whose layouts are unloaded.
    const std::vector<Dialog*> open = DialogManager::Instance()->dialogs;
    for (Dialog* dialog : open) dialog->RefreshTexts();
    // Unloaded, every picture of a layout is read again from the new
    // language's folder when it loads.
    std::vector<engLayout*> unloaded;
    for (Dialog* dialog : open) {
        engLayout* own = dialog->GetLayout();
        if (!own) continue;
        // Noted before UnloadAll, which would erase the difference: only layouts that were loaded
        // are loaded again at the end, and one that was not stays unloaded.
        if (own->IsLoaded()) unloaded.push_back(own);
        own->UnloadAll();
    }

    SpineLayoutManager::Instance()->ReloadSkeletons();
    RelocalizeTutorial();
    RefreshSkillTexts();
    // Passes the mode the game is already in, so the mode keeps its value and the call is made
    // only for what else it does.
    if (Game* game = Game::PeekInstance()) game->SetSiegeMode(game->siegeMode);

    // A dialog draws only a loaded layout and only its Open loads it: the
    // menu and the panel under the options would otherwise never draw again.
    for (engLayout* own : unloaded) own->LoadAll();
}

void OptionsDialog::ApplyDisplayMode() {
    if (selectedDisplayMode < 0 || selectedDisplayMode >= static_cast<int32_t>(displayModes.size())) return;
    const DisplayModeEntry& mode = displayModes[static_cast<size_t>(selectedDisplayMode)];
    GameSettings* settings = GameSettings::Instance();
    // Read from the application again instead of from the dialog, as the check box has changed the
    // fullscreen member in the meantime.
    const bool currentlyFullscreen = g_App ? !g_App->IsWindowed() : false;
    // All three must match to leave the screen alone: at an unchanged 1920x1080, a toggled
    // full-screen box still causes a switch.
    if (mode.width == settings->width && mode.height == settings->height && fullscreen == currentlyFullscreen)
        return;
    settings->width = settings->width2 = mode.width;
    settings->height = settings->height2 = mode.height;
    // The engine receives the opposite of fullscreen, in the same sense as IsWindowed.
    if (g_Engine) g_Engine->SetVideoMode(mode.width, mode.height, !fullscreen);
    if (g_App) g_App->SetVideoMode(mode.width, mode.height);
}
