// The settings window: the three volumes and two-finger scrolling, which act
// at once; the interface language, previewed at once and kept on "ok"; the
// display resolution and full screen, applied on "ok"; and the service
// buttons (the support archive, a complaint about the opponent of a network
// match, prepared save games).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/ui/Dialog.h"

// One resolution offered: its size and the text "cur_res" shows for it.
struct DisplayModeEntry {
    int width = 0;
    int height = 0;
    std::string label;
};

class OptionsDialog : public Dialog {
public:
    // Phones see the whole window at 0.8 of its size.
    OptionsDialog();

    // Fills the controls from the live settings, then opens.
    void Open() override;
    // Acts on the sliders, check boxes and buttons; never a result of its
    // own ("ok" and "cancel" are the base dialog's).
    int OnButton(const engLayoutRequest& event) override;
    // Enter does what "ok" does and Escape what "cancel" does before the
    // base dialog answers with them.
    void OnKey(int key, bool down) override;

    // The full-screen check box follows the application's window mode.
    void ShowFullscreen();
    // The next or previous child of "langs" (wrapping around) becomes the
    // shown one and the interface language.
    void NextLanguage();
    void PrevLanguage();
    // On "ok": the selected language is kept and, when it is not the one
    // the dialog opened with, written to "lang.txt" and every text of the
    // game is read again.
    void ApplyLanguage();
    // On "ok": the selected resolution and the full-screen choice, when they
    // differ from the current ones, become the settings and the engine
    // switches at its next loop turn.
    void ApplyDisplayMode();

    // After each language step: line wrapping, fonts and the texts of every
    // open dialog follow the interface language.
    static void ApplyLanguageToInterface();
    // After a language is kept: every text the game holds is read again in
    // the new language, and every open dialog's layout with its pictures.
    static void ReloadLanguageData();

    float savedMusicVolume = 0.0f;
    float savedAmbientVolume = 0.0f;
    float savedSoundVolume = 0.0f;
    // The shown child of "langs"; -1 none.
    int32_t selectedLanguage = -1;
    // The selected language is not the one "lang.txt" named at opening.
    bool languageChanged = false;
    // What "lang.txt" named at opening (else the interface language), later
    // the language kept.
    std::string chosenLanguage;
    std::string initialLanguage;
    std::vector<DisplayModeEntry> displayModes;
    // Index into displayModes; -1 none.
    int32_t selectedDisplayMode = -1;
    bool fullscreen = true;

    // The number of the next prepared save "saves/pakslot<n>.sav": 1 at the
    // start of the program, raised by each one that loads.
    static inline int32_t nextPakSave = 1;

private:
    // "cancel" and Escape: the volumes of the opening and the initial
    // language back.
    void RestoreOpeningSettings();
    void ShowDisplayMode();
    void StepLanguage(bool forward);
    void Complain();
    void LoadPakSave();
};
