// The creature messages of the combat layer: state (kind 26, one record as
// the handler hands it on), position (27), animation event (28), job and
// state (35) and spawn or removal (42). Each reader checks the size before
// a field is read and refuses non-finite numbers.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "net/NetMessage.h"

constexpr uint8_t MSG_CREATURE_STATE = 26;
constexpr uint8_t MSG_CREATURE_POSITION = 27;
constexpr uint8_t MSG_CREATURE_ANIMATION = 28;
constexpr uint8_t MSG_CREATURE_ACTION = 35;
constexpr uint8_t MSG_CREATURE_SPAWN = 42;

// What a local creature sends of its state, five records to a message.
struct CreatureStateRecord {
    static constexpr size_t SIZE = 28;
    int32_t identifier = 0;
    float rotation = 0.0f;
    float health = 0.0f;
    float maxHealth = 0.0f;
    int8_t facing = 0;
    float speedRatio = 1.0f;
    int8_t collideProperty = 0;

    std::array<uint8_t, SIZE> Write() const;
    bool operator==(const CreatureStateRecord& other) const;
    bool operator!=(const CreatureStateRecord& other) const { return !(*this == other); }
};

// Kind 26 as a creature receives it: the record from byte 4.
struct NetMsgCreatureState {
    static constexpr size_t SIZE = 4 + CreatureStateRecord::SIZE;
    CreatureStateRecord record;

    std::vector<uint8_t> Write() const;
    bool Read(const NetMessage& message);
};

// Kind 27 as a creature receives it: the sender's clock, then its record.
struct NetMsgCreaturePosition {
    static constexpr size_t SIZE = 20;
    float time = 0.0f;
    int32_t identifier = 0;
    float x = 0.0f;
    float y = 0.0f;

    std::vector<uint8_t> Write() const;
    bool Read(const NetMessage& message);
};

struct NetMsgCreatureAnimation {
    static constexpr size_t SIZE = 20;
    // 0 start, 2 pause, 3 resume.
    static constexpr int32_t START = 0;
    static constexpr int32_t PAUSE = 2;
    static constexpr int32_t RESUME = 3;
    int32_t identifier = 0;
    uint8_t animationIndex = 0;
    int32_t action = START;
    uint8_t flag = 0;

    std::vector<uint8_t> Write() const;
    bool Read(const NetMessage& message);
};

struct NetMsgCreatureAction {
    static constexpr size_t SIZE = 12;
    int32_t identifier = 0;
    uint8_t job = 0;
    uint8_t state = 0;

    std::vector<uint8_t> Write() const;
    bool Read(const NetMessage& message);
};

struct NetMsgCreatureSpawn {
    static constexpr size_t SIZE = 52;
    static constexpr size_t NAME_BYTES = 30;
    int32_t identifier = 0;
    // At most 29 characters and a terminating zero.
    char kindName[NAME_BYTES] = {};
    uint8_t create = 0;
    uint8_t remove = 0;
    // The sender's lobby key; a reader takes the owner from the transport.
    int32_t ownerKey = 0;
    float x = 0.0f;
    float y = 0.0f;

    std::vector<uint8_t> Write() const;
    // The name ends within its 30 bytes whatever the sender wrote; the
    // owner key becomes the transport's sender.
    bool Read(const NetMessage& message);
};
