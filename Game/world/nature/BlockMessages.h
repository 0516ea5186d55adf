// The block-instance messages a peer sends: a hit on a block's instance
// (kind 31) and the instance half of a block change (kind 22). Each reader
// checks the size first; the receivers apply a message without sending
// anything back.
#pragma once

#include <cstdint>
#include <vector>

#include "net/NetMessage.h"
#include "world/nature/BlocksManager.h"

constexpr uint8_t MSG_SET_BLOCK = 22;
constexpr uint8_t MSG_BLOCK_INSTANCE_STATE = 31;

// The pending attack record at offset 8.
struct NetMsgBlockInstanceState {
    static constexpr size_t SIZE = 32;
    static constexpr size_t RECORD = 8;
    PendingBlockAttack record;

    std::vector<uint8_t> Write() const;
    bool Read(const NetMessage& message);
};

struct NetMsgSetBlock {
    static constexpr size_t SIZE = 24;
    int32_t x = 0;
    int32_t y = 0;
    int32_t typeIndex = -1;
    uint8_t foreground = 0;
    uint8_t instance = 0;
    // The change starts a block fall.
    uint8_t fall = 0;
    int32_t player = -1;

    std::vector<uint8_t> Write() const;
    bool Read(const NetMessage& message);
};

// Kind 31: the hit is replayed on the current manager when the cell lies in
// the grid and the attacker is none (0) or a remote copy the sender owns.
// False with a log line otherwise.
bool ReceiveBlockInstanceState(const NetMessage& message);

// The block-instance change of kind 22: from the host, or at a cell the
// sending player owns, the instance of the cell is fetched or created.
// fromHost and senderPlayer come from the transport.
bool ReceiveBlockInstanceChange(const NetMessage& message, bool fromHost, int senderPlayer);
