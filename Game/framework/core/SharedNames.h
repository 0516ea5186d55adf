// Names compared across the game program, hashed at compile time: comparing
// with one costs a single 32-bit compare and nothing runs at start-up.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/HashStringBase.h"
#include "framework/core/NameHash.h"

// Dialog results (0 means no result yet). Enter gives "ok", Escape "cancel".
inline constexpr uint32_t HASH_OK = NameHash("ok");
inline constexpr uint32_t HASH_CANCEL = NameHash("cancel");
inline constexpr uint32_t HASH_NO = NameHash("no");
inline constexpr uint32_t HASH_RETRY = NameHash("retry");
inline constexpr uint32_t HASH_NEW = NameHash("new");
inline constexpr uint32_t HASH_OPTIONS = NameHash("options");
inline constexpr uint32_t HASH_START = NameHash("start");
inline constexpr uint32_t HASH_LOAD = NameHash("load");
inline constexpr uint32_t HASH_GO_INVENTORY = NameHash("go_inventory");
// The task-complete dialog's button; its hash is that dialog's result.
inline constexpr HashStringBase<32> NAME_RODAD_TREE{"rodad_tree"};

// The club item, which drives tutorial steps.
inline constexpr HashStringBase<32> NAME_CLUB{"club"};

// Message key sent with bool true to each monster the game creates; only a
// bool true sets the creature's born-in-portal flag.
inline constexpr uint32_t HASH_BORN_IN_PORTAL = NameHash("BornInPortal");

// Images of the empty equipment slots 0..6.
inline constexpr int EQUIPMENT_SLOT_COUNT = 7;
inline constexpr const char* EQUIPMENT_SLOT_IMAGES[EQUIPMENT_SLOT_COUNT] = {
    "gfx/ui/new_interface/inventory/helmet", "gfx/ui/new_interface/inventory/boots",
    "gfx/ui/new_interface/inventory/body",   "gfx/ui/new_interface/inventory/pickaxe",
    "gfx/ui/new_interface/inventory/axe",    "gfx/ui/new_interface/inventory/weapon",
    "gfx/ui/new_interface/inventory/slot",
};
// The image of an empty slot; the empty text for any other index.
const std::string& GetEquipmentSlotImage(int slot);
