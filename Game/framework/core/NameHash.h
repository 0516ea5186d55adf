// The hash under which the game program names things: h = h * 65599 + byte,
// from 0, with A..Z folded to a..z and each byte taken as signed.
#pragma once

#include <cstdint>
#include <string_view>

constexpr uint32_t NameHashStep(uint32_t hash, char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Bytes 0x80..0xFF enter as -128..-1, sign-extended to 32 bits.
    const int32_t value = static_cast<signed char>(c);
    return hash * 65599u + static_cast<uint32_t>(value);
}

// Hashes the text up to its first NUL; null and "" give 0.
constexpr uint32_t NameHash(const char* text) {
    uint32_t hash = 0;
    if (!text) return hash;
    for (; *text; ++text) hash = NameHashStep(hash, *text);
    return hash;
}

// The same rule over a view; a NUL inside it ends the text as in a C buffer.
constexpr uint32_t NameHash(std::string_view text) {
    uint32_t hash = 0;
    for (char c : text) {
        if (c == 0) break;
        hash = NameHashStep(hash, c);
    }
    return hash;
}
