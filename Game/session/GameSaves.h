// The table of the player's fifteen save slots: per slot the header of its
// "info" file, or nothing where the slot holds no game.
#pragma once

#include <string>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "session/GameSaveHeader.h"

class GameSaves : public ReferenceCount, public IInstance<GameSaves> {
public:
    static constexpr int SLOT_COUNT = 15;

    // Reads every slot's header.
    GameSaves();
    GameSaves(const GameSaves&) = delete;
    GameSaves& operator=(const GameSaves&) = delete;

    // "<user folder>/saves/slot<slot + 1>/"; empty for a negative slot.
    static std::wstring SlotFolder(int slot);

    // A damaged "info" still marks its slot as used, with the fields read
    // before the damage.
    void Refresh();
    bool HasSave(int slot) const;

    Ref<GameSaveHeader> slots[SLOT_COUNT];
};
