// The messages a dwarf's owner sends about it: the weapon in hand (kind 29)
// and the description that creates, updates or removes its copy (kind 30).
// The action of kind 36 is the target's (creatures/EnemyMessages.h). Each
// reader checks the size before a field is read.
#pragma once

#include <cstdint>
#include <vector>

#include "net/NetMessage.h"

constexpr uint8_t MSG_WORKER_STATE = 29;
constexpr uint8_t MSG_CREATE_OR_MARK_ENTITY = 30;

struct NetMsgWorkerState {
    static constexpr size_t SIZE = 12;
    int32_t identifier = 0;
    int32_t weapon = -1;

    std::vector<uint8_t> Write() const;
    bool Read(const NetMessage& message);
};

struct NetMsgCreateOrMarkEntity {
    static constexpr size_t SIZE = 80;
    static constexpr int CARRIED = 5;
    static constexpr int SLOTS = 7;
    int32_t identifier = 0;
    uint8_t create = 0;
    uint8_t mark = 0;
    // -1 where the dwarf carries fewer.
    int32_t carried[CARRIED] = {-1, -1, -1, -1, -1};
    int32_t equipment[SLOTS] = {-1, -1, -1, -1, -1, -1, -1};
    int32_t tint[3] = {0, 0, 0};
    // The sender's lobby key as it wrote it; a receiver trusts the transport.
    int32_t owner = 0;

    std::vector<uint8_t> Write() const;
    bool Read(const NetMessage& message);
};

// The receivers, handed a message as the transport delivered it. Each
// changes only a dwarf copy that the sender owns and answers false, with a
// log line, for anything refused.
// Kind 29. About one of this side's dwarves it changes nothing: the dwarf
// answers with its own weapon.
bool ApplyWorkerStateMessage(const NetMessage& message);
// Kind 30: create makes the sender's copy (or updates the one it has), mark
// removes it, neither updates its equipment and load.
bool ApplyCreateOrMarkEntityMessage(const NetMessage& message);
// Kind 36 about a dwarf copy, or about another target the sender owns.
bool ApplyEnemyActionMessage(const NetMessage& message);
