// The target messages a peer sends about one creature or building: an
// action (kind 36), damage to apply on the owner's side (kind 40) and the
// state blob (kind 49). Each reader checks the size and refuses non-finite
// numbers before anything is used.
#pragma once

#include <cstdint>
#include <vector>

#include "net/NetMessage.h"

class IEnemyBase;

constexpr uint8_t MSG_ENEMY_ACTION = 36;
constexpr uint8_t MSG_ENEMY_DAMAGE = 40;
constexpr uint8_t MSG_ENEMY_SIGNAL_BLOB = 48;
constexpr uint8_t MSG_ENEMY_STATE_BLOB = 49;
constexpr uint8_t MSG_CREATURE_OWNER = 51;

struct NetMsgEnemyAction {
    static constexpr size_t SIZE = 20;
    int32_t identifier = 0;
    int32_t action = 0;
    float b = 0.0f;
    float c = 0.0f;

    std::vector<uint8_t> Write() const;
    bool Read(const NetMessage& message);
};

struct NetMsgEnemyDamage {
    static constexpr size_t SIZE = 28;
    int32_t identifier = 0;
    int32_t attacker = 0;
    float amount = 0.0f;
    int32_t damageKind = 0;
    // The sender's game clock.
    float time = 0.0f;

    std::vector<uint8_t> Write() const;
    bool Read(const NetMessage& message);
};

struct NetMsgEnemyStateBlob {
    static constexpr size_t SIZE = 60;
    static constexpr size_t HEAD = 8;
    static constexpr size_t BLOB = 50;
    int32_t identifier = 0;
    uint8_t blob[BLOB] = {};

    std::vector<uint8_t> Write() const;
    bool Read(const NetMessage& message);
};

// A freed captive changed hands: the player who owns it now.
struct NetMsgCreatureOwner {
    static constexpr size_t SIZE = 12;
    int32_t identifier = 0;
    int32_t owner = 0;

    std::vector<uint8_t> Write() const;
    bool Read(const NetMessage& message);
};

// Kind 40 arrives at the owner of the target: it applies to a local target
// only, from an attacker that is none or a copy the sender owns, with a
// finite amount of 0 or more (cut to the target's maximum health: a blow
// larger than a weak creature's life is a fair kill). False with a log line
// otherwise; on success the attacker (or null) and the amount to apply.
bool AcceptEnemyDamage(IEnemyBase& target, const NetMessage& message, NetMsgEnemyDamage& out,
                       IEnemyBase*& attacker);
