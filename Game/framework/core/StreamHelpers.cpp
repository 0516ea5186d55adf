/*
 * Numbers are assembled and taken apart with shifts, so the stored byte order does not depend on
 * the machine. The global readers take bytes in place from a stream held in memory and hand other
 * streams to their streamfields twins, which copy through Read. Four-byte writers all end in
 * WriteUInt32, and strings and record counts are checked against a limit before their size is
 * used.
 */
#include "framework/core/StreamHelpers.h"

#include <cstring>
#include <vector>

#include "framework/core/StringHelpers.h"
#include "framework/core/engLog.h"

namespace {

bool ReadBytes(engFile& stream, uint8_t* bytes, unsigned count) {
    return stream.Read(bytes, count) != 0;
}

// Each byte is widened to uint32_t before its shift, so a top byte of 0x80 or more never reaches
// the sign bit of an int. Bytes 10 27 00 00 (hex) give 0x2710, that is 10000.
uint32_t FromLittleEndian(const uint8_t b[4]) {
    return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

}  // namespace

namespace streamfields {

bool ReadUInt32(engFile& stream, uint32_t* out) {
    if (!stream.IsValid()) return true;
    uint8_t bytes[4];
    if (!ReadBytes(stream, bytes, 4)) return false;
    if (out) *out = FromLittleEndian(bytes);
    return true;
}

bool ReadUInt8(engFile& stream, uint8_t* out) {
    if (!stream.IsValid()) return true;
    uint8_t byte = 0;
    if (!ReadBytes(stream, &byte, 1)) return false;
    if (out) *out = byte;
    return true;
}

bool ReadString(engFile& stream, std::string& out) {
    if (!stream.IsValid()) return true;
    uint32_t length = 0;
    // The qualifier is needed: engFile is a global type, so an unqualified call would also find
    // the global ReadUInt32 with the same parameters and be ambiguous.
    if (!streamfields::ReadUInt32(stream, &length)) return false;
    // Checked before the vector is made, so a damaged length cannot ask for gigabytes.
    if (length > MAX_SAVE_STRING_FIELD) return false;
    std::vector<char> bytes(length);
    if (length > 0 && !ReadBytes(stream, reinterpret_cast<uint8_t*>(bytes.data()), length))
        return false;
    size_t end = 0;
    while (end < bytes.size() && bytes[end] != 0) ++end;
    // A text WriteString would refuse is refused here too.
    if (end > MAX_SAVE_STRING_BYTES) return false;
    out.assign(bytes.data(), end);
    return true;
}

bool ReadRecordCount(engFile& stream, int32_t* count, int recordBytes) {
    int32_t value = 0;
    if (!ReadInt32(stream, &value)) return false;
    if (!stream.IsValid()) value = 0;
    // Measured after the count was read, so its own four bytes are not included. With 100 bytes
    // left and records of 12, a count of 8 passes (96) and 9 is refused (108). The product is
    // 64-bit because a large count would overflow an int.
    const int64_t remaining = int64_t{stream.GetSize()} - stream.Tell();
    if (value < 0 || int64_t{value} * recordBytes > remaining) return false;
    if (count) *count = value;
    return true;
}

}  // namespace streamfields

bool ReadString(engFile& stream, std::string& out) {
    ByteReader* memory = stream.Memory();
    if (!memory) return streamfields::ReadString(stream, out);
    const uint8_t* head = memory->Take(4);
    if (!head) return false;
    const uint32_t length = ByteReader::LittleEndian32(head);
    if (length > MAX_SAVE_STRING_FIELD) return false;
    // An empty field takes nothing more; head only stands in as a non-null pointer, so that null
    // below always means too few bytes. No text is read from it, as end is then 0.
    const uint8_t* text = length > 0 ? memory->Take(length) : head;
    if (!text) return false;
    const char* chars = reinterpret_cast<const char*>(text);
    // The search is bounded by length because a damaged field may lack its terminating zero.
    const size_t end = length > 0 ? strnlen(chars, length) : 0;
    // A text WriteString would refuse is refused here too.
    if (end > MAX_SAVE_STRING_BYTES) return false;
    out.assign(chars, end);
    return true;
}

bool ReadRecordCount(engFile& stream, int32_t* count, int recordBytes) {
    ByteReader* memory = stream.Memory();
    if (!memory) return streamfields::ReadRecordCount(stream, count, recordBytes);
    const uint8_t* bytes = memory->Take(4);
    if (!bytes) return false;
    const int32_t value = static_cast<int32_t>(ByteReader::LittleEndian32(bytes));
    if (value < 0 || int64_t{value} * recordBytes > static_cast<int64_t>(memory->Remaining())) return false;
    if (count) *count = value;
    return true;
}

bool WriteUInt32(engFile& stream, uint32_t value) {
    if (!stream.IsValid()) return false;
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return stream.Write(bytes, 4) != 0;
}

bool WriteInt32(engFile& stream, int32_t value) {
    return WriteUInt32(stream, static_cast<uint32_t>(value));
}

// The bit pattern is copied, not converted, so ReadFloat restores the same value: 1.0f is
// 0x3F800000 and is stored as 00 00 80 3F.
bool WriteFloat(engFile& stream, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return WriteUInt32(stream, bits);
}

bool WriteUInt8(engFile& stream, uint8_t value) {
    if (!stream.IsValid()) return false;
    return stream.Write(&value, 1) != 0;
}

bool WriteString(engFile& stream, const std::string& text) {
    if (!stream.IsValid()) return false;
    if (text.size() > MAX_SAVE_STRING_BYTES) {
        std::string line = "WriteString() text of %1 bytes is longer than %2, not written";
        // Fills %1, which leaves %2 as the lowest placeholder for the next call; swapping the two
        // calls would swap the numbers.
        FormatArg(line, std::to_string(text.size()));
        FormatArgInt(line, static_cast<int>(MAX_SAVE_STRING_BYTES));
        engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, line));
        return false;
    }
    // The stored length counts the terminating zero: "abc" is written as length 4 and four bytes.
    // A text with a zero inside is written whole but reads back only up to that zero.
    const uint32_t length = static_cast<uint32_t>(text.size()) + 1;
    const bool lengthWritten = WriteUInt32(stream, length);
    // c_str() carries the terminating zero as the last of the length bytes.
    const bool textWritten = stream.Write(text.c_str(), length) != 0;
    return lengthWritten && textWritten;
}
