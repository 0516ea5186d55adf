// The table of the player's fifteen save slots: per slot the header of its
// "info" file, or nothing where the slot holds no game or a header that
// cannot be read.
#pragma once

#include <string>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "session/GameSaveHeader.h"

class GameSaves : public ReferenceCount, public IInstance<GameSaves> {
public:
    static constexpr int SLOT_COUNT = 15;
    // The slot list's text for a damaged slot (%1 the slot's number): it
    // must not look empty, or the player would start a game over it.
    static constexpr const char* DAMAGED_SLOT_TEXT = "DamagedSlot";

    // Reads every slot's header.
    GameSaves();
    GameSaves(const GameSaves&) = delete;
    GameSaves& operator=(const GameSaves&) = delete;

    // "<user folder>/saves/slot<slot + 1>/"; empty for a negative slot.
    static std::wstring SlotFolder(int slot);

    // Reads every slot's "info" again, after removing the temporary files
    // an interrupted save left in the slot folders. An "info" that exists
    // but does not read (cut, damaged, or of a later game) makes its slot
    // damaged: no header, a log line, and its files stay as they are.
    void Refresh();
    bool HasSave(int slot) const;
    // The slot holds an "info" this game cannot read: it is neither loaded
    // nor written over, nor taken for a free slot.
    bool IsDamaged(int slot) const;
    // Marks a slot whose "info" failed to read after the table was filled.
    void MarkDamaged(int slot);

    Ref<GameSaveHeader> slots[SLOT_COUNT];
    bool damaged[SLOT_COUNT] = {};
};
