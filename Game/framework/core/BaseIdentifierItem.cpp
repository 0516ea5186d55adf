/*
 * Stores an object's id as four bytes and makes new ids by hashing random bytes. Shifts fix the
 * byte order, so files do not depend on the machine's own.
 */
#include "framework/core/BaseIdentifierItem.h"

#include "framework/core/Random.h"
#include "framework/core/engFile.h"

bool BaseIdentifierItem::WriteIdentifier(engFile& file) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(id & 0xFFu), static_cast<unsigned char>((id >> 8) & 0xFFu),
        static_cast<unsigned char>((id >> 16) & 0xFFu), static_cast<unsigned char>(id >> 24)};
    return file.Write(bytes, 4, nullptr) != 0;
}

bool BaseIdentifierItem::ReadIdentifier(engFile& file) {
    // Filled with the present id, so bytes that a short read does not deliver keep their old
    // value.
    unsigned char bytes[4] = {static_cast<unsigned char>(id & 0xFFu),
                              static_cast<unsigned char>((id >> 8) & 0xFFu),
                              static_cast<unsigned char>((id >> 16) & 0xFFu),
                              static_cast<unsigned char>(id >> 24)};
    const bool ok = file.Read(bytes, 4, nullptr) != 0;
    id = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return ok;
}

uint32_t BaseIdentifierItem::GenerateId() {
    unsigned char bytes[32];
    // RandomRange(0, 255) as it draws: 256 divides 2^32, so every draw is
    // taken and the byte is its low eight bits.
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(GlobalRandom.Next() & 0xFFu);
    uint32_t hash = 5381;
    for (unsigned char b : bytes) {
        // A zero byte ends the input as in a C string; if the first is zero, the result is 5381.
        if (b == 0) break;
        // Signed byte widened to 16 bits: 0x80..0xFF become 0xFF80..0xFFFF.
        uint16_t value = static_cast<uint16_t>(static_cast<int16_t>(static_cast<signed char>(b)));
        if (value >= 'A' && value <= 'Z') value = static_cast<uint16_t>(value - 'A' + 'a');
        // Wraps modulo 2^32. A first byte 'A' is folded to 97 and gives 5381 * 33 + 97 = 177670.
        hash = hash * 33u + value;
    }
    return hash;
}
