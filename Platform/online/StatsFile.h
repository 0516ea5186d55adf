// A user's statistics (32-bit integers) and achievements as the LAN back end
// keeps them in the user folder: one file, written whole through a
// temporary file that is renamed over the old one. A file that does not
// read back whole (bad header, counts beyond the bytes, a name twice, a
// checksum that does not match) is refused as a whole.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace online {

struct StatsRecord {
    std::map<std::string, int32_t> stats;
    std::map<std::string, bool> achievements;
};

inline constexpr size_t kMaxStatName = 128;

std::vector<uint8_t> EncodeStats(const StatsRecord& record);
std::optional<StatsRecord> DecodeStats(const uint8_t* data, size_t size);

enum class StatsLoad { Read, Missing, Corrupt, Unreadable };

// Reads the file at path into record (emptied first). A corrupt file is
// logged and moved aside to "<path>.bad" (or "<path>.bad<n>" when that name
// is taken) so that no later store writes over it; when it cannot be moved
// aside the answer is Unreadable, and the caller must not store over it.
StatsLoad LoadStatsFile(const std::string& path, StatsRecord* record);

// Writes "<path>.tmp", flushes it to the disk and renames it to path; every
// step is checked. False leaves the old file as it was.
bool StoreStatsFile(const std::string& path, const StatsRecord& record);

// Whole-file helpers the LAN back end shares.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t limit, bool* missing);
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace online
