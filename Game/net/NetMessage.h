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
// Refuses a message that no honest peer of this build sends (a cap passed,
// a forbidden change, a number no client asks for) and notes that its
// sender broke the rules, so that the host drops it from the match.
bool BreakNetRule(const char* kind, const std::string& why);
// Whether a rule was broken since the last call; clears the note.
bool TakeNetRuleBroken();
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

inline void PutNetUint32(uint8_t* data, size_t offset, uint32_t value) {
    PutNetInt32(data, offset, static_cast<int32_t>(value));
}

inline uint32_t GetNetUint32(const uint8_t* data, size_t offset) {
    return static_cast<uint32_t>(GetNetInt32(data, offset));
}

inline void PutNetUint16(uint8_t* data, size_t offset, uint16_t value) {
    data[offset] = static_cast<uint8_t>(value);
    data[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline uint16_t GetNetUint16(const uint8_t* data, size_t offset) {
    return static_cast<uint16_t>(data[offset] | (data[offset + 1] << 8));
}

inline void PutNetInt16(uint8_t* data, size_t offset, int16_t value) {
    PutNetUint16(data, offset, static_cast<uint16_t>(value));
}

inline int16_t GetNetInt16(const uint8_t* data, size_t offset) {
    return static_cast<int16_t>(GetNetUint16(data, offset));
}

// A zero-terminated text in a field of field bytes: at most field - 1
// characters go, the rest of the field stays zero.
inline void PutNetText(uint8_t* data, size_t offset, size_t field, const std::string& text) {
    if (field == 0) return;
    const size_t length = text.size() < field - 1 ? text.size() : field - 1;
    std::memcpy(data + offset, text.data(), length);
    std::memset(data + offset + length, 0, field - length);
}

// The text of a field of field bytes; false when no zero ends it inside
// the field (out is left empty then).
inline bool GetNetText(const uint8_t* data, size_t offset, size_t field, std::string& out) {
    const void* end = std::memchr(data + offset, 0, field);
    out.clear();
    if (!end) return false;
    out.assign(reinterpret_cast<const char*>(data + offset),
               static_cast<size_t>(static_cast<const uint8_t*>(end) - (data + offset)));
    return true;
}
