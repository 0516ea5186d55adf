// The online service's 64-bit identifier of a user or a lobby; 0 is none.
// On the wire it is two uint32, the low word first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/NetMessage.h"

struct PeerId {
    uint64_t value = 0;

    constexpr PeerId() = default;
    constexpr explicit PeerId(uint64_t v) : value(v) {}

    constexpr uint32_t Low() const { return static_cast<uint32_t>(value); }
    constexpr uint32_t High() const { return static_cast<uint32_t>(value >> 32); }
    constexpr bool IsValid() const { return value != 0; }
    static constexpr PeerId FromWords(uint32_t low, uint32_t high) {
        return PeerId((static_cast<uint64_t>(high) << 32) | low);
    }

    // The caller has checked that offset + 8 bytes lie within the buffer.
    void Put(uint8_t* data, size_t offset) const {
        PutNetUint32(data, offset, Low());
        PutNetUint32(data, offset + 4, High());
    }
    static PeerId Get(const uint8_t* data, size_t offset) {
        return FromWords(GetNetUint32(data, offset), GetNetUint32(data, offset + 4));
    }

    friend constexpr bool operator==(PeerId a, PeerId b) { return a.value == b.value; }
    friend constexpr bool operator!=(PeerId a, PeerId b) { return a.value != b.value; }
    friend constexpr bool operator<(PeerId a, PeerId b) { return a.value < b.value; }
};
