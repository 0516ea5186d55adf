/*
 * Packs two worker messages into fixed-size byte arrays and unpacks them again. Byte 0 holds the
 * kind, and the 32-bit fields sit at offsets that are multiples of four. Each Write and its Read
 * must name the same offsets, since nothing in the data describes the layout. A Read that finds
 * the wrong size answers false before it changes a field.
 */
#include "dwarves/WorkerMessages.h"

std::vector<uint8_t> NetMsgWorkerState::Write() const {
    std::vector<uint8_t> data(SIZE, 0);
    data[0] = MSG_WORKER_STATE;
    PutNetInt32(data, 4, identifier);
    PutNetInt32(data, 8, weapon);
    return data;
}

bool NetMsgWorkerState::Read(const NetMessage& message) {
    if (!NetMessageHasSize(message, SIZE, "NetMsgWorkerState")) return false;
    identifier = GetNetInt32(message.data, 4);
    weapon = GetNetInt32(message.data, 8);
    return true;
}

std::vector<uint8_t> NetMsgCreateOrMarkEntity::Write() const {
    std::vector<uint8_t> data(SIZE, 0);
    data[0] = MSG_CREATE_OR_MARK_ENTITY;
    PutNetInt32(data, 4, identifier);
    data[8] = create;
    data[9] = mark;
    // Five loads fill bytes 12 to 31 and seven slots bytes 32 to 59; a larger count would run into
    // the next field.
    for (int i = 0; i < CARRIED; ++i) PutNetInt32(data, 12 + 4 * static_cast<size_t>(i), carried[i]);
    for (int i = 0; i < SLOTS; ++i) PutNetInt32(data, 32 + 4 * static_cast<size_t>(i), equipment[i]);
    // Bytes 60-63 stay 0: nothing reads them.
    for (int i = 0; i < 3; ++i) PutNetInt32(data, 64 + 4 * static_cast<size_t>(i), tint[i]);
    PutNetInt32(data, 76, owner);
    return data;
}

bool NetMsgCreateOrMarkEntity::Read(const NetMessage& message) {
    if (!NetMessageHasSize(message, SIZE, "NetMsgCreateOrMarkEntity")) return false;
    identifier = GetNetInt32(message.data, 4);
    create = message.data[8];
    mark = message.data[9];
    for (int i = 0; i < CARRIED; ++i) carried[i] = GetNetInt32(message.data, 12 + 4 * static_cast<size_t>(i));
    for (int i = 0; i < SLOTS; ++i) equipment[i] = GetNetInt32(message.data, 32 + 4 * static_cast<size_t>(i));
    for (int i = 0; i < 3; ++i) tint[i] = GetNetInt32(message.data, 64 + 4 * static_cast<size_t>(i));
    owner = GetNetInt32(message.data, 76);
    return true;
}
