// The list of the player's fifteen save slots, between the main menu and a
// game: a slot with a custom game loads, a campaign slot leads to the planet
// choice, an empty one to the choice of a new campaign or custom game; a slot
// can be renamed and deleted. A slot whose header this game cannot read
// shows as damaged: it is never loaded or played over, only deleted.
#pragma once

#include <cstdint>
#include <string>

#include "framework/ui/Dialog.h"

class SelectSlotDialog : public Dialog {
public:
    SelectSlotDialog();

    // Reads the slot headers again, then fills the list.
    void Open() override;
    int OnButton(const engLayoutRequest& event) override;
    // While renaming, Enter keeps the name and Escape drops it; the keys go
    // on to the name input instead of answering.
    void OnKey(int key, bool down) override;
    // Back on top after the planet choice or the custom game: shown again,
    // with the headers read again.
    void OnActivate() override;

    // Every row of "slots" from the slot headers, then the groups and
    // buttons of the current state.
    void RefreshList();
    void RefreshButtons();
    // The typed name becomes the selected slot's title and is written.
    void ApplyRename();
    void CancelRename();
    // The slot's header into its "info", the old one kept as "info.bak";
    // false when the slot is damaged or the write failed (nothing changed
    // on disk then).
    bool SaveSlotHeader(int slot);

    // -1: none.
    int32_t selectedSlot = -1;
    // The choice between a campaign and a custom game for an empty slot.
    bool newGameMode = false;
    bool renaming = false;
    bool deleteConfirmation = false;
    std::wstring typedName;

private:
    // The slot folder's files are deleted and the headers read again.
    void DeleteSelectedSlot();
    // Hidden while the planet choice or the custom game stands over it.
    void SetDrawing(bool on);
};
