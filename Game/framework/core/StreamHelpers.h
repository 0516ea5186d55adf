// Fields of save games and the profile over an engFile: four-byte numbers in
// little-endian order, single bytes, and save strings (int32 length + 1, the
// bytes, a terminating zero; at most 1000 for the length field).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "framework/core/engFile.h"

// The largest length field a save-string reader accepts: texts of up to
// 999 bytes survive a write and a read.
inline constexpr uint32_t MAX_SAVE_STRING_FIELD = 1000;
inline constexpr size_t MAX_SAVE_STRING_BYTES = MAX_SAVE_STRING_FIELD - 1;

// The same reads through the stream's Read, for streams not held in memory.
namespace streamfields {
bool ReadUInt32(engFile& stream, uint32_t* out);
bool ReadUInt8(engFile& stream, uint8_t* out);
bool ReadString(engFile& stream, std::string& out);
bool ReadRecordCount(engFile& stream, int32_t* count, int recordBytes);
}  // namespace streamfields

// A stream that is not open reads nothing and answers true, so a loader handed
// a closed stream keeps its defaults. out is changed only by a complete read.
// A stream held in memory is read in place: a save has millions of fields.
inline bool ReadUInt32(engFile& stream, uint32_t* out) {
    ByteReader* memory = stream.Memory();
    if (!memory) return streamfields::ReadUInt32(stream, out);
    const uint8_t* bytes = memory->Take(4);
    if (!bytes) return false;
    if (out) *out = ByteReader::LittleEndian32(bytes);
    return true;
}
inline bool ReadInt32(engFile& stream, int32_t* out) {
    uint32_t value = out ? static_cast<uint32_t>(*out) : 0u;
    if (!ReadUInt32(stream, &value)) return false;
    if (out) *out = static_cast<int32_t>(value);
    return true;
}
inline bool ReadFloat(engFile& stream, float* out) {
    uint32_t bits = 0;
    if (out) std::memcpy(&bits, out, 4);
    if (!ReadUInt32(stream, &bits)) return false;
    if (out) std::memcpy(out, &bits, 4);
    return true;
}
inline bool ReadUInt8(engFile& stream, uint8_t* out) {
    ByteReader* memory = stream.Memory();
    if (!memory) return streamfields::ReadUInt8(stream, out);
    const uint8_t* byte = memory->Take(1);
    if (!byte) return false;
    if (out) *out = *byte;
    return true;
}
// False on a closed stream or a length field above 1000 (the four length
// bytes are then consumed); out keeps its value on every failure.
bool ReadString(engFile& stream, std::string& out);

// An int32 count of records of at least recordBytes each: false unless it is
// 0 or more and that many records fit in the bytes that remain, so that no
// loop or allocation trusts a count the stream cannot hold. A closed stream
// reads 0.
bool ReadRecordCount(engFile& stream, int32_t* count, int recordBytes);

// False on a closed stream or a short write.
bool WriteInt32(engFile& stream, int32_t value);
bool WriteUInt32(engFile& stream, uint32_t value);
bool WriteFloat(engFile& stream, float value);
bool WriteUInt8(engFile& stream, uint8_t value);
// A text its reader would refuse (above 999 bytes) is not written: false and
// a log line. Otherwise both the length and the bytes are written, even when
// the first write fails; true only when both succeeded.
bool WriteString(engFile& stream, const std::string& text);
