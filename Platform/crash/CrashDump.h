// The dump file that goes with a crash report: the fault, the registers, the
// frames, the top of the faulting thread's stack and the memory map, for a
// developer's tools. Written from fixed memory, safe in a signal handler.
//
// Layout, little-endian: the eight bytes "TLVCRASH", uint32 format version
// (1), then sections to the end of the file, each uint32 tag, uint32 byte
// length, payload:
//   1 fault:     int32 signal, int32 code, uint8 has access, uint8 write,
//                uint64 access address, uint64 instruction address,
//                int64 time (seconds since 1970, UTC)
//   2 registers: uint32 count, then per register uint8 name length, the
//                name, uint64 value (the report's order)
//   3 frames:    uint32 count, then uint64 return addresses, innermost first
//   4 stack:     uint64 address of the first byte, then the bytes from the
//                stack pointer up, at most kDumpStackBytes, never beyond the
//                stack's mapping
//   5 map:       the text of /proc/self/maps
//   6 reason:    UTF-8 text of the uncaught exception (only when there is one)
// A reader skips sections it does not know.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crash/CrashReport.h"

namespace crash {

constexpr char kDumpMagic[8] = {'T', 'L', 'V', 'C', 'R', 'A', 'S', 'H'};
constexpr uint32_t kDumpVersion = 1;
constexpr size_t kDumpStackBytes = 64 * 1024;

enum DumpSection : uint32_t {
    kSectionFault = 1,
    kSectionRegisters = 2,
    kSectionFrames = 3,
    kSectionStack = 4,
    kSectionMap = 5,
    kSectionReason = 6,
};

// Creates or replaces path (owner access only). False when the file cannot
// be made or written.
bool WriteCrashDump(const char* path, const FaultInfo& fault, int64_t unixTime);

}  // namespace crash
