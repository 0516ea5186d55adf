// The main in-game panel, the HUD (layout "ui_game"). Its skeletal-animation
// buttons play these animations; a finished animation is matched against
// them by hash, then text. Its panels come with the HUD.
#pragma once

#include <map>
#include <string>

#include "framework/core/HashStringBase.h"
#include "framework/core/iqArray.h"
#include "framework/core/vec2.h"
#include "framework/ui/Dialog.h"

class IEnemyBase;

class FastPanelDialog : public Dialog {
public:
    FastPanelDialog() : Dialog(false, "ui_game") {}
    // The Game decides per mode whether the HUD shows.
    void SetShown(bool value) { shown = value; }
    // The speed buttons show the selected speed; they come with the HUD.
    void UpdateSpeedButtons() {}
    // A quick slot's button shows its resource anew; the buttons come with
    // the HUD.
    void UpdateQuickSlot(int slot) { (void)slot; }
    // The HUD's dwarf selection; the panels that show it come with the HUD.
    void SelectWorker(IEnemyBase* worker) { selectedWorker = worker; }
    // The panels come with the HUD; until then a refresh is only counted.
    void Refresh() { ++refreshes; }
    // The next living dwarf, with its character panel; it comes with the HUD.
    void SelectNextWorker() {}
    // The quick slot of that number on the current page toggles; it comes
    // with the HUD.
    void ToggleQuickSlot(int number) { (void)number; }
    // The text of an element's hint ("%<argument>" of it); the HUD's hint
    // object that shows them comes with the HUD.
    void SetHintText(const std::string& var, int argument, const std::wstring& text) {
        (void)argument;
        hintTexts[var] = text;
    }
    std::map<std::string, std::wstring> hintTexts;

    // The refreshes of single panels; they come with the HUD.
    void RefreshHealth() {}
    // The mana counter shows the Game's mana.
    void RefreshMana() {}
    void RefreshSatiety() {}
    void RefreshResources(const iqArray<int>& resources) { (void)resources; }
    void RefreshPopulation() {}
    void RefreshMoney() {}
    void RefreshQuestCount() {}
    // The world's signs are collected into the mark list, which shows.
    void CollectMarks() {}
    void ShowMarkList() {}
    // The buttons that open the inventory and the dwarves' page.
    void SetDialogButtons(bool inventory, bool characters) {
        inventoryButtonShown = inventory;
        charactersButtonShown = characters;
    }
    // Where a picked-up item flies: the screen centre of the layout's
    // "inventory" (0) or "characters" (1) element; (0, 0) without it.
    vec2<float> GetButtonPoint(int button) const;
    // A button or quick slot (0..17) flashes to greet an item that flew to
    // it; the flash pictures come with the HUD, so flashes are counted.
    void FlashInventoryButton() { ++inventoryFlashes; }
    void FlashCharactersButton() { ++charactersFlashes; }
    void FlashQuickSlot(int slot) {
        if (slot >= 0 && slot < 18) ++quickSlotFlashes[slot];
    }
    // The "ui" and "fpanel" elements.
    void SetUiVisible(bool value) { uiVisible = value; }
    void SetPanelVisible(bool value) { panelVisible = value; }

    // A dialog of the game is open over the HUD.
    bool dialogOpen = false;
    // The panels refresh at the next update.
    uint8_t refreshPending = 0;
    bool inventoryButtonShown = true;
    bool charactersButtonShown = true;
    bool uiVisible = true;
    bool panelVisible = true;
    int32_t refreshes = 0;
    int32_t inventoryFlashes = 0;
    int32_t charactersFlashes = 0;
    int32_t quickSlotFlashes[18] = {};

    // The two selection indices; -1 none.
    int32_t selection[2] = {-1, -1};
    // The resource of the selected quick slot; -1 none.
    int32_t selectedResource = -1;
    // The sign button is down: the next world click places a sign.
    bool signPlacing = false;
    // The selected dwarf; not held.
    IEnemyBase* selectedWorker = nullptr;
    // The 18 quick slots' resources; -1 none.
    int32_t quickSlots[18] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

    static constexpr HashStringBase<32> ANI_1{"1"};
    static constexpr HashStringBase<32> ANI_2{"2"};
    static constexpr HashStringBase<32> ANI_1_IDLE{"1_idle"};
    static constexpr HashStringBase<32> ANI_2_IDLE{"2_idle"};
    static constexpr HashStringBase<32> ANI_PUSH{"push"};
    static constexpr HashStringBase<32> ANI_IDLE{"idle"};
    static constexpr HashStringBase<32> ANI_ON{"on"};
    static constexpr HashStringBase<32> ANI_OFF{"off"};
};
