// Fields of save games and the profile over an engFile: four-byte numbers in
// little-endian order, single bytes, and save strings (int32 length + 1, the
// bytes, a terminating zero; at most 1000 for the length field).
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/engFile.h"

// The largest length field a save-string reader accepts: texts of up to
// 999 bytes survive a write and a read.
inline constexpr uint32_t MAX_SAVE_STRING_FIELD = 1000;
inline constexpr size_t MAX_SAVE_STRING_BYTES = MAX_SAVE_STRING_FIELD - 1;

// A stream that is not open reads nothing and answers true, so a loader handed
// a closed stream keeps its defaults. out is changed only by a complete read.
bool ReadInt32(engFile& stream, int32_t* out);
bool ReadUInt32(engFile& stream, uint32_t* out);
bool ReadFloat(engFile& stream, float* out);
bool ReadUInt8(engFile& stream, uint8_t* out);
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
