/*
 * Turns the creature messages into bytes for the peer and back. Each Write starts from a zeroed
 * buffer of the message's fixed size, puts the kind in byte 0 and the fields at fixed offsets, so
 * the gaps between them go out as zeros. Each Read checks the size first, takes the fields from
 * the same offsets and, where floats are carried, refuses the message if one is not finite. The
 * fields are already overwritten by then, so a struct whose Read answered false must not be used.
 * An offset changed in a Write has to change in its Read too.
 */
#include "creatures/BattleMessages.h"

#include <cmath>
#include <cstring>
#include <string>


namespace {

bool Finite(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// The two signed bytes at 16 and 24 are each followed by three zero bytes, which keeps the next
// field on a multiple of four and the record at 28 bytes. The caller's out must have room for all
// of them.
void PutRecord(uint8_t* out, const CreatureStateRecord& r) {
    std::vector<uint8_t> data(CreatureStateRecord::SIZE, 0);
    PutNetInt32(data, 0, r.identifier);
    PutNetFloat(data, 4, r.rotation);
    PutNetFloat(data, 8, r.health);
    PutNetFloat(data, 12, r.maxHealth);
    data[16] = static_cast<uint8_t>(r.facing);
    PutNetFloat(data, 20, r.speedRatio);
    data[24] = static_cast<uint8_t>(r.collideProperty);
    std::memcpy(out, data.data(), data.size());
}

}  // namespace

std::array<uint8_t, CreatureStateRecord::SIZE> CreatureStateRecord::Write() const {
    std::array<uint8_t, SIZE> out{};
    PutRecord(out.data(), *this);
    return out;
}

bool CreatureStateRecord::operator==(const CreatureStateRecord& o) const {
    // The floats are compared exactly, so the smallest change counts as a difference, and a record
    // holding a NaN is unequal even to itself.
    return identifier == o.identifier && rotation == o.rotation && health == o.health && maxHealth == o.maxHealth &&
           facing == o.facing && speedRatio == o.speedRatio && collideProperty == o.collideProperty;
}

std::vector<uint8_t> NetMsgCreatureState::Write() const {
    std::vector<uint8_t> data(SIZE, 0);
    data[0] = MSG_CREATURE_STATE;
    PutRecord(&data[4], record);
    return data;
}

bool NetMsgCreatureState::Read(const NetMessage& message) {
    if (!NetMessageHasSize(message, SIZE, "NetMsgCreatureState")) return false;
    // From here the offsets are those of PutRecord: health at 8 in the record is byte 12 of the
    // message.
    const uint8_t* d = message.data + 4;
    record.identifier = GetNetInt32(d, 0);
    record.rotation = GetNetFloat(d, 4);
    record.health = GetNetFloat(d, 8);
    record.maxHealth = GetNetFloat(d, 12);
    record.facing = static_cast<int8_t>(d[16]);
    record.speedRatio = GetNetFloat(d, 20);
    record.collideProperty = static_cast<int8_t>(d[24]);
    // A NaN has to stop here: health that is none would pass through the clamp in
    // Creature::ChangeHealth unchanged.
    if (!Finite({record.rotation, record.health, record.maxHealth, record.speedRatio}))
        return RefuseNetMessage("NetMsgCreatureState", "a value is not finite");
    return true;
}

std::vector<uint8_t> NetMsgCreaturePosition::Write() const {
    std::vector<uint8_t> data(SIZE, 0);
    data[0] = MSG_CREATURE_POSITION;
    PutNetFloat(data, 4, time);
    PutNetInt32(data, 8, identifier);
    PutNetFloat(data, 12, x);
    PutNetFloat(data, 16, y);
    return data;
}

bool NetMsgCreaturePosition::Read(const NetMessage& message) {
    if (!NetMessageHasSize(message, SIZE, "NetMsgCreaturePosition")) return false;
    time = GetNetFloat(message.data, 4);
    identifier = GetNetInt32(message.data, 8);
    x = GetNetFloat(message.data, 12);
    y = GetNetFloat(message.data, 16);
    if (!Finite({time, x, y})) return RefuseNetMessage("NetMsgCreaturePosition", "a value is not finite");
    return true;
}

std::vector<uint8_t> NetMsgCreatureAnimation::Write() const {
    std::vector<uint8_t> data(SIZE, 0);
    data[0] = MSG_CREATURE_ANIMATION;
    PutNetInt32(data, 4, identifier);
    data[8] = animationIndex;
    PutNetInt32(data, 12, action);
    data[16] = flag;
    return data;
}

bool NetMsgCreatureAnimation::Read(const NetMessage& message) {
    if (!NetMessageHasSize(message, SIZE, "NetMsgCreatureAnimation")) return false;
    identifier = GetNetInt32(message.data, 4);
    animationIndex = message.data[8];
    action = GetNetInt32(message.data, 12);
    flag = message.data[16];
    return true;
}

std::vector<uint8_t> NetMsgCreatureAction::Write() const {
    std::vector<uint8_t> data(SIZE, 0);
    data[0] = MSG_CREATURE_ACTION;
    PutNetInt32(data, 4, identifier);
    data[8] = job;
    data[9] = state;
    return data;
}

bool NetMsgCreatureAction::Read(const NetMessage& message) {
    if (!NetMessageHasSize(message, SIZE, "NetMsgCreatureAction")) return false;
    identifier = GetNetInt32(message.data, 4);
    job = message.data[8];
    state = message.data[9];
    return true;
}

std::vector<uint8_t> NetMsgCreatureSpawn::Write() const {
    std::vector<uint8_t> data(SIZE, 0);
    data[0] = MSG_CREATURE_SPAWN;
    PutNetInt32(data, 4, identifier);
    // At most 29 characters are copied into bytes 8 to 37, and the zeroed buffer supplies the end
    // of the name, so byte 37 stays zero even for a longer one.
    std::memcpy(&data[8], kindName, strnlen(kindName, NAME_BYTES - 1));
    data[38] = create;
    data[39] = remove;
    PutNetInt32(data, 40, ownerKey);
    PutNetFloat(data, 44, x);
    PutNetFloat(data, 48, y);
    return data;
}

bool NetMsgCreatureSpawn::Read(const NetMessage& message) {
    if (!NetMessageHasSize(message, SIZE, "NetMsgCreatureSpawn")) return false;
    identifier = GetNetInt32(message.data, 4);
    std::memset(kindName, 0, sizeof kindName);
    // Takes 29 bytes whatever they hold; the thirtieth stays zero from the memset and ends the
    // name.
    std::memcpy(kindName, message.data + 8, NAME_BYTES - 1);
    create = message.data[38];
    remove = message.data[39];
    ownerKey = message.sender;
    x = GetNetFloat(message.data, 44);
    y = GetNetFloat(message.data, 48);
    if (!Finite({x, y})) return RefuseNetMessage("NetMsgCreatureSpawn", "a position is not finite");
    return true;
}
