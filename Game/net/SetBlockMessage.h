// A block the peer set (message kind 22): +4 int32 x, +8 int32 y, +12 int32
// block type, +16 foreground, +17 block-instance change, +20 int32 player
// (the payload's word, never taken for the sender).
#pragma once

#include <cstddef>
#include <cstdint>

struct NetMessage;

constexpr uint8_t NET_MSG_SET_BLOCK = 22;
constexpr size_t NET_MSG_SET_BLOCK_SIZE = 24;

// The light step of a set-block message: the lamp at the cell is switched on
// as the peer's change. Only a cell of the grid holding a block with both
// "light" and "switch" switches; a short message or any other cell is logged
// and refused (false).
bool ApplySetBlockLight(const NetMessage& message);
