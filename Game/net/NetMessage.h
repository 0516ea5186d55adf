// A message received from a peer as its handler hands it on: the bytes as
// they came and the key of the peer that sent them, taken from the
// transport (a payload never says who sent it). Beside it the little-endian
// field access that message writers and readers share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct NetMessage {
    const uint8_t* data = nullptr;
    size_t size = 0;
    int32_t sender = 0;
};

// Logs why a received message of that kind was refused; answers false.
bool RefuseNetMessage(const char* kind, const std::string& why);
// Whether the message holds at least size bytes; refuses it otherwise.
bool NetMessageHasSize(const NetMessage& message, size_t size, const char* kind);

inline void PutNetInt32(uint8_t* data, size_t offset, int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i) data[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

inline void PutNetInt32(std::vector<uint8_t>& data, size_t offset, int32_t value) {
    PutNetInt32(data.data(), offset, value);
}

inline void PutNetFloat(uint8_t* data, size_t offset, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutNetInt32(data, offset, static_cast<int32_t>(bits));
}

inline void PutNetFloat(std::vector<uint8_t>& data, size_t offset, float value) {
    PutNetFloat(data.data(), offset, value);
}

// The caller has checked that offset + 4 bytes lie within the message.
inline int32_t GetNetInt32(const uint8_t* data, size_t offset) {
    uint32_t bits = 0;
    for (size_t i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(data[offset + i]) << (8 * i);
    return static_cast<int32_t>(bits);
}

inline float GetNetFloat(const uint8_t* data, size_t offset) {
    const uint32_t bits = static_cast<uint32_t>(GetNetInt32(data, offset));
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
